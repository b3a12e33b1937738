#pragma once

#include "platform/ui/TFont.h"
#include "platform_grid_export.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

class TDBGridEh;
class TColumnEh;
class TField;

// Title sort marker: none, down (descending), up (ascending); values as stored.
enum class TSortMarkerEh { smNoneEh = 0, smDownEh = 1, smUpEh = 2 };

// How a column shows its values.
enum class TColumnEhType { ctCommon, ctPickList, ctKeyPickList, ctCheckboxes };

// What the grid is about to paint in one data cell, filled from the column for the
// painted row; cell-parameter handlers adjust it.
struct TColCellParamsEh {
    QString Text;
    Qt::CheckState CheckboxState = Qt::Unchecked;
    QColor Background;
    TFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// The title of a column: caption, its alignment and the sort marker.
class PLATFORM_GRID_EXPORT TColumnTitleEh {
public:
    explicit TColumnTitleEh(TColumnEh *column) : m_column(column) {}
    TColumnTitleEh(const TColumnTitleEh &) = delete;
    TColumnTitleEh &operator=(const TColumnTitleEh &) = delete;

    // Empty caption: the title shows the field name.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    TSortMarkerEh SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarkerEh marker);

private:
    TColumnEh *m_column;
    QString m_caption;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    TSortMarkerEh m_sortMarker = TSortMarkerEh::smNoneEh;
};

// A grid column: which field it shows and how. Owned by its grid; Index is its
// position among the grid's columns (hidden columns count).
class PLATFORM_GRID_EXPORT TColumnEh : public QObject {
    Q_OBJECT
public:
    explicit TColumnEh(TDBGridEh *grid);
    ~TColumnEh() override;

    TDBGridEh *Grid() const { return m_grid; }

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The dataset field shown (matched by name without regard to case); nullptr when
    // the column shows no field or the grid has no open dataset.
    TField *Field() const;

    TColumnTitleEh Title;

    int Width() const { return m_width; }
    void SetWidth(int width);  // clamped to MinWidth..MaxWidth where those are set
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width);  // 0: no minimum
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int width);  // 0: no maximum
    // Horizontal alignment of the cells.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Values shown as check boxes: checked for the first KeyList entry (or a true
    // value when KeyList is empty), unchecked for the second (or false), else grey.
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool checkboxes);
    // Parallel lists: a stored value equal to KeyList[i] is shown as PickList[i].
    // The non-const forms let a dictionary fill them in place; the grid reads them at
    // paint time.
    QStringList &KeyList() { return m_keyList; }
    const QStringList &KeyList() const { return m_keyList; }
    void SetKeyList(const QStringList &keys);
    QStringList &PickList() { return m_pickList; }
    const QStringList &PickList() const { return m_pickList; }
    void SetPickList(const QStringList &picks);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    // The width follows the contents: the title and the texts of the rows about
    // the view (not every row of a large list).
    bool AutoFitColWidth() const { return m_autoFit; }
    void SetAutoFitColWidth(bool autoFit);

    int Index() const;
    void SetIndex(int index);  // moves the column; out of range is clamped

    TColumnEhType GetColumnType() const;

    // Runs for every painted cell of the column with the dataset on the painted row.
    std::function<void(TColumnEh *sender, bool advDrawParams, TColCellParamsEh &params)> OnGetCellParams;

    // Shown text of the row at 0-based position (the key list mapped to the pick list).
    QString DisplayTextAt(int position) const;
    // Shown text of the dataset's current record.
    QString DisplayText() const;
    // Check state of the value at position by the rules of Checkboxes.
    Qt::CheckState CheckStateAt(int position) const;
    // Text and check state of the row at position, then OnGetCellParams (which sees
    // the dataset wherever the caller put it: the grid puts it on that row).
    void GetColCellParams(int position, bool advDrawParams, TColCellParamsEh &params);

    QString textOfValue(const QVariant &value) const;
    Qt::CheckState checkStateOfValue(const QVariant &value) const;

private:
    friend class TColumnTitleEh;
    void changed(bool layout);
    int fieldIndex() const;
    QVariant valueAt(int position) const;

    TDBGridEh *m_grid;
    QString m_fieldName;
    int m_width = 64;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_visible = true;
    bool m_checkboxes = false;
    QStringList m_keyList;
    QStringList m_pickList;
    bool m_wordWrap = false;
    bool m_autoFit = false;
};

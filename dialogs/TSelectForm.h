#pragma once

#include "dialogs/TBaseDialogForm.h"

#include <QLatin1StringView>
#include <QStringList>
#include <memory>

class QLineEdit;
class TCurrencyEdit;
class TqvComboBoxValue;
class TqvfDateTimePicker;
namespace Ui { class TSelectForm; }

// Type words of the positions of the field lists.
constexpr QLatin1StringView FieldTypeString{"string"};
constexpr QLatin1StringView FieldTypeNumber{"number"};
constexpr QLatin1StringView FieldTypeDate{"date"};

// The filter-condition dialog: up to ten rows of field, operator and value, all
// of which must hold. Row N's controls are found by name: zdN (field: captions
// with field names as values), tjN (operator: words with codes as values), and
// one of EditN (text), cEditN (number) and dEditN (date) for the value, as the
// field's type word says.
//
// The caller creates it, fills FieldTypes() and every zdN with the same fields
// (choosing item 0), runs zdChange(1) and shows it modally. On show it offers the
// conditions last confirmed again (section "LastSelect" of the settings file
// named by IniFilename, one for all grids); OK saves them there, when the file
// exists, and closes with Accepted.
class TSelectForm : public TBaseDialogForm {
    Q_OBJECT
    Q_PROPERTY(QFrame *PanelMiddle READ PanelMiddle CONSTANT)
    Q_PROPERTY(QPushButton *ToolButton1 READ ToolButton1 CONSTANT)
public:
    static constexpr int MaxRows = 10;

    explicit TSelectForm(QWidget *AOwner = nullptr);
    ~TSelectForm() override;

    QFrame *PanelMiddle() const;
    QPushButton *ToolButton1() const;  // "新增筛选项"

    // Row N (1..MaxRows) of the design; nullptr outside.
    TqvComboBoxValue *zd(int N) const;
    TqvComboBoxValue *tj(int N) const;
    QLineEdit *Edit(int N) const;
    TCurrencyEdit *cEdit(int N) const;
    TqvfDateTimePicker *dEdit(int N) const;

    // Rows in use, 1..MaxRows; row 1 always.
    int RowCount() const { return FRowCount; }
    // The type word of each position of the field lists.
    QStringList &FieldTypes() { return FFieldTypes; }
    // The type word of the field chosen in row N; "string" while none is chosen.
    QString RowFieldType(int N) const;

    // Prepares row N (decimal text) for its field's type: the operators of that
    // type with "等于" chosen, and the one value editor of that type (a date set to
    // the account date and ticked). What was typed into the others stays. A
    // number that names no row does nothing.
    void ConfigureRow(const QString &N);
    // The change handler of zdN.
    void zdChange(int N);

    void FormCreate();
    void FormShow();
    void ToolButton1Click();
    void BBtnOKClick();

private:
    void growWindow();
    QString rowValueText(int N) const;

    std::unique_ptr<Ui::TSelectForm> ui;
    int FRowCount = 1;
    QStringList FFieldTypes;
};

#pragma once

#include "qvruntime_export.h"

#include <QComboBox>
#include <QStringList>
#include <functional>

// A drop-down list whose items each carry a value text: Items and Values in
// step (inserting a pair at an index shifts both). The value travels as the
// item's Qt::UserRole data.
class QVRUNTIME_EXPORT TqvComboBoxValue : public QComboBox {
    Q_OBJECT
public:
    explicit TqvComboBoxValue(QWidget *owner = nullptr);

    void AddItemValue(const QString &Item, const QString &Value);
    // Index is clamped to 0..Count(), so an index past the end appends.
    void InsertItemValue(int Index, const QString &Item, const QString &Value);
    void Clear();  // items and values; ItemIndex becomes -1
    int Count() const { return count(); }
    QStringList Items() const;
    QStringList Values() const;

    // -1 when no item is chosen. Setting an index outside 0..Count()-1 chooses none.
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int Index);

    // The chosen item's value; "" when none is chosen.
    QString Value() const;
    // Chooses the first item carrying Value; a value no item carries chooses none
    // (ItemIndex -1).
    void SetValue(const QString &Value);

    // Raised when the user chooses an item (not when code sets ItemIndex or Value).
    std::function<void(QObject *sender)> OnChange;
};

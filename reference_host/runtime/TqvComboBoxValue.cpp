/*
 * A combo box whose items carry a string value as item data beside the shown text. OnChange
 * follows the activated signal, which only the user's choices emit, so setting the index or value
 * from code does not raise it.
 */
#include "host/TqvComboBoxValue.h"

#include "platform/ui/ErrorBoundary.h"

TqvComboBoxValue::TqvComboBoxValue(QWidget *owner) : QComboBox(owner)
{
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            ErrorBoundary::Run([this] { OnChange(this); });
    });
}

void TqvComboBoxValue::AddItemValue(const QString &Item, const QString &Value)
{
    addItem(Item, Value);
}

void TqvComboBoxValue::InsertItemValue(int Index, const QString &Item, const QString &Value)
{
    // Out-of-range positions are clamped: with 3 items, 10 appends and -1 inserts at the front.
    insertItem(qBound(0, Index, count()), Item, Value);
}

void TqvComboBoxValue::Clear()
{
    clear();
}

QStringList TqvComboBoxValue::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

QStringList TqvComboBoxValue::Values() const
{
    QStringList values;
    for (int i = 0; i < count(); ++i)
        values << itemData(i).toString();
    return values;
}

void TqvComboBoxValue::SetItemIndex(int Index)
{
    setCurrentIndex(Index >= 0 && Index < count() ? Index : -1);
}

QString TqvComboBoxValue::Value() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void TqvComboBoxValue::SetValue(const QString &Value)
{
    // A value not found gives -1, which clears the selection.
    setCurrentIndex(findData(Value));
}

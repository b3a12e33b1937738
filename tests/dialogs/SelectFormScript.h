#pragma once

// What the find's tests do in the filter-condition dialog: compose conditions as
// the user would, and answer the dialog the find brings up.

#include "dialogs/TSelectForm.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

// A condition as the user composes it: field name, operator code and value (typed
// into a number row; "" in a date row leaves the date unticked).
struct Condition {
    QString field;
    QString code;
    QString value;
};
using Conditions = QList<Condition>;

// Fills rows 1.. of dialog with conditions, adding rows with "新增筛选项".
inline void Compose(TSelectForm &dialog, const Conditions &conditions)
{
    for (int n = 1; n <= conditions.size(); ++n) {
        const Condition &c = conditions.at(n - 1);
        if (n > 1)
            QTest::mouseClick(dialog.ToolButton1(), Qt::LeftButton);
        dialog.zd(n)->SetValue(c.field);
        dialog.zdChange(n);
        dialog.tj(n)->SetValue(c.code);
        if (!dialog.Edit(n)->isHidden())
            dialog.Edit(n)->setText(c.value);
        else if (!dialog.cEdit(n)->isHidden()) {
            dialog.cEdit(n)->selectAll();
            QTest::keyClick(dialog.cEdit(n), Qt::Key_Delete);
            QTest::keyClicks(dialog.cEdit(n), c.value);
        }
        else if (c.value.isEmpty())
            dialog.dEdit(n)->SetChecked(false);
        else
            dialog.dEdit(n)->SetDateTime(qvStrToDateTime(c.value, 0));
    }
}

// Once the event loop runs (the find's dialog is up), hands the dialog to answer.
inline void WhenDialogUp(const std::function<void(TSelectForm &)> &answer)
{
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<TSelectForm *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
}

// Composes conditions in the dialog the find brings up and confirms them.
inline void ConfirmWhenDialogUp(const Conditions &conditions)
{
    WhenDialogUp([conditions](TSelectForm &dialog) {
        Compose(dialog, conditions);
        QTest::mouseClick(dialog.BBtnOK(), Qt::LeftButton);
    });
}

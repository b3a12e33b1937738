// What the page tells about its lists beyond their rows: the line under each
// grid and why the move buttons are disabled.
#include "constituents/TFramXELBO_PLUS_List.h"

#include "ui_TFramXELBO_PLUS_List.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Recordset.h"
#include "platform/grid/TDBGridEh.h"

#include <QLabel>
#include <QPushButton>

void TFramXELBO_PLUS_List::ShowStatus(TSide &side)
{
    TADODataSet *dataSet = side.DataSet;
    if (!dataSet->Active() || !dataSet->Recordset()) {
        side.Status->clear();
        return;
    }
    const int shown = dataSet->RecordCount();
    const int loaded = dataSet->Recordset()->storedRowCount();
    QString text = QStringLiteral("显示 %1 行，共 %2 行；已勾选 %3 行").arg(shown).arg(loaded).arg(side.Keys.size());
    if (shown < loaded && !side.Keys.isEmpty()) {
        // Ticks are kept by key, so a tick can outlive its row's leaving the view.
        const int field = dataSet->FieldByName(QStringLiteral("l_zqnm"))->Index();
        qsizetype visible = 0;
        for (int position = 0; position < shown; ++position)
            visible += side.Keys.contains(dataSet->valueAt(position, field).toLongLong()) ? 1 : 0;
        const qsizetype hidden = side.Keys.size() - visible;
        if (hidden > 0)
            text += QStringLiteral("，其中 %1 行被代码过滤隐藏，也会一起移动").arg(hidden);
    }
    side.Status->setText(text);
}

void TFramXELBO_PLUS_List::ShowRights()
{
    QString reason;
    if (!CanTick())
        reason = FFundID.isEmpty() ? QStringLiteral("未选择账套，不能勾选和移动证券")
                                   : QStringLiteral("您没有调整账套“%1”指数成份股的权限，不能勾选和移动证券")
                                         .arg(FFundName.isEmpty() ? FFundID : FFundName);
    for (QPushButton *button : {ui->BitBtn1, ui->BitBtn2}) {
        button->setEnabled(CanTick());
        button->setToolTip(reason);
    }
    for (const TSide *side : {&FGpxx, &FXelb})
        side->Grid()->setToolTip(reason);
}

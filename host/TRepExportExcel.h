#pragma once

#include "platform/ui/TAction.h"
#include "qvruntime_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The host's generic export action: exports the grid of its target (a page's
// frame) to a workbook, under a title. The owner (the main window) sets name,
// caption, hint and image as for any action, and retargets it on each navigation.
// Execute runs OnExecute when one is assigned; the action assigns none of its own.
class QVRUNTIME_EXPORT TRepExportExcel : public TAction {
    Q_OBJECT
public:
    explicit TRepExportExcel(QObject *owner = nullptr);

    // The two switches: put the title above the exported rows, and export only
    // the grid's visible columns. Both false on a new action.
    bool IncludeTitle() const { return m_includeTitle; }
    void SetIncludeTitle(bool On) { m_includeTitle = On; }
    bool VisibleColumnsOnly() const { return m_visibleOnly; }
    void SetVisibleColumnsOnly(bool On) { m_visibleOnly = On; }

    // Not owned; reads null once the target is destroyed.
    QWidget *Target() const { return m_target; }
    void SetTarget(QWidget *Target) { m_target = Target; }
    QString Title() const { return m_title; }
    void SetTitle(const QString &Title) { m_title = Title; }

private:
    bool m_includeTitle = false;
    bool m_visibleOnly = false;
    QPointer<QWidget> m_target;
    QString m_title;
};

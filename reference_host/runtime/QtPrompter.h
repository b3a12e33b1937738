#pragma once

#include "reference_host/runtime/Prompter.h"

#include <QPointer>

class QLabel;
class QWidget;

// The real prompter: QMessageBox, QFileDialog and a small modeless wait window.
class QVRUNTIME_EXPORT QtPrompter : public IPrompter {
public:
    QtPrompter();
    ~QtPrompter() override;

    int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override;
    void ShowWait(const QString &text) override;
    void CloseWait() override;
    QString FileDialog(QWidget *owner, const FileRequest &request) override;

    // The wait window while it is up, else null (for the host's own tests).
    QWidget *WaitWindow() const;

    // "Excel文档(*.xls)|*.xls|..." -> "Excel文档(*.xls) (*.xls);;..."
    static QString QtFilter(const QString &filter);

private:
    QPointer<QWidget> m_wait;
    QPointer<QLabel> m_waitText;
};

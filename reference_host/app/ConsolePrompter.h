#pragma once

#include "reference_host/runtime/Prompter.h"

// The prompter of an unattended run (the screenshot): nothing waits for a user.
// Messages go to the error stream and are answered OK (No for a Yes/No box),
// file dialogs are cancelled, the wait window is not shown.
class ConsolePrompter : public IPrompter {
public:
    int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override;
    void ShowWait(const QString &text) override;
    void CloseWait() override;
    QString FileDialog(QWidget *owner, const FileRequest &request) override;

    int messageCount() const { return m_messages; }

private:
    int m_messages = 0;
};

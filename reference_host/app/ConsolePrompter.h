#pragma once

#include "reference_host/runtime/Prompter.h"

#include <QString>
#include <QStringList>

// The prompter of an unattended run (the screenshot, --export, --import): nothing
// waits for a user. Messages and wait-window texts go to the error stream and
// messages are answered OK (No for a Yes/No box); file dialogs answer the file
// set with SetFileAnswer, and are cancelled while there is none.
class ConsolePrompter : public IPrompter {
public:
    int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override;
    void ShowWait(const QString &text) override;
    void CloseWait() override;
    QString FileDialog(QWidget *owner, const FileRequest &request) override;

    void SetFileAnswer(const QString &fileName) { m_fileAnswer = fileName; }
    int messageCount() const { return m_messages; }
    // Every text the wait window was given, in order.
    const QStringList &waitTexts() const { return m_waitTexts; }

private:
    int m_messages = 0;
    QStringList m_waitTexts;
    QString m_fileAnswer;
};

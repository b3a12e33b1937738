#pragma once

#include "reference_host/runtime/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

// A prompter for tests: records every prompt and answers from scripts.
// Message boxes answer from Answers (front first), Ok for a plain box and No
// for a Yes/No box when the script is empty; file dialogs answer from
// FileNames (front first), "" (cancel) when empty. The wait window is recorded
// as the texts shown and whether it is up.
class QVRUNTIME_EXPORT ScriptedPrompter : public IPrompter {
public:
    struct Message {
        QString text;
        QString caption;
        int flags = 0;
        QWidget *owner = nullptr;
    };

    QList<int> Answers;
    QStringList FileNames;

    QList<Message> Messages;
    QList<FileRequest> FileRequests;
    QStringList WaitTexts;   // every text ShowWait was given, in order
    bool WaitUp = false;
    int WaitCloses = 0;      // CloseWait calls while the window was up

    int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) override;
    void ShowWait(const QString &text) override;
    void CloseWait() override;
    QString FileDialog(QWidget *owner, const FileRequest &request) override;
};

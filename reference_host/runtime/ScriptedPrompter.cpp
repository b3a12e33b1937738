/*
 * Records each prompt and answers at once from queues the test fills, so nothing blocks or appears
 * on screen.
 */
#include "reference_host/runtime/ScriptedPrompter.h"

#include "host/qvLib.h"

int ScriptedPrompter::MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags)
{
    Messages.append({text, caption, flags, owner});
    const bool yesNo = (flags & 0x0F) == MessageBoxStyle::YesNo;
    // A scripted answer is returned as it stands, even one the box's buttons could not give.
    if (!Answers.isEmpty())
        return Answers.takeFirst();
    return yesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
}

void ScriptedPrompter::ShowWait(const QString &text)
{
    WaitTexts.append(text);
    WaitUp = true;
}

void ScriptedPrompter::CloseWait()
{
    // Two shows followed by two closes count as one close.
    if (WaitUp)
        ++WaitCloses;
    WaitUp = false;
}

QString ScriptedPrompter::FileDialog(QWidget *, const FileRequest &request)
{
    FileRequests.append(request);
    return FileNames.isEmpty() ? QString() : FileNames.takeFirst();
}

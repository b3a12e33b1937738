/*
 * Answers the host's prompts at once without a user, echoing message and wait texts to the error
 * stream and keeping a count of the one and a list of the other.
 */
#include "reference_host/app/ConsolePrompter.h"

#include "host/qvLib.h"

#include <cstdio>

int ConsolePrompter::MessageBox(QWidget *, const QString &text, const QString &caption, int flags)
{
    ++m_messages;
    fprintf(stderr, "qvhost: [%s] %s\n", qPrintable(caption), qPrintable(text));
    // The low four bits of flags choose the buttons, so 36 (32 + 4) still counts as Yes/No.
    constexpr int ButtonBits = 0x0F;
    constexpr int YesNo = 4;
    return (flags & ButtonBits) == YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok;
}

void ConsolePrompter::ShowWait(const QString &text)
{
    m_waitTexts.append(text);
    fprintf(stderr, "qvhost: %s\n", qPrintable(text));
}

void ConsolePrompter::CloseWait() {}

QString ConsolePrompter::FileDialog(QWidget *, const FileRequest &)
{
    return m_fileAnswer;
}

/*
 * Passes its settings to the current prompter as one request and stores the answer in FileName. An
 * empty answer returns false and leaves FileName as it was.
 */
#include "host/TqvFileDialog.h"

#include "reference_host/runtime/Prompter.h"

#include <QFileInfo>

TqvFileDialog::TqvFileDialog(TFileDialogKind Kind, QObject *owner) : QObject(owner), m_kind(Kind) {}

bool TqvFileDialog::Execute(QWidget *Owner)
{
    IPrompter::FileRequest request;
    request.save = m_kind == TFileDialogKind::Save;
    request.title = Title;
    request.fileName = FileName;
    request.filter = Filter;
    request.defaultExt = DefaultExt;
    request.overwritePrompt = OverwritePrompt;
    QString chosen = CurrentPrompter().FileDialog(Owner, request);
    if (chosen.isEmpty())
        return false;
    // With DefaultExt "xls", "report" becomes "report.xls" while "report.txt" stays.
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
    FileName = chosen;
    return true;
}

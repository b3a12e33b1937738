#include "reference_host/app/WorkbookRun.h"

#include "reference_host/app/ConsolePrompter.h"
#include "reference_host/app/ConstituentPage.h"

#include "platform/ui/TAction.h"

#include <QDir>
#include <QWidget>
#include <cstdio>
#include <exception>

namespace WorkbookRun {

int Run(QWidget *window, const HostOptions &options, ConsolePrompter &console)
{
    const bool exporting = !options.exportFile.isEmpty();
    QObject *page = ConstituentPage(window);
    auto *action = page ? qobject_cast<TAction *>(page->property(exporting ? "acExcel" : "acImport").value<QObject *>())
                        : nullptr;
    if (!action) {
        fprintf(stderr, "qvhost: the constituent page did not load\n");
        return Failed;
    }
    console.SetFileAnswer(QDir::current().absoluteFilePath(exporting ? options.exportFile : options.importFile));
    const int messages = console.messageCount();
    const qsizetype waits = console.waitTexts().size();
    try {
        // Execute runs the action's enabling first: the rights and the list decide.
        if (!action->Execute()) {
            fprintf(stderr, "qvhost: %s is not available: %s\n", qPrintable(action->Caption()),
                    exporting ? "the constituents list is empty, or the account set's rights do not allow export"
                              : "the account set's rights do not allow import");
            return Failed;
        }
    } catch (const std::exception &error) {
        fprintf(stderr, "qvhost: %s\n", error.what());
        return Failed;
    }
    // The page tells a run that got through only by changing the wait window's
    // first text to its last; a failure leaves the first and says why in a message.
    const bool through = console.waitTexts().size() - waits >= 2;
    if (!through)
        return Failed;
    return console.messageCount() == messages ? Done : RowsNotFound;
}

}  // namespace WorkbookRun

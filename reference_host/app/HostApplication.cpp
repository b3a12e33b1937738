/*
 * Installs the error reporter for as long as the application object lives, and runs event delivery
 * inside the error boundary so that exceptions do not escape into Qt's event loop.
 */
#include "reference_host/app/HostApplication.h"

#include "host/qvLib.h"
#include "platform/ui/ErrorBoundary.h"

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    ErrorBoundary::SetReporter([](const QString &message) { qvMsgBox(message, QStringLiteral("错误"), 16); });
}

HostApplication::~HostApplication()
{
    ErrorBoundary::SetReporter({});
}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    return ErrorBoundary::Run([&] { return QApplication::notify(receiver, event); }, false);
}

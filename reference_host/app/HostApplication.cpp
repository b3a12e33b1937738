#include "reference_host/app/HostApplication.h"

#include "host/qvLib.h"

#include <cstdio>
#include <exception>

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        report(QString::fromUtf8(error.what()));
    } catch (...) {
        report(QStringLiteral("未知错误"));
    }
    return false;
}

void HostApplication::report(const QString &message)
{
    // The report's own message box runs an event loop; an error raised inside it
    // goes to the console instead of stacking further boxes.
    if (m_reporting) {
        fprintf(stderr, "qvhost: %s\n", qPrintable(message));
        return;
    }
    m_reporting = true;
    try {
        qvMsgBox(message, QStringLiteral("错误"), 16);
    } catch (...) {
        fprintf(stderr, "qvhost: %s\n", qPrintable(message));
    }
    m_reporting = false;
}

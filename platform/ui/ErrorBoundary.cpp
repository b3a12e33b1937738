/*
 * Turns the exception being handled into text and passes it to one installed reporter, or to
 * qCritical when none is set or one is still running. The direct path reports from inside the
 * catch block. The once-only path reads the text there, filters it by source object and queues the
 * report on the application object.
 */
#include "platform/ui/ErrorBoundary.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QtGlobal>
#include <exception>

namespace {
// Set once by the host at start-up, like the class library's application-wide
// exception handler it stands in for.
ErrorBoundary::TReporter g_reporter;
bool g_reporting = false;
// The errors each repeating source has reported, while it lives.
QHash<const QObject *, QSet<QString>> g_reported;

QString messageOfCurrentException()
{
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

void report(const QString &message)
{
    if (!g_reporter || g_reporting) {
        qCritical("%s", qUtf8Printable(message));
        return;
    }
    g_reporting = true;
    // A throwing reporter must not skip the reset below, or later errors would all bypass it.
    try {
        g_reporter(message);
    } catch (...) {
        qCritical("%s", qUtf8Printable(message));
    }
    g_reporting = false;
}
}  // namespace

namespace ErrorBoundary {

void SetReporter(TReporter reporter)
{
    g_reporter = std::move(reporter);
}

void ReportCurrentException() noexcept
{
    report(messageOfCurrentException());
}

void ReportCurrentExceptionOnce(const QObject *source) noexcept
{
    const QString message = messageOfCurrentException();
    const auto reported = g_reported.constFind(source);
    if (reported != g_reported.constEnd() && reported->contains(message))
        return;
    // Without this removal a new object at the same address would inherit the old texts and its
    // errors would stay silent.
    if (reported == g_reported.constEnd())
        QObject::connect(source, &QObject::destroyed, [source] { g_reported.remove(source); });
    g_reported[source].insert(message);
    if (auto *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [message] { report(message); }, Qt::QueuedConnection);
    else
        report(message);
}

}  // namespace ErrorBoundary

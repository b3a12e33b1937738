// qvhost: the reference host. Starts the constituent screen on the business
// database for a signed-in user; see HostOptions for the command line.

#include "reference_host/app/HostApplication.h"
#include "reference_host/app/HostOptions.h"
#include "reference_host/app/HostSession.h"
#include "reference_host/app/HistoryReport.h"
#include "reference_host/app/PlatformStart.h"
#include "reference_host/app/ScreenshotFile.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    HostApplication::setApplicationName(QStringLiteral("qvhost"));
    HostApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    // Read before the application exists: help and bad options need no display,
    // and a screenshot is taken offscreen.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::optional<HostOptions> options;
    try {
        options = HostOptions::parse(arguments);
    } catch (const std::exception &error) {
        fprintf(stderr, "qvhost: %s\n", error.what());
        return 1;
    }
    if (!options)
        return 0;
    if (options->database.history) {
        // A report for the auditor, without a window.
        QCoreApplication app(argc, argv);
        try {
            return HistoryReport::print(*options, stdout);
        } catch (const std::exception &error) {
            fprintf(stderr, "qvhost: %s\n", error.what());
            return 1;
        }
    }
    if (!PlatformStart::Prepare(options->unattended()))
        return 1;

    HostApplication app(argc, argv);
    PlatformStart::Started();
    try {
        if (!options->screenshotFile.isEmpty())
            ScreenshotFile::Check(options->screenshotFile);
        HostSession session(*options);
        return session.run();
    } catch (const std::exception &error) {
        fprintf(stderr, "qvhost: %s\n", error.what());
        return 1;
    }
}

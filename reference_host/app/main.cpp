// qvhost: the reference host. Starts the constituent screen on the business
// database for a signed-in user; see HostOptions for the command line.

#include "reference_host/app/HostOptions.h"
#include "reference_host/app/HostSession.h"

#include <QApplication>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    // A screenshot needs no display.
    if (HostOptions::wantsScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qvhost"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    try {
        const std::optional<HostOptions> options = HostOptions::parse(QApplication::arguments());
        if (!options)
            return 0;
        HostSession session(*options);
        return session.run();
    } catch (const std::exception &error) {
        fprintf(stderr, "qvhost: %s\n", error.what());
        return 1;
    }
}

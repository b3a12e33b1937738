#include "reference_host/app/PlatformStart.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

namespace PlatformStart {

namespace {

const char *const WhatToDo = "Start qvhost in a desktop session, or render the screen into a picture "
                             "without a display: qvhost --screenshot screen.png";

// A message handler is a plain function: what it needs lives here.
QtMessageHandler QtHandler = nullptr;
bool Starting = false;  // while the application object makes its platform

void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform has no window manager to pass a window's minimum
    // size to, and says so whenever a layout sets one.
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (type == QtFatalMsg && Starting) {
        // Qt's own text here suggests reinstalling; the warnings before it say what failed.
        fprintf(stderr, "qvhost: the window cannot be shown: no platform could start (see above). %s\n", WhatToDo);
        std::_Exit(1);
    }
    QtHandler(type, context, message);
}

// Where Qt itself falls back to, so its check of the folder (owner, mode 0700) stays.
void provideRuntimeFolder()
{
#if !defined(_WIN32)
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    if (const passwd *user = getpwuid(geteuid()))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                                                     QString::fromLocal8Bit(user->pw_name)));
#endif
}

}  // namespace

QString MissingDisplay(const QProcessEnvironment &environment)
{
    // The first of the platforms named, without its arguments.
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    QString missing;
    if (platform.isEmpty() && !x11 && !wayland)
        missing = QStringLiteral("DISPLAY is not set");
    else if (platform == QLatin1String("xcb") && !x11)
        missing = QStringLiteral("QT_QPA_PLATFORM is xcb, but DISPLAY is not set");
    else if (platform.startsWith(QLatin1String("wayland")) && !wayland)
        missing = QStringLiteral("QT_QPA_PLATFORM is %1, but WAYLAND_DISPLAY is not set").arg(platform);
    if (missing.isEmpty())
        return {};
    return QStringLiteral("there is no display to show the window on (%1). %2").arg(missing, QString::fromLatin1(WhatToDo));
}

void ProvideFontAliases()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        return;
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QFileInfo aliases(QFileInfo(program).dir(), QStringLiteral(QV_FONT_ALIASES));
    if (aliases.isFile())
        qputenv("FONTCONFIG_FILE", QFile::encodeName(aliases.absoluteFilePath()));
#endif
}

bool Prepare(bool unattended)
{
    // Whatever platform the environment names: nobody looks at the window.
    if (unattended) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (const QString missing = MissingDisplay(QProcessEnvironment::systemEnvironment()); !missing.isEmpty()) {
        fprintf(stderr, "qvhost: %s\n", qPrintable(missing));
        return false;
    }
    provideRuntimeFolder();
    ProvideFontAliases();
    Starting = true;
    QtHandler = qInstallMessageHandler(filterMessages);
    return true;
}

void Started()
{
    Starting = false;
}

}  // namespace PlatformStart

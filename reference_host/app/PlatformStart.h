#pragma once

#include <QProcessEnvironment>
#include <QString>

// What qvhost settles before its application object exists: where Qt would
// end the program with an abort, or fill the error stream with notes that ask
// nothing of the user.
namespace PlatformStart {

// Why no window can be shown with this environment (QT_QPA_PLATFORM, DISPLAY,
// WAYLAND_DISPLAY), with what to do instead; "" when a display may be reached.
QString MissingDisplay(const QProcessEnvironment &environment);

// Before the application object: an unattended run (a screenshot, a workbook
// export or import) runs offscreen; otherwise, with no display to reach, prints
// why and answers false. Gives Qt the runtime folder it would fall back to when
// the session has none, provides the font aliases, and keeps Qt's note that the
// offscreen platform ignores size hints out of the error stream. A platform
// that fails to start all the same (a display that does not answer) ends the
// program with a message and exit code 1 instead of an abort.
bool Prepare(bool unattended);
// The faces that stand in for the Windows ones the forms name: fontconfig gets
// the machine's configuration with them (share/qvxelbo-plus/fonts.conf beside
// bin/, in the build tree as installed), unless FONTCONFIG_FILE names one already.
void ProvideFontAliases();
// Once the application object exists: later fatal errors are Qt's again.
void Started();

}  // namespace PlatformStart

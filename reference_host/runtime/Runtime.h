#pragma once

// The host's side of the runtime: what the host application sets up once, and
// what the runtime supplies to the modules it loads. UI thread only.

#include "qvruntime_export.h"

#include <QString>

class QWidget;

namespace Runtime {

// The host application's handle, from which the host settings block's name
// "GlobalMemoryVariantOf%d" is built. The application object here has no
// window of its own, so the handle is the host process's id: the same for every
// module loaded into one host, different between hosts, like the window handle
// of a Windows host's application. A host may set another (tests do).
QVRUNTIME_EXPORT int ApplicationHandle();
QVRUNTIME_EXPORT void SetApplicationHandle(int handle);

// "GlobalMemoryVariantOf" followed by ApplicationHandle() in signed decimal.
QVRUNTIME_EXPORT QString SettingsBlockName();
constexpr int SettingsBlockSize = 352;

// The application object as a window owner: a hidden widget that owns the main
// windows the modules create, and destroys what is left of them when the
// QApplication ends. Created on first use; needs a QApplication.
QVRUNTIME_EXPORT QWidget *Application();

// The folder where GetLibProcAddress looks for the host DLLs: the folder of the
// runtime library itself unless set. Setting "" restores that default.
QVRUNTIME_EXPORT QString HostLibraryFolder();
QVRUNTIME_EXPORT void SetHostLibraryFolder(const QString &folder);

// Overrides what IniFilename() names (tests point it into a temporary folder);
// "" restores the default (the executable's path with ".ini").
QVRUNTIME_EXPORT void SetIniFilename(const QString &fileName);

}  // namespace Runtime

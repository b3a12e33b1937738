#pragma once

// The host's side of the runtime: what the host application sets up once. What
// the modules see of the application is in host/Application.h. UI thread only.

#include "host/Application.h"
#include "qvruntime_export.h"

#include <QString>

namespace Runtime {

// Replaces ApplicationHandle() (tests give each run a block of its own).
QVRUNTIME_EXPORT void SetApplicationHandle(int handle);

// The folder where GetLibProcAddress looks for the host DLLs: the folder of the
// runtime library itself unless set. Setting "" restores that default.
QVRUNTIME_EXPORT QString HostLibraryFolder();
QVRUNTIME_EXPORT void SetHostLibraryFolder(const QString &folder);

// Overrides what IniFilename() names (tests point it into a temporary folder);
// "" restores the default (the executable's path with ".ini").
QVRUNTIME_EXPORT void SetIniFilename(const QString &fileName);

}  // namespace Runtime

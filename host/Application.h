#pragma once

// The host's application object as its modules see it. UI thread only.

#include "qvruntime_export.h"

#include <QString>

class QWidget;

namespace Runtime {

// The application object as a window owner: a hidden widget that owns the main
// windows the modules create, and destroys what is left of them when the
// QApplication ends. Created on first use; needs a QApplication.
QVRUNTIME_EXPORT QWidget *Application();

// The host application's handle, from which the host settings block's name is
// built. The application object here has no window of its own, so the handle is
// the host process's id: the same for every module loaded into one host,
// different between hosts, like the window handle of a Windows host's
// application. A host may set another (reference_host/runtime/Runtime.h).
QVRUNTIME_EXPORT int ApplicationHandle();

// SettingsBlockLayout::NamePrefix (host/HostContract.h) followed by
// ApplicationHandle() in signed decimal.
QVRUNTIME_EXPORT QString SettingsBlockName();

}  // namespace Runtime

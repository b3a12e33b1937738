#pragma once

#include "platform_os_export.h"

#include <QString>
#include <QStringList>

// A POSIX shared-memory block outlives a process that ends without removing it
// (killed, crashed), and stays in the shared-memory folder until the machine
// restarts. These two keep blocks named after their process ("<prefix><pid>")
// from piling up. Under Win32 a mapping ends with its last handle: both do nothing.
namespace SharedMemoryCleanup {

// Removes the blocks "<prefix><pid>" of the current user whose process has
// ended and that no process holds open; answers their names.
PLATFORM_OS_EXPORT QStringList RemoveOrphans(const QString &prefix);

// From now on SIGTERM, SIGINT and SIGHUP remove the block `name` and then end
// the process as the signal would have; a signal the process ignores (as under
// nohup) stays ignored. A later call names another block.
PLATFORM_OS_EXPORT void RemoveOnTerminationSignals(const QString &name);

}  // namespace SharedMemoryCleanup

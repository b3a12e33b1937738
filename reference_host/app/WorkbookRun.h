#pragma once

#include "reference_host/app/HostOptions.h"

class ConsolePrompter;
class QWidget;

// An unattended export or import (qvhost --export FILE / --import FILE): runs the
// page's own action of window, as its button would, with the file dialog answered
// by FILE through console, which puts every message on the error stream.
namespace WorkbookRun {

enum ExitCode {
    Done = 0,          // exported, or imported with every row found
    Failed = 1,        // nothing done: an error, a refusal, or the action not available
    RowsNotFound = 3,  // imported, but some rows were not found (they are listed)
};

// The run that options ask for (exportFile or importFile set), on the window's
// loaded page; returns its ExitCode.
int Run(QWidget *window, const HostOptions &options, ConsolePrompter &console);

}  // namespace WorkbookRun

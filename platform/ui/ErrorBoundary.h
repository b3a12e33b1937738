#pragma once

#include "platform_ui_export.h"

#include <QString>
#include <functional>
#include <utility>

class QObject;

// The boundary between Qt's event dispatch and the handlers the platform runs
// from it: action execute and update handlers, menu items, and the grid's input,
// title and painting handlers. Qt cannot carry an exception through its
// dispatch, and a module loaded into a host must not take that host down, so an
// error a handler raises ends that handler, is reported, and the event loop goes
// on. Code that calls a handler itself (TAction::Execute()) still sees its error.
// UI thread only.
namespace ErrorBoundary {

// The host's error report: receives the error's text (what() as UTF-8 for a
// std::exception). Unset, errors are written with qCritical. An error raised
// while a report is shown (its message box runs an event loop) is written with
// qCritical too, instead of stacking further reports. An empty reporter restores
// the default.
using TReporter = std::function<void(const QString &message)>;
PLATFORM_UI_EXPORT void SetReporter(TReporter reporter);

// Reports the exception being handled; call only inside a catch block.
PLATFORM_UI_EXPORT void ReportCurrentException() noexcept;

// Runs body; when it throws, reports the error instead.
template <class Body>
void Run(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportCurrentException();
    }
}

// Runs body and returns its result; when it throws, reports the error and
// returns onError.
template <class Result, class Body>
Result Run(Body &&body, Result onError) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        ReportCurrentException();
        return onError;
    }
}

// For handlers that run again and again by themselves (painting, idle updates):
// the report waits until control is back in the event loop (painting must not
// run one), and an error that source has reported already is not reported
// again while the source lives, so that a failing painter does not bury the user
// under reports. Call only inside a catch block.
PLATFORM_UI_EXPORT void ReportCurrentExceptionOnce(const QObject *source) noexcept;

template <class Body>
void RunReportingOnce(const QObject *source, Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportCurrentExceptionOnce(source);
    }
}

}  // namespace ErrorBoundary

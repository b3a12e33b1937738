#pragma once

// The module's two exports, by these exact names, with C linkage and the
// standard calling convention. The host loads the library by name and looks
// them up. SHOW_XELBO_PLUS_LIST makes its page as the main window's page table
// does (TFramXELBO_PLUS_List::CreatePage), after the start-up check.

#include "constituents/TGetParamsEvent.h"
#include "host/StdCall.h"

#include <cstdint>

class QWidget;
class TFrmXELBO_PLUS;
class TFramXELBO_PLUS_List;

// Every declaration carries the visibility: a hidden declaration in the module's
// own units (the main window's) would hide the export when the library is linked.
#if defined(_WIN32)
#if defined(QVXELBO_PLUS_BUILDING)
#define QVXELBO_PLUS_ENTRY __declspec(dllexport)
#else
#define QVXELBO_PLUS_ENTRY
#endif
#else
#define QVXELBO_PLUS_ENTRY __attribute__((visibility("default")))
#endif

extern "C" {

// A new main window owned by the host's application object, not shown. Text and
// Reserved are ignored; 0 is stored in *ResultCode when ResultCode is not null.
// Raises the start-up error when the library could not map the host settings
// block, and whatever the window's construction raises (ResultCode already 0).
QVXELBO_PLUS_ENTRY TFrmXELBO_PLUS *QV_STDCALL SHOW_XELBO_PLUS(const char16_t *Text, int32_t Reserved,
                                                             int32_t *ResultCode);

// A new index-constituent page owned and parented by Container, filling its
// client area, without a component name, holding the query-parameter callback
// (code, then data). PageId is ignored. Raises the start-up error as above.
QVXELBO_PLUS_ENTRY TFramXELBO_PLUS_List *QV_STDCALL SHOW_XELBO_PLUS_LIST(QWidget *Container, int32_t PageId,
                                                                        TGetParamsEvent::Proc OnGetParamsCode,
                                                                        void *OnGetParamsData);
}

using TShowXelboPlus = decltype(&SHOW_XELBO_PLUS);
using TShowXelboPlusList = decltype(&SHOW_XELBO_PLUS_LIST);

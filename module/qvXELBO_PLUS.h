#pragma once

// The module as its host sees it: the two exports, by these exact names, with C
// linkage and the standard calling convention, and the window messages the main
// window accepts from its host. The host loads the library by name and looks the
// exports up; this header is all it needs of the module. SHOW_XELBO_PLUS_LIST
// makes its page as the main window's page table does
// (TFramXELBO_PLUS_List::CreatePage), after the start-up check.
//
// The exports hand over their window and page as widgets: a host needs no class
// of the module to show or place them, and qobject_cast finds the module's
// classes (and the main window's interface, IModuleWindow) where it knows them.

#include "constituents/TGetParamsEvent.h"
#include "host/StdCall.h"

#include <QtGlobal>
#include <cstdint>

class QWidget;

namespace XelboPlusMessage {
// SendMessage(window, SelectBook, SelectBookCommand, id) chooses the account set
// with that decimal id in the main window (platform/ui/WindowMessage.h).
constexpr unsigned SelectBook = 0x63A;  // WM_USER + 570
constexpr qintptr SelectBookCommand = 9999;
}  // namespace XelboPlusMessage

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

// A new main window (TFrmXELBO_PLUS) owned by the host's application object, not
// shown. Text and Reserved are ignored; 0 is stored in *ResultCode when ResultCode
// is not null.
// Raises the start-up error when the library could not map the host settings
// block, and whatever the window's construction raises (ResultCode already 0).
QVXELBO_PLUS_ENTRY QWidget *QV_STDCALL SHOW_XELBO_PLUS(const char16_t *Text, int32_t Reserved, int32_t *ResultCode);

// A new index-constituent page (TFramXELBO_PLUS_List) owned and parented by
// Container, filling its client area, without a component name, holding the
// query-parameter callback (code, then data). PageId is ignored. Raises the start-up error as above.
QVXELBO_PLUS_ENTRY QWidget *QV_STDCALL SHOW_XELBO_PLUS_LIST(QWidget *Container, int32_t PageId,
                                                           TGetParamsEvent::Proc OnGetParamsCode,
                                                           void *OnGetParamsData);
}

using TShowXelboPlus = decltype(&SHOW_XELBO_PLUS);
using TShowXelboPlusList = decltype(&SHOW_XELBO_PLUS_LIST);

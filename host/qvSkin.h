#pragma once

// The host DLL "qvSkin.dll": the dialog skin. Looked up at run time by name with
// GetLibProcAddress; the module must work without it.

#include "host/StdCall.h"

#include <cstdint>

class QWidget;

// "SkinDialogForm": gives Form the host's dialog look. Flag 0 = the standard skin.
using TSkinDialogForm = void(QV_STDCALL *)(QWidget *Form, int32_t Flag);
constexpr const char *SkinDialogFormName = "SkinDialogForm";

constexpr const char *qvSkinLibraryName = "qvSkin.dll";

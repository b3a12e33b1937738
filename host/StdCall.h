#pragma once

// The standard calling convention of the host's DLL exports and of the module's
// own exports: the callee removes the arguments where the platform has such a
// convention (32-bit Windows); elsewhere the platform's default.
#if defined(_WIN32)
#define QV_STDCALL __stdcall
#else
#define QV_STDCALL
#endif

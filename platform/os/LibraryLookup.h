#pragma once

#include "platform_os_export.h"

#include <QFunctionPointer>
#include <QString>

// Run-time lookup of a library's export.
//
// libraryName is a Windows DLL name ("qvCommon.dll"); here it stands for the
// platform's file of that base name in folder ("libqvCommon.so"). Only that
// folder is searched. Returns null when the library or the symbol is missing,
// never an error. A library once loaded stays loaded for the process's life.
PLATFORM_OS_EXPORT QFunctionPointer ResolveLibraryFunction(const QString &folder, const QString &libraryName,
                                                           const QString &symbol);

// The platform's file name of a DLL name: "qvCommon.dll" -> "libqvCommon.so"
// (unchanged under Windows).
PLATFORM_OS_EXPORT QString PlatformLibraryFileName(const QString &libraryName);

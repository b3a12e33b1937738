#pragma once

// The host DLL "qvCommon.dll": dictionaries and the database date. Looked up at
// run time by name with GetLibProcAddress; the module must work without it.

#include "host/StdCall.h"
#include "host/TDateTime.h"

#include <QStringList>
#include <cstdint>

// "FillDictionaryToItems": fills Keys and Names with the entries of the host's
// dictionary DictName (zero-terminated UTF-16), entry i at position i of both;
// the lists are emptied first. Either list may be null (then only the other is
// filled). Returns the entry count, or a negative number when the dictionary
// cannot be read (the lists are then left empty).
using TFillDictionaryToItems = int32_t(QV_STDCALL *)(const char16_t *DictName, QStringList *Keys,
                                                   QStringList *Names);
constexpr const char *FillDictionaryToItemsName = "FillDictionaryToItems";

// "GetDatabaseDate": the database's current local date-time, from the business
// method "Sys_GetDatabaseDate". Raises std::runtime_error when the host cannot
// answer it (a test's provider must answer it, or point the host library folder
// elsewhere, see reference_host/runtime/Runtime.h).
using TGetDatabaseDate = TDateTime(QV_STDCALL *)();
constexpr const char *GetDatabaseDateName = "GetDatabaseDate";

constexpr const char *qvCommonLibraryName = "qvCommon.dll";

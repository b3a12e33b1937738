#pragma once

// The host's service library: business-method gateway, answer reader, run-time
// lookup of the host's DLL exports and the integer part of a number.
// Implemented by the host's runtime (reference_host/runtime, library qvruntime).

#include "platform/data/Recordset.h"
#include "qvruntime_export.h"

#include <QByteArray>
#include <QFunctionPointer>
#include <QString>
#include <QVariant>
#include <cstdint>

// Calls the host's business method MethodName with the parameter text Params
// (one XML element "Param" whose attributes carry the values).
// Returns a negative number on failure, with the reason in ErrorText (possibly
// empty); zero or more on success, with the answer in Result: as a rule the
// answer's XML text (a QString, or the text in UTF-8 as a QByteArray: toString()
// and toByteArray() give either form), for some methods a RecordsetPtr instead.
// No registered provider, or a method it does not know: a negative result and an
// error text naming the method. Callers empty Result and ErrorText first; the
// gateway only writes them. Exceptions the host's method raises pass through.
// UI thread only.
QVRUNTIME_EXPORT int BussinessMethod(const QString &MethodName, const QString &Params,
                                     QVariant &Result, QString &ErrorText);
// The same with the name and parameters as 8-bit text in the system's code page
// (UTF-8 here). Passing both as string literals is ambiguous; pass QByteArray or QString.
QVRUNTIME_EXPORT int BussinessMethod(const QByteArray &MethodName, const QByteArray &Params,
                                     QVariant &Result, QString &ErrorText);

// Reads an answer's text (ADO's persisted rowset XML) into a new recordset and
// stores it in Recordset. An empty or blank text stores null (nothing to show;
// callers empty the reference first). Malformed XML or a schema that cannot be
// read throws EDatabaseError and leaves Recordset unchanged.
QVRUNTIME_EXPORT void XmlToRecordSet(const QString &XmlText, RecordsetPtr &Recordset);
// The same with the text as 8-bit text in the system's code page (UTF-8 here),
// whatever encoding an XML declaration in it names.
QVRUNTIME_EXPORT void XmlToRecordSet(const QByteArray &XmlText, RecordsetPtr &Recordset);

// Address of the export ProcName of the host DLL LibraryName ("qvCommon.dll"),
// or null when the library or the export is missing; never an error.
// The library is looked up in the host's library folder only (the folder of the
// runtime library unless the host set another, see reference_host/runtime/Runtime.h),
// with the platform's file name for the DLL name ("libqvCommon.so" here). A
// library once found stays loaded for the life of the process.
QVRUNTIME_EXPORT QFunctionPointer GetLibProcAddress(const QString &LibraryName, const QString &ProcName);

// The integer part of Value, towards zero (2.7 -> 2, -2.7 -> -2). Throws
// std::overflow_error for NaN, infinities and values beyond 64-bit integers.
QVRUNTIME_EXPORT int64_t Trunc(long double Value);

#pragma once

// The host's utility library: message box, wait window, settings files, the
// date text of the business methods and small helpers. Implemented by the
// host's runtime (library qvruntime). Every prompt here goes through the
// runtime's one replaceable prompt interface (reference_host/runtime/Prompter.h),
// so tests answer and record them. UI thread only.

#include "host/TDateTime.h"
#include "qvruntime_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>

class QWidget;

// Windows message-box styles and answers, as the host's message box takes them.
namespace MessageBoxStyle {
constexpr int Ok = 0x00;
constexpr int YesNo = 0x04;
constexpr int IconStop = 0x10;         // 16
constexpr int IconQuestion = 0x20;     // 32
constexpr int IconWarning = 0x30;      // 48
constexpr int IconInformation = 0x40;  // 64
}  // namespace MessageBoxStyle
namespace MessageBoxAnswer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
}  // namespace MessageBoxAnswer

// Modal message with an OK button; Flags are Windows message-box styles, the
// icon from bits 0x70 (16 stop, 32 question, 48 warning, 64 information).
// The owner form centres the box; without one the active window does.
QVRUNTIME_EXPORT void qvMsgBox(const QString &Text, const QString &Caption, int Flags);
QVRUNTIME_EXPORT void qvMsgBox(QWidget *Owner, const QString &Text, const QString &Caption, int Flags);
// The application's message box with a result: Flags may ask for Yes/No
// (style 0x04, e.g. 36 = Yes/No with the question icon); returns a
// MessageBoxAnswer (Ok for a plain box, Yes or No, No when the box was closed).
QVRUNTIME_EXPORT int AppMessageBox(QWidget *Owner, const QString &Text, const QString &Caption, int Flags);

// The one wait window: small, modeless, on top of the application. Showing it
// while it is up only changes its text; the new text is painted at once.
// Closing it when it is not up does nothing.
QVRUNTIME_EXPORT void ShowWaitForm(const QString &Text);
QVRUNTIME_EXPORT void CloseWaitForm();

// The host settings file: the host executable's full path with its extension
// replaced by ".ini" (the host may name another, reference_host/runtime/Runtime.h).
QVRUNTIME_EXPORT QString IniFilename();
// Sets Value to the integer of Key in Section of FileName when the key exists
// and its text reads as an integer (decimal, or hex with "0x" or "$"); otherwise
// Value stays as it was. Sections and keys without regard to case; a missing
// file is no error.
QVRUNTIME_EXPORT void ReadIniValue(const QString &FileName, const QString &Section, const QString &Key, int &Value);

// The date text of the business methods: "yyyy-MM-dd" (the date part only).
QVRUNTIME_EXPORT QString qvDateToStr(TDateTime Date);
// The date-time of a text in that form, optionally followed by a time of day
// ("yyyy-MM-dd", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss", with " " or "T"
// before the time); leading and trailing blanks are ignored. Any other text,
// an impossible date such as 2023-02-29, or a year before 100, gives Default.
QVRUNTIME_EXPORT TDateTime qvStrToDateTime(const QString &Text, TDateTime Default);

// The parts of Text between Delimiters, in order, empty parts kept
// ("a||b" -> "a", "", "b"; "a|" -> "a", ""). The empty text gives no parts.
// An empty Delimiter gives Text as the one part.
QVRUNTIME_EXPORT QStringList StrToArray(const QString &Text, const QString &Delimiter);

// True when Text reads as a finite decimal number ("7", "-1.5", "2e3"; not
// "", " ", "-", "1,5", "inf"). Surrounding blanks are not allowed.
QVRUNTIME_EXPORT bool isNumeric(const QString &Text);

// A when Condition holds, else B. Both are evaluated by the caller.
template <class T>
T IIF(bool Condition, const T &A, const T &B)
{
    return Condition ? A : B;
}
inline QVariant IIF(bool Condition, const QVariant &A, const QVariant &B)
{
    return Condition ? A : B;
}

// Sorts List in place, ascending by Compare(a, b): negative when a comes first,
// zero when equal, positive when b comes first. Equal items keep their order.
// Compare is any callable int(T*, T*).
template <class T, class TCompare>
void doListSort(QList<T *> &List, TCompare Compare)
{
    std::stable_sort(List.begin(), List.end(), [&](T *a, T *b) { return Compare(a, b) < 0; });
}

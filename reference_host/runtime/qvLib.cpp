/*
 * Passes message boxes and the wait form on to the prompter that CurrentPrompter() returns at each
 * call, and adds small helpers for ini values, dates and text. ReadIniValue and qvStrToDateTime
 * fall back to a value the caller supplies.
 */
#include "host/qvLib.h"

#include "host/TqvIniFile.h"
#include "reference_host/runtime/Prompter.h"

#include <QRegularExpression>
#include <cmath>

void qvMsgBox(const QString &Text, const QString &Caption, int Flags)
{
    CurrentPrompter().MessageBox(nullptr, Text, Caption, Flags);
}

void qvMsgBox(QWidget *Owner, const QString &Text, const QString &Caption, int Flags)
{
    CurrentPrompter().MessageBox(Owner, Text, Caption, Flags);
}

int AppMessageBox(QWidget *Owner, const QString &Text, const QString &Caption, int Flags)
{
    return CurrentPrompter().MessageBox(Owner, Text, Caption, Flags);
}

void ShowWaitForm(const QString &Text)
{
    CurrentPrompter().ShowWait(Text);
}

void CloseWaitForm()
{
    CurrentPrompter().CloseWait();
}

void ReadIniValue(const QString &FileName, const QString &Section, const QString &Key, int &Value)
{
    const TqvIniFile ini(FileName);
    // A missing key leaves Value as it was, so the caller sets its default beforehand.
    if (ini.ValueExists(Section, Key))
        Value = ini.ReadInteger(Section, Key, Value);
}

QString qvDateToStr(TDateTime Date)
{
    return DateTimeToQDateTime(Date).date().toString(QStringLiteral("yyyy-MM-dd"));
}

TDateTime qvStrToDateTime(const QString &Text, TDateTime Default)
{
    // Months, days and hours need two digits: "2024-3-5" does not match and gives Default.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(Text.trimmed());
    if (!m.hasMatch())
        return Default;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A date alone means midnight; "2024-03-05 09:30" has no sixth capture and gives 09:30:00.
    const QTime time = m.capturedLength(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                   m.capturedLength(6) ? m.captured(6).toInt() : 0)
                                           : QTime(0, 0);
    // Years before 100 have no TDateTime that reads back as a date.
    if (!date.isValid() || date.year() < 100 || !time.isValid())
        return Default;
    return QDateTimeToDateTime(QDateTime(date, time));
}

QStringList StrToArray(const QString &Text, const QString &Delimiter)
{
    if (Text.isEmpty())
        return {};
    if (Delimiter.isEmpty())
        return {Text};
    // Empty parts keep their place: "a,,b" split at "," gives three items.
    return Text.split(Delimiter, Qt::KeepEmptyParts);
}

bool isNumeric(const QString &Text)
{
    if (Text.isEmpty() || Text.front().isSpace() || Text.back().isSpace())
        return false;
    bool ok = false;
    const double value = Text.toDouble(&ok);
    return ok && std::isfinite(value);
}

/*
 * Turns a stored cell value and its number format code into the text a cell shows. For a number,
 * the code is split at its semicolons, each section becomes a list of tokens, and one section is
 * picked by the value's sign or by the sections' own conditions. A date section then goes through
 * calendar arithmetic, while a number section has its decimal digits laid into the placeholders.
 * Texts take a shorter way, through the text section alone. No state is kept between calls, so a
 * code is parsed again each time, except where an empty, General or plain @ code returns early.
 */
#include "platform/workbook/NumberFormat.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// ---- decimal digits of a double, as a spreadsheet keeps them (15 significant) ----

// value >= 0 as 15 significant digits: value = 0.digits * 10^(exponent + 1).
struct Digits {
    // For 1234.5 the digits are "123450000000000" and the exponent is 3, so exponent + 1 is the
    // number of digits before the point. For 0.00123 the exponent is -3 and that count is -2,
    // meaning two zeros stand between the point and the first digit.
    QString digits;  // 15 characters, first non-zero unless the value is 0
    int exponent = 0;
};

// Expects a finite value that is not negative: a sign or the text of an infinity would end up
// among the digits.
Digits digitsOf(double value)
{
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. This is also what
    // removes binary noise: 0.30000000000000004 comes out as 3.00000000000000e-01. All later
    // rounding works on these characters and not on the double.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    Digits d;
    const QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.left(e).remove(QLatin1Char('.'));
    d.exponent = s.mid(e + 1).toInt();
    return d;
}

// Rounds half up at position pos of digits (pos counted from the first digit);
// returns the kept digits and whether a carry made one digit more.
QString roundDigits(const QString &digits, int pos, bool &carried)
{
    carried = false;
    // Positions past the 15 digits are filled with zeros, so a long format shows no further digits
    // of the double.
    if (pos >= digits.size())
        return digits + QString(pos - digits.size(), QLatin1Char('0'));
    // The rounding place lies left of even the first digit's neighbour, so nothing can round up
    // into view. Position 0 is different: nothing is kept, yet a first digit of 5 or more still
    // carries to "1", which is how 0.6 without decimals becomes 1.
    if (pos < 0)
        return QString();
    QString kept = digits.left(pos);
    if (digits.at(pos) >= QLatin1Char('5')) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        // The carry ran through all kept digits, or none were kept. "99" becomes "100", one digit
        // longer, and the caller must count one more digit before the point.
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            carried = true;
        }
    }
    return kept;
}

// value >= 0 with exactly `decimals` digits after the point; integer part
// without leading zeros (empty for 0).
struct Fixed {
    QString integer;
    QString fraction;
};

// Gives the digits that fillInteger and fillFraction lay into a format. The integer is left empty
// below 1 so that the placeholders decide whether a zero shows: "0.0" gives "0.5" where "#.0"
// gives ".5".
Fixed toFixed(double value, int decimals)
{
    Fixed f;
    if (value == 0 || !std::isfinite(value)) {
        f.fraction = QString(decimals, QLatin1Char('0'));
        return f;
    }
    const Digits d = digitsOf(value);
    const int intLen = d.exponent + 1;  // digits before the point (may be <= 0)
    bool carried = false;
    // Rounding is done on decimal digits, so 1.005 with two decimals has the digits "1005..." and
    // gives 1.01, although the nearest double lies slightly below 1.005.
    QString kept = roundDigits(d.digits, intLen + decimals, carried);
    int integerDigits = intLen + (carried ? 1 : 0);
    // 0.00123 with four decimals keeps "12" and has integerDigits -2, so two zeros go in front and
    // the fraction becomes "0012".
    if (integerDigits < 0) {  // all digits are after the point, behind zeros
        kept = QString(-integerDigits, QLatin1Char('0')) + kept;
        integerDigits = 0;
    }
    kept = kept.rightJustified(integerDigits + decimals, QLatin1Char('0'));
    f.integer = kept.left(integerDigits);
    f.fraction = kept.mid(integerDigits);
    while (f.integer.startsWith(QLatin1Char('0')))
        f.integer.remove(0, 1);
    return f;
}

// Counts digits without the zeros at either end: "0.00120" has 2 and so has "1200". general uses
// it to see whether the decimal form shows as much of the number as the exponent form.
int significantDigits(const QString &text)
{
    QString s;
    for (QChar c : text)
        if (c.isDigit())
            s += c;
    while (s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return int(s.size());
}

// Zeros are cut only when there is a point, as those of "100" carry value. "12.500" becomes
// "12.5", and "3.00" becomes "3" without a dangling point.
QString stripFraction(QString s)
{
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

// Exponent form for General, where a is not negative. With strip the mantissa loses its closing
// zeros, so 1.00000 followed by E+11 is shown as 1E+11.
QString scientific(double a, int mantissaDecimals, int minExponentDigits, bool plusSign, bool strip)
{
    const Digits d = digitsOf(a);
    int exponent = a == 0 ? 0 : d.exponent;
    bool carried = false;
    QString kept = a == 0 ? QString(mantissaDecimals + 1, QLatin1Char('0'))
                          : roundDigits(d.digits, 1 + mantissaDecimals, carried);
    // 9.996 with two decimals rounds to "1000". The exponent goes up by one and the extra zero is
    // dropped, leaving 1.00 with the mantissa still one digit before the point.
    if (carried) {
        ++exponent;
        kept.chop(1);
    }
    QString m = kept.left(1);
    if (mantissaDecimals > 0)
        m += QLatin1Char('.') + kept.mid(1);
    if (strip)
        m = stripFraction(m);
    QString e = QString::number(std::abs(exponent)).rightJustified(minExponentDigits, QLatin1Char('0'));
    return m + QLatin1Char('E') + (exponent < 0 ? QLatin1String("-") : plusSign ? QLatin1String("+") : QLatin1String("")) + e;
}

// ---- format codes ----

enum class Tok {
    Literal, Zero, Hash, Question, Point, Comma, Percent, Exponent, Slash, At, General,
    Year, Month, Day, Hour, Minute, Second, SubSecond, AmPm, ElapsedH, ElapsedM, ElapsedS
};

// One element of a parsed section. Literal text sits in the same list as the placeholders because
// its place between them matters when digits are filled in, as in "000-0000".
struct Token {
    Tok kind;
    QString text;  // literal text, exponent sign, AM/PM spelling
    int count = 1; // letters of a date part, digits of a sub-second
};

// A bracketed test such as [<=100], which replaces the usual choice of section by sign. An
// operator not named in holds, "=" among them, compares for equality.
struct Condition {
    QString op;
    double value = 0;
    bool holds(double v) const
    {
        if (op == QLatin1String("<")) return v < value;
        if (op == QLatin1String("<=")) return v <= value;
        if (op == QLatin1String(">")) return v > value;
        if (op == QLatin1String(">=")) return v >= value;
        if (op == QLatin1String("<>")) return v != value;
        return v == value;
    }
};

// One part of a format code between semicolons. isDate is set before the tokens are read, since it
// decides how letters, points and digits are read; a 0 is a placeholder in a number section but
// plain text in a date section.
struct Section {
    std::vector<Token> tokens;
    std::optional<Condition> condition;
    bool isDate = false;
    bool isText = false;   // has @
};

// Splits at semicolons that stand outside quotes, brackets and backslash escapes. The quotes,
// brackets and backslashes stay in the pieces because parseSection reads them again. The result
// has at least one entry, and empty sections are kept since their position has a meaning: ";;;"
// gives four.
QStringList splitSections(const QString &code)
{
    QStringList out;
    QString cur;
    bool quoted = false, bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            cur += c;
            if (c == QLatin1Char('"'))
                quoted = false;
        } else if (c == QLatin1Char('\\') && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            cur += c;
        } else if (bracket) {
            cur += c;
            if (c == QLatin1Char(']'))
                bracket = false;
        } else if (c == QLatin1Char('[')) {
            bracket = true;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Decides from the raw text whether a section shows a date or time. The first date letter outside
// quotes, escapes and brackets settles it, as does an elapsed code such as [h] or an AM/PM mark.
bool looksLikeDate(const QString &s)
{
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i].toLower();
        if (quoted) {
            quoted = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            // Bracketed text is passed over unless it is a run of one letter h, m or s. Without
            // this the "d" in [Red] would turn a number format into a date.
            const int end = s.indexOf(QLatin1Char(']'), i);
            const QString inner = s.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == QLatin1Char('h') || inner[0] == QLatin1Char('m') || inner[0] == QLatin1Char('s'))
                && inner.count(inner[0]) == inner.size())
                return true;
            // An unclosed bracket swallows the rest of the section; parseSection treats it the
            // same way.
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('e') && i + 1 < s.size() && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            // The E of an exponent such as 0.00E+00 must be passed before the letter test below,
            // where a lone e counts as a year.
            ++i;
        } else if (QStringLiteral("ymdhse").contains(c)) {
            if (c == QLatin1Char('e') && s.mid(i).startsWith(QLatin1String("General"), Qt::CaseInsensitive))
                continue;
            return true;
        } else if (c == QLatin1Char('g') && s.mid(i).startsWith(QLatin1String("general"), Qt::CaseInsensitive)) {
            // Moves to the last letter of General, the loop itself stepping past it; otherwise its
            // "e" would make the section a date.
            i += 6;
        } else if (s.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0
                   || s.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Joins neighbouring literals into one token. formatFraction relies on this when it looks for a
// fixed denominator at the start of the literal after the slash.
void addLiteral(Section &sec, const QString &text)
{
    if (!sec.tokens.empty() && sec.tokens.back().kind == Tok::Literal)
        sec.tokens.back().text += text;
    else
        sec.tokens.push_back({Tok::Literal, text});
}

// Turns one section into tokens, in one pass from left to right and a second pass that tells
// minutes from months. Malformed input is not refused: an unclosed quote or bracket runs to the
// end, and a backslash at the very end is dropped.
Section parseSection(const QString &s)
{
    // the system's long date and time formats, as on the machines our files come from
    if (s.contains(QLatin1String("[$-F800]"), Qt::CaseInsensitive))
        return parseSection(QStringLiteral("dddd, mmmm d, yyyy"));
    // The replacement codes hold neither marker, so the recursion goes one level deep. Whatever
    // else the section contains is ignored.
    if (s.contains(QLatin1String("[$-F400]"), Qt::CaseInsensitive))
        return parseSection(QStringLiteral("hh:mm:ss"));
    Section sec;
    sec.isDate = looksLikeDate(s);
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const int end = s.indexOf(QLatin1Char('"'), i + 1);
            addLiteral(sec, s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < s.size())
                addLiteral(sec, s.mid(++i, 1));
        } else if (c == QLatin1Char('_')) {
            // An underscore asks for a blank as wide as the character after it. That character is
            // skipped and one space stands for it, whatever its width.
            ++i;
            addLiteral(sec, QStringLiteral(" "));
        } else if (c == QLatin1Char('*')) {
            ++i;  // a fill repeats its character to the column's width: nothing in a text
        } else if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            const QString inner = s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            i = end < 0 ? s.size() : end;
            const QString li = inner.toLower();
            if (li.startsWith(QLatin1Char('$'))) {
                // The currency text lies between "$" and the dash: [$USD-409] gives "USD". When
                // the dash follows at once, as in [$-409], the text is empty; without a dash all
                // of it is taken.
                const int dash = inner.indexOf(QLatin1Char('-'));
                addLiteral(sec, inner.mid(1, dash < 0 ? -1 : dash - 1));
            } else if (!li.isEmpty() && QStringLiteral("<>=").contains(li[0])) {
                int k = 0;
                while (k < li.size() && QStringLiteral("<>=").contains(li[k]))
                    ++k;
                // [>=1000] is stored as ">=" and 1000. A limit that does not read as a number
                // becomes 0.
                sec.condition = Condition{li.left(k), li.mid(k).toDouble()};
            } else if (!li.isEmpty() && li.count(li[0]) == li.size()
                       && (li[0] == QLatin1Char('h') || li[0] == QLatin1Char('m') || li[0] == QLatin1Char('s'))) {
                const Tok k = li[0] == QLatin1Char('h') ? Tok::ElapsedH : li[0] == QLatin1Char('m') ? Tok::ElapsedM : Tok::ElapsedS;
                sec.tokens.push_back({k, QString(), int(li.size())});
            }
            // colours, locales and other bracketed codes do not change the text
        } else if (s.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            // General must be tried before the date letters and the exponent, both of which could
            // claim its "e".
            sec.tokens.push_back({Tok::General, QString()});
            i += 6;
        } else if (c == QLatin1Char('@')) {
            sec.tokens.push_back({Tok::At, QString()});
            sec.isText = true;
        } else if (sec.isDate) {
            if (s.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
                sec.tokens.push_back({Tok::AmPm, s.mid(i, 5)});
                i += 4;
            } else if (s.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
                sec.tokens.push_back({Tok::AmPm, s.mid(i, 3)});
                i += 2;
            } else if (QStringLiteral("ymdhse").contains(lc)) {
                // A run of one letter is a single token whose length picks the form, so "mmm" is
                // one part with count 3. An "e" counts as a four-digit year however often it is
                // repeated.
                int n = 1;
                while (i + n < s.size() && s[i + n].toLower() == lc)
                    ++n;
                const Tok k = lc == QLatin1Char('y') || lc == QLatin1Char('e') ? Tok::Year
                    : lc == QLatin1Char('m') ? Tok::Month : lc == QLatin1Char('d') ? Tok::Day
                    : lc == QLatin1Char('h') ? Tok::Hour : Tok::Second;
                sec.tokens.push_back({k, QString(), lc == QLatin1Char('e') ? 4 : n});
                i += n - 1;
            } else if (c == QLatin1Char('.') && i + 1 < s.size() && s[i + 1] == QLatin1Char('0')) {
                // Zeros after a point are fractions of a second here: "ss.00" gives a token of
                // count 2. A point without a zero behind it, as in "dd.mm.yyyy", falls through to
                // a literal.
                int n = 0;
                while (i + 1 + n < s.size() && s[i + 1 + n] == QLatin1Char('0'))
                    ++n;
                sec.tokens.push_back({Tok::SubSecond, QString(), n});
                i += n;
            } else {
                addLiteral(sec, QString(c));
            }
        } else if (c == QLatin1Char('0')) {
            sec.tokens.push_back({Tok::Zero, QString()});
        } else if (c == QLatin1Char('#')) {
            sec.tokens.push_back({Tok::Hash, QString()});
        } else if (c == QLatin1Char('?')) {
            sec.tokens.push_back({Tok::Question, QString()});
        } else if (c == QLatin1Char('.')) {
            sec.tokens.push_back({Tok::Point, QString()});
        } else if (c == QLatin1Char(',')) {
            sec.tokens.push_back({Tok::Comma, QString()});
        } else if (c == QLatin1Char('%')) {
            // The sign gives two tokens: Percent makes formatNumberSection multiply by 100, and
            // the literal prints the character at its place.
            sec.tokens.push_back({Tok::Percent, QString()});
            addLiteral(sec, QStringLiteral("%"));
        } else if (lc == QLatin1Char('e') && i + 1 < s.size() && (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
            sec.tokens.push_back({Tok::Exponent, s.mid(i + 1, 1)});
            ++i;
        } else if (c == QLatin1Char('/')) {
            sec.tokens.push_back({Tok::Slash, QString()});
            if (i + 1 < s.size() && s[i + 1] >= QLatin1Char('1') && s[i + 1] <= QLatin1Char('9')) {
                // In "# ?/16" the 16 is the denominator itself. It is taken whole as a literal so
                // that a zero in a denominator like 100 does not become a placeholder;
                // formatFraction reads the number back from there.
                int n = 1;  // a fixed denominator
                while (i + 1 + n < s.size() && s[i + 1 + n].isDigit())
                    ++n;
                addLiteral(sec, s.mid(i + 1, n));
                i += n;
            }
        } else {
            addLiteral(sec, QString(c));
        }
    }
    if (sec.isDate) {
        // m is a minute after an hour or before a second, else a month
        for (size_t k = 0; k < sec.tokens.size(); ++k) {
            Token &t = sec.tokens[k];
            // Three or more letters stand for a month's name, so only "m" and "mm" can be minutes.
            if (t.kind != Tok::Month || t.count > 2)
                continue;
            bool minute = false;
            // Looks at the nearest token on the left that is not a literal. In "hh:mm" that is the
            // hour, past the colon. The test-and-decrement in the loop head keeps the unsigned
            // index from wrapping at 0.
            for (size_t j = k; j-- > 0;) {
                const Tok p = sec.tokens[j].kind;
                if (p == Tok::Literal) continue;
                minute = p == Tok::Hour || p == Tok::ElapsedH;
                break;
            }
            // Only when the left side did not settle it: "mm:ss" has nothing before it, and the
            // second that follows makes it a minute. In "yyyy-mm-dd" neither neighbour does, so it
            // stays a month.
            for (size_t j = k + 1; !minute && j < sec.tokens.size(); ++j) {
                const Tok p = sec.tokens[j].kind;
                if (p == Tok::Literal) continue;
                minute = p == Tok::Second || p == Tok::ElapsedS;
                break;
            }
            if (minute)
                t.kind = Tok::Minute;
        }
    }
    return sec;
}

bool isDigitTok(Tok k) { return k == Tok::Zero || k == Tok::Hash || k == Tok::Question; }

// What a placeholder shows when the number has no digit for it: 0 a zero, ? a space, and #
// nothing, told by a null character.
QChar padOf(Tok k) { return k == Tok::Zero ? QLatin1Char('0') : k == Tok::Question ? QLatin1Char(' ') : QChar(); }

// Integer digits into placeholders, right to left; digits beyond the
// placeholders go before the first one. Literals keep their places.
QString fillInteger(const std::vector<Token> &toks, const QString &digits, bool grouping, bool anyPlaceholders = true)
{
    int places = 0;
    for (const Token &t : toks)
        places += isDigitTok(t.kind) ? 1 : 0;
    QString out;
    // Positive when there are more digits than placeholders, negative when there are fewer. Eight
    // digits in "000-0000" give 1, so one digit goes out ahead of the first placeholder: 12345678
    // shows as 1234-5678. A 5 in "000" gives -2, so two placeholders are padded: 005.
    int di = int(digits.size()) - places;  // index of the digit for the first placeholder
    int placeNo = 0;
    // posFromRight is the number of digit places still to come. A comma follows when that is a
    // multiple of three other than 0, so 1234567 gets one after the 1 (six to come) and one after
    // the 4 (three to come).
    auto emitDigit = [&](QChar ch, int posFromRight) {
        out += ch;
        if (grouping && posFromRight > 0 && posFromRight % 3 == 0)
            out += QLatin1Char(',');
    };
    const int total = std::max(places, int(digits.size()));
    int pos = total;  // position from the right of the next digit + 1
    for (const Token &t : toks) {
        if (t.kind == Tok::Literal) {
            out += t.text;
            continue;
        }
        if (!isDigitTok(t.kind))
            continue;
        if (placeNo == 0 && di > 0) {
            for (int k = 0; k < di; ++k)
                emitDigit(digits[k], --pos);
        }
        const int idx = di + placeNo;
        if (idx >= 0) {
            emitDigit(digits[idx], --pos);
        } else {
            const QChar pad = padOf(t.kind);
            // The position moves even when a # shows nothing, so that the group commas of the
            // digits after it stay right.
            --pos;
            if (!pad.isNull())
                emitDigit(pad, pos);
        }
        ++placeNo;
    }
    if (places == 0 && anyPlaceholders)  // ".00" still shows the integer digits
        for (int k = 0; k < digits.size(); ++k)
            emitDigit(digits[k], int(digits.size()) - 1 - k);
    return out;
}

// digits needs at least one character for each placeholder, as it is indexed by placeholder;
// formatNumberSection gets it from toFixed with that many decimals. With "0.0##" and 1.5 the
// digits are "500": the 5 shows, and both # stay empty because no digit other than zero follows.
QString fillFraction(const std::vector<Token> &toks, const QString &digits)
{
    int lastNonZero = -1;
    for (int k = 0; k < digits.size(); ++k)
        if (digits[k] != QLatin1Char('0'))
            lastNonZero = k;
    QString out;
    int k = 0;
    for (const Token &t : toks) {
        if (t.kind == Tok::Literal) {
            out += t.text;
        } else if (isDigitTok(t.kind)) {
            if (k <= lastNonZero || t.kind == Tok::Zero)
                out += digits[k];
            else if (t.kind == Tok::Question)
                out += QLatin1Char(' ');
            ++k;
        }
    }
    return out;
}

QString literalsOnly(const std::vector<Token> &toks)
{
    QString out;
    for (const Token &t : toks)
        if (t.kind == Tok::Literal)
            out += t.text;
    return out;
}

// Shows a as a fraction around the token at index slash, with a whole part when the format has
// placeholders ahead of the numerator. a is not negative; the caller adds the sign.
QString formatFraction(double a, const std::vector<Token> &toks, size_t slash)
{
    // numerator: the placeholders right before the slash; integer part: placeholders before those
    size_t numStart = slash;
    while (numStart > 0 && isDigitTok(toks[numStart - 1].kind))
        --numStart;
    bool hasInteger = false;
    for (size_t k = 0; k < numStart; ++k)
        hasInteger |= isDigitTok(toks[k].kind);
    size_t denEnd = slash + 1;
    int fixedDen = 0;
    while (denEnd < toks.size() && isDigitTok(toks[denEnd].kind))
        ++denEnd;
    // No placeholder directly after the slash, so the literal there may start with a fixed
    // denominator. If it has no leading digits, fixedDen stays 0.
    if (denEnd == slash + 1 && denEnd < toks.size() && toks[denEnd].kind == Tok::Literal) {
        const QString lit = toks[denEnd].text;
        int n = 0;
        while (n < lit.size() && lit[n].isDigit())
            ++n;
        fixedDen = lit.left(n).toInt();
    }
    const int denPlaces = int(denEnd - slash - 1);
    // The largest denominator allowed: one ? gives 9, two give 99, and beyond four places it stays
    // at 9999. With no place at all it is 0, which ends the search below before a first fraction
    // is found.
    const int maxDen = fixedDen > 0 ? fixedDen : int(std::pow(10, std::min(denPlaces, 4))) - 1;

    double ip = hasInteger ? std::floor(a) : 0;
    const double frac = a - ip;
    // in doubles: without an integer part the numerator can pass any integer type
    double num = 0, den = 1;
    if (fixedDen > 0) {
        den = fixedDen;
        num = std::round(frac * den);
    } else {
        // the last convergent of the continued fraction whose denominator fits,
        // which is what spreadsheets show (not always the closest fraction)
        double h0 = 0, h1 = 1, k0 = 1, k1 = 0;
        // h1/k1 is the newest convergent and h0/k0 the one before. For 0.3125 and a limit of 9 the
        // search gives 0/1, then 1/3; the next denominator is over 9, so 1/3 is shown. With a
        // limit of 99 it goes on to 5/16.
        double x = frac;
        for (int step = 0; step < 64; ++step) {
            const double a = std::floor(x);
            const double h2 = a * h1 + h0, k2 = a * k1 + k0;
            if (k2 > maxDen)
                break;
            h0 = h1; h1 = h2; k0 = k1; k1 = k2;
            // Stops when the fraction is as good as exact. The second test also keeps the next
            // step from dividing by zero or by rounding noise.
            if (std::abs(frac - h1 / k1) < 1e-12 || x - a < 1e-12)
                break;
            x = 1 / (x - a);
        }
        num = h1;
        den = std::max(k1, 1.0);
        // No fraction was accepted, which happens when there is no room for a denominator. 0/1
        // stands in so that nothing divides by zero.
        if (k1 == 0) {
            num = 0;
            den = 1;
        }
    }
    // Rounding filled up the fraction: 2.97 in "# ?/4" gives 4/4, which becomes the whole number 3
    // without a fraction. Without a whole part there is nowhere to carry to, so 4/4 stays.
    if (hasInteger && num == den) {
        ip += 1;
        num = 0;
    }

    std::vector<Token> intToks(toks.begin(), toks.begin() + numStart);
    QString out;
    const QString intDigits = ip == 0 ? QString() : QString::number(ip, 'f', 0);
    if (hasInteger) {
        // an integer part of 0 shows only when there is no fraction either
        out = fillInteger(intToks, num == 0 && intDigits.isEmpty() ? QStringLiteral("0") : intDigits, false);
    } else {
        out = literalsOnly(intToks);
    }
    // Widens to the number of placeholders, with zeros when the first of them is 0 and spaces
    // otherwise. The numerator is filled on its left and the denominator on its right, so both
    // stay next to the slash.
    auto pad = [](const std::vector<Token> &t, const QString &digits, bool left) {
        int places = 0;
        for (const Token &x : t)
            places += isDigitTok(x.kind) ? 1 : 0;
        QString s = digits;
        if (s.size() < places) {
            const QChar p = t.empty() ? QChar(' ') : (t.front().kind == Tok::Zero ? QLatin1Char('0') : QLatin1Char(' '));
            s = left ? s.rightJustified(places, p) : s.leftJustified(places, p);
        }
        return s;
    };
    std::vector<Token> numToks(toks.begin() + numStart, toks.begin() + slash);
    std::vector<Token> denToks(toks.begin() + slash + 1, toks.begin() + denEnd);
    QString tail;
    for (size_t k = denEnd; k < toks.size(); ++k)
        if (toks[k].kind == Tok::Literal)
            tail += toks[k].text;
    // The trailing text still begins with the digits of the fixed denominator, which are printed
    // on their own below; cutting them here keeps them from showing twice.
    if (fixedDen > 0)
        tail = tail.mid(QString::number(fixedDen).size());
    // A whole number gets blanks as wide as the numerator, slash and denominator together, so that
    // it lines up with fractions in the same column. In "# ?/?" that is three spaces.
    if (hasInteger && num == 0) {
        const int width = int(numToks.size() + 1 + (fixedDen > 0 ? QString::number(fixedDen).size() : denToks.size()));
        return out + QString(width, QLatin1Char(' ')) + tail;
    }
    const QString denText = fixedDen > 0 ? QString::number(fixedDen) : pad(denToks, QString::number(den, 'f', 0), false);
    return out + pad(numToks, QString::number(num, 'f', 0), true) + QLatin1Char('/') + denText + tail;
}

// Shows v through a section that is not a date. It works on the absolute value and puts the minus
// sign in front of everything, literals included: -5 in "$0" is -$5. With showMinus false the
// section is trusted to mark negatives itself.
QString formatNumberSection(double v, const Section &sec, bool showMinus)
{
    std::vector<Token> toks = sec.tokens;
    double a = std::abs(v);
    QString prefix = showMinus && v < 0 ? QStringLiteral("-") : QString();

    for (const Token &t : toks)
        if (t.kind == Tok::Percent)
            a *= 100;

    // commas right after the last digit placeholder scale by a thousand; others group
    int lastDigit = -1, firstDigit = -1;
    // First positions of the point, exponent and slash; the length of the list means there is
    // none. lastDigit covers the integer part only, since the comma rules depend on where that
    // part ends.
    size_t point = toks.size(), expo = toks.size(), slash = toks.size();
    for (size_t k = 0; k < toks.size(); ++k) {
        if (isDigitTok(toks[k].kind)) {
            if (firstDigit < 0) firstDigit = int(k);
            if (point == toks.size() && expo == toks.size()) lastDigit = int(k);
        }
        if (toks[k].kind == Tok::Point && point == toks.size()) point = k;
        if (toks[k].kind == Tok::Exponent && expo == toks.size()) expo = k;
        if (toks[k].kind == Tok::Slash && slash == toks.size()) slash = k;
    }
    bool grouping = false;
    std::vector<Token> kept;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind != Tok::Comma) {
            kept.push_back(toks[k]);
            continue;
        }
        // A comma between integer placeholders turns on grouping, and each one after the last of
        // them divides by 1000. 1234567 in "#,##0," is therefore scaled to 1234.567 and shown as
        // 1,235. Any other comma is printed as it stands.
        bool digitAfter = false;
        for (size_t j = k + 1; j < toks.size() && toks[j].kind != Tok::Point && toks[j].kind != Tok::Exponent; ++j)
            digitAfter |= isDigitTok(toks[j].kind);
        if (firstDigit >= 0 && int(k) > firstDigit && digitAfter && k < point)
            grouping = true;
        else if (int(k) > lastDigit && lastDigit >= 0 && k <= point)
            a /= 1000;
        else
            kept.push_back({Tok::Literal, QStringLiteral(",")});
    }
    toks = kept;
    // Dropping the commas moved the tokens, so the positions found above no longer fit and are
    // looked up again.
    point = expo = slash = toks.size();
    for (size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind == Tok::Point && point == toks.size()) point = k;
        if (toks[k].kind == Tok::Exponent && expo == toks.size()) expo = k;
        if (toks[k].kind == Tok::Slash && slash == toks.size()) slash = k;
    }

    // With General in the section, only it and the literals show; digit placeholders beside it are
    // ignored. The value passed on is already positive and scaled by percent signs.
    QString general;
    for (const Token &t : toks)
        if (t.kind == Tok::General)
            general = NumberFormat::general(a);
    if (!general.isNull()) {
        QString out;
        for (const Token &t : toks)
            out += t.kind == Tok::General ? general : t.kind == Tok::Literal ? t.text : QString();
        return prefix + out;
    }

    if (slash < toks.size() && firstDigit >= 0)
        return prefix + formatFraction(a, toks, slash);

    const size_t intEnd = std::min(point, expo);
    std::vector<Token> intToks(toks.begin(), toks.begin() + intEnd);
    std::vector<Token> fracToks;
    if (point < expo)
        fracToks.assign(toks.begin() + point + 1, toks.begin() + expo);
    int decimals = 0;
    for (const Token &t : fracToks)
        decimals += isDigitTok(t.kind) ? 1 : 0;
    int intPlaces = 0;
    bool intHash = false;
    for (const Token &t : intToks) {
        intPlaces += isDigitTok(t.kind) ? 1 : 0;
        intHash |= t.kind == Tok::Hash || t.kind == Tok::Question;
    }

    QString tail;
    if (expo < toks.size()) {
        int expDigits = 0;
        size_t k = expo + 1;
        for (; k < toks.size() && isDigitTok(toks[k].kind); ++k)
            ++expDigits;
        for (; k < toks.size(); ++k)
            if (toks[k].kind == Tok::Literal)
                tail += toks[k].text;
        int exponent = 0;
        double m = a;
        if (a != 0) {
            // Several integer places with a # or ? among them make the exponent a multiple of
            // their number: 12345 in "##0.0E+0" goes from 4 down to 3 and shows 12.3E+3. Otherwise
            // the integer places are simply filled, so "00.0E+0" also gives 12.3E+3 and "0.00E+00"
            // gives 1.23E+04. Dividing as a double rounds down for negative exponents too, where
            // integer division would round towards zero.
            exponent = int(std::floor(std::log10(a)));
            if (intHash && intPlaces > 1)
                exponent = int(std::floor(double(exponent) / intPlaces)) * intPlaces;
            else
                exponent -= std::max(intPlaces, 1) - 1;
            m = a / std::pow(10.0, exponent);
            Fixed f = toFixed(m, decimals);
            // Rounding can push the mantissa past its places: 99999 in "0.0E+0" first gives
            // 10.0E+4. The exponent then moves up one step, a whole group for the multiple form,
            // and the mantissa is taken afresh, giving 1.0E+5.
            const int limit = intHash && intPlaces > 1 ? intPlaces : std::max(intPlaces, 1);
            if (f.integer.size() > limit) {
                exponent += intHash && intPlaces > 1 ? intPlaces : 1;
                m = a / std::pow(10.0, exponent);
            }
        }
        const Fixed f = toFixed(m, decimals);
        QString out = fillInteger(intToks, f.integer, grouping);
        if (point < expo)
            out += QLatin1Char('.') + fillFraction(fracToks, f.fraction);
        // "E+" writes both signs, "E-" only the minus.
        const QString sign = exponent < 0 ? QStringLiteral("-") : toks[expo].text == QLatin1String("+") ? QStringLiteral("+") : QString();
        out += QLatin1Char('E') + sign + QString::number(std::abs(exponent)).rightJustified(expDigits, QLatin1Char('0'));
        return prefix + out + tail;
    }

    const Fixed f = toFixed(a, decimals);
    // The last argument is false for a section made of literals alone, which must show its text
    // without the number.
    QString out = fillInteger(intToks, f.integer, grouping, firstDigit >= 0);
    if (point < toks.size())
        out += QLatin1Char('.') + fillFraction(fracToks, f.fraction);
    if (showMinus && v < 0 && f.integer.isEmpty() && f.fraction.count(QLatin1Char('0')) == f.fraction.size() && firstDigit < 0)
        prefix.clear();  // a section without placeholders shows no sign
    return prefix + out;
}

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// Shows a serial day number through a date section. v must not be negative, as the divisions and
// remainders below count on it; number sees to that and passes the size of a negative duration.
QString formatDateSection(double v, const Section &sec, bool date1904)
{
    int subDigits = 0;
    for (const Token &t : sec.tokens)
        if (t.kind == Tok::SubSecond)
            subDigits = std::max(subDigits, t.count);
    const double scale = std::pow(10.0, subDigits);
    // Rounds once, to the finest fraction of a second the section shows, before anything is split.
    // 0.999999 in "hh:mm" is 86399.9 seconds, becomes 86400 and so carries into the next day at
    // 00:00. Rounding the parts one by one could show 60 seconds. Minutes and hours themselves are
    // cut, not rounded.
    const double units = std::round(v * 86400.0 * scale);  // in 10^-subDigits seconds
    const long long totalSub = (long long)units;
    const long long perDay = 86400LL * (long long)scale;
    const long long days = totalSub / perDay;
    const long long inDay = totalSub % perDay;
    const long long secs = inDay / (long long)scale;
    const long long sub = inDay % (long long)scale;
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);

    QDate date;
    // In the 1900 system, serial 61 gives 67 % 7 = 4, Thursday, which 1 March 1900 was. Before
    // serial 60 the weekday runs one behind the real calendar because of the extra 29 February. In
    // the 1904 system, day 0 gives 5, a Friday.
    int weekday;  // 0 = Sunday
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
        weekday = int((days + 5) % 7);
    } else {
        weekday = int((days + 6) % 7);
        // The extra day calls for two starting points: serial 59 counts from 31 December 1899 to
        // 28 February, and serial 61 counts from the 30th to 1 March. Serial 60 has no real date,
        // so its day is set to 29 by hand below.
        if (days == 60)
            date = QDate(1900, 2, 28);  // stands for the 29th that the 1900 system counts
        else if (days < 60)
            date = QDate(1899, 12, 31).addDays(days);
        else
            date = QDate(1899, 12, 30).addDays(days);
    }
    int year = date.year(), month = date.month(), day = date.day();
    if (!date1904 && days == 60)
        day = 29;
    // A time without a date has day 0 and shows as January 0, 1900, which QDate cannot express.
    if (!date1904 && days == 0) {
        year = 1900; month = 1; day = 0;
    }

    bool ampm = false;
    for (const Token &t : sec.tokens)
        ampm |= t.kind == Tok::AmPm;
    static const char *const monthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                             "August", "September", "October", "November", "December"};
    static const char *const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QString out;
    for (const Token &t : sec.tokens) {
        switch (t.kind) {
        case Tok::Literal: out += t.text; break;
        case Tok::Year:
            out += t.count <= 2 ? twoDigits(year % 100) : QString::number(year).rightJustified(4, QLatin1Char('0'));
            break;
        case Tok::Month: {
            const QString name = QString::fromLatin1(monthNames[month - 1]);
            out += t.count == 1 ? QString::number(month) : t.count == 2 ? twoDigits(month)
                 : t.count == 3 ? name.left(3) : t.count == 5 ? name.left(1) : name;
            break;
        }
        case Tok::Day: {
            const QString name = QString::fromLatin1(dayNames[weekday]);
            out += t.count == 1 ? QString::number(day) : t.count == 2 ? twoDigits(day)
                 : t.count == 3 ? name.left(3) : name;
            break;
        }
        case Tok::Hour: {
            int h = hour;
            // An AM/PM mark anywhere in the section switches every hour to the 12-hour clock: 0
            // becomes 12 and 13 becomes 1.
            if (ampm) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += t.count == 1 ? QString::number(h) : twoDigits(h);
            break;
        }
        case Tok::Minute: out += t.count == 1 ? QString::number(minute) : twoDigits(minute); break;
        case Tok::Second: out += t.count == 1 ? QString::number(second) : twoDigits(second); break;
        case Tok::SubSecond:
            // sub counts units of the finest fraction in the section, so it is padded to that
            // width first: 5 thousandths are "005". A shorter token then takes the leading digits.
            out += QLatin1Char('.') + QString::number(sub).rightJustified(subDigits, QLatin1Char('0')).left(t.count);
            break;
        case Tok::AmPm: {
            const bool pm = hour >= 12;
            // "A/P" prints its own letter, keeping its case; "AM/PM" is written in capitals
            // however the format spells it.
            if (t.text.size() == 3)
                out += pm ? t.text.mid(2, 1) : t.text.left(1);
            else
                out += QLatin1String(pm ? "PM" : "AM");
            break;
        }
        // Elapsed parts count the whole days in and do not wrap: 1.5 shows 36 in [h]. The count of
        // letters is the least number of digits.
        case Tok::ElapsedH: out += QString::number(days * 24 + hour).rightJustified(t.count, QLatin1Char('0')); break;
        case Tok::ElapsedM: out += QString::number((days * 24 + hour) * 60 + minute).rightJustified(t.count, QLatin1Char('0')); break;
        case Tok::ElapsedS:
            out += QString::number(((days * 24 + hour) * 60 + minute) * 60 + second).rightJustified(t.count, QLatin1Char('0'));
            break;
        case Tok::General: out += NumberFormat::general(v); break;
        default: break;
        }
    }
    return out;
}

// Elapsed hours, minutes or seconds with no calendar part: a length of time,
// which may be negative, rather than a point in time, which may not.
bool isDuration(const Section &sec)
{
    bool elapsed = false;
    for (const Token &t : sec.tokens) {
        // One calendar part or AM/PM mark is enough to make it a point in time: "[h]:mm" is a
        // duration, "d [h]:mm" is not, and neither is "hh:mm", which has no elapsed part.
        if (t.kind == Tok::Year || t.kind == Tok::Month || t.kind == Tok::Day || t.kind == Tok::AmPm)
            return false;
        elapsed |= t.kind == Tok::ElapsedH || t.kind == Tok::ElapsedM || t.kind == Tok::ElapsedS;
    }
    return elapsed;
}

QString notANumber() { return QStringLiteral("#NUM!"); }

std::vector<Section> parse(const QString &code)
{
    std::vector<Section> out;
    for (const QString &s : splitSections(code))
        out.push_back(parseSection(s));
    return out;
}

}  // namespace

namespace NumberFormat {

// Builds the number both as a plain decimal and in exponent form, each held to 11 characters, and
// picks between them. Also serves General inside a longer format and the cases where number finds
// no section to use.
QString general(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return notANumber();
    const bool neg = value < 0;
    const double a = std::abs(value);
    const int avail = 11;  // the sign comes on top
    const int exponent = digitsOf(a).exponent;

    QString decimal;
    // Below 1 the zero before the point takes a place too. One third has 1 integer digit and so 11
    // - 1 - 1 = 9 decimals: 0.333333333.
    const int intDigits = std::max(exponent + 1, 1);
    if (intDigits <= avail) {
        const int decimals = std::max(0, avail - intDigits - 1);
        Fixed f = toFixed(a, decimals);
        QString s = (f.integer.isEmpty() ? QStringLiteral("0") : f.integer);
        if (decimals > 0)
            s += QLatin1Char('.') + f.fraction;
        s = stripFraction(s);
        // Rounding can add a digit: 99999999999.6 becomes 100000000000, 12 characters long. The
        // decimal form is then dropped and 1E+11 shows.
        if (s.size() <= avail)
            decimal = s;
    }
    // Length of the exponent part, "E+11" or "E+100". The mantissa's first digit and point take
    // two more characters, which leaves 5 or 4 decimals: 123456789012 shows as 1.23457E+11.
    const int expLen = std::abs(exponent) >= 100 ? 5 : 4;
    const QString sci = scientific(a, std::max(0, avail - 2 - expLen), 2, true, true);
    QString pick = sci;
    if (!decimal.isEmpty() && exponent >= -4) {  // below 0.0001 always in exponent form
        const QString mantissa = sci.left(sci.indexOf(QLatin1Char('E')));
        // On a tie the decimal form wins: 0.00012345678 keeps six digits either way and shows as
        // 0.000123457.
        if (significantDigits(decimal) >= significantDigits(mantissa))
            pick = decimal;
    }
    return neg ? QLatin1Char('-') + pick : pick;
}

// Picks the section for a number and hands the value to the date or the number formatter. The
// choice is made on the value before rounding, so -0.001 in "0;(0)" shows as (0).
QString number(double value, const QString &code, bool date1904)
{
    // no spreadsheet value is NaN or infinite; a damaged file can still hold one
    if (!std::isfinite(value))
        return notANumber();
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return general(value);
    const std::vector<Section> sections = parse(code);
    // At most three sections without @ take part; a fourth belongs to texts. A code with text
    // sections only, such as "@", leaves none, and the number shows in General.
    std::vector<const Section *> numeric;  // text sections never show numbers
    for (const Section &s : sections)
        if (!s.isText && numeric.size() < 3)
            numeric.push_back(&s);
    if (numeric.empty())
        return general(value);

    // The first section serves positive numbers, and whatever has no section of its own.
    const Section *sec = numeric.front();
    bool showMinus = true;
    // One condition anywhere turns off the choice by sign for the whole code. The first condition
    // that holds wins, then the first section without a condition.
    const bool conditional = std::any_of(sections.begin(), sections.end(), [](const Section &s) { return s.condition.has_value(); });
    if (conditional) {
        sec = nullptr;
        for (const Section *s : numeric)
            if (s->condition && s->condition->holds(value)) {
                sec = s;
                break;
            }
        if (!sec) {
            for (const Section *s : numeric)
                if (!s->condition) {
                    sec = s;
                    break;
                }
        }
        // Every section has a condition and none holds, so there is no way to show the number.
        if (!sec)
            return QString(11, QLatin1Char('#'));
        // A section for values below zero, such as [<0], writes its own sign, just like the second
        // section of a plain code. [<100] also takes in positive numbers, so there -5 keeps its
        // minus.
        showMinus = !(sec->condition && sec->condition->op.startsWith(QLatin1Char('<')) && sec->condition->value <= 0);
    } else if (value < 0 && numeric.size() >= 2) {
        // The negative section marks the sign itself: -5 in "0.00;(0.00)" is (5.00), and a minus
        // as well would mark it twice.
        sec = numeric[1];
        showMinus = false;
    } else if (value == 0 && numeric.size() >= 3) {
        sec = numeric[2];
    }
    if (sec->isText && !sec->isDate) {
        // a lone text section: numbers show in General
        return general(value);
    }
    if (sec->isDate) {
        // In the 1904 system a duration below zero shows its sign (unless the
        // section chosen for negatives writes its own); the 1900 system, like
        // the spreadsheet program, shows no time below zero.
        if (value < 0 && date1904 && isDuration(*sec)) {
            // The size alone is formatted, as the splitting into days and seconds needs a value
            // that is not negative: -0.5 in "[h]:mm" is formatted as 12:00 and shown as -12:00.
            const QString shown = formatDateSection(-value, *sec, date1904);
            return showMinus ? QLatin1Char('-') + shown : shown;
        }
        if (value < 0 || value >= (date1904 ? 2957003.0 : 2958466.0))
            return QString(11, QLatin1Char('#'));  // the width of the column decides how many
        return formatDateSection(value, *sec, date1904);
    }
    return formatNumberSection(value, *sec, showMinus);
}

// Shows a text through the format's text section. The other sections have no effect on it.
QString text(const QString &value, const QString &code)
{
    // the formats nearly every text cell has, without parsing them
    if (code.isEmpty() || code == QLatin1String("@") || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return value;
    const std::vector<Section> sections = parse(code);
    const Section *sec = nullptr;
    // A fourth section serves texts even without an @, so ";;;" with its empty fourth section
    // hides the text. With fewer sections the last one holding an @ is used.
    if (sections.size() >= 4)
        sec = &sections[3];
    else
        for (const Section &s : sections)
            if (s.isText)
                sec = &s;
    // A purely numeric format such as "0.00" leaves texts as they are.
    if (!sec)
        return value;
    // in a text section General stands for the text, as @ does
    QString out;
    // Tokens other than the text marks and literals add nothing, so digit placeholders in a text
    // section vanish. "\"Name: \"@" shows the text with "Name: " in front.
    for (const Token &t : sec->tokens)
        out += t.kind == Tok::At || t.kind == Tok::General ? value : t.kind == Tok::Literal ? t.text : QString();
    return out;
}

}  // namespace NumberFormat

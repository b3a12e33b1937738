/*
 * Reads and changes INI files. Each read or change loads the whole file into an IniText, finds the
 * section and then the key in it, and a change saves the whole text again. Nothing is cached
 * between calls, so edits made by other programs are seen by the next one. Section and key names
 * are compared without regard to case or surrounding blanks, and the first match wins.
 */
#include "host/TqvIniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QVector>
#include <optional>

EIniFileError::EIniFileError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// The file as lines of raw bytes, so that every line a write does not touch is
// written back exactly as it was read.
struct IniText {
    // The mark is taken off while loading, since it would hide a '[' at the start of the first
    // line, and save puts it back.
    bool bom = false;
    struct Line {
        QByteArray text;    // without its line ending
        QByteArray ending;  // "\r\n", "\n" or "" for a last line without one
    };
    QVector<Line> lines;

    enum class Purpose { Read, Change };

    // A file that is missing reads as empty. One that is there but cannot be read
    // also reads as empty, but is never changed: writing it back would replace
    // everything in it with the one key written.
    static IniText load(const QString &fileName, Purpose purpose = Purpose::Read)
    {
        IniText ini;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            if (purpose == Purpose::Change && file.exists())
                throw EIniFileError(QStringLiteral("无法读取配置文件 %1: %2").arg(fileName, file.errorString()));
            return ini;
        }
        QByteArray data = file.readAll();
        if (data.startsWith(utf8Bom)) {
            ini.bom = true;
            data.remove(0, utf8Bom.size());
        }
        // A line ends in CR LF, LF or CR alone, as Windows reads them.
        qsizetype start = 0;
        // "a\r\nb" gives the line "a" with ending "\r\n" and the line "b" with none. Data that
        // ends in a line ending adds no empty line after it, because start then equals the size.
        while (start < data.size()) {
            qsizetype end = start;
            while (end < data.size() && data[end] != '\n' && data[end] != '\r')
                ++end;
            if (end == data.size()) {
                ini.lines.append({data.mid(start), QByteArray()});
                break;
            }
            const qsizetype endingSize = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? 2 : 1;
            ini.lines.append({data.mid(start, end - start), data.mid(end, endingSize)});
            start = end + endingSize;
        }
        return ini;
    }

    void save(const QString &fileName) const
    {
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure on the way leaves the old file in place. Failed writes also show up in commit(),
        // which is why they are not checked one by one.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw EIniFileError(QStringLiteral("无法写入配置文件 %1: %2").arg(fileName, file.errorString()));
        if (bom)
            file.write(utf8Bom);
        for (const Line &line : lines) {
            file.write(line.text);
            file.write(line.ending);
        }
        if (!file.commit())
            throw EIniFileError(QStringLiteral("无法写入配置文件 %1: %2").arg(fileName, file.errorString()));
    }

    // What the file already uses; CR LF in a new file, so that it reads the same
    // on Windows, where the host's settings files are also edited.
    QByteArray newLineEnding() const
    {
        // In a file with mixed endings the first one found decides.
        for (const Line &line : lines)
            if (!line.ending.isEmpty())
                return line.ending;
        return "\r\n";
    }

    // Decoded text serves for comparing and for returned values; save writes the raw bytes.
    static QString decoded(const Line &line) { return QString::fromUtf8(line.text); }

    // Whatever follows the first ']' is ignored, so "[ Main ] x" names the section "Main". A line
    // with '[' but no ']' is not a header, and keyName does not take it for a key either.
    static std::optional<QString> sectionName(const Line &line)
    {
        const QString t = decoded(line).trimmed();
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (!t.startsWith(QLatin1Char('[')) || close < 0)
            return std::nullopt;
        return t.mid(1, close - 1).trimmed();
    }

    // The first '=' ends the name, so "a=b=c" has the key "a". Blank lines, comments starting with
    // ';' and headers give none.
    static std::optional<QString> keyName(const Line &line)
    {
        const QString t = decoded(line);
        const QString trimmed = t.trimmed();
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq < 0 || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('[')))
            return std::nullopt;
        return t.left(eq).trimmed();
    }

    // Expects a line that holds '=', as those found by findKey do. One pair of matching quotes is
    // removed, which lets a value keep blanks at its ends. The size check stops a lone quote from
    // counting as both opening and closing.
    static QString keyValue(const Line &line)
    {
        const QString t = decoded(line);
        QString value = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }

    // Index of the section's header line, -1 when absent.
    int findSection(const QString &section) const
    {
        const QString wanted = section.trimmed();
        for (int i = 0; i < lines.size(); ++i)
            if (auto name = sectionName(lines[i]); name && name->compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // One past the section's last line.
    int sectionEnd(int header) const
    {
        // The section runs to the next header or the end of the file, so blank lines and comments
        // just above the next header belong to it.
        int i = header + 1;
        while (i < lines.size() && !sectionName(lines[i]))
            ++i;
        return i;
    }

    int findKey(int header, const QString &key) const
    {
        // Accepts the -1 of findSection, so callers can pass its result on without a check.
        if (header < 0)
            return -1;
        const QString wanted = key.trimmed();
        for (int i = header + 1, end = sectionEnd(header); i < end; ++i)
            if (auto name = keyName(lines[i]); name && name->compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    void insertLine(int at, const QByteArray &text)
    {
        // A last line without an ending must get one first, or the new text would join it: "a=1"
        // and "b=2" would become "a=1b=2".
        if (at > 0 && lines[at - 1].ending.isEmpty())
            lines[at - 1].ending = newLineEnding();
        lines.insert(at, {text, newLineEnding()});
    }
};

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Reads decimal numbers and, after "0x" or "$", hexadecimal ones. Hexadecimal goes through 32
// unsigned bits, so "0xFFFFFFFF" gives -1. Text that is not a number as a whole, such as "12abc",
// gives none.
std::optional<int> integerOf(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = int(t.mid(2).toUInt(&ok, 16));
    else if (t.startsWith(QLatin1Char('$')))
        value = int(t.mid(1).toUInt(&ok, 16));
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace

TqvIniFile::TqvIniFile(const QString &FileName) : m_fileName(FileName) {}

QString TqvIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    const IniText ini = IniText::load(m_fileName);
    const int line = ini.findKey(ini.findSection(Section), Key);
    // A key that is present but empty returns an empty string, not Default.
    if (line >= 0)
        return IniText::keyValue(ini.lines[line]);
    // Windows gives the default back without its trailing blanks.
    qsizetype end = Default.size();
    while (end > 0 && Default[end - 1].isSpace())
        --end;
    return Default.left(end);
}

int TqvIniFile::ReadInteger(const QString &Section, const QString &Key, int Default) const
{
    if (!ValueExists(Section, Key))
        return Default;
    // A value that exists but is no number, an empty one included, gives Default too.
    return integerOf(ReadString(Section, Key, QString())).value_or(Default);
}

bool TqvIniFile::SectionExists(const QString &Section) const
{
    return IniText::load(m_fileName).findSection(Section) >= 0;
}

bool TqvIniFile::ValueExists(const QString &Section, const QString &Key) const
{
    const IniText ini = IniText::load(m_fileName);
    return ini.findKey(ini.findSection(Section), Key) >= 0;
}

QStringList TqvIniFile::ReadSection(const QString &Section) const
{
    const IniText ini = IniText::load(m_fileName);
    const int header = ini.findSection(Section);
    QStringList keys;
    if (header < 0)
        return keys;
    // A key that occurs twice is listed once, in its first spelling.
    for (int i = header + 1, end = ini.sectionEnd(header); i < end; ++i)
        if (auto name = IniText::keyName(ini.lines[i]); name && !keys.contains(*name, Qt::CaseInsensitive))
            keys.append(*name);
    return keys;
}

void TqvIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    const QString section = Section.trimmed();
    const QString key = Key.trimmed();
    // These checks refuse names that could not be found again: ']' would end the header early, and
    // the key "a=b" would read back as "a". They run before the file is loaded, so a refused call
    // changes nothing.
    if (section.isEmpty() || section.contains(QLatin1Char(']')) || hasLineBreak(section))
        throw EIniFileError(QStringLiteral("配置文件的节名无效: %1").arg(Section));
    if (key.isEmpty() || key.contains(QLatin1Char('=')) || hasLineBreak(key) || key.startsWith(QLatin1Char(';'))
        || key.startsWith(QLatin1Char('[')))
        throw EIniFileError(QStringLiteral("配置文件的键名无效: %1").arg(Key));
    if (hasLineBreak(Value))
        throw EIniFileError(QStringLiteral("配置文件的值不能含有换行: %1").arg(Key));

    IniText ini = IniText::load(m_fileName, IniText::Purpose::Change);
    const int header = ini.findSection(section);
    if (header < 0) {
        // A new section goes to the end of the file. The size is taken again for the key, as the
        // header has just added a line.
        ini.insertLine(int(ini.lines.size()), "[" + section.toUtf8() + "]");
        ini.insertLine(int(ini.lines.size()), key.toUtf8() + "=" + Value.toUtf8());
    } else if (const int line = ini.findKey(header, key); line >= 0) {
        // The name, "=" and the blanks after it stay as written; the value follows.
        QByteArray &text = ini.lines[line].text;
        // Searching the raw bytes works because in UTF-8 the byte of '=' never occurs inside
        // another character. Writing "new" over "Key = old" gives "Key = new".
        qsizetype valueStart = text.indexOf('=') + 1;
        while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t'))
            ++valueStart;
        text = text.left(valueStart) + Value.toUtf8();
    } else {
        // The new key goes below the section's last key, or right below the header if there is
        // none, so blank lines that close the section stay after it. With the header at 0, keys at
        // 1 and 2 and a blank line at 3, it is inserted at 3.
        int after = header;
        for (int i = header + 1, end = ini.sectionEnd(header); i < end; ++i)
            if (IniText::keyName(ini.lines[i]))
                after = i;
        ini.insertLine(after + 1, key.toUtf8() + "=" + Value.toUtf8());
    }
    ini.save(m_fileName);
}

void TqvIniFile::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TqvIniFile::DeleteKey(const QString &Section, const QString &Key)
{
    IniText ini = IniText::load(m_fileName, IniText::Purpose::Change);
    const int line = ini.findKey(ini.findSection(Section), Key);
    // Without the key nothing is saved and the file stays untouched. If the key occurs twice, only
    // the first line goes.
    if (line < 0)
        return;
    ini.lines.removeAt(line);
    ini.save(m_fileName);
}

void TqvIniFile::EraseSection(const QString &Section)
{
    IniText ini = IniText::load(m_fileName, IniText::Purpose::Change);
    const int header = ini.findSection(Section);
    if (header < 0)
        return;
    ini.lines.remove(header, ini.sectionEnd(header) - header);
    ini.save(m_fileName);
}

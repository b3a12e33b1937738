#pragma once

#include "qvruntime_export.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

// A settings-file error: the file cannot be written, or a section, key or value
// that would break the file's structure. what() is UTF-8.
class QVRUNTIME_EXPORT EIniFileError : public std::runtime_error {
public:
    explicit EIniFileError(const QString &message);
};

// A Windows profile (INI) file, with the host's semantics:
// - sections "[name]" and keys "key=value" are found without regard to case
//   (Unicode case folding, so Chinese names match exactly); the first section and
//   the first key of a name count; blanks around names and values are dropped and
//   one pair of enclosing quotes (' or ") is taken off a value; lines beginning
//   with ";" are comments; text after the value is part of the value.
// - every call reads the file as it is on disk; every write is stored at once, so
//   what is written is stored when the object is released at the latest. Writing
//   changes only the lines it must: the value of an existing key (its name, "="
//   and the blanks around it kept as written), a new key after the last key of
//   its section, a new section at the end. Every other byte of the file (comments, blank
//   lines, order, line endings, a UTF-8 byte-order mark) stays as it was.
// - a line ends in CR LF, LF or a CR alone; a file created by a write, or one
//   without any line ending yet, gets CR LF, as Windows writes them, so that
//   the file reads the same on both systems.
// - the default of a missing key is given back without its trailing blanks.
// - text is UTF-8 (the system's 8-bit code page here).
// A missing file reads as empty and is created by the first write.
class QVRUNTIME_EXPORT TqvIniFile {
public:
    explicit TqvIniFile(const QString &FileName);

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &Section, const QString &Key, const QString &Default) const;
    // The key's text as an integer (decimal, or hex with "0x" or "$"); Default
    // when the key is missing or its text is not an integer.
    int ReadInteger(const QString &Section, const QString &Key, int Default) const;
    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Key) const;
    // The key names of Section, as written, in file order.
    QStringList ReadSection(const QString &Section) const;

    // Throw EIniFileError when the file cannot be written, when Section is empty
    // or holds "]" or a line break, Key is empty or holds "=" or a line break or
    // begins with ";" or "[", or Value holds a line break.
    void WriteString(const QString &Section, const QString &Key, const QString &Value);
    void WriteInteger(const QString &Section, const QString &Key, int Value);
    // Removes the key's line; nothing when absent.
    void DeleteKey(const QString &Section, const QString &Key);
    // Removes the section's header and all its lines up to the next section.
    void EraseSection(const QString &Section);

private:
    QString m_fileName;
};

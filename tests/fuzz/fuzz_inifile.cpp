// The settings-file reader on arbitrary file contents: every read of the
// sections and keys it finds, then a write of a key into the first section.

#include "tests/fuzz/FuzzTarget.h"

#include "host/TqvIniFile.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TqvIniFile ini(path);
    for (const char *section : {"SysInfo", "LastSelect", "系统"}) {
        const QString name = QString::fromUtf8(section);
        if (!ini.SectionExists(name))
            continue;
        for (const QString &key : ini.ReadSection(name)) {
            ini.ReadString(name, key, QString());
            ini.ReadInteger(name, key, -1);
            ini.ValueExists(name, key);
        }
    }
    ini.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), 0);
    try {
        ini.WriteString(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), QStringLiteral("3"));
        ini.DeleteKey(QStringLiteral("LastSelect"), QStringLiteral("zd1"));
    } catch (const EIniFileError &) {
    }
    return 0;
}

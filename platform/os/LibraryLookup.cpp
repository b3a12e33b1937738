#include "platform/os/LibraryLookup.h"

#include <QDir>
#include <QLibrary>

QString PlatformLibraryFileName(const QString &libraryName)
{
#if defined(_WIN32)
    return libraryName;
#else
    QString base = libraryName;
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
#if defined(__APPLE__)
    return QStringLiteral("lib%1.dylib").arg(base);
#else
    return QStringLiteral("lib%1.so").arg(base);
#endif
#endif
}

QFunctionPointer ResolveLibraryFunction(const QString &folder, const QString &libraryName, const QString &symbol)
{
    if (folder.isEmpty() || libraryName.isEmpty())
        return nullptr;
    const QString path = QDir(folder).absoluteFilePath(PlatformLibraryFileName(libraryName));
    if (!QFileInfo::exists(path))
        return nullptr;
    // A QLibrary going out of scope does not unload; the library stays loaded as
    // a Windows DLL found by GetProcAddress would.
    QLibrary library(path);
    if (!library.load())
        return nullptr;
    return library.resolve(symbol.toUtf8().constData());
}

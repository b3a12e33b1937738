/*
 * Holds the process-wide settings the host may override and works out a default for those left
 * unset: the application handle, the library folder and the INI path. The getters decide on every
 * call, so a setter takes effect at the next read, without notice to code that already used the
 * old value. The widget that stands for the application is created here on first demand.
 */
#include "reference_host/runtime/Runtime.h"

#include "host/HostContract.h"
#include "host/qvLib.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

// The host's own process-wide settings: set once by the host at start-up.
namespace {
int g_handle = 0;
// Kept apart from the handle so that 0 can be set as a real value.
bool g_handleSet = false;
QString g_libraryFolder;
QString g_iniFilename;
QPointer<QWidget> g_application;

// Asks the system which loaded module contains this very function, which finds the runtime
// library's folder even when the executable lies elsewhere.
QString runtimeLibraryFolder()
{
#if defined(_WIN32)
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&runtimeLibraryFolder), &self);
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&runtimeLibraryFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
#endif
}
}  // namespace

namespace Runtime {

int ApplicationHandle()
{
    if (g_handleSet)
        return g_handle;
#if defined(_WIN32)
    return int(GetCurrentProcessId());
#else
    return int(getpid());
#endif
}

void SetApplicationHandle(int handle)
{
    g_handle = handle;
    g_handleSet = true;
}

QString SettingsBlockName()
{
    // Handle 42 gives the prefix followed by 42, so a new handle means another block name.
    return SettingsBlockLayout::NamePrefix + QString::number(ApplicationHandle());
}

QWidget *Application()
{
    if (!g_application) {
        g_application = new QWidget;
        g_application->setObjectName(QStringLiteral("Application"));
        // Dies as the QApplication ends (post routines run before its widgets go),
        // and with it every window it still owns.
        qAddPostRoutine([] { delete g_application.data(); });
    }
    return g_application;
}

QString HostLibraryFolder()
{
    return g_libraryFolder.isEmpty() ? runtimeLibraryFolder() : g_libraryFolder;
}

void SetHostLibraryFolder(const QString &folder)
{
    g_libraryFolder = folder;
}

void SetIniFilename(const QString &fileName)
{
    g_iniFilename = fileName;
}

}  // namespace Runtime

QString IniFilename()
{
    if (!g_iniFilename.isEmpty())
        return g_iniFilename;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // Only the last suffix is replaced: /opt/qv.2.exe gives /opt/qv.2.ini.
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

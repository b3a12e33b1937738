/*
 * Turns a system error code into an exception whose message is put together once, in the
 * constructor, from the operation, system text and code.
 */
#include "platform/os/EOSError.h"

#include <cstring>
#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {
QString systemText(int code)
{
#if defined(_WIN32)
    wchar_t *buffer = nullptr;
    // The system allocates the text and stores its address in buffer, hence the cast; buffer stays
    // null on failure, which gives an empty text.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QString();
    LocalFree(buffer);
    return text;
#else
    return QString::fromLocal8Bit(std::strerror(code));
#endif
}
}  // namespace

EOSError::EOSError(const QString &operation, int code)
    : std::runtime_error(QStringLiteral("%1: %2 (%3)").arg(operation, systemText(code)).arg(code).toStdString()),
      m_code(code)
{
}

int EOSError::LastError()
{
#if defined(_WIN32)
    return int(GetLastError());
#else
    return errno;
#endif
}

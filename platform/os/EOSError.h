#pragma once

#include "platform_os_export.h"

#include <QString>
#include <stdexcept>

// An operating-system call failed: the system's error code and its text.
// what() is UTF-8: "<operation>: <system text> (<code>)".
class PLATFORM_OS_EXPORT EOSError : public std::runtime_error {
public:
    EOSError(const QString &operation, int code);
    int Code() const { return m_code; }

    // The calling thread's last system error (errno, or GetLastError under Win32).
    static int LastError();

private:
    int m_code;
};

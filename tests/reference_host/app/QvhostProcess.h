#pragma once

// The built qvhost run as a user runs it from a shell, for the tests that drive it.

#include <QProcess>
#include <QString>
#include <QStringList>

struct QvhostRun {
    int exitCode = -1;  // -1 when it did not end normally within two minutes
    QString errors;     // what it wrote to standard error
    QByteArray output;  // what it wrote to standard output
};

inline QvhostRun RunQvhost(const QStringList &arguments,
                           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                           const QString &workingDirectory = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(QV_BINARY_DIR "/bin/qvhost"), arguments);
    QvhostRun result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    result.output = process.readAllStandardOutput();
    return result;
}

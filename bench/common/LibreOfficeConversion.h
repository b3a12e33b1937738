#pragma once

// LibreOffice headless converting a UTF-8 CSV file of text columns into an .xls
// workbook: what a user would otherwise reach for, as the benchmarks' yardstick.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class LibreOfficeConversion {
public:
    // profile: a folder for an office profile of its own, so that a running office
    // does not interfere; outDir receives the .xls.
    LibreOfficeConversion(const QString &csv, const QString &profile, const QString &outDir)
        : m_soffice(QStandardPaths::findExecutable(QStringLiteral("soffice"))),
          m_args{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                 QStringLiteral("--infilter=CSV:44,34,76,1,1/2/2/2/3/2"), QStringLiteral("--convert-to"),
                 QStringLiteral("xls"), QStringLiteral("--outdir"), outDir, csv}
    {
    }

    bool Installed() const { return !m_soffice.isEmpty(); }

    void Run() const
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(m_soffice, m_args);
        p.waitForFinished(300000);
    }

private:
    QString m_soffice;
    QStringList m_args;
};

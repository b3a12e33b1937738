#pragma once

#include "qvservices_export.h"

#include <QSqlDatabase>
#include <QString>

// The business database of the reference host: one SQLite file, its schema
// created and migrated by version when it is opened, and filled with the demo
// data when it is created. Each instance has its own connection; UI thread only.
class QVSERVICES_EXPORT ServiceDatabase {
public:
    enum class Seed { Demo, None };

    // Opens or creates the file. Throws EServiceError naming the file, and leaves
    // the file as it was, when it cannot be opened, is not a database, is another
    // program's database, or was written by a newer schema than this one.
    explicit ServiceDatabase(const QString &fileName, Seed seed = Seed::Demo);
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    QSqlDatabase connection() const { return m_db; }
    static int schemaVersion();

private:
    void migrate(Seed seed);
    void close();

    QString m_connectionName;
    QSqlDatabase m_db;
};

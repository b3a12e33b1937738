#pragma once

#include "qvservices_export.h"

#include "reference_host/services/DatabaseAddress.h"

#include <QSqlDatabase>
#include <QString>

// The business database of the reference host: an SQLite file or a PostgreSQL
// database, its schema created and migrated by version when it is opened.
// Each instance has its own connection, used from the thread that made it.
class QVSERVICES_EXPORT ServiceDatabase {
public:
    enum class Seed { Demo, None };

    // Opens the database; Seed::Demo fills it with the demo data when this open
    // creates it, or, on PostgreSQL, finds our schema without any data. An SQLite file is created (owner-only) when it does not exist;
    // an existing one must be ours: a file that is empty, not a database,
    // another program's database, damaged, or written by a newer schema is
    // refused and left exactly as it was. A PostgreSQL database must exist; ours
    // is created in it only when it holds no table at all. A file that this user
    // may not write is opened for reading only (readOnly()). Throws
    // EServiceError naming the database.
    explicit ServiceDatabase(const DatabaseAddress &address, Seed seed = Seed::Demo);
    explicit ServiceDatabase(const QString &fileName, Seed seed = Seed::Demo)
        : ServiceDatabase(DatabaseAddress::file(fileName), seed)
    {
    }
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    QSqlDatabase connection() const { return m_db; }
    const DatabaseAddress &address() const { return m_address; }
    // This open created the schema.
    bool created() const { return m_created; }
    // This open filled the database with the demo data.
    bool seeded() const { return m_seeded; }
    // Changes are refused: the file or its folder may not be written.
    bool readOnly() const { return m_readOnly; }
    static int schemaVersion();

private:
    void openFile(Seed seed);
    void openServer(Seed seed);
    void migrate(Seed seed, bool mayCreate);
    void seedIfEmpty();
    void close();
    void forgetCreatedFile();

    DatabaseAddress m_address;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_created = false;
    bool m_seeded = false;
    bool m_readOnly = false;
};

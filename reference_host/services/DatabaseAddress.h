#pragma once

#include "qvservices_export.h"

#include <QString>

// Where the business database lives: an SQLite file (the embedded default), or a
// PostgreSQL database named by a URL postgresql://USER@HOST:PORT/NAME. A URL
// never carries the password: the PostgreSQL client library reads it from the
// environment (PGPASSWORD) or the password file (~/.pgpass, PGPASSFILE).
class QVSERVICES_EXPORT DatabaseAddress {
public:
    enum class Engine { SQLite, PostgreSQL };

    static DatabaseAddress file(const QString &fileName);
    static DatabaseAddress postgresql(const QString &user, const QString &host, int port, const QString &name);
    // A postgresql:// or postgres:// URL, or else a file name. Throws EServiceError
    // for a URL that is malformed, lacks the user or the database name, or
    // carries a password.
    static DatabaseAddress parse(const QString &text);

    Engine engine() const { return m_engine; }
    // The file, for SQLite; the database's name, for PostgreSQL.
    const QString &name() const { return m_name; }
    const QString &user() const { return m_user; }
    // Empty: the client library's default (its local socket).
    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    // How messages name it: the file in the system's form, or the URL.
    QString displayName() const;

    static constexpr int DefaultPort = 5432;

private:
    Engine m_engine = Engine::SQLite;
    QString m_name;
    QString m_user;
    QString m_host;
    int m_port = DefaultPort;
};

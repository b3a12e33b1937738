#pragma once

#include "reference_host/services/DatabaseAddress.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Everything in which SQLite and PostgreSQL differ for the services, in one place:
// the statements that cannot be written once for both, and the rules of locking,
// versioning and error texts. Every other statement of the services is the same
// text on both. Functions that run statements throw EServiceError.
namespace SqlDialect {

using Engine = DatabaseAddress::Engine;

Engine engine(const QSqlDatabase &db);
// The Qt SQL driver of an engine.
QString driverName(Engine engine);
// How messages name the database: its file, or its URL.
QString displayName(const QSqlDatabase &db);

// Session settings right after the connection opens; refuses a PostgreSQL
// database that does not store text as UTF-8.
void configure(const QSqlDatabase &db);

// The column definition of an integer key the database numbers itself.
QString generatedKey(const QSqlDatabase &db);

// Statements that open a transaction. A reading call sees one snapshot of the
// whole database; a writing call sees each change that others committed before
// its statements run, and serialises with other writers through lockBook.
QString beginRead(const QSqlDatabase &db);
QString beginWrite(const QSqlDatabase &db);
// Makes other writers of the account set wait until this transaction ends.
void lockBook(const QSqlDatabase &db, const QString &book);
// Makes other hosts that create or migrate the schema wait until this transaction ends.
void lockSchema(const QSqlDatabase &db);

// The schema version stored in the database; 0 for a database without one.
int schemaVersion(const QSqlDatabase &db);
void setSchemaVersion(const QSqlDatabase &db, int version);
// Whether the database holds any table at all.
bool holdsTables(const QSqlDatabase &db);

// Whether this connection may act as the business user: on a server, the login of
// that name, or one that could change every table anyway (a superuser, the
// database's owner); SQLite has no logins.
bool maySignInAs(const QSqlDatabase &db, const QString &userId);

// A text expression: the database server's time now, UTC, "yyyy-MM-ddTHH:mm:ssZ".
QString utcNow(const QSqlDatabase &db);
// A text expression: the database server's local time now, "yyyy-MM-ddTHH:mm:ss".
QString localNow(const QSqlDatabase &db);

// Makes the database itself refuse to update or delete the rows of the table.
void keepRows(const QSqlDatabase &db, const QString &table);

// Why a connection to a server failed, in the user's language.
QString connectionReason(const QSqlError &error);

// What went wrong, in the user's language, for a message that names the database elsewhere.
QString reason(const QSqlDatabase &db, const QSqlError &error);

}  // namespace SqlDialect

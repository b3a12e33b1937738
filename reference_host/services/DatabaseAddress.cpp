/*
 * Turns a database address typed as text into its parts and back into a form for display. parse()
 * takes a text with a PostgreSQL scheme as a server address and checks it piece by piece; other
 * text is a file name and is not checked here.
 */
#include "reference_host/services/DatabaseAddress.h"

#include "reference_host/services/EServiceError.h"

#include <QDir>
#include <QUrl>

DatabaseAddress DatabaseAddress::file(const QString &fileName)
{
    DatabaseAddress address;
    address.m_name = fileName;
    return address;
}

DatabaseAddress DatabaseAddress::postgresql(const QString &user, const QString &host, int port, const QString &name)
{
    DatabaseAddress address;
    address.m_engine = Engine::PostgreSQL;
    address.m_user = user;
    address.m_host = host;
    address.m_port = port;
    address.m_name = name;
    return address;
}

DatabaseAddress DatabaseAddress::parse(const QString &text)
{
    if (!text.startsWith(QStringLiteral("postgresql://")) && !text.startsWith(QStringLiteral("postgres://")))
        return file(text);
    const auto refuse = [&text](const QString &why) {
        return EServiceError(QStringLiteral("数据库地址 %1 无效：%2；应写作 postgresql://用户@主机:端口/数据库").arg(text, why));
    };
    // A password typed on the command line is seen by every local user in the process
    // list; the message does not repeat it either.
    const QString authority = text.section(QStringLiteral("://"), 1).section(QLatin1Char('/'), 0, 0);
    // Looks for a colon before the last "@": "u:p@h:5432" is refused, while the port colon in
    // "u@h:5432" passes. It must come before refuse() is used, which quotes the whole address.
    if (authority.contains(QLatin1Char('@')) && authority.section(QLatin1Char('@'), 0, -2).contains(QLatin1Char(':')))
        throw EServiceError(QStringLiteral("数据库地址中不能写密码，请放在环境变量 PGPASSWORD 或口令文件 ~/.pgpass 里"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw refuse(url.errorString());
    if (url.hasQuery() || url.hasFragment())
        throw refuse(QStringLiteral("地址不能带 ? 或 # 后的部分"));
    const QString user = url.userName(QUrl::FullyDecoded);
    // The path starts with a slash: "/books" gives "books", and "/a/b" gives "a/b", refused below.
    const QString name = url.path(QUrl::FullyDecoded).mid(1);
    if (user.isEmpty())
        throw refuse(QStringLiteral("缺少用户名"));
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        throw refuse(QStringLiteral("缺少数据库名"));
    const int port = url.port(DefaultPort);
    // A missing port has become DefaultPort by now; this catches an explicit 0.
    if (port <= 0)
        throw refuse(QStringLiteral("端口无效"));
    return postgresql(user, url.host(QUrl::FullyDecoded), port, name);
}

QString DatabaseAddress::displayName() const
{
    if (m_engine == Engine::SQLite)
        return QDir::toNativeSeparators(m_name);
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(m_user);
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(QLatin1Char('/') + m_name);
    return url.toString(QUrl::EncodeSpaces);
}

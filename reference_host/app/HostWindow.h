#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QRect;

// How the host presents the module's main window: titled "指数成份股 — <account
// set>" after the set chosen in its picker `cbztbh`, and, when it remembers,
// standing where the signed-in user left it. The size and position are kept in
// the host's own settings file (never the module's), per signed-in user, when
// the window is closed. Lives as the window's child.
class HostWindow : public QObject {
public:
    static constexpr QSize PageSize{1180, 720};  // the page with about 30 rows in each grid

    // settingsFile "" remembers nothing: the window gets PageSize as it is (an
    // unattended screenshot looks the same wherever it is taken).
    HostWindow(QWidget *window, const QString &settingsFile, const QString &user);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The host's own settings file of the user running it (~/.config/qvhost/host.ini).
    static QString SettingsFile();
    // PageSize, within the screen's `available` area.
    static QSize StartSize(const QRect &available);
    static QString Title(const QString &bookName);

private:
    void place();
    void save() const;
    QString key() const;

    QPointer<QWidget> m_window;
    QString m_settingsFile;
    QString m_user;
};

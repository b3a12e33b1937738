/*
 * Titles a window after the account set in its picker and keeps its geometry between runs. The
 * constructor sets the title, places the window and then starts to watch its events; a close event
 * writes the geometry under the same per-user key that the placing reads. An empty settings file
 * name turns off both the reading and the writing.
 */
#include "reference_host/app/HostWindow.h"

#include "host/TqvComboBook.h"

#include <QComboBox>
#include <QEvent>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

HostWindow::HostWindow(QWidget *window, const QString &settingsFile, const QString &user)
    : QObject(window), m_window(window), m_settingsFile(settingsFile), m_user(user)
{
    if (auto *book = window->findChild<TqvComboBook *>(QStringLiteral("cbztbh"))) {
        const auto retitle = [window, book] { window->setWindowTitle(Title(book->Text())); };
        connect(book->ComboBox(), &QComboBox::currentIndexChanged, this, retitle);
        // The signal reports later changes only, so the set already chosen is titled here.
        retitle();
    } else {
        window->setWindowTitle(Title(QString()));
    }
    place();
    window->installEventFilter(this);
}

QString HostWindow::SettingsFile()
{
    // Apart from qvhost.ini, the module's settings file: QSettings would rewrite
    // that in its own way.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qvhost"), QStringLiteral("host")).fileName();
}

QSize HostWindow::StartSize(const QRect &available)
{
    // Each side is capped on its own: an area of 1024 by 768 gives 1024 by 720.
    return available.isEmpty() ? PageSize : PageSize.boundedTo(available.size());
}

QString HostWindow::Title(const QString &bookName)
{
    const QString screen = QStringLiteral("指数成份股");
    return bookName.isEmpty() ? screen : screen + QStringLiteral(" — ") + bookName;
}

// A user named "a/b" gives "MainWindow/a%2Fb": unescaped, the slash would open a further group.
QString HostWindow::key() const
{
    // Group and key names are not free text in a settings file.
    return QStringLiteral("MainWindow/") + QString::fromLatin1(m_user.toUtf8().toPercentEncoding());
}

void HostWindow::place()
{
    if (m_settingsFile.isEmpty()) {
        m_window->resize(PageSize);
        return;
    }
    const QByteArray saved = QSettings(m_settingsFile, QSettings::IniFormat).value(key()).toByteArray();
    // Missing geometry, or bytes Qt cannot restore, falls through to the centred start size.
    if (!saved.isEmpty() && m_window->restoreGeometry(saved))
        return;
    const QRect available = m_window->screen()->availableGeometry();
    QRect frame(QPoint(), StartSize(available));
    frame.moveCenter(available.center());
    m_window->setGeometry(frame);
}

void HostWindow::save() const
{
    if (m_settingsFile.isEmpty())
        return;
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.setValue(key(), m_window->saveGeometry());
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        save();
    // False passes the close on to the window itself.
    return false;
}

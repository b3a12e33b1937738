#include "reference_host/app/QuitWhenClosed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

QuitWhenClosed::QuitWhenClosed(QWidget *window, std::function<void()> quit)
    : QObject(window), m_window(window), m_quit(std::move(quit))
{
    window->installEventFilter(this);
    // The window's children go before its destroyed signal; the quit is kept apart.
    connect(window, &QObject::destroyed, QCoreApplication::instance(), [quit = m_quit] { quit(); });
}

bool QuitWhenClosed::eventFilter(QObject *watched, QEvent *event)
{
    // Whether the window accepts the close is known only after its handler ran.
    if (watched == m_window && event->type() == QEvent::Close)
        QTimer::singleShot(0, this, [this] {
            if (m_window && !m_window->isVisible())
                m_quit();
        });
    return false;
}

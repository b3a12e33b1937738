#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Ends the application once `window` has been closed or destroyed: the module's
// main window belongs to the runtime's application object, so Qt does not count
// it as a last window of its own. A close that the window refuses leaves it up
// and the application running. Lives as the window's child.
class QuitWhenClosed : public QObject {
public:
    explicit QuitWhenClosed(QWidget *window, std::function<void()> quit = [] { QCoreApplication::exit(0); });
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_quit;
};

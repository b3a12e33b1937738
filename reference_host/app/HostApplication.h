#pragma once

#include <QApplication>

// The host's application object. An error that an event handler lets pass (the
// module catches only what it must) ends that handler, not the program: the
// host reports it to the user, as the host's error report, and the event loop
// goes on. Errors are std::exception with a UTF-8 what().
class HostApplication : public QApplication {
public:
    HostApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    void report(const QString &message);
    bool m_reporting = false;
};

#pragma once

#include <QApplication>

// The host's application object. It makes the host's error report (a message
// box, caption "错误") the platform's (platform/ui/ErrorBoundary.h), where the
// handlers run from Qt events report what they raise. An error that still passes
// an event handler (the module catches only what it must) ends that handler, not
// the program: it is reported the same way and the event loop goes on. Errors
// are std::exception with a UTF-8 what().
class HostApplication : public QApplication {
public:
    HostApplication(int &argc, char **argv);
    ~HostApplication() override;
    bool notify(QObject *receiver, QEvent *event) override;
};

#pragma once

#include "reference_host/app/ConsolePrompter.h"
#include "reference_host/app/HostOptions.h"
#include "reference_host/services/BusinessServices.h"
#include "reference_host/services/ServiceDatabase.h"

#include <QLibrary>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class PrompterScope;
class TSharedMemory;

// One run of qvhost: the host settings block with its row colours, the business
// database and its services for the signed-in user, the module loaded by name
// and its main window. Members are set up in declaration order and torn down in
// reverse, the window first. Throws std::runtime_error (or a derived error) with
// a readable text when any of it cannot be set up.
class HostSession {
public:
    explicit HostSession(const HostOptions &options);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    // Shows the window and runs until it is closed, or, with a screenshot file,
    // renders it once the page has loaded and returns. The exit code.
    int run();

    // The folder of the module library: beside the runtime library, in the build
    // tree as in an installed one.
    static QString moduleFolder();
    // The settings file the module reads and writes: qvhost.ini beside the executable
    // where one stands there (a portable or an administrator's set-up), otherwise
    // the user's own in his configuration folder (~/.config/qvhost/qvhost.ini).
    static QString settingsFile();

private:
    int saveScreenshot();

    // The services answer the gateway while this lives.
    struct ProviderRegistration {
        explicit ProviderRegistration(IBusinessProvider *provider);
        ~ProviderRegistration();
        ProviderRegistration(const ProviderRegistration &) = delete;
        ProviderRegistration &operator=(const ProviderRegistration &) = delete;
    };

    HostOptions m_options;
    QString m_startRefusal;  // why the account set asked for is not chosen; told once the window is up
    std::unique_ptr<TSharedMemory> m_settingsBlock;
    ServiceDatabase m_database;
    BusinessServices m_services;
    ProviderRegistration m_registration;
    ConsolePrompter m_console;
    std::unique_ptr<PrompterScope> m_prompterScope;
    QLibrary m_module;
    QPointer<QWidget> m_window;
};

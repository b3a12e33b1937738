#pragma once

#include <QtPlugin>

// The main window's interface for the host. The host obtains it with
// qobject_cast<IModuleWindow *>(window) (the query by identifier); the window's
// lifetime is its QObject ownership, there is no reference count.
class IModuleWindow {
public:
    virtual ~IModuleWindow() = default;
    // Reserved entry; always 0.
    virtual int Reserved() = 0;
    // Rebuilds the navigation tree of pages; the pages made so far stay in the window.
    virtual void BuildNavigationTree() = 0;
};

#define IModuleWindow_iid "49ABFB68-728E-467A-95FF-FA0C042DD4B4"
Q_DECLARE_INTERFACE(IModuleWindow, IModuleWindow_iid)

#pragma once

#include "platform_ui_export.h"

#include <QMenu>
#include <QPointer>
#include <functional>

class QKeyEvent;
class TMenuItem;

// A control's popup menu. OnPopup runs each time before the menu shows; doubled,
// leading and trailing separators are hidden when it shows (line reduction).
class PLATFORM_UI_EXPORT TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget *owner = nullptr);

    std::function<void(QObject *sender)> OnPopup;

    // The top-level items in menu order (separators included).
    QList<TMenuItem *> Items() const;
    TMenuItem *DefaultItem() const;  // nullptr when none is the default

    // The control on which the menu was last opened.
    QObject *PopupComponent() const { return m_component; }
    void SetPopupComponent(QObject *component) { m_component = component; }
    // Shows the menu at a screen position for component (not modal).
    void Popup(const QPoint &globalPos, QObject *component);

    // When an enabled, visible item has the key's shortcut, clicks it and returns true;
    // the owning control asks this before handling a key itself.
    bool IsShortCut(const QKeyEvent &event);

private:
    QPointer<QObject> m_component;
};

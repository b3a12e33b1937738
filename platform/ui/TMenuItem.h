#pragma once

#include "platform_ui_export.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <functional>

class TAction;

// A menu item. Bound to an action it shows that action's caption, hint, image,
// enabled state and visibility, and clicking it executes the action; an own caption
// or shortcut set on the item takes precedence over the action's. A caption "-"
// makes the item a separator. As the platform's items do, a click leaves the
// check mark alone: whoever handles the click sets it.
class PLATFORM_UI_EXPORT TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject *owner = nullptr);
    ~TMenuItem() override;

    // The subitems in order; Add appends one (not taken over: items belong to
    // their owner), giving this item its submenu on the first.
    QList<TMenuItem *> Items() const;
    void Add(TMenuItem *item);
    // The items among menu's actions, in menu order.
    static QList<TMenuItem *> ItemsOf(const QWidget *menu);

    TAction *Action() const;
    void SetAction(TAction *action);  // not owned; nullptr unbinds

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption);  // "-" is a separator
    // Delphi shortcut code of the item itself (0: the action's, if any).
    int ShortCut() const { return m_shortCut; }
    void SetShortCut(int code);
    // The default item of a menu is shown bold.
    bool Default() const { return m_default; }
    void SetDefault(bool isDefault);
    int Tag = 0;

    // Runs when the item is clicked and is bound to no action.
    std::function<void(QObject *sender)> OnClick;
    // Executes the bound action, otherwise runs OnClick.
    void Click();

    // The key sequence that clicks the item: its own shortcut, else the action's.
    QKeySequence EffectiveShortCut() const;

private:
    void syncFromAction();
    QPointer<TAction> m_action;
    QPointer<QMenu> m_subMenu;
    QMetaObject::Connection m_changed;
    bool m_ownCaption = false;
    bool m_default = false;
    int m_shortCut = 0;
};

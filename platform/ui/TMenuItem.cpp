/*
 * Mirrors a bound action into a menu item and routes clicks to that action or to OnClick.
 * SetAction subscribes to the action's changed signal, and syncFromAction then copies its state at
 * binding and after each change. An own caption or shortcut survives that copying. The submenu is
 * created by the first Add.
 */
#include "platform/ui/TMenuItem.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"

TMenuItem::TMenuItem(QObject *owner) : QAction(owner)
{
    // The shortcut shown on the item acts only while the menu itself has the keys;
    // elsewhere the owning control or the form dispatch it.
    setShortcutContext(Qt::WidgetShortcut);
    connect(this, &QAction::triggered, this, [this](bool checked) {
        // setChecked emits toggled but not triggered, so undoing the flip does not start a second
        // click. It comes before Click so that the handler sees the state from before the click.
        if (isCheckable())
            setChecked(!checked);  // Qt flipped it already
        ErrorBoundary::Run([this] { Click(); });
    });
}

TMenuItem::~TMenuItem()
{
    // A submenu without a parent widget is this item's own.
    if (m_subMenu && !m_subMenu->parent())
        delete m_subMenu;
}

QList<TMenuItem *> TMenuItem::Items() const
{
    return m_subMenu ? ItemsOf(m_subMenu.data()) : QList<TMenuItem *>();
}

QList<TMenuItem *> TMenuItem::ItemsOf(const QWidget *menu)
{
    QList<TMenuItem *> items;
    for (QAction *a : menu->actions())
        if (auto *item = qobject_cast<TMenuItem *>(a))
            items.append(item);
    return items;
}

// When the parent is no widget the cast gives nullptr and the submenu has no parent, which is the
// case the destructor deletes.
void TMenuItem::Add(TMenuItem *item)
{
    if (!m_subMenu) {
        m_subMenu = new QMenu(qobject_cast<QWidget *>(parent()));
        setMenu(m_subMenu.data());
    }
    m_subMenu->addAction(item);
}

TAction *TMenuItem::Action() const
{
    return m_action;
}

void TMenuItem::SetAction(TAction *action)
{
    // Without this, a previously bound action would go on triggering syncFromAction.
    if (m_changed)
        disconnect(m_changed);
    m_action = action;
    if (action)
        m_changed = connect(action, &QAction::changed, this, &TMenuItem::syncFromAction);
    // After unbinding this returns at once, so the item keeps the appearance it last took over.
    syncFromAction();
}

void TMenuItem::SetCaption(const QString &caption)
{
    // Set even for an empty caption, and from then on the action's text is not copied.
    m_ownCaption = true;
    setSeparator(caption == QLatin1String("-"));
    setText(caption);
}

void TMenuItem::SetShortCut(int code)
{
    m_shortCut = code;
    // Goes through EffectiveShortCut so that code 0 brings back the action's shortcut.
    setShortcut(EffectiveShortCut());
}

void TMenuItem::SetDefault(bool isDefault)
{
    m_default = isDefault;
    QFont f = font();
    f.setBold(isDefault);
    setFont(f);
}

void TMenuItem::Click()
{
    if (m_action)
        m_action->Execute();
    else if (OnClick)
        OnClick(this);
}

QKeySequence TMenuItem::EffectiveShortCut() const
{
    if (m_shortCut)
        return TAction::keySequenceOf(m_shortCut);
    return m_action ? m_action->shortcut() : QKeySequence();
}

void TMenuItem::syncFromAction()
{
    if (!m_action)
        return;
    if (!m_ownCaption)
        setText(m_action->text());
    setToolTip(m_action->toolTip());
    setStatusTip(m_action->statusTip());
    setIcon(m_action->icon());
    setEnabled(m_action->isEnabled());
    setVisible(m_action->isVisible());
    // Checkable comes before checked, since only a checkable action can show a check mark.
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    setShortcut(EffectiveShortCut());
}

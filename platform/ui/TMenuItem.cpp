#include "platform/ui/TMenuItem.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"

TMenuItem::TMenuItem(QObject *owner) : QAction(owner)
{
    // The shortcut shown on the item acts only while the menu itself has the keys;
    // elsewhere the owning control or the form dispatch it.
    setShortcutContext(Qt::WidgetShortcut);
    connect(this, &QAction::triggered, this, [this] { ErrorBoundary::Run([this] { Click(); }); });
}

TAction *TMenuItem::Action() const
{
    return m_action;
}

void TMenuItem::SetAction(TAction *action)
{
    if (m_changed)
        disconnect(m_changed);
    m_action = action;
    if (action)
        m_changed = connect(action, &QAction::changed, this, &TMenuItem::syncFromAction);
    syncFromAction();
}

void TMenuItem::SetCaption(const QString &caption)
{
    m_ownCaption = true;
    setSeparator(caption == QLatin1String("-"));
    setText(caption);
}

void TMenuItem::SetShortCut(int code)
{
    m_shortCut = code;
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
    setCheckable(m_action->isCheckable());
    setChecked(m_action->isChecked());
    setShortcut(EffectiveShortCut());
}

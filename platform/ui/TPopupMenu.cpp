/*
 * A popup menu that remembers the control it was opened for and can run its items from the
 * keyboard without being shown.
 */
#include "platform/ui/TPopupMenu.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TMenuItem.h"

#include <QKeyEvent>

TPopupMenu::TPopupMenu(QWidget *owner) : QMenu(owner)
{
    setSeparatorsCollapsible(true);
    connect(this, &QMenu::aboutToShow, this, [this] {
        if (OnPopup)
            ErrorBoundary::Run([this] { OnPopup(this); });
    });
}

QList<TMenuItem *> TPopupMenu::Items() const
{
    return TMenuItem::ItemsOf(this);
}

TMenuItem *TPopupMenu::DefaultItem() const
{
    // The first default item in menu order wins if several are marked.
    for (TMenuItem *item : Items())
        if (item->Default())
            return item;
    return nullptr;
}

void TPopupMenu::Popup(const QPoint &globalPos, QObject *component)
{
    // Set before popup(), which emits aboutToShow, so OnPopup can already ask PopupComponent.
    m_component = component;
    popup(globalPos);
}

bool TPopupMenu::IsShortCut(const QKeyEvent &event)
{
    int key = event.key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Keypad Enter becomes Return and the keypad modifier is dropped, so Ctrl with keypad Enter
    // matches an item with Ctrl+Return.
    const QKeySequence pressed(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
    for (TMenuItem *item : Items()) {
        if (item->isSeparator() || item->EffectiveShortCut() != pressed)
            continue;
        // The first item with the shortcut decides: when it is hidden or disabled, later items
        // with the same keys are not tried. OnPopup does not run here, so the state tested is the
        // one last set.
        if (!item->isVisible() || !item->isEnabled())
            return false;
        item->Click();
        return true;
    }
    return false;
}

/*
 * Keeps actions in the order they joined and pushes shared state to them: icons when the image
 * list is set or changes, shortcut contexts when dispatch moves to the form. Actions add and
 * remove themselves, while this class maintains their back pointers. An idle pass runs the update
 * handlers in turn, and an exception from one does not stop the rest.
 */
#include "platform/ui/TActionList.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TImageList.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

TActionList::TActionList(QObject *owner) : QObject(owner)
{
    // The dispatcher is about to wait for events: the application is idle.
    if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TActionList::UpdateActions);
}

TActionList::~TActionList()
{
    // Runs before QObject deletes the child actions, so their destructors do not call remove on a
    // half-destroyed list.
    for (TAction *action : std::as_const(m_actions))
        action->m_list = nullptr;
}

TAction *TActionList::actionByName(const QString &objectName) const
{
    for (TAction *action : m_actions)
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

TImageList *TActionList::Images() const
{
    return m_images;
}

void TActionList::SetImages(TImageList *images)
{
    // Drops the old connection, so setting the same image list twice does not refresh twice per
    // change.
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = images;
    auto refresh = [this] {
        for (TAction *action : std::as_const(m_actions))
            action->refreshIcon();
    };
    if (images)
        connect(images, &TImageList::changed, this, refresh);
    refresh();
}

void TActionList::UpdateActions()
{
    if (m_updating)  // an update handler that spins the event loop must not recurse
        return;
    m_updating = true;
    // The copy keeps the loop valid when a handler adds an action, which then waits for the next
    // pass.
    const QList<TAction *> actions = m_actions;
    for (TAction *action : actions)
        ErrorBoundary::RunReportingOnce(action, [action] { action->Update(); });
    m_updating = false;
}

void TActionList::SetShortCutsByForm(bool byForm)
{
    m_shortCutsByForm = byForm;
    for (TAction *action : std::as_const(m_actions))
        action->setShortcutContext(byForm ? Qt::WidgetShortcut : Qt::WindowShortcut);
}

void TActionList::add(TAction *action)
{
    action->m_list = this;
    if (m_shortCutsByForm)
        action->setShortcutContext(Qt::WidgetShortcut);
    m_actions.append(action);
    action->refreshIcon();
}

void TActionList::remove(TAction *action)
{
    m_actions.removeOne(action);
    action->m_list = nullptr;
}

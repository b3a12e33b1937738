#include "platform/ui/TFormActionLists.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TAction.h"
#include "platform/ui/TActionList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

QKeySequence pressedKeys(const QKeyEvent &event)
{
    int key = event.key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    return QKeySequence(QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
}

// Follows one action list's widget from form to form.
class Tracker : public QObject {
public:
    Tracker(TActionList *list, QWidget *widget) : QObject(list), m_list(list), m_widget(widget)
    {
        widget->installEventFilter(this);
        attach();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
            attach();
        return false;
    }

private:
    void attach()
    {
        if (!m_widget)
            return;
        TFormActionLists *now = TFormActionLists::Of(m_widget, true);
        if (now == m_registry)
            return;
        if (m_registry)
            m_registry->Remove(m_list);
        m_registry = now;
        now->Add(m_list);
    }
    TActionList *m_list;
    QPointer<QWidget> m_widget;
    QPointer<TFormActionLists> m_registry;
};

}  // namespace

TFormActionLists::TFormActionLists(QWidget *form) : QObject(form)
{
    // Keys go to the focused control; only the application sees them all first.
    qApp->installEventFilter(this);
}

QWidget *TFormActionLists::form() const
{
    return static_cast<QWidget *>(parent());
}

TFormActionLists *TFormActionLists::Of(QWidget *widget, bool create)
{
    if (!widget)
        return nullptr;
    QWidget *form = widget->window();
    auto *registry = form->findChild<TFormActionLists *>(QString(), Qt::FindDirectChildrenOnly);
    if (!registry && create)
        registry = new TFormActionLists(form);
    return registry;
}

void TFormActionLists::Track(TActionList *list, QWidget *widget)
{
    list->SetShortCutsByForm(true);
    new Tracker(list, widget);
}

void TFormActionLists::Add(TActionList *list)
{
    m_lists.removeAll(nullptr);
    if (!m_lists.contains(list))
        m_lists.append(list);
}

void TFormActionLists::Remove(TActionList *list)
{
    m_lists.removeAll(list);
    m_lists.removeAll(nullptr);
}

QList<TActionList *> TFormActionLists::Items() const
{
    QList<TActionList *> lists;
    for (const auto &list : m_lists)
        if (list)
            lists.append(list);
    return lists;
}

void TFormActionLists::Move(int from, int to)
{
    m_lists.removeAll(nullptr);
    if (from >= 0 && from < m_lists.size() && to >= 0 && to < m_lists.size())
        m_lists.move(from, to);
}

bool TFormActionLists::IsShortCut(const QKeyEvent &event)
{
    const QKeySequence pressed = pressedKeys(event);
    for (TActionList *list : Items()) {
        for (TAction *action : list->actions()) {
            if (action->ShortCut() == 0 || action->shortcut() != pressed)
                continue;
            // Execute brings the state up to date first, not as of the last idle update.
            if (action->Execute())
                return true;
            break;  // this list's action with the key is disabled: the next list decides
        }
    }
    return false;
}

bool TFormActionLists::eventFilter(QObject *watched, QEvent *event)
{
    if (m_probing || event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != form())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A control that wants the key itself (an edit box and Delete) keeps it.
    QKeyEvent probe(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text());
    probe.ignore();
    m_probing = true;
    QCoreApplication::sendEvent(widget, &probe);
    m_probing = false;
    if (probe.isAccepted())
        return false;
    // A command that failed has used its key all the same.
    return ErrorBoundary::Run([&] { return IsShortCut(*key); }, true);
}

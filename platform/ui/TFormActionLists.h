#pragma once

#include "platform_ui_export.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class TActionList;

// The ordered list of action lists registered with one form (a top-level window).
// A key pressed anywhere in the form is looked up in that order before the focused
// control sees it: the first list holding an action with that shortcut decides;
// when that action is enabled it executes and the key is consumed, otherwise the
// next list is asked. Reordering the list (moving a frame's lists to the front)
// therefore decides which of several frames with the same shortcuts wins.
// The registry is a child of its form and dies with it. UI thread only.
class PLATFORM_UI_EXPORT TFormActionLists : public QObject {
    Q_OBJECT
public:
    // The registry of the form containing widget (widget->window()); created on
    // demand when create is true, else nullptr when the form has none.
    static TFormActionLists *Of(QWidget *widget, bool create = false);

    // Keeps list registered with whatever form contains widget, following it when
    // widget is re-parented or shown in another window. list's actions stop using
    // Qt's own shortcut dispatch so that the form's order is the only one.
    static void Track(TActionList *list, QWidget *widget);

    void Add(TActionList *list);  // appended; a list already present stays where it is
    void Remove(TActionList *list);
    QList<TActionList *> Items() const;
    int Count() const { return int(m_lists.size()); }
    void Move(int from, int to);

    // Runs the shortcut of event as described above; true when an action executed.
    bool IsShortCut(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TFormActionLists(QWidget *form);
    QWidget *form() const;
    QList<QPointer<TActionList>> m_lists;
    bool m_probing = false;
};

/*
 * Carries window messages over Qt's event system, either queued or delivered at once.
 */
#include "platform/ui/WindowMessage.h"

#include <QCoreApplication>

TMessageEvent::TMessageEvent(unsigned msg, qintptr wParam, qintptr lParam)
    : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam)
{
}

QEvent::Type TMessageEvent::eventType()
{
    // Registered once on first use, so all messages share one type.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostMessage(QObject *receiver, unsigned msg, qintptr wParam, qintptr lParam)
{
    // On the heap because the event queue takes ownership and deletes it after delivery.
    QCoreApplication::postEvent(receiver, new TMessageEvent(msg, wParam, lParam));
}

qintptr SendMessage(QObject *receiver, unsigned msg, qintptr wParam, qintptr lParam)
{
    // On the stack because sendEvent does not take ownership; Result stays 0 unless a receiver
    // sets it.
    TMessageEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(receiver, &event);
    return event.Result;
}

#pragma once

#include "platform_ui_export.h"

#include <QEvent>
#include <QObject>

// Window messages, posted and sent, as a custom QEvent carrying (msg, wParam, lParam).
// A receiver handles them in event() or customEvent(), reading the fields and
// setting Result for a sent message.
class PLATFORM_UI_EXPORT TMessageEvent : public QEvent {
public:
    TMessageEvent(unsigned msg, qintptr wParam, qintptr lParam);
    static QEvent::Type eventType();

    unsigned Msg;
    qintptr WParam;
    qintptr LParam;
    qintptr Result = 0;
};

// Queues the message; it is handled when the event loop runs again.
PLATFORM_UI_EXPORT void PostMessage(QObject *receiver, unsigned msg, qintptr wParam = 0, qintptr lParam = 0);
// Delivers the message now and returns the receiver's Result.
PLATFORM_UI_EXPORT qintptr SendMessage(QObject *receiver, unsigned msg, qintptr wParam = 0, qintptr lParam = 0);

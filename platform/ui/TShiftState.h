#pragma once

#include <QFlags>
#include <Qt>

// The keyboard modifiers and mouse buttons held during an input event, as one set,
// because handlers test combinations such as "exactly Ctrl plus the left button".
enum class TShiftStateFlag {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

inline TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier)
        s |= TShiftStateFlag::ssShift;
    if (modifiers & Qt::AltModifier)
        s |= TShiftStateFlag::ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= TShiftStateFlag::ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= TShiftStateFlag::ssLeft;
    if (buttons & Qt::RightButton)
        s |= TShiftStateFlag::ssRight;
    if (buttons & Qt::MiddleButton)
        s |= TShiftStateFlag::ssMiddle;
    return s;
}

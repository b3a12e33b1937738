/*
 * Binds a QAction to execute and update handlers and to the action list that supplies its icon. A
 * trigger goes through Execute, which runs Update first and then tests the enabled state, so
 * OnUpdate can still veto the command. Joining and leaving the list happens in the constructor and
 * destructor, and the list calls back into refreshIcon when its images change.
 */
#include "platform/ui/TAction.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/TActionList.h"
#include "platform/ui/TImageList.h"

TAction::TAction(QObject *owner) : QAction(owner)
{
    if (auto *list = qobject_cast<TActionList *>(owner))
        list->add(this);
    connect(this, &QAction::triggered, this, [this] { ErrorBoundary::Run([this] { Execute(); }); });
}

TAction::~TAction()
{
    // Null when the list was destroyed first: its destructor clears this pointer before the child
    // actions are deleted.
    if (m_list)
        m_list->remove(this);
}

bool TAction::Execute()
{
    // As the VCL does: the state is brought up to date before it is tested.
    Update();
    if (!OnExecute || !isEnabled())
        return false;
    OnExecute(this);
    return true;
}

bool TAction::Update()
{
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

void TAction::SetHint(const QString &hint)
{
    m_hint = hint;
    setToolTip(hint);
    setStatusTip(hint);
}

void TAction::SetShortCut(int code)
{
    m_shortCut = code;
    setShortcut(keySequenceOf(code));
}

void TAction::SetImageIndex(int index)
{
    m_imageIndex = index;
    refreshIcon();
}

void TAction::refreshIcon()
{
    // Without a list, an image list or a non-negative index the icon is cleared, not left as it
    // was.
    TImageList *images = m_list ? m_list->Images() : nullptr;
    setIcon(images && m_imageIndex >= 0 ? images->icon(m_imageIndex) : QIcon());
}

QKeySequence TAction::keySequenceOf(int code)
{
    // The low byte is the key and the bits above it are modifiers: 0x6053 gives vk 0x53, 'S', with
    // 0x2000 and 0x4000 set, so Ctrl+Shift+S.
    const int vk = code & 0xFF;
    if (vk == 0)
        return {};
    int key = 0;
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        key = vk;  // Qt::Key_0.. and Qt::Key_A.. share the virtual-key codes
    else if (vk >= 0x70 && vk <= 0x87)
        key = Qt::Key_F1 + (vk - 0x70);
    else {
        switch (vk) {
        case 0x08: key = Qt::Key_Backspace; break;
        case 0x09: key = Qt::Key_Tab; break;
        case 0x0D: key = Qt::Key_Return; break;
        case 0x1B: key = Qt::Key_Escape; break;
        case 0x20: key = Qt::Key_Space; break;
        case 0x21: key = Qt::Key_PageUp; break;
        case 0x22: key = Qt::Key_PageDown; break;
        case 0x23: key = Qt::Key_End; break;
        case 0x24: key = Qt::Key_Home; break;
        case 0x25: key = Qt::Key_Left; break;
        case 0x26: key = Qt::Key_Up; break;
        case 0x27: key = Qt::Key_Right; break;
        case 0x28: key = Qt::Key_Down; break;
        case 0x2D: key = Qt::Key_Insert; break;
        case 0x2E: key = Qt::Key_Delete; break;
        default: return {};
        }
    }
    Qt::KeyboardModifiers mods;
    if (code & 0x2000)
        mods |= Qt::ShiftModifier;
    if (code & 0x4000)
        mods |= Qt::ControlModifier;
    if (code & 0x8000)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

#pragma once

#include "platform_ui_export.h"

#include <QAction>
#include <functional>

class TActionList;

// An action with Delphi-style execute and update handlers on a QAction, so
// buttons and menu items bound to it show its caption, image and state.
// Caption = text(), Hint = toolTip()/statusTip(), ShortCut = shortcut().
class PLATFORM_UI_EXPORT TAction : public QAction {
    Q_OBJECT
public:
    // owner is the QObject parent; when it is a TActionList the action joins it.
    explicit TAction(QObject *owner = nullptr);
    ~TAction() override;

    // Assigned = non-empty. Triggering the QAction runs Execute().
    std::function<void(QObject *sender)> OnExecute;
    std::function<void(QObject *sender)> OnUpdate;

    // Runs OnUpdate, then OnExecute when assigned and the action is enabled;
    // returns whether OnExecute ran.
    bool Execute();
    // Runs OnUpdate when assigned; returns whether it ran.
    bool Update();

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    // The Delphi shortcut code: a virtual-key code plus 0x4000 for Ctrl,
    // 0x2000 for Shift, 0x8000 for Alt; 0 clears.
    int ShortCut() const { return m_shortCut; }
    void SetShortCut(int code);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);  // -1 none; takes the icon from the list's images

    TActionList *ActionList() const { return m_list; }

    // Key sequence of a Delphi shortcut code (empty for 0 or an unknown key).
    static QKeySequence keySequenceOf(int code);

private:
    friend class TActionList;
    void refreshIcon();
    TActionList *m_list = nullptr;
    QString m_hint;
    int m_shortCut = 0;
    int m_imageIndex = -1;
};

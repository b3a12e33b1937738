#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

namespace Ui { class TBaseDialogForm; }

// The frame every dialog of the module shares: a head strip (PanelHead), a foot
// strip with OK and Cancel (PanelFoot), a fixed border, a tab order that follows
// where the dialog's main areas stand, and the host's skin.
//
// The components carry their design names as object names, so a caller finds them
// with findChild as well as through the accessors. Cancel and Esc close the dialog
// with Rejected; OK closes nothing here: a descendant gives it a result or closes
// the dialog itself. Created by the operation that needs it, shown modally and
// freed by that operation. UI thread only.
class TBaseDialogForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QFrame *PanelFoot READ PanelFoot CONSTANT)
    Q_PROPERTY(QPushButton *BBtnOK READ BBtnOK CONSTANT)
    Q_PROPERTY(QPushButton *BBtnCancel READ BBtnCancel CONSTANT)
    Q_PROPERTY(QFrame *PanelHead READ PanelHead CONSTANT)
    Q_PROPERTY(QLabel *ImageTool READ ImageTool CONSTANT)
    Q_PROPERTY(QLabel *LabelTitle READ LabelTitle CONSTANT)
    Q_PROPERTY(QLabel *LabelDesc READ LabelDesc CONSTANT)
    Q_PROPERTY(QLabel *imgbg READ imgbg CONSTANT)
    Q_PROPERTY(QFrame *Bevel1 READ Bevel1 CONSTANT)
    Q_PROPERTY(QFrame *Bevel2 READ Bevel2 CONSTANT)
    Q_PROPERTY(QLabel *lblSubTitleBottomLine READ lblSubTitleBottomLine CONSTANT)
public:
    // The base design alone, completed by FormCreate.
    explicit TBaseDialogForm(QWidget *AOwner = nullptr);
    ~TBaseDialogForm() override;

    QFrame *PanelFoot() const;
    QPushButton *BBtnOK() const;
    QPushButton *BBtnCancel() const;
    QFrame *PanelHead() const;
    QLabel *ImageTool() const;
    QLabel *LabelTitle() const;
    QLabel *LabelDesc() const;
    QLabel *imgbg() const;
    QFrame *Bevel1() const;
    QFrame *Bevel2() const;
    QLabel *lblSubTitleBottomLine() const;

    // The create handler: gives an ImageTool without a picture the tools picture
    // at (10, 3), 32 x 40, stretched; arranges the tab order; applies the host's
    // skin (flag 0). Fixes the dialog's size as it stands, for the fixed border.
    void FormCreate();
    // The show handler, run each time the dialog is shown: LabelTitle, ImageTool,
    // Bevel1 and Bevel2 are hidden whatever the design says.
    void FormShow();
    // Gives the dialog's direct child controls (not labels, pictures or bevels)
    // tab places by position: higher first, of two at one height the left one.
    // Each control's own children keep their order among themselves.
    void ArrangeTabOrder();
    // A key handler a dialog may attach (OnKeyPress with KeyPreview on). Key 0 on
    // return means swallowed. Enter outside an editable multi-line editor moves
    // the focus to the next control; " & ' < > are swallowed in a line edit.
    void FormKeyPress(QObject *Sender, QChar &Key);

    // Raised when the dialog is shown; FormShow unless a descendant puts its own,
    // which runs FormShow first.
    std::function<void()> OnShow;
    // With KeyPreview on, every character typed into a control of the dialog
    // reaches OnKeyPress before the control; a Key set to 0 is not delivered.
    std::function<void(QObject *Sender, QChar &Key)> OnKeyPress;
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value);

protected:
    // For descendants with a design of their own: the base design only; the
    // descendant applies its design, adds its client area and then runs its
    // create handler, which starts with FormCreate.
    struct DesignOnly {};
    TBaseDialogForm(QWidget *AOwner, DesignOnly);
    // Places a descendant's main area between the head and the foot strip,
    // taking the space they leave.
    void AddClientArea(QWidget *area);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TBaseDialogForm> ui;
    bool FKeyPreview = false;
};

// Orders two controls by where they stand in their parent: negative when a comes
// first. 0 when either is null or both are the same control; otherwise the
// difference of their tops, and at one height that of their lefts.
int CompareControlPos(const QWidget *a, const QWidget *b);

#pragma once

#include "host/TDateTime.h"
#include "main_window/IModuleWindow.h"
#include "main_window/TYwlbNode.h"

#include <QString>
#include <QWidget>
#include <memory>

class QTreeWidgetItem;
class TBaseListFrame;
class TImageList;
class TRepExportExcel;
namespace Ui { class TFrmXELBO_PLUS; }

// The module's main window: a tool bar, the query bar (account set, market, code
// prefix, adjustment date), a navigation tree of pages and the client area where
// the pages lie. A page is made by its node's factory the first time the node is
// selected; the window keeps it, binds the tool-bar buttons to the actions the page
// publishes ("acExcel", "acImport", its close action) and hands it GetQueryParams.
//
// Showing the window hides the navigation panel, rebuilds the tree and posts
// SelectFirstPageMessage to itself, which selects the first page: so the page is
// made and loaded once the event loop runs after show().
//
// Opening at a given state (what the host executable's --fund and --date do):
// - account set: SendMessage(window, XelboPlusMessage::SelectBook,
//   XelboPlusMessage::SelectBookCommand, id) (module/qvXELBO_PLUS.h) chooses the
//   set with that decimal id; a set the signed-in user may not see is not
//   chosen. Before the page exists this only sets the picker, and the page's
//   first load uses it.
// - date: the picker "dtpTzrq", which a host finds by name (qvhost sets it before
//   show(): the date the first load uses). Inside the module SetAdjustmentDate(d)
//   sets it and, once the page exists, reloads the page with that date.
//
// The components of the design are private; they are children under their design
// names ("dtpTzrq", "btnExcel", ...), which is how a host reaches one by name.
class TFrmXELBO_PLUS : public QWidget, public IModuleWindow {
    Q_OBJECT
    Q_INTERFACES(IModuleWindow)
public:
    // owner: the host's application object as the window's QObject owner (the
    // window stays a top-level window); null for none.
    explicit TFrmXELBO_PLUS(QWidget *owner = nullptr);
    ~TFrmXELBO_PLUS() override;

    // The message the window posts itself (TMessageEvent); the one its host sends
    // is in the module's exports header.
    static constexpr unsigned SelectFirstPageMessage = 0x463;  // WM_USER + 99

    // IModuleWindow
    int Reserved() override { return 0; }
    void BuildNavigationTree() override;

    // The query-parameter callback handed to every page: false (Params unchanged)
    // while no account set is chosen; otherwise sets the attributes "FundID",
    // "FundName", "sclb", "zqdm", "Grant" and "dTZRQ" on the root element of Params
    // ("<param/>" when empty), creating or replacing them, and returns true.
    bool GetQueryParams(QString &Params);
    // The same as a (code, data) callback, data being the window.
    static bool GetQueryParamsProc(void *window, QString &Params);

    void SetAdjustmentDate(TDateTime date);

    // The page of the selected node; null when none is selected or it has no page yet.
    TBaseListFrame *SelectedPage() const;

    // Image indexes of the tool-bar buttons.
    static constexpr int ImportImage = 10;
    static constexpr int ExcelImage = 9;
    static constexpr int CloseImage = 3;

    // The generic export action, owned by the window; btnExcel's action until a
    // page publishes its own.
    TRepExportExcel *ExportAction() const { return FExportAction; }
    // The first page node of the last tree build; null when it added none (so it
    // never refers to a node of an earlier build).
    TYwlbNode *FirstPageNode() const { return FFirstLeaf; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void InitQueryBar();
    void AddPageNode(const QString &path, const QString &caption, int32_t id, TPageFactory factory);
    TYwlbNode *FindOrAddFolder(const QString &name, TYwlbNode *parent);
    bool tvYwlbChanging(QTreeWidgetItem *node) const;
    void tvYwlbChange(TYwlbNode *node);
    void ExcelActionUpdate(QObject *sender);
    void ImportActionUpdate(QObject *sender);
    void lblImportInstructionClick();
    void cbztbhChange();
    void ccbSCChange();
    void edtCodePosChange();
    void dtpTzrqChange();
    void ReloadKeepingCode();
    TYwlbNode *SelectedNode() const;

    std::unique_ptr<Ui::TFrmXELBO_PLUS> ui;
    TImageList *ImageList = nullptr;   // tool-bar images, 36 x 34
    TImageList *ilTreeView = nullptr;  // tree images, 20 x 20
    TRepExportExcel *FExportAction = nullptr;
    TYwlbNode *FFirstLeaf = nullptr;
    bool FDestroying = false;
    bool FReverting = false;
};

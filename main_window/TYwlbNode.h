#pragma once

#include "constituents/TGetParamsEvent.h"

#include <QPointer>
#include <QTreeWidgetItem>
#include <cstdint>

class QWidget;
class TBaseListFrame;
class TFramXELBO_PLUS_List;
class TImageList;

// A page factory, with the signature of the module's page export: makes the page
// for a container (its owner and parent), given the page id and the container's
// query-parameter callback as (code, data). Returns the page, or null.
using TPageFactory = TFramXELBO_PLUS_List *(*)(QWidget *Container, int32_t PageId,
                                               TGetParamsEvent::Proc OnGetParamsCode, void *OnGetParamsData);

// A node of the navigation tree: a folder (no factory) or a page, whose page the
// factory makes when the node is first selected. The node refers to its page and
// does not own it (the window does).
class TYwlbNode : public QTreeWidgetItem {
public:
    // Image indexes into the tree's image list.
    static constexpr int FolderImage = 1;
    static constexpr int PageImage = 2;
    static constexpr int PageSelectedImage = 3;

    TYwlbNode(int imageIndex, int selectedIndex, const TImageList *images);

    int ImageIndex() const { return FImageIndex; }
    int SelectedIndex() const { return FSelectedIndex; }

    int32_t Id = 0;
    TPageFactory Factory = nullptr;
    // Null until the node is first selected, and again once the page is destroyed.
    QPointer<TBaseListFrame> Frame;

private:
    int FImageIndex;
    int FSelectedIndex;
};

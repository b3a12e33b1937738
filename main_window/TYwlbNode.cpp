#include "main_window/TYwlbNode.h"

#include "base_list_frame/TBaseListFrame.h"
#include "platform/ui/TImageList.h"

TYwlbNode::TYwlbNode(int imageIndex, int selectedIndex, const TImageList *images)
    : FImageIndex(imageIndex), FSelectedIndex(selectedIndex)
{
    if (!images)
        return;
    // The tree paints a selected item in the icon's Selected mode.
    QIcon icon;
    const QSize size = images->ImageSize();
    icon.addPixmap(images->icon(imageIndex).pixmap(size), QIcon::Normal);
    icon.addPixmap(images->icon(selectedIndex).pixmap(size), QIcon::Selected);
    setIcon(0, icon);
}

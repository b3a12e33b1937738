/*
 * Appends icons and looks them up by index; nothing is removed, so an index stays valid for the
 * list's lifetime.
 */
#include "platform/ui/TImageList.h"

TImageList::TImageList(QSize imageSize, QObject *owner) : QObject(owner), m_size(imageSize) {}

int TImageList::Add(const QIcon &icon)
{
    m_icons.append(icon);
    emit changed();
    return m_icons.size() - 1;
}

QIcon TImageList::icon(int index) const
{
    return index >= 0 && index < m_icons.size() ? m_icons.at(index) : QIcon();
}

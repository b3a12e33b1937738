#pragma once

#include "platform_ui_export.h"

#include <QIcon>
#include <QObject>
#include <QSize>
#include <QVector>

// An ordered list of same-sized images that actions and buttons refer to by index.
class PLATFORM_UI_EXPORT TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QSize imageSize, QObject *owner = nullptr);

    QSize ImageSize() const { return m_size; }
    int Count() const { return m_icons.size(); }
    int Add(const QIcon &icon);       // returns the new index
    QIcon icon(int index) const;      // a null icon when out of range

signals:
    void changed();

private:
    QSize m_size;
    QVector<QIcon> m_icons;
};

#pragma once

#include <QColor>
#include <QFont>

// A font together with the colour text is drawn in, as cell painting hands them on.
class TFont : public QFont {
public:
    TFont() = default;
    TFont(const QFont &font, const QColor &color = Qt::black) : QFont(font), Color(color) {}
    QColor Color = Qt::black;
};

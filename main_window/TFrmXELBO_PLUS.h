#pragma once

#include <QWidget>

// The module's main window: tool bar, query bar, navigation tree and the pages.
class TFrmXELBO_PLUS : public QWidget {
    Q_OBJECT
public:
    explicit TFrmXELBO_PLUS(QWidget *owner = nullptr);
};

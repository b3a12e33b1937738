#pragma once

#include "constituents/TGetParamsEvent.h"

#include <QWidget>

// The index-constituent page: securities on the left, the stock pool on the right.
class TFramXELBO_PLUS_List : public QWidget {
    Q_OBJECT
public:
    explicit TFramXELBO_PLUS_List(QWidget *owner);

    // Set once by the export that creates the page, never changed.
    TGetParamsEvent FOnGetParams;
};

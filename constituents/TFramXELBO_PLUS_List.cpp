#include "constituents/TFramXELBO_PLUS_List.h"

TFramXELBO_PLUS_List::TFramXELBO_PLUS_List(QWidget *owner) : QWidget(owner) {}

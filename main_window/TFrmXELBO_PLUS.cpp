#include "main_window/TFrmXELBO_PLUS.h"

TFrmXELBO_PLUS::TFrmXELBO_PLUS(QWidget *owner) : QWidget(owner, Qt::Window) {}

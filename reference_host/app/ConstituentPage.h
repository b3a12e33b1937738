#pragma once

class QObject;
class QWidget;

// The module's constituent page in its main window, once the window has loaded
// it; null before. Found by class name: the host knows no class of the module.
QObject *ConstituentPage(const QWidget *window);

/*
 * Constructs an action by handing its owner on to TAction.
 */
#include "host/TRepExportExcel.h"

TRepExportExcel::TRepExportExcel(QObject *owner) : TAction(owner) {}

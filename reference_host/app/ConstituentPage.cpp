/*
 * Searches the window's whole object tree, nested children included, and returns the first match.
 */
#include "reference_host/app/ConstituentPage.h"

#include <QWidget>

QObject *ConstituentPage(const QWidget *window)
{
    for (QObject *part : window->findChildren<QObject *>())
        if (part->inherits("TFramXELBO_PLUS_List"))
            return part;
    return nullptr;
}

// The host DLL of the dialog skin: one palette and font for every dialog, so the
// module's dialogs look like the host's own.

#include "host/qvSkin.h"
#include "qvSkin_export.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

extern "C" QVSKIN_EXPORT void QV_STDCALL SkinDialogForm(QWidget *Form, int32_t Flag)
{
    if (!Form)
        return;
    QPalette palette = Form->palette();
    palette.setColor(QPalette::Window, QColor(0xEE, 0xF3, 0xFA));
    palette.setColor(QPalette::Button, QColor(0xDD, 0xE7, 0xF5));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x66, 0xAA));
    Form->setPalette(palette);
    Form->setAutoFillBackground(true);
    QFont font = Form->font();
    font.setPixelSize(12);
    Form->setFont(font);
    // Lets the host (and its tests) see which skin a form got.
    Form->setProperty("qvSkin", Flag);
}

static_assert(std::is_same_v<decltype(&SkinDialogForm), TSkinDialogForm>);

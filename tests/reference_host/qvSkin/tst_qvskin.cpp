/*
 * Looks the skin routine up by library and function name, applies it to a dialog and checks the
 * recorded property, the window colour and the font size.
 */
#include "host/qvSkin.h"
#include "host/qvzoLib.h"

#include <QDialog>
#include <QtTest>

class tst_qvSkin : public QObject {
    Q_OBJECT

private slots:
    void skinsTheDialog()
    {
        const auto skin = reinterpret_cast<TSkinDialogForm>(GetLibProcAddress("qvSkin.dll", SkinDialogFormName));
        QVERIFY(skin);
        QDialog dialog;
        // Read before the skin call, as the check below only asks for a different colour.
        const QColor before = dialog.palette().color(QPalette::Window);
        skin(&dialog, 0);
        QCOMPARE(dialog.property("qvSkin"), QVariant(0));
        QVERIFY(dialog.palette().color(QPalette::Window) != before);
        QCOMPARE(dialog.font().pixelSize(), 12);
        skin(nullptr, 0);  // no form: nothing to skin
    }
};

QTEST_MAIN(tst_qvSkin)
#include "tst_qvskin.moc"

/*
 * Checks the base dialog's design, closing, default picture, tab order, skin property and key
 * handling. Where a test needs its own content, a small descendant passes DesignOnly to the base
 * constructor, adds or alters widgets and calls FormCreate() last, so that the form's set-up finds
 * them in place. Tests of focus then show the dialog and wait until it is active, because
 * focusWidget() and the Tab key mean nothing before that. Tab order is checked both by walking
 * Qt's focus chain and by pressing the key.
 */
#include "common/HostSettingsBlock.h"
#include "dialogs/TBaseDialogForm.h"
#include "reference_host/runtime/Runtime.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

using Areas = QList<QPair<QString, QPoint>>;

// A descendant with its own design: direct child areas at given positions, each
// holding one line edit named after the area.
class PlacedAreasDialog : public TBaseDialogForm {
public:
    // The areas are created in list order, which the data rows with several areas make differ from
    // the expected Tab order, so plain creation order would not pass.
    explicit PlacedAreasDialog(const Areas &areas)
        : TBaseDialogForm(nullptr, DesignOnly{})
    {
        // Stand in for the design's layout: the head and foot strips out of the way.
        delete layout();
        // Tops of 1000 and 1100 lie far below the areas, whose largest y in the table is 90.
        PanelHead()->setGeometry(0, 1000, 10, 10);
        PanelFoot()->setGeometry(0, 1100, 10, 10);
        for (const auto &[name, pos] : areas) {
            auto *area = new QFrame(this);
            area->setObjectName(name);
            area->setGeometry(QRect(pos, QSize(40, 20)));
            auto *edit = new QLineEdit(area);
            edit->setObjectName(name + QStringLiteral("Edit"));
        }
        // Runs only now, when the areas have their names, positions and edits.
        FormCreate();
    }
};

// A descendant whose design already gives ImageTool a picture and shows the parts
// that FormShow hides.
class OwnPictureDialog : public TBaseDialogForm {
public:
    // Serves two tests: that a picture set by the design survives FormCreate(), and that showing
    // the dialog hides parts which were explicitly made visible.
    OwnPictureDialog() : TBaseDialogForm(nullptr, DesignOnly{})
    {
        // Size and colour both differ from the default 48 by 47 picture, so a replacement would be
        // noticed.
        QPixmap own(7, 9);
        own.fill(Qt::red);
        ImageTool()->setPixmap(own);
        ImageTool()->setGeometry(100, 2, 7, 9);
        // The casts give the braced list a single element type, without which the loop could not
        // deduce one.
        for (QWidget *w : {static_cast<QWidget *>(ImageTool()), static_cast<QWidget *>(LabelTitle()),
                           static_cast<QWidget *>(Bevel1()), static_cast<QWidget *>(Bevel2())})
            w->setVisible(true);
        FormCreate();
    }
};

// The names of the line edits in the order Tab visits them, from the first one.
QStringList TabWalk(QWidget *form, QWidget *first, int steps)
{
    // Follows nextInFocusChain() from first and notes up to steps names. It does not ask whether a
    // widget is visible or enabled, only whether it is a line edit that takes Tab focus itself.
    QStringList names;
    QWidget *w = first;
    for (int i = 0; i < steps; ++i) {
        names << w->objectName();
        // Skips other widgets, edits without Tab focus and edits that hand their focus to a proxy.
        // The chain is a ring, so the test against first ends the search even when there is no
        // other edit; the walk then stops with the names found so far.
        do
            w = w->nextInFocusChain();
        while (w != first && (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !qobject_cast<QLineEdit *>(w)));
        if (w == first || w == form)
            break;
    }
    return names;
}

}  // namespace

class tst_TBaseDialogForm : public QObject {
    Q_OBJECT

private slots:
    void design()
    {
        TBaseDialogForm dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("BaseDialogForm"));
        QCOMPARE(dlg.size(), QSize(429, 322));
        // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());  // fixed border
        QCOMPARE(dlg.font().family(), QStringLiteral("宋体"));
        QCOMPARE(dlg.font().pixelSize(), 12);
        // findChild() looks up the object name, so this and the next check tie that name to the
        // accessor's widget.
        QCOMPARE(dlg.findChild<QFrame *>(QStringLiteral("PanelHead")), dlg.PanelHead());
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("BBtnOK")), dlg.BBtnOK());
        QCOMPARE(dlg.BBtnOK()->text(), QStringLiteral("确定"));
        QCOMPARE(dlg.BBtnCancel()->text(), QStringLiteral("取消"));
        QVERIFY(!dlg.BBtnOK()->icon().isNull());
        QCOMPARE(dlg.LabelDesc()->text(), QStringLiteral("LabelDesc"));
        QVERIFY(dlg.LabelTitle()->font().bold());

        // The panels' geometry is compared only once the dialog is on screen, when its layout has
        // been applied.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.PanelHead()->geometry(), QRect(0, 0, 429, 25));
        QCOMPARE(dlg.PanelFoot()->geometry(), QRect(0, 322 - 41, 429, 41));
        // Anchored to the right: 18 pixels from the edge, 19 between them.
        QCOMPARE(dlg.BBtnCancel()->geometry(), QRect(326, 8, 85, 25));
        // From the right edge: 429 - 18 - 85 = 326 for Cancel, then 326 - 19 - 85 = 222 for OK.
        QCOMPARE(dlg.BBtnOK()->geometry(), QRect(222, 8, 85, 25));
        // y 24 plus height 1 makes 25, the height of the head.
        QCOMPARE(dlg.lblSubTitleBottomLine()->geometry(), QRect(0, 24, 429, 1));
    }

    void okClosesNothingCancelAndEscReject_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Esc") << "esc";
    }
    void okClosesNothingCancelAndEscReject()
    {
        QFETCH(QString, gesture);
        TBaseDialogForm dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::mouseClick(dlg.BBtnOK(), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        // Rejected is 0, which is also a new dialog's result. Starting from -1 shows that the
        // gesture itself set it.
        dlg.setResult(-1);
        if (gesture == QLatin1String("cancel"))
            QTest::mouseClick(dlg.BBtnCancel(), Qt::LeftButton);
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void toolsPictureOnlyWhenNone()
    {
        TBaseDialogForm plain;
        // The label is smaller than its 48 by 47 picture, which is why scaled contents are checked
        // below.
        QCOMPARE(plain.ImageTool()->geometry(), QRect(10, 3, 32, 40));
        const QImage picture = plain.ImageTool()->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(48, 47));
        QVERIFY(plain.ImageTool()->hasScaledContents());
        QCOMPARE(picture.pixelColor(0, 46).alpha(), 0);  // transparent ground
        // Looks for one fully opaque pixel and stops at the first. A wholly transparent image
        // would pass the size and corner checks above.
        bool drawn = false;
        for (int y = 0; y < picture.height() && !drawn; ++y)
            for (int x = 0; x < picture.width() && !drawn; ++x)
                drawn = picture.pixelColor(x, y).alpha() == 255;
        QVERIFY(drawn);

        OwnPictureDialog own;
        QCOMPARE(own.ImageTool()->geometry(), QRect(100, 2, 7, 9));
        QCOMPARE(own.ImageTool()->pixmap().size(), QSize(7, 9));
        QCOMPARE(own.ImageTool()->pixmap().toImage().pixelColor(3, 3), QColor(Qt::red));
    }

    void showHidesTitlePictureAndBevels()
    {
        OwnPictureDialog dlg;
        // isVisibleTo() tells whether the label would show along with the dialog, so it can be
        // asked before show(). It proves that there is something to hide.
        QVERIFY(dlg.LabelTitle()->isVisibleTo(&dlg));
        // The second round starts with the title switched on again below, so hiding it once, at
        // the first show, would not be enough.
        for (int shown = 0; shown < 2; ++shown) {
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QVERIFY(!dlg.LabelTitle()->isVisible());
            QVERIFY(!dlg.ImageTool()->isVisible());
            QVERIFY(!dlg.Bevel1()->isVisible());
            QVERIFY(!dlg.Bevel2()->isVisible());
            // The counter-check: the description label stays, so the parts above are not hidden
            // merely because everything is.
            QVERIFY(dlg.LabelDesc()->isVisible());
            dlg.hide();
            dlg.LabelTitle()->setVisible(true);
        }
    }

    void compareControlPos_data()
    {
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("higher first") << QPoint(300, 10) << QPoint(5, 40) << -1;
        QTest::newRow("lower after") << QPoint(5, 40) << QPoint(300, 10) << 1;
        QTest::newRow("one height, left first") << QPoint(20, 10) << QPoint(200, 10) << -1;
        QTest::newRow("one height, right after") << QPoint(200, 10) << QPoint(20, 10) << 1;
        QTest::newRow("same place") << QPoint(20, 10) << QPoint(20, 10) << 0;
    }
    void compareControlPos()
    {
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        QFETCH(int, sign);
        QWidget parent;
        // Declared after parent and so destroyed before it. The other way round, parent would
        // delete children that live on the stack.
        QWidget wa(&parent), wb(&parent);
        wa.move(a);
        wb.move(b);
        const int result = CompareControlPos(&wa, &wb);
        // Reduces the result to -1, 0 or 1, since only its sign matters: a difference of 180
        // counts as 1.
        QCOMPARE((result > 0) - (result < 0), sign);
        // A widget compared with itself, or with null on either side, ranks as equal.
        QCOMPARE(CompareControlPos(&wa, &wa), 0);
        QCOMPARE(CompareControlPos(&wa, nullptr), 0);
        QCOMPARE(CompareControlPos(nullptr, &wb), 0);
    }

    void tabOrderByPosition_data()
    {
        QTest::addColumn<Areas>("areas");  // in creation order
        QTest::addColumn<QStringList>("order");
        QTest::newRow("two at one height: left first")
            << Areas{{"right", {200, 30}}, {"left", {20, 30}}} << QStringList{"leftEdit", "rightEdit"};
        // Height decides first and the left edge only breaks ties: high at x 300, y 30 comes
        // before low at x 0, y 90.
        QTest::newRow("higher first whatever the left")
            << Areas{{"low", {0, 90}}, {"high", {300, 30}}, {"mid", {100, 60}}}
            << QStringList{"highEdit", "midEdit", "lowEdit"};
        QTest::newRow("a row under two")
            << Areas{{"under", {0, 80}}, {"b", {150, 20}}, {"a", {10, 20}}}
            << QStringList{"aEdit", "bEdit", "underEdit"};
        QTest::newRow("single") << Areas{{"only", {50, 50}}} << QStringList{"onlyEdit"};
    }
    void tabOrderByPosition()
    {
        QFETCH(Areas, areas);
        QFETCH(QStringList, order);
        PlacedAreasDialog dlg(areas);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *first = dlg.findChild<QLineEdit *>(order.first());
        // Checks the chain itself, before any key is pressed.
        QCOMPARE(TabWalk(&dlg, first, order.size()), order);

        // The Tab key follows the same order.
        first->setFocus();
        // Focus is compared before each Tab, so where the last Tab leads is not checked.
        for (const QString &name : order) {
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    void tabOrderHeadMiddleFoot()
    {
        // A middle area added after the foot in child order still comes between the
        // head and the foot; its own edits keep their order among themselves.
        class MiddleDialog : public TBaseDialogForm {
        public:
            MiddleDialog() : TBaseDialogForm(nullptr, DesignOnly{})
            {
                auto *middle = new QFrame(this);
                // second is created before first, and setTabOrder() below reverses them. The order
                // set there has to survive FormCreate().
                auto *second = new QLineEdit(middle);
                second->setObjectName(QStringLiteral("second"));
                second->move(0, 40);
                auto *first = new QLineEdit(middle);
                first->setObjectName(QStringLiteral("first"));
                // Created last of the three edits, yet expected to be visited first because it
                // sits in the head.
                auto *head = new QLineEdit(PanelHead());
                head->setObjectName(QStringLiteral("head"));
                setTabOrder(first, second);
                AddClientArea(middle);
                FormCreate();
            }
        } dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *head = dlg.findChild<QLineEdit *>(QStringLiteral("head"));
        head->setFocus();
        QStringList visited;
        for (int i = 0; i < 5; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, (QStringList{"head", "first", "second", "BBtnOK", "BBtnCancel"}));
    }

    void skinWhenHostBlockMapped()
    {
        {
            // Gone again before the block is mapped; its missing property shows that the skin
            // comes from the mapping and not from the dialog alone.
            TBaseDialogForm unmapped;
            QVERIFY(!unmapped.property("qvSkin").isValid());
        }
        // A fresh UUID in the name keeps this run from meeting a block of the same name made by
        // another process.
        HostSettingsBlock::Map(QStringLiteral("tst_dlg_%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
        TBaseDialogForm skinned;
        // Unmapped before the comparison, because a failed QCOMPARE returns at once and would
        // leave the block mapped for later tests. The property was set during construction and
        // stays.
        HostSettingsBlock::Unmap();
        QCOMPARE(skinned.property("qvSkin"), QVariant(0));
    }

    void keyPress_data()
    {
        QTest::addColumn<QString>("editor");  // line, memo, readonlymemo
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("text");    // of the editor afterwards
        QTest::addColumn<bool>("focusMoved");
        // Of the seven characters typed only a and b arrive; the quotes, ampersand and angle
        // brackets are dropped.
        QTest::newRow("line: markup characters swallowed")
            << "line" << "a\"&'<>b" << true << "ab" << false;
        QTest::newRow("line: without preview they arrive") << "line" << "a<b" << false << "a<b" << false;
        QTest::newRow("line: Enter moves on") << "line" << "a\r" << true << "a" << true;
        QTest::newRow("memo: Enter and markup arrive") << "memo" << "a\r<" << true << "a\n<" << false;
        QTest::newRow("read-only memo: Enter moves on") << "readonlymemo" << "\r" << true << "" << true;
    }
    void keyPress()
    {
        QFETCH(QString, editor);
        QFETCH(QString, keys);
        QFETCH(bool, preview);
        QFETCH(QString, text);
        QFETCH(bool, focusMoved);
        class EditorDialog : public TBaseDialogForm {
        public:
            // The kind comes in as an argument because a local class cannot use the test
            // function's own variables; inside it, editor means the member.
            explicit EditorDialog(const QString &kind) : TBaseDialogForm(nullptr, DesignOnly{})
            {
                auto *middle = new QFrame(this);
                if (kind == QLatin1String("line")) {
                    editor = new QLineEdit(middle);
                } else {
                    auto *memo = new QPlainTextEdit(middle);
                    memo->setReadOnly(kind == QLatin1String("readonlymemo"));
                    editor = memo;
                }
                AddClientArea(middle);
                FormCreate();
            }
            QWidget *editor = nullptr;
        } dlg(editor);
        // The handler takes the character by reference, so FormKeyPress() can alter what the
        // editor receives. The preview flag decides whether it gets a say: with it off, the line
        // keeps a<b whole.
        dlg.OnKeyPress = [&dlg](QObject *sender, QChar &key) { dlg.FormKeyPress(sender, key); };
        dlg.SetKeyPreview(preview);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.editor->setFocus();
        QTest::keyClicks(dlg.editor, keys);
        const auto *line = qobject_cast<QLineEdit *>(dlg.editor);
        // line is null for both memo kinds, which are QPlainTextEdit, so the cast in the other
        // branch holds.
        QCOMPARE(line ? line->text() : static_cast<QPlainTextEdit *>(dlg.editor)->toPlainText(), text);
        QCOMPARE(QApplication::focusWidget() != dlg.editor, focusMoved);
        // Enter may move the focus but must not close the dialog.
        QVERIFY(dlg.isVisible());
    }
};

QTEST_MAIN(tst_TBaseDialogForm)
#include "tst_tbasedialogform.moc"

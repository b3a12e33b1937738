#include "reference_host/app/PlatformStart.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QtTest>

// The Windows faces the forms name resolve to the free faces that stand in for
// them, as qvhost sets fontconfig up when run from the build tree (this test
// lies in the same bin/ folder).
class tst_FontAliases : public QObject {
    Q_OBJECT
private slots:
    void windowsFacesHaveTheirStandIns_data();
    void windowsFacesHaveTheirStandIns();
};

void tst_FontAliases::windowsFacesHaveTheirStandIns_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("shown");
    QTest::newRow("宋体") << "宋体" << "AR PL UMing CN";
    QTest::newRow("SimSun") << "SimSun" << "AR PL UMing CN";
    QTest::newRow("NSimSun") << "NSimSun" << "AR PL UMing CN";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << "Liberation Sans";
}

void tst_FontAliases::windowsFacesHaveTheirStandIns()
{
    QFETCH(QString, named);
    QFETCH(QString, shown);
    QVERIFY2(QFontDatabase::families().contains(shown),
             qPrintable(shown + QStringLiteral(" is not installed: run scripts/setup.sh as root")));
    QFont font(named);
    font.setPixelSize(12);
    QCOMPARE(QFontInfo(font).family(), shown);
}

int main(int argc, char **argv)
{
    qunsetenv("FONTCONFIG_FILE");
    PlatformStart::ProvideFontAliases();
    QGuiApplication app(argc, argv);
    tst_FontAliases test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fontaliases.moc"

/*
 * Runs a scripted string of edits against one empty TickKeys, then compares its key list,
 * membership and size with what the data row expects. Steps are applied left to right and nothing
 * is checked until the script ends.
 */
#include "constituents/TickKeys.h"

#include <QTest>

class tst_TickKeys : public QObject {
    Q_OBJECT

private slots:
    void editing_data()
    {
        // +k append, -k remove one, tk toggle, c clear
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("ticked");  // which of 1..5 contains() reports

        QTest::newRow("in the order ticked") << "+3 +1 +2" << "3,1,2" << "123";
        QTest::newRow("toggle removes and appends") << "+3 +1 t3 t4" << "1,4" << "14";
        // The earliest match goes: 2,5,2 less one 2 leaves 5,2, not 2,5.
        QTest::newRow("a twice-ticked key stays until both go") << "+2 +5 +2 -2" << "5,2" << "25";
        QTest::newRow("the first of two goes") << "+2 +5 +2 -2 -2" << "5" << "5";
        QTest::newRow("removing an unticked key") << "+1 -4" << "1" << "1";
        QTest::newRow("clear") << "+1 +2 c +5" << "5" << "5";
        // 2^53 + 1, which a double would round; no key of 1 to 5 is ticked, hence the empty last
        // column.
        QTest::newRow("large numbers") << "+9007199254740993" << "9007199254740993" << "";
    }
    void editing()
    {
        QFETCH(QString, steps);
        TickKeys keys;
        for (const QString &step : steps.split(u' ')) {
            // For c nothing follows the letter, so the key is 0 and goes unused.
            const qint64 key = step.mid(1).toLongLong();
            switch (step[0].toLatin1()) {
            case '+': keys.append(key); break;
            case '-': keys.removeOne(key); break;
            case 't': keys.toggle(key); break;
            case 'c': keys.clear(); break;
            }
        }
        QTEST(keys.List().join(u','), "keys");
        QString ticked;
        for (int key = 1; key <= 5; ++key)
            if (keys.contains(key))
                ticked += QString::number(key);
        QTEST(ticked, "ticked");
        QCOMPARE(keys.size(), keys.List().size());
    }
};

QTEST_MAIN(tst_TickKeys)
#include "tst_tickkeys.moc"

/*
 * Checks the small XML editor used to build and read parameter texts: setting attributes by path,
 * appending repeated elements, and writing the document out again. A document is parsed in the
 * constructor, changed in place and returned as text by XML(), so most tests compare the complete
 * output. Unchanged parts must come back exactly as they were read. Text that is not XML raises
 * EXMLError, while unusable names or lists of unequal length raise std::invalid_argument.
 */
#include "host/TXMLOperator.h"

#include <QtTest>

class tst_TXMLOperator : public QObject {
    Q_OBJECT

private slots:
    void setsAttributesInOrderAndReplacesExisting()
    {
        TXMLOperator xml(QStringLiteral("<param FundID=\"old\"/>"));
        // An empty path means the root element. FundID exists already, so its value changes in
        // place; the attributes set afterwards are added behind it in call order.
        xml.SetElement(QString(), {QStringLiteral("FundID")}, {QStringLiteral("001")});
        xml.SetElement(QString(), {QStringLiteral("FundName")}, {QStringLiteral("测试基金")});
        xml.SetElement(QString(), {QStringLiteral("Grant")}, {7});
        QCOMPARE(xml.XML(), QStringLiteral("<param FundID=\"001\" FundName=\"测试基金\" Grant=\"7\"/>"));
    }

    // The second round starts from the first round's output, so the attributes are already there
    // and must be replaced, neither doubled nor moved.
    void writingItsOwnOutputAgainGivesTheSameText()
    {
        auto build = [](const QString &start) {
            TXMLOperator xml(start);
            xml.SetElement(QString(), {QStringLiteral("sclb")}, {QStringLiteral("0")});
            xml.SetElement(QString(), {QStringLiteral("dTZRQ")}, {45382.0});
            return xml.XML();
        };
        const QString once = build(QStringLiteral("<param/>"));
        QCOMPARE(build(once), once);
    }

    // Doubles are written with as many digits as they need to read back unchanged: 45382.0 needs
    // no decimals, while 45352 + 15.5 / 24 takes 17 digits. A null becomes an empty attribute, and
    // a bool is written "True".
    void numbersReadBackToTheSameValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole date") << QVariant(45382.0) << "45382";
        QTest::newRow("date with time") << QVariant(45352.0 + 15.5 / 24) << "45352.645833333336";
        QTest::newRow("third") << QVariant(1.0 / 3) << "0.3333333333333333";
        QTest::newRow("negative int") << QVariant(-12) << "-12";
        QTest::newRow("bool") << QVariant(true) << "True";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("date") << QVariant(QDate(2024, 3, 31)) << "2024-03-31";
        QTest::newRow("text with quote and <") << QVariant(QStringLiteral("a\"<b")) << "a\"<b";
    }
    void numbersReadBackToTheSameValue()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        TXMLOperator xml(QStringLiteral("<param/>"));
        xml.SetElement(QString(), {QStringLiteral("v")}, {value});
        // Reads from a second object built from the output, so escaping and parsing are both
        // covered: the quote and "<" must survive the trip.
        const QVariant read = TXMLOperator(xml.XML()).GetElementAttr(QString(), QStringLiteral("v"));
        QCOMPARE(read.toString(), text);
        // The text above fixes the exact digits; QCOMPARE itself allows doubles a tiny difference.
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(read.toString().toDouble(), value.toDouble());
    }

    // Paths start below the root, whose own name is left out. A missing attribute or element gives
    // an invalid QVariant, which callers can tell from an empty value.
    void readsAttributesByPath()
    {
        const TXMLOperator xml(QStringLiteral("<r a=\"1\"><b c=\"2\"><d e=\"3\"/></b></r>"));
        QCOMPARE(xml.GetElementAttr(QString(), QStringLiteral("a")), QVariant(QStringLiteral("1")));
        QCOMPARE(xml.GetElementAttr(QStringLiteral("b/d"), QStringLiteral("e")), QVariant(QStringLiteral("3")));
        QVERIFY(!xml.GetElementAttr(QString(), QStringLiteral("missing")).isValid());
        QVERIFY(!xml.GetElementAttr(QStringLiteral("x"), QStringLiteral("a")).isValid());
    }

    void setElementMakesMissingElementsAndText()
    {
        TXMLOperator xml(QStringLiteral("<r/>"));
        // Neither a nor b exists. Both are created, and the attribute and the text go to the last
        // element of the path.
        xml.SetElement(QStringLiteral("a/b"), {QStringLiteral("k")}, {1}, QStringLiteral("text"));
        QCOMPARE(xml.XML(), QStringLiteral("<r><a><b k=\"1\">text</b></a></r>"));
    }

    void appendedElementsRepeatInOrder()
    {
        TXMLOperator xml(QStringLiteral("<Param />"));
        xml.SetElement(QString(), {QStringLiteral("ztbh")}, {QStringLiteral("7")});
        // The first and third codes are equal on purpose: appending must add an element even if
        // the same one is there. The middle code holds characters that need escaping; the
        // apostrophe stays as it is because attributes are written in double quotes.
        for (const char *code : {"600000", "A&\"<'", "600000"})
            xml.AppendElement(QString(), QStringLiteral("group"), {QStringLiteral("zqdm"), QStringLiteral("n")},
                              {QString::fromUtf8(code), 1});
        // Missing parents are created here too, and empty lists give an element without
        // attributes.
        xml.AppendElement(QStringLiteral("a/b"), QStringLiteral("c"), {}, {});
        QCOMPARE(xml.XML(), QStringLiteral("<Param ztbh=\"7\"><group zqdm=\"600000\" n=\"1\"/>"
                                           "<group zqdm=\"A&amp;&quot;&lt;'\" n=\"1\"/><group zqdm=\"600000\" n=\"1\"/>"
                                           "<a><b><c/></b></a></Param>"));
        QCOMPARE(TXMLOperator(xml.XML()).GetElementAttr(QStringLiteral("group"), QStringLiteral("zqdm")),
                 QVariant(QStringLiteral("600000")));
        // Kept for comparison: the refused calls below, a name with a blank and a name without a
        // value, must leave no half-made element behind.
        const QString before = xml.XML();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 xml.AppendElement(QString(), QStringLiteral("a b"), {}, {}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 xml.AppendElement(QString(), QStringLiteral("g"), {QStringLiteral("x")}, {}));
        QCOMPARE(xml.XML(), before);
    }

    // Covers what is easily lost or reordered when a document is rebuilt: the prolog, comments
    // inside and outside the root, attribute order and namespace declarations standing between
    // attributes.
    void keepsWhatItDoesNotChange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("prolog, attribute order, comment, text")
            << "<?xml version=\"1.0\"?><!--host--><r b=\"2\" a=\"1\"><!--x-->t&amp;u<c/></r>";
        QTest::newRow("comment and instruction after the root") << "<r a=\"1\"/><!--end--><?pi data?>";
        QTest::newRow("namespace declarations in their place")
            << "<p:r b=\"1\" xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:a=\"2\"><c/></p:r>";
    }
    // Parses and writes without any change in between; the output must equal the input character
    // by character.
    void keepsWhatItDoesNotChange()
    {
        QFETCH(QString, text);
        QCOMPARE(TXMLOperator(text).XML(), text);
    }

    void refusesWhatItCannotRead()
    {
        QVERIFY_THROWS_EXCEPTION(EXMLError, TXMLOperator{QStringLiteral("<param")});
        QVERIFY_THROWS_EXCEPTION(EXMLError, TXMLOperator{QString()});
        // A document has exactly one root, so a second one is refused and not ignored.
        QVERIFY_THROWS_EXCEPTION(EXMLError, TXMLOperator{QStringLiteral("<a/><b/>")});
        TXMLOperator xml(QStringLiteral("<r/>"));
        // Two names with one value: the lists are matched by position, so their lengths must
        // agree.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 xml.SetElement(QString(), {QStringLiteral("a"), QStringLiteral("b")}, {1}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 xml.SetElement(QString(), {QStringLiteral("a b")}, {1}));
    }
};

QTEST_GUILESS_MAIN(tst_TXMLOperator)
#include "tst_txmloperator.moc"

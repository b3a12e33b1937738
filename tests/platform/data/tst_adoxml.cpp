/*
 * Checks the conversion between recordsets and ADO's XML rowset form in both directions, reading
 * from text as well as from UTF-8 bytes. The writing tests read the written document back and hold
 * it against the source with compareRecordsets(), or look for exact pieces of the text. The
 * reading tests wrap schema and row fragments with document() and check the fields, the values or
 * the refusal, which comes as an EDatabaseError. Each test builds its own recordsets and
 * documents, so none depends on another having run.
 */
#include "SecurityRows.h"
#include "platform/data/AdoXml.h"
#include "platform/data/Decimal.h"
#include "platform/data/EDatabaseError.h"
#include "platform/data/Field.h"

#include <QTest>
#include <limits>

namespace {

// Opens the root element and leaves it open; whoever uses it must add the closing tag. The text
// spans three lines, and document() adds no line break of its own, so the first row of a document
// stands on its third line, which matters for messages that name a line.
const char *const Head = R"(<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"
     xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"
     xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">)";

// A document of the notes' shape with the given schema body and data body.
QString document(const QString &attributeTypes, const QString &rows)
{
    // Both fragments go in as they are, without escaping, so a test can pass broken XML on
    // purpose.
    return QString::fromUtf8(Head)
        + QStringLiteral("<s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\" content=\"eltOnly\">")
        + attributeTypes + QStringLiteral("<s:extends type=\"rs:rowbase\"/></s:ElementType></s:Schema>")
        + QStringLiteral("<rs:data>") + rows + QStringLiteral("</rs:data></xml>");
}

QStringList fieldNames(const Recordset &rs)
{
    QStringList names;
    for (const FieldDef &f : rs.fields())
        names.append(f.name);
    return names;
}

// Every definition and value of two recordsets' visible rows, with the type of
// each value, so a failure names the first difference.
void compareRecordsets(const Recordset &actual, const Recordset &expected)
{
    // A failed check returns from this function, so comparing the counts first keeps the loops
    // below from asking the actual recordset for fields or rows it does not have.
    QCOMPARE(actual.fieldCount(), expected.fieldCount());
    for (int i = 0; i < expected.fieldCount(); ++i) {
        const FieldDef &a = actual.field(i);
        const FieldDef &e = expected.field(i);
        QCOMPARE(a.name, e.name);
        QCOMPARE(int(a.type), int(e.type));
        QCOMPARE(a.size, e.size);
        QCOMPARE(a.precision, e.precision);
        QCOMPARE(a.numericScale, e.numericScale);
        QCOMPARE(a.hidden, e.hidden);
        QCOMPARE(a.nullable, e.nullable);
    }
    QCOMPARE(actual.RecordCount(), expected.RecordCount());
    for (int row = 0; row < expected.RecordCount(); ++row) {
        for (int i = 0; i < expected.fieldCount(); ++i) {
            const QVariant a = actual.valueAt(row, i);
            const QVariant e = expected.valueAt(row, i);
            // The type is compared as well because QVariant converts between number types when it
            // compares: an int 1 equals a qlonglong 1. Two Nulls are both invalid variants and
            // count as equal.
            QVERIFY2(a == e && a.metaType() == e.metaType(),
                     qPrintable(QStringLiteral("row %1 field %2: %3 (%4) instead of %5 (%6)")
                                    .arg(row).arg(expected.field(i).name, a.toString(), a.metaType().name(),
                                                  e.toString(), e.metaType().name())));
        }
    }
}

}  // namespace

// A slot whose name ends in _data is no test: Qt Test calls it to fill a table and then runs the
// slot it is named after once for each row of that table.
class tst_AdoXml : public QObject {
    Q_OBJECT

private slots:
    void roundTripEveryType();
    void roundTripExactNumbers();
    void roundTripWritesVisibleRowsInOrder();
    void writerStreamsWhatWriteWrites();
    void writerUtf8IsTheTextInUtf8();
    void writtenForm();
    void readTypes_data();
    void readTypes();
    void readNumbersAtTheirLimits_data();
    void readNumbersAtTheirLimits();
    void readMatchesNamespacesByUri();
    void readSchemaLevelAttributeTypes();
    void readOrdersByNumberAndAliases();
    void readChangeBlocks_data();
    void readChangeBlocks();
    void readLongTextsAcrossPieces();
    void readEmptyRowset();
    void readRefuses_data();
    void readRefuses();
    void readBytesAsText_data();
    void readBytesAsText();
    void readBytesRefusesBadUtf8();
    void readIntegersOfEveryForm_data();
    void readIntegersOfEveryForm();
};

// The three rows carry, in turn, awkward values, empty or zero ones, and Nulls. Fields with
// unusual names stand at the end, to show that a field's name survives even where it can't serve
// as the name of an attribute.
void tst_AdoXml::roundTripEveryType()
{
    FieldDef text{QStringLiteral("vc_text"), TFieldType::String, 10};
    FieldDef wide{QStringLiteral("vc_wide"), TFieldType::WideString, 40};
    FieldDef small{QStringLiteral("l_small"), TFieldType::SmallInt};
    FieldDef integer{QStringLiteral("l_int"), TFieldType::Integer};
    // Being not nullable, this column gets a value in each row, the one of Nulls included.
    integer.nullable = false;
    FieldDef large{QStringLiteral("l_large"), TFieldType::LargeInt};
    FieldDef real{QStringLiteral("en_float"), TFieldType::Float};
    FieldDef bcd{QStringLiteral("en_bcd"), TFieldType::BCD, 0, 18, 2};
    FieldDef fmt{QStringLiteral("en_fmt"), TFieldType::FMTBCD, 0, 24, 8};
    FieldDef date{QStringLiteral("d_date"), TFieldType::Date};
    FieldDef time{QStringLiteral("t_time"), TFieldType::Time};
    FieldDef stamp{QStringLiteral("d_stamp"), TFieldType::DateTime};
    FieldDef flag{QStringLiteral("b_flag"), TFieldType::Boolean};
    FieldDef id{QStringLiteral("l_id"), TFieldType::AutoInc};
    FieldDef hidden{QStringLiteral("l_hidden"), TFieldType::Integer};
    hidden.hidden = true;
    FieldDef blank{QStringLiteral("证券 名称"), TFieldType::WideString};  // not an XML name
    FieldDef digit{QStringLiteral("1st"), TFieldType::WideString};
    FieldDef c0{QStringLiteral("c0"), TFieldType::WideString};  // the name a column would be given
    FieldDef reserved{QStringLiteral("xmlns"), TFieldType::WideString};  // an attribute would declare a namespace
    RecordsetPtr rs = Recordset::create(
        {text, wide, small, integer, large, real, bcd, fmt, date, time, stamp, flag, id, hidden, blank, digit, c0,
         reserved});
    const QVariant null;
    // The wide text holds a tab, a line feed and a return, which an XML parser turns into blanks
    // inside an attribute unless they are written as references. -9007199254740993 is one beyond 2
    // to the power of 53 in size, so it would change if it passed through a double, and 0.1 + 0.2
    // needs seventeen significant digits to come back the same.
    rs->appendRow({u"abc"_qs, u"浦发银行 <&>\"' \t\n\r end"_qs, -32768, 2147483647, qlonglong(-9007199254740993),
                   0.1 + 0.2, 12.34, 0.12345678, QDate(2024, 2, 29), QTime(23, 59, 58, 250),
                   QDateTime(QDate(1899, 12, 30), QTime(12, 0, 0, 5)), true, 1, 7, u"甲"_qs, u"x"_qs, u"y"_qs, u"z"_qs});
    // Zero, false, midnight and the empty text are values and must not turn into Nulls on the way.
    rs->appendRow({u""_qs, u""_qs, 0, 0, qlonglong(0), -1e-300, -0.5, 1e20, QDate(1, 1, 1), QTime(0, 0),
                   QDateTime(QDate(2024, 1, 2), QTime(0, 0)), false, 2, null, u""_qs, null, null});
    rs->appendRow({null, null, null, 5, null, null, null, null, null, null, null, null, 3, null, null, null, null});
    const RecordsetPtr back = AdoXml::read(AdoXml::write(*rs));
    compareRecordsets(*back, *rs);
    QCOMPARE(back->valueAt(1, 0).toString().isNull(), false);  // an empty text is no Null
    QVERIFY(!back->valueAt(2, 0).isValid());
    // The reader hands the recordset over with its cursor on the first row; positions count from
    // 1.
    QVERIFY(back->IsBOF() == false && back->AbsolutePosition() == 1);

    // The same again from UTF-8 bytes.
    compareRecordsets(*AdoXml::read(AdoXml::write(*rs).toUtf8()), *rs);
}

// Each width and sign at its limits, currency and decimals at theirs: written,
// read back and shown without a digit lost.
void tst_AdoXml::roundTripExactNumbers()
{
    FieldDef money{QStringLiteral("en_money"), TFieldType::Currency, 0, 19, 4};
    FieldDef wide{QStringLiteral("en_wide"), TFieldType::FMTBCD, 0, 28, 28};
    FieldDef amount{QStringLiteral("en_amount"), TFieldType::FMTBCD, 0, 18, 6};
    RecordsetPtr rs = Recordset::create({money, wide, amount, {u"i1"_qs, TFieldType::ShortInt},
                                         {u"ui1"_qs, TFieldType::Byte}, {u"ui2"_qs, TFieldType::Word},
                                         {u"ui4"_qs, TFieldType::LongWord}, {u"i8"_qs, TFieldType::LargeInt},
                                         {u"ui8"_qs, TFieldType::LargeUInt}});
    // The long numbers are given as text because a floating-point literal would lose digits before
    // the recordset saw them: -922337203685477.5808 has nineteen significant digits, and a double
    // keeps about sixteen.
    rs->appendRow({u"-922337203685477.5808"_qs, u"-.9999999999999999999999999999"_qs, u"-999999999999.999999"_qs,
                   -128, 0, 0, 0, u"-9223372036854775808"_qs, 0});
    rs->appendRow({u"922337203685477.5807"_qs, u"0.0000000000000000000000000001"_qs, u"999999999999.999999"_qs, 127,
                   255, 65535, u"4294967295"_qs, u"9223372036854775807"_qs, u"18446744073709551615"_qs});
    const RecordsetPtr back = AdoXml::read(AdoXml::write(*rs));
    compareRecordsets(*back, *rs);
    // The shown form has a zero before the point even where the given text had none: -.99 and so
    // on becomes -0.99 and so on.
    const QStringList shown = {u"-922337203685477.5808"_qs, u"-0.9999999999999999999999999999"_qs,
                               u"-999999999999.999999"_qs};
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(TField::textOf(back->valueAt(0, i), back->field(i).type), shown[i]);
    QCOMPARE(TField::textOf(back->valueAt(1, 8), TFieldType::LargeUInt), u"18446744073709551615"_qs);
    // The largest unsigned value does not fit a signed 64-bit integer, so the variant has to stay
    // unsigned after the trip.
    QCOMPARE(back->valueAt(1, 8).metaType(), QMetaType::fromType<qulonglong>());
}

void tst_AdoXml::roundTripWritesVisibleRowsInOrder()
{
    RecordsetPtr rs = securityRows();
    // The pattern picks the codes 600000, 600036 and 601318, and xz=1 adds 300750. Sorted
    // downwards by code they are 601318, 600036, 600000, 300750, which are the l_zqnm values 4, 2,
    // 1, 7 expected below. The rows filtered out must not be written at all.
    rs->setFilter(QStringLiteral("vc_zqdm like '60%' or xz=1"));
    rs->setSort(QStringLiteral("vc_zqdm desc"));
    const RecordsetPtr back = AdoXml::read(AdoXml::write(*rs));
    QCOMPARE(visibleIds(*back), (QList<int>{4, 2, 1, 7}));
    compareRecordsets(*back, *rs);
}

// The services write their answers row by row: the same text as a recordset
// of those rows gives, and the same refusals.
void tst_AdoXml::writerStreamsWhatWriteWrites()
{
    const RecordsetPtr rs = securityRows();
    AdoXml::Writer writer(rs->fields());
    for (int row = 0; row < rs->RecordCount(); ++row) {
        QVector<QVariant> values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values.append(rs->valueAt(row, i));
        // The bare pointer carries no count, so the vector has to hold a value for each field of
        // the writer.
        writer.writeRow(values.constData());
    }
    // Both refused rows come before finish(), so the comparison that follows also shows that a
    // refusal leaves no part of a row in the output and that the writer can still be used.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, writer.writeRow({1, u"x"_qs}));  // one value per field
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, writer.writeRow({u"abc"_qs, u"x"_qs, u"y"_qs, 1, 0}));  // not an integer
    QCOMPARE(writer.finish(), AdoXml::write(*rs));
}

// The services hand their answers over as the writer's UTF-8 bytes: the text's
// every character, escape and left-out control character the same.
void tst_AdoXml::writerUtf8IsTheTextInUtf8()
{
    const RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("t"), TFieldType::WideString},
                                               FieldDef{QStringLiteral("n"), TFieldType::Integer}});
    // U+0007 is not allowed in XML 1.0 even as a reference, so it is left out and the third text
    // comes back as "bell gone". U+1F600 takes two UTF-16 units in the text but a single four-byte
    // sequence in UTF-8, so it can't be converted unit by unit.
    const QStringList texts{QStringLiteral("上海 A&B <c> \"q\""), QStringLiteral("tab\tline\nreturn\r"),
                            QStringLiteral("bell\u0007 gone"), QString::fromUcs4(U"\U0001F600 \u00e9"), QString()};
    for (const QString &text : texts)
        rs->appendRow({text, int(text.size())});
    // Both writers get the same rows through one function, so a difference between the results can
    // come only from how bytes and text are made.
    const auto fill = [&rs](AdoXml::Writer &writer) {
        for (int row = 0; row < rs->RecordCount(); ++row)
            writer.writeRow({rs->valueAt(row, 0), rs->valueAt(row, 1)});
    };
    AdoXml::Writer bytes(rs->fields());
    fill(bytes);
    const QByteArray utf8 = bytes.finishUtf8();
    AdoXml::Writer text(rs->fields());
    fill(text);
    QCOMPARE(utf8, text.finish().toUtf8());
    const RecordsetPtr back = AdoXml::read(utf8);
    QCOMPARE(back->RecordCount(), int(texts.size()));
    QCOMPARE(back->valueAt(0, 0).toString(), texts[0]);
    QCOMPARE(back->valueAt(1, 0).toString(), texts[1]);
    QCOMPARE(back->valueAt(2, 0).toString(), QStringLiteral("bell gone"));
    QCOMPARE(back->valueAt(3, 0).toString(), texts[3]);
}

void tst_AdoXml::writtenForm()
{
    RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("b"), TFieldType::Boolean},
                                         FieldDef{QStringLiteral("a b"), TFieldType::DateTime},
                                         FieldDef{QStringLiteral("n"), TFieldType::Float}});
    rs->appendRow({true, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), 1.5});
    rs->appendRow({false, QVariant(), 2.0});
    const QString xml = AdoXml::write(*rs);
    QVERIFY2(xml.contains(u"b=\"True\""), qPrintable(xml));
    QVERIFY2(xml.contains(u"b=\"False\""), qPrintable(xml));
    // A blank can't stand in an XML name, so the column gets an attribute name made of c and its
    // position counted from 0, and its real name goes into rs:name. "a b" is the second column and
    // becomes c1.
    QVERIFY2(xml.contains(u"name=\"c1\" rs:name=\"a b\""), qPrintable(xml));
    // No fraction is written when the time has no milliseconds.
    QVERIFY2(xml.contains(u"c1=\"2024-05-06T07:08:09\""), qPrintable(xml));
    QVERIFY2(xml.contains(u"n=\"1.5\""), qPrintable(xml));
    // A whole number in a Float column is written without a point: 2.0 gives 2.
    QVERIFY2(xml.contains(u"n=\"2\""), qPrintable(xml));
    QCOMPARE(xml.count(u"c1=\""), 1);  // Null is a missing attribute
    QVERIFY2(xml.contains(u"xmlns:rs=\"urn:schemas-microsoft-com:rowset\""), qPrintable(xml));
}

void tst_AdoXml::readTypes_data()
{
    QTest::addColumn<QString>("attributeType");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QVariant>("expected");

    auto row = [](const char *name, const QString &decl, const QString &value, TFieldType type, int precision,
                  int scale, const QVariant &expected) {
        QTest::newRow(name) << decl << value << int(type) << precision << scale << expected;
    };
    // The two patterns nest: dt.arg() fills in the attributes of the datatype element, then
    // a.arg() puts that element inside the column's declaration.
    const QString a = QStringLiteral("<s:AttributeType name=\"v\" rs:number=\"1\">%1</s:AttributeType>");
    const QString dt = QStringLiteral("<s:datatype %1/>");
    row("string", a.arg(dt.arg("dt:type=\"string\" dt:maxLength=\"20\"")), "abc", TFieldType::WideString, 0, 0, u"abc"_qs);
    row("string str", a.arg(dt.arg("dt:type=\"string\" rs:dbtype=\"str\"")), "abc", TFieldType::String, 0, 0, u"abc"_qs);
    row("i2", a.arg(dt.arg("dt:type=\"i2\"")), "-7", TFieldType::SmallInt, 0, 0, -7);
    row("int", a.arg(dt.arg("dt:type=\"int\"")), "1203", TFieldType::Integer, 0, 0, 1203);
    row("i8", a.arg(dt.arg("dt:type=\"i8\"")), "9007199254740993", TFieldType::LargeInt, 0, 0,
        qlonglong(9007199254740993));
    row("autoincrement",
        QStringLiteral("<s:AttributeType name=\"v\" rs:autoincrement=\"true\"><s:datatype dt:type=\"int\"/></s:AttributeType>"),
        "4", TFieldType::AutoInc, 0, 0, 4);
    row("float", a.arg(dt.arg("dt:type=\"float\"")), "1.5E-3", TFieldType::Float, 0, 0, 0.0015);
    // Single precision is read into the same Float type. 2.5 is exact in binary, so the comparison
    // does not hang on rounding.
    row("r4", a.arg(dt.arg("dt:type=\"r4\"")), "2.5", TFieldType::Float, 0, 0, 2.5);
    // Exact numbers are held as Decimal, so the expected variant must hold one too, or the type
    // check in readTypes() would fail. The result of fromText() is dereferenced at once, so only
    // texts that are valid numbers may be passed.
    const auto exact = [](const char *text) { return QVariant::fromValue(*Decimal::fromText(QString::fromLatin1(text))); };
    // The declaration names no precision or scale; 19 and 4 are expected from the currency type
    // alone.
    row("currency", a.arg(dt.arg("dt:type=\"number\" rs:dbtype=\"currency\"")), "12.3456", TFieldType::Currency, 19,
        4, exact("12.3456"));
    row("numeric", a.arg(dt.arg("dt:type=\"number\" rs:dbtype=\"numeric\" rs:precision=\"18\" rs:scale=\"2\"")),
        "-0.25", TFieldType::BCD, 18, 2, exact("-.25"));
    // This column, with 28 digits and 6 decimals, becomes FMTBCD, while the numeric one above,
    // with 18 and 2, becomes BCD. Both hold their values as Decimal.
    row("decimal fmt", a.arg(dt.arg("dt:type=\"number\" rs:dbtype=\"decimal\" rs:precision=\"28\" rs:scale=\"6\"")),
        "1.000001", TFieldType::FMTBCD, 28, 6, exact("1.000001"));
    row("boolean True", a.arg(dt.arg("dt:type=\"boolean\"")), "True", TFieldType::Boolean, 0, 0, true);
    // The writer puts out True and False, but the digit form has to be understood as well.
    row("boolean 0", a.arg(dt.arg("dt:type=\"boolean\"")), "0", TFieldType::Boolean, 0, 0, false);
    row("date", a.arg(dt.arg("dt:type=\"date\"")), "2024-06-30", TFieldType::Date, 0, 0, QDate(2024, 6, 30));
    row("time", a.arg(dt.arg("dt:type=\"time\"")), "13:14:15", TFieldType::Time, 0, 0, QTime(13, 14, 15));
    row("dateTime", a.arg(dt.arg("dt:type=\"dateTime\"")), "2024-06-30T13:14:15", TFieldType::DateTime, 0, 0,
        QDateTime(QDate(2024, 6, 30), QTime(13, 14, 15)));
    row("dateTime ms", a.arg(dt.arg("dt:type=\"dateTime\"")), "2024-06-30T13:14:15.120", TFieldType::DateTime, 0, 0,
        QDateTime(QDate(2024, 6, 30), QTime(13, 14, 15, 120)));
    row("type on AttributeType", QStringLiteral("<s:AttributeType name=\"v\" dt:type=\"int\"/>"), "8",
        TFieldType::Integer, 0, 0, 8);
    row("no type reads as text", QStringLiteral("<s:AttributeType name=\"v\"/>"), "8", TFieldType::WideString, 0, 0,
        u"8"_qs);
}

void tst_AdoXml::readTypes()
{
    QFETCH(QString, attributeType);
    QFETCH(QString, value);
    QFETCH(int, type);
    QFETCH(int, precision);
    QFETCH(int, scale);
    QFETCH(QVariant, expected);
    // The value is set between double quotes without escaping, so the texts in the table must hold
    // no quote, ampersand or less-than sign.
    const RecordsetPtr rs = AdoXml::read(document(attributeType, QStringLiteral("<z:row v=\"%1\"/>").arg(value)));
    QCOMPARE(rs->fieldCount(), 1);
    QCOMPARE(int(rs->field(0).type), type);
    QCOMPARE(rs->field(0).precision, precision);
    QCOMPARE(rs->field(0).numericScale, scale);
    QCOMPARE(rs->RecordCount(), 1);
    // Reads from the current row, which works without a move because the reader leaves the cursor
    // on the first row.
    const QVariant v = rs->value(0);
    QCOMPARE(v, expected);
    QCOMPARE(v.metaType(), expected.metaType());
}

void tst_AdoXml::readNumbersAtTheirLimits_data()
{
    QTest::addColumn<QString>("datatype");
    QTest::addColumn<QString>("value");  // a null text: no attribute
    QTest::addColumn<QString>("shown");  // a null text: the document is refused
    QTest::addColumn<int>("storage");

    // The signed widths up to 32 bits and the unsigned ones up to 16 are all stored as int. ui4
    // needs an unsigned int, since 4294967295 is beyond the 2147483647 an int can hold, and each
    // 64-bit width has its own type.
    const int Int = QMetaType::Int, UInt = QMetaType::UInt, Long = QMetaType::LongLong, ULong = QMetaType::ULongLong;
    const int Exact = QMetaType::fromType<Decimal>().id();
    const QString refused;
    struct Row {
        const char *name;
        const char *datatype;
        const char *value;
        const char *shown;
        int storage;
    };
    // Apart from the Null, the integer rows sit at a limit of their type or one step past it.
    // Currency is a 64-bit count of ten-thousandths, so it ends at 922337203685477.5807 upwards
    // but reaches .5808 downwards, and the same digits are accepted with a minus sign and refused
    // without one. A fifth decimal is rounded, halves away from zero: -0.00005 gives -0.0001.
    // Zeros at the end of the decimals are not shown, while those of a whole number stay, as in
    // 1200.
    const Row rows[] = {
        {"i1 lowest", "dt:type=\"i1\"", "-128", "-128", Int},
        {"i1 highest", "dt:type=\"i1\"", "127", "127", Int},
        {"i1 above", "dt:type=\"i1\"", "128", nullptr, Int},
        {"i1 below", "dt:type=\"i1\"", "-129", nullptr, Int},
        {"ui1 highest", "dt:type=\"ui1\"", "255", "255", Int},
        {"ui1 above", "dt:type=\"ui1\"", "256", nullptr, Int},
        {"ui1 negative", "dt:type=\"ui1\"", "-1", nullptr, Int},
        {"i2 lowest", "dt:type=\"i2\"", "-32768", "-32768", Int},
        {"i2 above", "dt:type=\"i2\"", "32768", nullptr, Int},
        {"ui2 highest", "dt:type=\"ui2\"", "65535", "65535", Int},
        {"ui2 above", "dt:type=\"ui2\"", "65536", nullptr, Int},
        {"int lowest", "dt:type=\"int\"", "-2147483648", "-2147483648", Int},
        {"int above", "dt:type=\"int\"", "2147483648", nullptr, Int},
        {"ui4 highest", "dt:type=\"ui4\"", "4294967295", "4294967295", UInt},
        {"ui4 above", "dt:type=\"ui4\"", "4294967296", nullptr, UInt},
        {"i8 lowest", "dt:type=\"i8\"", "-9223372036854775808", "-9223372036854775808", Long},
        {"i8 above", "dt:type=\"i8\"", "9223372036854775808", nullptr, Long},
        {"ui8 highest", "dt:type=\"ui8\"", "18446744073709551615", "18446744073709551615", ULong},
        {"ui8 above", "dt:type=\"ui8\"", "18446744073709551616", nullptr, ULong},
        {"ui8 negative", "dt:type=\"ui8\"", "-1", nullptr, ULong},
        {"ui8 Null", "dt:type=\"ui8\"", nullptr, "", ULong},
        {"currency lowest", "dt:type=\"number\" rs:dbtype=\"currency\"", "-922337203685477.5808",
         "-922337203685477.5808", Exact},
        {"currency highest", "dt:type=\"number\" rs:dbtype=\"currency\"", "922337203685477.5807",
         "922337203685477.5807", Exact},
        {"currency above", "dt:type=\"number\" rs:dbtype=\"currency\"", "922337203685477.5808", nullptr, Exact},
        {"currency trailing zeros", "dt:type=\"number\" rs:dbtype=\"currency\"", "12.3400", "12.34", Exact},
        {"currency whole", "dt:type=\"number\" rs:dbtype=\"currency\"", "1200", "1200", Exact},
        {"currency past four decimals", "dt:type=\"number\" rs:dbtype=\"currency\"", "-0.00005", "-0.0001", Exact},
        {"currency Null", "dt:type=\"number\" rs:dbtype=\"currency\"", nullptr, "", Exact},
        {"numeric(18,6) lowest", "dt:type=\"number\" rs:dbtype=\"numeric\" rs:precision=\"18\" rs:scale=\"6\"",
         "-999999999999.999999", "-999999999999.999999", Exact},
        {"decimal(28,28) lowest", "dt:type=\"number\" rs:dbtype=\"decimal\" rs:precision=\"28\" rs:scale=\"28\"",
         "-.9999999999999999999999999999", "-0.9999999999999999999999999999", Exact},
        {"decimal trailing zeros", "dt:type=\"number\" rs:dbtype=\"decimal\" rs:precision=\"10\" rs:scale=\"6\"",
         "100.500000", "100.5", Exact},
        {"decimal 38 digits", "dt:type=\"number\" rs:dbtype=\"numeric\" rs:precision=\"38\" rs:scale=\"0\"",
         "99999999999999999999999999999999999999", "99999999999999999999999999999999999999", Exact},
        {"decimal 39 digits", "dt:type=\"number\" rs:dbtype=\"numeric\" rs:precision=\"38\" rs:scale=\"0\"",
         "999999999999999999999999999999999999999", nullptr, Exact},
        {"decimal not a number", "dt:type=\"number\" rs:dbtype=\"numeric\"", "1.2.3", nullptr, Exact},
    };
    // A null pointer becomes a null QString, while an empty literal becomes an empty one that is
    // not null. That keeps "refused" apart from the empty text a Null is shown as.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.datatype)
                              << (r.value ? QString::fromLatin1(r.value) : QString())
                              << (r.shown ? QString::fromLatin1(r.shown) : refused) << r.storage;
}

void tst_AdoXml::readNumbersAtTheirLimits()
{
    QFETCH(QString, datatype);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(int, storage);
    const QString xml = document(QStringLiteral("<s:AttributeType name=\"v\"><s:datatype %1/></s:AttributeType>")
                                     .arg(datatype),
                                 value.isNull() ? u"<z:row/>"_qs : QStringLiteral("<z:row v=\"%1\"/>").arg(value));
    // The refusal must come from the read itself, so nothing is looked at afterwards. In such a
    // row the storage column goes unused.
    if (shown.isNull()) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, AdoXml::read(xml));
        return;
    }
    const RecordsetPtr rs = AdoXml::read(xml);
    const QVariant v = rs->valueAt(0, 0);
    const TFieldType type = rs->field(0).type;
    QCOMPARE(TField::textOf(v, type), shown);
    // A missing attribute gives an invalid variant, which has no storage type to check; that it is
    // shown as an empty text has been tested just above.
    if (value.isNull()) {
        QVERIFY(!v.isValid());
        return;
    }
    QCOMPARE(v.metaType().id(), storage);
    // Callers that ask for a double get the nearest one.
    QCOMPARE(v.toDouble(), shown.toDouble());
    // Our writer gives back what was read.
    QCOMPARE(TField::textOf(AdoXml::read(AdoXml::write(*rs))->valueAt(0, 0), type), shown);
}

void tst_AdoXml::readMatchesNamespacesByUri()
{
    // The usual prefixes are replaced, and s, which elsewhere means the schema, is bound to a
    // foreign namespace. A reader that went by prefixes would miss the real schema and take the
    // foreign one and the s:row for its own. The declaration names gb2312, but the text is already
    // decoded, so the Chinese value must arrive unchanged.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>"
        "<root xmlns:a=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" xmlns:b=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\""
        " xmlns:r=\"urn:schemas-microsoft-com:rowset\" xmlns:q=\"#RowsetSchema\" xmlns:s=\"urn:other\">"
        "<a:Schema id=\"RowsetSchema\"><a:ElementType name=\"row\">"
        "<a:AttributeType name=\"vc_zqdm\" r:hidden=\"true\"><a:datatype b:type=\"string\"/></a:AttributeType>"
        "</a:ElementType></a:Schema>"
        "<s:Schema><s:ElementType/></s:Schema>"  // a foreign element that only looks like one
        "<r:data><q:row vc_zqdm=\"中文\"/><s:row vc_zqdm=\"not a row\"/><q:row/></r:data></root>");
    const RecordsetPtr rs = AdoXml::read(xml);
    QCOMPARE(fieldNames(*rs), QStringList{u"vc_zqdm"_qs});
    QVERIFY(rs->field(0).hidden);
    // The two rows are the one with a value and the empty one, whose missing attribute reads as
    // Null; the row in the foreign namespace does not count.
    QCOMPARE(rs->RecordCount(), 2);
    QCOMPARE(rs->valueAt(0, 0), QVariant(u"中文"_qs));
    QVERIFY(!rs->valueAt(1, 0).isValid());
}

void tst_AdoXml::readSchemaLevelAttributeTypes()
{
    // Columns can be declared beside the row element and referred to from inside it. One
    // declaration stands before the references and one after them, so a reference must be resolved
    // even when its declaration comes later. The fields take the order of the references.
    const QString xml = QString::fromUtf8(Head) + QStringLiteral(
        "<s:Schema id=\"RowsetSchema\">"
        "<s:AttributeType name=\"l_zqnm\"><s:datatype dt:type=\"int\"/></s:AttributeType>"
        "<s:ElementType name=\"row\" content=\"eltOnly\">"
        "<s:attribute type=\"l_zqnm\"/><s:attribute type=\"vc_zqdm\"/>"
        "</s:ElementType>"
        "<s:AttributeType name=\"vc_zqdm\" dt:type=\"string\"/>"
        "</s:Schema><rs:data><z:row l_zqnm=\"1203\" vc_zqdm=\"600000\"/></rs:data></xml>");
    const RecordsetPtr rs = AdoXml::read(xml);
    QCOMPARE(fieldNames(*rs), (QStringList{u"l_zqnm"_qs, u"vc_zqdm"_qs}));
    QCOMPARE(int(rs->field(0).type), int(TFieldType::Integer));
    QCOMPARE(rs->value(u"l_zqnm"_qs), QVariant(1203));
    QCOMPARE(rs->value(u"vc_zqdm"_qs), QVariant(u"600000"_qs));
}

void tst_AdoXml::readOrdersByNumberAndAliases()
{
    // The declarations stand in the order 3, 1, 2, and the fields must come out by rs:number as 1,
    // 2, 3. A row uses the attribute name and the recordset the rs:name, so the value of c0
    // belongs to "Last Price".
    const RecordsetPtr rs = AdoXml::read(document(
        QStringLiteral("<s:AttributeType name=\"c2\" rs:name=\"名 称\" rs:number=\"3\"><s:datatype dt:type=\"string\"/></s:AttributeType>"
                       "<s:AttributeType name=\"c0\" rs:name=\"Last Price\" rs:number=\"1\"><s:datatype dt:type=\"float\"/></s:AttributeType>"
                       "<s:AttributeType name=\"code\" rs:number=\"2\"><s:datatype dt:type=\"string\"/></s:AttributeType>"),
        QStringLiteral("<z:row c2=\"甲\" code=\"x\" c0=\"1.25\" unknown=\"ignored\" rs:forcenull=\"c0\"/>")));
    QCOMPARE(fieldNames(*rs), (QStringList{u"Last Price"_qs, u"code"_qs, u"名 称"_qs}));
    // Field names are looked up without regard to case.
    QCOMPARE(rs->fieldIndex(u"last price"_qs), 0);
    // The row also lists c0 in rs:forcenull, but a value given beside it wins. The attribute that
    // no column declares is skipped without an error.
    QCOMPARE(rs->value(0), QVariant(1.25));
    QCOMPARE(rs->value(1), QVariant(u"x"_qs));
    QCOMPARE(rs->value(2), QVariant(u"甲"_qs));
}

void tst_AdoXml::readChangeBlocks_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("rows");  // "ID,TXT,NUM" a row, ";" between rows, "-" for Null

    // A changed row is the original overlaid with the attributes of the new row: ID 1 and NUM 10
    // stay and TXT becomes "updated". The inserted row counts like a plain one, and the deleted
    // row is dropped.
    QTest::newRow("update")
        << u"<rs:update><rs:original><z:row ID='1' TXT='row1' NUM='10'/></rs:original>"
           "<z:row TXT='updated'/></rs:update>"
           "<z:row ID='3' TXT='row3' NUM='30'/>"
           "<rs:insert><z:row ID='4' TXT='inserted' NUM='40'/></rs:insert>"
           "<rs:delete><z:row ID='2' TXT='row2' NUM='20'/></rs:delete>"_qs
        << "1,updated,10;3,row3,30;4,inserted,40";
    // In an update a missing attribute means unchanged, so a column can become Null only by being
    // listed: NUM goes from 10 to Null, while ID and TXT keep their values.
    QTest::newRow("update with forcenull")
        << u"<rs:update><rs:original><z:row ID='1' TXT='row1' NUM='10'/></rs:original>"
           "<z:row rs:forcenull='NUM'/></rs:update>"_qs
        << "1,row1,-";
    // The list is split at blanks, and two in a row make no empty name. TXT is listed but has a
    // new value, which wins; NUM has none and becomes Null.
    QTest::newRow("forcenull beside a new value")
        << u"<rs:update><rs:original><z:row ID='1' TXT='row1' NUM='10'/></rs:original>"
           "<z:row rs:forcenull='TXT  NUM' TXT='new'/></rs:update>"_qs
        << "1,new,-";
    // Each original belongs to the row that follows it. In the first pair NUM goes from 10 to 11;
    // in the second ID goes from 2 to 22 and NUM stays at 20.
    QTest::newRow("two changed rows in one block")
        << u"<rs:update><rs:original><z:row ID='1' NUM='10'/></rs:original><z:row NUM='11'/>"
           "<rs:original><z:row ID='2' NUM='20'/></rs:original><z:row ID='22'/></rs:update>"_qs
        << "1,-,11;22,-,20";
    // With no new row to overlay it, the original is kept as it stands.
    QTest::newRow("original without a change") << u"<rs:update><rs:original><z:row ID='1'/></rs:original></rs:update>"_qs
                                               << "1,-,-";
    // An attribute that is present but empty gives an empty text, not a Null: the second row reads
    // "5,,-", where the first has dashes in both places.
    QTest::newRow("insert") << u"<rs:insert><z:row ID='4'/><z:row ID='5' TXT=''/></rs:insert>"_qs << "4,-,-;5,,-";
    QTest::newRow("delete only") << u"<rs:delete><z:row ID='2' TXT='row2'/></rs:delete>"_qs << "";
    // The row with ID 13 lies in an unknown element and is left out, as is the deleted 12. The
    // others keep their place in the document, so the updated 10 comes between 3 and 4.
    QTest::newRow("mixed, in document order")
        << u"<z:row ID='1'/><rs:insert><z:row ID='2'/><z:row ID='3'/></rs:insert>"
           "<rs:update><rs:original><z:row ID='10' NUM='1'/></rs:original><z:row NUM='2'/></rs:update>"
           "<rs:delete><z:row ID='12'/></rs:delete><other><z:row ID='13'/></other><z:row ID='4'></z:row>"_qs
        << "1,-,-;2,-,-;3,-,-;10,-,2;4,-,-";
}

void tst_AdoXml::readChangeBlocks()
{
    QFETCH(QString, data);
    QFETCH(QString, rows);
    const RecordsetPtr rs = AdoXml::read(document(
        u"<s:AttributeType name='ID'><s:datatype dt:type='int'/></s:AttributeType>"
        "<s:AttributeType name='TXT'><s:datatype dt:type='string'/></s:AttributeType>"
        "<s:AttributeType name='NUM'><s:datatype dt:type='int'/></s:AttributeType>"_qs,
        data));
    QStringList read;
    for (int row = 0; row < rs->RecordCount(); ++row) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->valueAt(row, i);
            // The dash keeps a Null apart from an empty text in the joined form.
            values.append(v.isValid() ? v.toString() : u"-"_qs);
        }
        read.append(values.join(u','));
    }
    QCOMPARE(read.join(u';'), rows);
}

// The reader takes a text in pieces: characters outside the basic plane, two
// UTF-16 units each, must survive a piece ending between their units, whichever
// unit the pieces end on.
void tst_AdoXml::readLongTextsAcrossPieces()
{
    QString astral;
    // Makes 80000 UTF-16 units, in which each odd position is the second half of a character.
    for (int i = 0; i < 40000; ++i)
        astral += QString::fromUcs4(U"\U0001F600");
    // A lead of two units instead of one moves the long text on by one unit. A piece that ends
    // between two characters in one run therefore ends inside a character in the other.
    for (const QString &lead : {u"a"_qs, u"ab"_qs}) {
        RecordsetPtr rs = Recordset::create({FieldDef{QStringLiteral("lead"), TFieldType::WideString},
                                             FieldDef{QStringLiteral("text"), TFieldType::WideString}});
        rs->appendRow({lead, astral});
        // A short row after the long one shows that the reader finds its place again; its text
        // also begins with a character of two units.
        rs->appendRow({lead, u"𠀀 after"_qs});
        const QString xml = AdoXml::write(*rs);
        compareRecordsets(*AdoXml::read(xml), *rs);
        compareRecordsets(*AdoXml::read(xml.toUtf8()), *rs);
    }
}

void tst_AdoXml::readEmptyRowset()
{
    QString xml = document(QStringLiteral("<s:AttributeType name=\"n\" dt:type=\"int\"/>"), QString());
    // Turns the pair of tags into a single self-closed one, the other way of writing a data
    // element without rows.
    xml.replace(u"<rs:data></rs:data>"_qs, u"<rs:data/>"_qs);
    const RecordsetPtr rs = AdoXml::read(xml);
    QCOMPARE(rs->fieldCount(), 1);
    QCOMPARE(rs->RecordCount(), 0);
    // With no rows the cursor is before the first and past the last at once.
    QVERIFY(rs->IsBOF() && rs->IsEOF());
    compareRecordsets(*AdoXml::read(AdoXml::write(*rs)), *rs);
}

void tst_AdoXml::readRefuses_data()
{
    QTest::addColumn<QString>("xml");
    // Only a part of the message; readRefuses() looks for it with contains(), so the wording
    // around it may change.
    QTest::addColumn<QString>("message");

    const QString intColumn = QStringLiteral("<s:AttributeType name=\"n\" dt:type=\"int\"/>");
    QTest::newRow("empty text") << QString() << "no root element";
    // The row is left open, so the end tag of the data does not match it. The message is only
    // required to mention a line.
    QTest::newRow("not well-formed") << document(intColumn, u"<z:row n=\"1\">"_qs) << "line";
    QTest::newRow("no schema") << QStringLiteral("<xml/>") << "no s:Schema";
    QTest::newRow("value of the wrong type") << document(intColumn, u"<z:row n=\"abc\"/>"_qs)
                                             << "\"abc\" is not a value of field \"n\"";
    // The opening of the document takes three lines and nothing after it adds a break, so the
    // character stands on the third.
    QTest::newRow("raw control character in a value") << document(u"<s:AttributeType name=\"t\"/>"_qs, u"<z:row t=\"a\u0001b\"/>"_qs)
                                                       << "line 3: the control character U+0001";
    QTest::newRow("undeclared reference")
        << QString::fromUtf8(Head) + u"<s:Schema><s:ElementType name=\"row\"><s:attribute type=\"x\"/></s:ElementType></s:Schema></xml>"_qs
        << "undeclared type \"x\"";
    // The columns n and N clash because field names differ only if they differ beyond case.
    QTest::newRow("duplicate names") << document(intColumn + u"<s:AttributeType name=\"N\" dt:type=\"int\"/>"_qs, QString())
                                     << "Duplicate field name";
    // The field names "a b" and "c d" are different, but both columns would take their value from
    // the attribute c0, so the schema is refused.
    QTest::newRow("one attribute name for two columns")
        << document(u"<s:AttributeType name=\"c0\" rs:name=\"a b\"/><s:AttributeType name=\"c0\" rs:name=\"c d\"/>"_qs,
                    u"<z:row c0=\"x\"/>"_qs)
        << "two columns named \"c0\"";
}

void tst_AdoXml::readRefuses()
{
    QFETCH(QString, xml);
    QFETCH(QString, message);
    try {
        AdoXml::read(xml);
        QFAIL("the document was read");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// Nothing here makes a window, so a core application is enough and the test runs without a
// display. The slots defined further down are already declared in the class, which is all that
// main and the moc output need.
QTEST_GUILESS_MAIN(tst_AdoXml)
#include "tst_adoxml.moc"

// The rows of bytes are read by a scanner of their plain form, which leaves every
// other form to the parser: whatever the form, bytes read as the text reads, or
// are refused with its words.
void tst_AdoXml::readBytesAsText_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("tail");  // after </rs:data>

    const QString end = QStringLiteral("</xml>");
    // Covers in one go a value beyond ASCII, white space between rows, a missing attribute, an
    // empty one and a blank before the closing slash.
    QTest::newRow("plain") << u"<z:row t=\"上海\" n=\"1\"/>\n  <z:row n=\"2\"/><z:row t=\"\" n=\"3\" />"_qs << end;
    QTest::newRow("no rows") << QString() << end;
    // Named, decimal and hexadecimal references, one of them to a character outside the basic
    // plane. The tab and the line feed are written as references here and so must be kept, unlike
    // the raw ones in a later case.
    QTest::newRow("entities") << u"<z:row t=\"&amp;&lt;&gt;&quot;&apos;&#20013;&#x4E0A;&#x1F600;&#9;&#10;\"/>"_qs << end;
    QTest::newRow("single quotes") << u"<z:row t='a\"b' n = '4'/>"_qs << end;
    QTest::newRow("attributes in another order") << u"<z:row n=\"5\" t=\"x\"/><z:row t=\"y\" n=\"6\"/>"_qs << end;
    // By the rules of XML a raw tab or line break inside an attribute becomes a blank, and a
    // return with a line feed counts as one break, so this value is "a b c".
    QTest::newRow("tab and line break normalised") << u"<z:row t=\"a\tb\r\nc\"/>"_qs << end;
    QTest::newRow("element with an end tag") << u"<z:row t=\"a\"></z:row><z:row t=\"b\"/>"_qs << end;
    QTest::newRow("comment between rows") << u"<z:row t=\"a\"/><!-- note --><z:row t=\"b\"/>"_qs << end;
    QTest::newRow("insert block after rows") << u"<z:row t=\"a\"/><rs:insert><z:row t=\"b\"/></rs:insert>"_qs << end;
    QTest::newRow("unknown and prefixed attributes") << u"<z:row t=\"a\" other=\"x\" rs:forcenull=\"n\"/>"_qs << end;
    QTest::newRow("text between rows") << u"<z:row t=\"a\"/>text<z:row t=\"b\"/>"_qs << end;
    QTest::newRow("comment after the document") << u"<z:row t=\"a\"/>"_qs << end + u"<!-- end -->"_qs;
    QTest::newRow("another element after the data") << u"<z:row t=\"a\"/>"_qs << u"<rs:data/></xml>"_qs;
    // This case and those after it break the rules of XML or, with n="x", hold a text that is no
    // integer. The table states no outcome for them: readBytesAsText() takes what reading the text
    // gives and asks the same of the bytes.
    QTest::newRow("repeated attribute") << u"<z:row t=\"a\" t=\"b\"/>"_qs << end;
    QTest::newRow("less-than in a value") << u"<z:row t=\"a<b\"/>"_qs << end;
    QTest::newRow("reference to no character") << u"<z:row t=\"&#1;\"/>"_qs << end;
    QTest::newRow("unknown entity") << u"<z:row t=\"&nbsp;\"/>"_qs << end;
    QTest::newRow("value of the wrong type") << u"<z:row t=\"a\"/>\n<z:row n=\"x\"/>"_qs << end;
    // The line break puts the faulty row on the document's fourth line, so a refusal that names
    // the line has to count it in the bytes as it does in the text.
    QTest::newRow("control character") << u"<z:row t=\"a\"/>\n<z:row t=\"a\u0001b\"/>"_qs << end;
    QTest::newRow("U+FFFF") << u"<z:row t=\"a\uFFFFb\"/>"_qs << end;
    // mid(2) cuts off the first two characters and leaves "xml>" as plain text behind the data, so
    // the root element is never closed.
    QTest::newRow("unclosed data") << u"<z:row t=\"a\"/>"_qs << u"</xml>"_qs.mid(2);
    QTest::newRow("wrong end tag") << u"<z:row t=\"a\"/>"_qs << u"</xmlx>"_qs;
}

void tst_AdoXml::readBytesAsText()
{
    QFETCH(QString, rows);
    QFETCH(QString, tail);
    QString xml = document(u"<s:AttributeType name=\"t\"/><s:AttributeType name=\"n\" dt:type=\"int\"/>"_qs, rows);
    // document() has already closed the root element; swapping that end for the tail lets a case
    // put anything after the rows.
    xml.replace(u"</rs:data></xml>"_qs, u"</rs:data>"_qs + tail);
    RecordsetPtr fromText;
    QString refusal;
    // Reading the text sets the standard: afterwards either fromText holds a recordset or refusal
    // holds the message.
    try {
        fromText = AdoXml::read(xml);
    } catch (const EDatabaseError &e) {
        refusal = e.message();
    }
    try {
        const RecordsetPtr fromBytes = AdoXml::read(xml.toUtf8());
        // Returns here if the text was refused, so the null fromText is not dereferenced in the
        // comparison.
        QVERIFY2(fromText, qPrintable(u"read from bytes, refused as text: "_qs + refusal));
        compareRecordsets(*fromBytes, *fromText);
    } catch (const EDatabaseError &e) {
        // If the text was read, refusal is still empty, and a refusal of the bytes alone fails
        // because its message does not match.
        QCOMPARE(e.message(), refusal);
    }
}

void tst_AdoXml::readBytesRefusesBadUtf8()
{
    const QByteArray head = document(u"<s:AttributeType name=\"t\"/>"_qs, u"<z:row t=\"a\"/>"_qs).toUtf8();
    // Three kinds of malformed UTF-8: a three-byte character cut off after its second byte, a byte
    // that occurs nowhere in UTF-8, and a surrogate, U+D800, encoded as if it were a character.
    for (const QByteArray &bad : {QByteArray("\xE4\xB8"), QByteArray("\xFF"), QByteArray("\xED\xA0\x80")}) {
        QByteArray xml = head;
        // The bytes are put in after the conversion, since a QString could not carry these
        // sequences through toUtf8().
        xml.replace("t=\"a\"", "t=\"a" + bad + "\"");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, AdoXml::read(xml));
    }
}

// Short integers take a way of their own into the columns; every form reads as
// the general reading of a value reads it.
void tst_AdoXml::readIntegersOfEveryForm_data()
{
    QTest::addColumn<QString>("text");
    // The lengths straddle the point where overflow begins: nine digits always fit a 32-bit int,
    // ten may not, as 2147483647 and 2147483648 show. The others try signs, leading zeros, blanks
    // around the number, an exponent, a stray letter, a lone minus and an empty text.
    for (const char *text : {"0", "007", "-0", "-12", "+5", " 5 ", "123456789", "-123456789", "1234567890", "2147483647",
                             "-2147483648", "2147483648", "1e3", "12a", "", "-", "Ù£"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_AdoXml::readIntegersOfEveryForm()
{
    QFETCH(QString, text);
    // A recordset's own conversion of a text into an Integer field is the yardstick. No outcome is
    // written into the table, so a change to that conversion changes what is asked of the reader
    // as well.
    const RecordsetPtr general = Recordset::create({FieldDef{QStringLiteral("n"), TFieldType::Integer}});
    bool ok = true;
    try {
        general->appendRow({text});
    } catch (const EDatabaseError &) {
        ok = false;
    }
    const QString xml = document(u"<s:AttributeType name=\"n\" dt:type=\"int\"/>"_qs, u"<z:row n=\"%1\"/>"_qs.arg(text));
    if (!ok) {
        // A text that the general conversion refuses must be refused by the reader too, not read
        // as 0, cut short or wrapped round.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, AdoXml::read(xml.toUtf8()));
        return;
    }
    const QVariant value = AdoXml::read(xml.toUtf8())->valueAt(0, 0);
    const QVariant expected = general->valueAt(0, 0);
    QCOMPARE(value, expected);
    // Equal values are not enough: an int and a qlonglong of the same value compare equal, but
    // callers would find another type in the column.
    QCOMPARE(value.metaType(), expected.metaType());
}

// The find of every list frame: the user's conditions from the filter-condition
// dialog, and the walk that deletes the rows failing any of them from the
// frame's in-memory dataset (a refresh brings them back).

#include "base_list_frame/DelimitedText.h"
#include "base_list_frame/TBaseListFrame.h"
#include "dialogs/TSelectForm.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"
#include "platform/data/DataSet.h"
#include "platform/data/FieldValue.h"

#include <QLineEdit>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The standard text-to-float reading: an optional sign, digits, a decimal point
// and an exponent; no grouping, no blanks, nothing else, finite only. By hand
// over std::from_chars because the find reads a number from every row it tests.
bool ReadNumber(const QString &text, double &number)
{
    QVarLengthArray<char, 64> latin(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7F)
            return false;
        latin[i] = char(c);
    }
    const char *first = latin.begin();
    if (latin.size() > 1 && latin[0] == '+' && latin[1] != '-')
        ++first;  // from_chars takes no plus sign
    const auto [end, error] = std::from_chars(first, latin.end(), number);
    return !latin.isEmpty() && error == std::errc() && end == latin.end() && std::isfinite(number);
}

// One condition with the user's side prepared once, tested against many rows.
// Against a field of exact numbers (integers, currency, numeric) the orderings
// and equalities compare exactly when both sides read as numbers: a double
// would take neighbouring ten-thousandths of a large amount for one value.
class FindCondition {
public:
    FindCondition(const QString &valueText, bool isDate, const QString &code, bool exactField = false)
        : m_isDate(isDate), m_value(prepared(valueText))
    {
        bool ok = false;
        const int number = code.toInt(&ok, 10);
        m_code = ok ? number : 99;
        m_valueIsNumber = ReadNumber(m_value, m_number);
        if (exactField && m_valueIsNumber && (m_code == 0 || m_code == 1 || m_code == 6 || m_code == 7))
            m_exact = Decimal::fromText(m_value);
    }

    // The row sets no condition (the empty operator, or no operator at all).
    bool Always() const { return m_code < 0 || m_code > 7; }

    // The field's exact number decides, through MatchesExactly; a field without
    // one (Null) is tested on its text.
    bool ComparesExactly() const { return m_exact.has_value(); }

    bool MatchesExactly(const Decimal &field) const
    {
        switch (m_code) {
        case 0: return field == *m_exact;
        case 1: return field != *m_exact;
        case 6: return field > *m_exact;
        default: return field < *m_exact;
        }
    }

    bool Matches(const QString &fieldText) const
    {
        const QString &a = m_value;
        switch (m_code) {
        case 0: return prepared(fieldText) == a;
        case 1: return prepared(fieldText) != a;
        case 2: return !a.isEmpty() && prepared(fieldText).startsWith(a);
        case 3: return prepared(fieldText).endsWith(a);
        case 4: return !a.isEmpty() && prepared(fieldText).contains(a);
        case 5: return a.isEmpty() || !prepared(fieldText).contains(a);
        case 6:
        case 7: {
            if (!m_valueIsNumber)
                return false;
            double field = 0;
            if (!ReadNumber(prepared(fieldText), field))
                return false;
            return m_code == 6 ? field > m_number : field < m_number;
        }
        default:
            return true;
        }
    }

private:
    QString prepared(const QString &text) const
    {
        QString t = TrimBlanks(text);
        if (m_isDate)
            t.remove(u'-');
        return t;
    }

    bool m_isDate;
    QString m_value;
    int m_code = 99;
    bool m_valueIsNumber = false;
    double m_number = 0;
    std::optional<Decimal> m_exact;  // the value, when it compares exactly
};

// The type word of a field shown in a column, which decides the row's operators
// and value editor.
QLatin1StringView TypeWord(TFieldType type, bool hasPickList)
{
    switch (type) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
    case TFieldType::Float: case TFieldType::BCD: case TFieldType::FMTBCD:
        return hasPickList ? FieldTypeString : FieldTypeNumber;
    case TFieldType::Date: case TFieldType::Time: case TFieldType::DateTime:
        return FieldTypeDate;
    default:
        return FieldTypeString;
    }
}

// The fields of one row, each value and text read once however many
// conditions test it.
class RowFields {
public:
    explicit RowFields(const TDataSet &data)
        : m_data(data), m_defs(data.FieldDefs()), m_values(m_defs.size()), m_texts(m_defs.size()),
          m_valueRead(m_defs.size(), -1), m_textRead(m_defs.size(), -1)
    {
    }
    void MoveTo(int position) { m_position = position; }
    const QVariant &Value(int field)
    {
        if (m_valueRead[size_t(field)] != m_position) {
            m_values[field] = m_data.valueAt(m_position, field);
            m_valueRead[size_t(field)] = m_position;
        }
        return m_values.at(field);
    }
    const QString &Text(int field)
    {
        if (m_textRead[size_t(field)] != m_position) {
            m_texts[field] = TField::textOf(Value(field), m_defs.at(field).type);
            m_textRead[size_t(field)] = m_position;
        }
        return m_texts.at(field);
    }

private:
    const TDataSet &m_data;
    const QVector<FieldDef> &m_defs;
    QVector<QVariant> m_values;
    QVector<QString> m_texts;
    std::vector<int> m_valueRead;  // the position each value is of
    std::vector<int> m_textRead;
    int m_position = -1;
};

// A dialog row made ready for the walk: a pick-list column holds when the row's
// stored code is one of the keys of the matching words, any other when the
// condition holds on the field's number or text.
struct RowTest {
    int field;  // among the dataset's fields
    std::optional<FindCondition> condition;
    QSet<QString> keys;

    bool Holds(RowFields &row) const
    {
        if (!condition)
            return keys.contains(row.Text(field));
        if (condition->ComparesExactly())
            if (const std::optional<Decimal> number = FieldValue::decimalOf(row.Value(field)))
                return condition->MatchesExactly(*number);
        return condition->Matches(row.Text(field));
    }
};

// The value text of dialog row N as the dataset would render it, so the two
// compare: a number in plain form with every digit typed (never with the box's
// grouping, so amounts of 1,000 and more still read as numbers), a ticked date
// in the dataset's date text, an unticked one empty.
QString ValueText(const TSelectForm &dialog, int N, const QString &type)
{
    if (type == FieldTypeString)
        return dialog.Edit(N)->text();
    if (type == FieldTypeNumber)
        return dialog.cEdit(N)->PlainText();
    const QVariant date = dialog.dEdit(N)->DateValue();
    return date.isValid() ? TField::textOf(date, TFieldType::Date) : QString();
}

// Resumes the dataset's controls however the walk ends, so they repaint once.
class ControlsSuspended {
public:
    explicit ControlsSuspended(TDataSet *data) : m_data(data) { m_data->DisableControls(); }
    ~ControlsSuspended() { m_data->EnableControls(); }
    ControlsSuspended(const ControlsSuspended &) = delete;
    ControlsSuspended &operator=(const ControlsSuspended &) = delete;

private:
    TDataSet *m_data;
};

}  // namespace

bool TBaseListFrame::MatchCondition(const QString &ValueText, const QString &FieldText, bool IsDate,
                                    const QString &Code)
{
    return FindCondition(ValueText, IsDate, Code).Matches(FieldText);
}

QString TBaseListFrame::MatchingPickKeys(const TDBGridEh *Grid, int ColumnIndex, const QString &Code,
                                         const QString &ValueText)
{
    const TColumnEh *column = Grid->Columns()->Items(ColumnIndex);
    const FindCondition condition(ValueText, false, Code);
    QString keys;
    const QStringList &words = column->PickList();
    // A word without a key stands for no stored code and adds none.
    const qsizetype count = qMin(words.size(), column->KeyList().size());
    for (qsizetype i = 0; i < count; ++i)
        if (condition.Matches(words.at(i)))
            keys += column->KeyList().at(i) + u';';
    return keys;
}

void TBaseListFrame::acFindExecute(QObject *)
{
    TDataSet *data = dsData->DataSet();
    const TDBGridColumnsEh &columns = *DBGridEh1->Columns();
    if (!data || !data->Active() || data->IsEmpty() || columns.Count() == 0)
        return;

    TSelectForm dialog;
    std::vector<int> columnOf;  // position in the field lists -> grid column
    for (int j = 0; j < columns.Count(); ++j) {
        const TColumnEh *column = columns.Items(j);
        TField *field = column->Visible() && !column->Checkboxes() ? data->FindField(column->FieldName()) : nullptr;
        if (!field)
            continue;
        columnOf.push_back(j);
        dialog.FieldTypes() << TypeWord(field->DataType(), !column->PickList().isEmpty());
        const QString caption = column->Title.Caption().isEmpty() ? column->FieldName() : column->Title.Caption();
        for (int n = 1; n <= TSelectForm::MaxRows; ++n)
            dialog.zd(n)->AddItemValue(caption, column->FieldName());
    }
    if (columnOf.empty()) {
        qvMsgBox(this, QStringLiteral("没有可以筛选的列。"), acFind->text(), MessageBoxStyle::IconInformation);
        return;
    }
    for (int n = 1; n <= TSelectForm::MaxRows; ++n)
        dialog.zd(n)->SetItemIndex(0);
    dialog.zdChange(1);
    if (dialog.exec() != QDialog::Accepted)
        return;

    std::vector<RowTest> tests;
    for (int n = 1; n <= dialog.RowCount(); ++n) {
        const int position = dialog.zd(n)->ItemIndex();
        const int c = columnOf.at(size_t(position));
        const QString type = dialog.FieldTypes().at(position);
        const QString code = dialog.tj(n)->Value();
        RowTest test{DBGridEh1->Fields(c)->Index(), std::nullopt, {}};
        const FieldDef &def = data->FieldDefs().at(test.field);
        const bool exact = def.isNumeric() && def.type != TFieldType::Float;
        const FindCondition condition(ValueText(dialog, n, type), type == FieldTypeDate, code, exact);
        // A pick-list row without a condition holds for every record, as any
        // other does, also where a stored code has no word.
        if (columns.Items(c)->PickList().isEmpty() || condition.Always()) {
            test.condition = condition;
        } else {
            // Each key ends in ";": the part after the last one is no key.
            const QStringList keys = MatchingPickKeys(DBGridEh1, c, code, dialog.Edit(n)->text()).split(u';');
            test.keys = QSet<QString>(keys.begin(), keys.end() - 1);
        }
        tests.push_back(std::move(test));
    }

    try {
        const ControlsSuspended suspended(data);
        ShowWaitForm(QStringLiteral("正在努力为您筛选数据，请稍候..."));
        // The rows are tested from the last to the first and those that fail go
        // in one deletion: row by row, each deletion would move every row after it.
        QVector<int> failing;
        RowFields row(*data);
        for (int position = data->RecordCount() - 1; position >= 0; --position) {
            row.MoveTo(position);
            if (!std::all_of(tests.begin(), tests.end(), [&](const RowTest &t) { return t.Holds(row); }))
                failing.append(position);
        }
        data->DeleteRecords(failing);
        data->First();
    } catch (...) {
        CloseWaitForm();
        throw;
    }
    ShowWaitForm(QStringLiteral("筛选数据成功"));
    CloseWaitForm();
}

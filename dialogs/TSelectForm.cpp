/*
 * Runs a dialog of filter rows, each with a field, an operator and a value editor that suits the
 * field's type. Choosing a field goes through zdChange to ConfigureRow, which rebuilds the
 * operators and swaps the editor; ToolButton1Click prepares an added row the same way. FormShow
 * refills rows from the settings file and BBtnOKClick writes them back under the same keys, with
 * FRowCount telling how many rows are in use. The field lists and FieldTypes have to be filled
 * before showing, since FormShow matches saved names against them.
 */
#include "dialogs/TSelectForm.h"

#include "common/qvPubUtils.h"
#include "host/TCurrencyEdit.h"
#include "host/TqvComboBoxValue.h"
#include "host/TqvIniFile.h"
#include "host/TqvfDateTimePicker.h"
#include "host/qvLib.h"
#include "platform/ui/ErrorBoundary.h"
#include "ui_TSelectForm.h"

#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>

namespace {

const QString SettingsSection = QStringLiteral("LastSelect");
const QString NoCondition = QStringLiteral("99");
constexpr int RowHeight = 30;
constexpr int FormHeight = 150;

struct Operator {
    const char16_t *word;
    const char16_t *code;
};
constexpr Operator TextOperators[] = {{u"等于", u"0"}, {u"不等于", u"1"}, {u"开头是", u"2"},
                                      {u"结尾是", u"3"}, {u"包含", u"4"}, {u"不包含", u"5"}};
// Codes 0 and 1 are shared by both tables, 2 to 5 belong to text alone, and 6 and 7 to the other
// types, so a saved code may be missing from a row whose field has changed type.
constexpr Operator OrderedOperators[] = {{u"等于", u"0"}, {u"不等于", u"1"}, {u"大于", u"6"}, {u"小于", u"7"}};

template <class T>
T *rowControl(const QObject *form, const char *prefix, int N)
{
    // Prefix "zd" and 3 look up "zd3". The whole name has to match, so "Edit1" does not find
    // "cEdit1"; a number without a control gives null.
    return form->findChild<T *>(QLatin1String(prefix) + QString::number(N));
}

// The field names as one comma-separated text, the way string lists write it:
// a name holding a blank, a control character, a comma or a double quote is put
// in double quotes (inner quotes doubled), and so is an empty one.
QString CommaText(const QStringList &names)
{
    QStringList parts;
    for (const QString &name : names) {
        const bool quote = name.isEmpty() || std::any_of(name.begin(), name.end(), [](QChar c) {
            return c <= u' ' || c == u',' || c == u'"';
        });
        parts << (quote ? u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"' : name);
    }
    return parts.join(u',');
}

}  // namespace

TSelectForm::TSelectForm(QWidget *AOwner)
    : TBaseDialogForm(AOwner, DesignOnly{}), ui(std::make_unique<Ui::TSelectForm>())
{
    ui->setupUi(this);
    AddClientArea(ui->PanelMiddle);
    // The buttons stand 22 pixels from the right edge here.
    PanelFoot()->layout()->setContentsMargins(0, 8, 22, 8);
    for (int n = 1; n <= MaxRows; ++n)
        zd(n)->OnChange = [this, n](QObject *) { zdChange(n); };
    connect(ui->ToolButton1, &QPushButton::clicked, this, [this] { ErrorBoundary::Run([this] { ToolButton1Click(); }); });
    // OK closes with OK even when the conditions could not be saved; that error is reported.
    connect(BBtnOK(), &QPushButton::clicked, this, [this] {
        ErrorBoundary::Run([this] { BBtnOKClick(); });
        accept();
    });
    OnShow = [this] { FormShow(); };
    FormCreate();
}

TSelectForm::~TSelectForm() = default;

QFrame *TSelectForm::PanelMiddle() const { return ui->PanelMiddle; }
QPushButton *TSelectForm::ToolButton1() const { return ui->ToolButton1; }
TqvComboBoxValue *TSelectForm::zd(int N) const { return rowControl<TqvComboBoxValue>(this, "zd", N); }
TqvComboBoxValue *TSelectForm::tj(int N) const { return rowControl<TqvComboBoxValue>(this, "tj", N); }
QLineEdit *TSelectForm::Edit(int N) const { return rowControl<QLineEdit>(this, "Edit", N); }
TCurrencyEdit *TSelectForm::cEdit(int N) const { return rowControl<TCurrencyEdit>(this, "cEdit", N); }
TqvfDateTimePicker *TSelectForm::dEdit(int N) const { return rowControl<TqvfDateTimePicker>(this, "dEdit", N); }

void TSelectForm::FormCreate()
{
    // The base fixes the design's full size first; the height set below then replaces that one,
    // while the width stays.
    TBaseDialogForm::FormCreate();
    PanelHead()->hide();
    FRowCount = 1;
    // The window system draws the frame: the height is the dialog's own area.
    setFixedHeight(FormHeight);
}

QString TSelectForm::RowFieldType(int N) const
{
    // A position the type list does not have (no field chosen) reads as text.
    const int position = zd(N)->ItemIndex();
    // Item 2 reads FFieldTypes[2], so the type list must keep the order of the field lists.
    return position >= 0 && position < FFieldTypes.size() ? FFieldTypes.at(position)
                                                          : QString(FieldTypeString);
}

void TSelectForm::ConfigureRow(const QString &N)
{
    // Text that is no number gives 0, which names no row and ends at the test below.
    const int n = N.toInt();
    if (!zd(n))
        return;  // no such row
    const QString type = RowFieldType(n);
    TqvComboBoxValue *operators = tj(n);
    operators->Clear();
    operators->AddItemValue(QString(), NoCondition);
    const bool isText = type == FieldTypeString;
    const auto add = [operators](const auto &list) {
        for (const Operator &op : list)
            operators->AddItemValue(QString::fromUtf16(op.word), QString::fromUtf16(op.code));
    };
    if (isText)
        add(TextOperators);
    else
        add(OrderedOperators);
    // Item 0 is the blank entry with code 99, so item 1 is "等于" in both tables.
    operators->SetItemIndex(1);
    Edit(n)->setVisible(isText);
    cEdit(n)->setVisible(type == FieldTypeNumber);
    TqvfDateTimePicker *date = dEdit(n);
    // A type word other than the text and number ones gets the date editor.
    date->setVisible(!isText && type != FieldTypeNumber);
    // isHidden reads the control's own flag; isVisible would be false for every editor until the
    // dialog is on screen.
    if (!date->isHidden()) {
        date->SetDateTime(GetAccountDate());
        date->SetShowCheckbox(true);
        date->SetChecked(true);
    }
}

void TSelectForm::zdChange(int N)
{
    ConfigureRow(QString::number(N));
}

void TSelectForm::growWindow()
{
    setFixedHeight(height() + RowHeight);
    // Adding 30 pixels and moving up 15 keeps the vertical centre of the window where it was.
    move(x(), y() - RowHeight / 2);
}

void TSelectForm::ToolButton1Click()
{
    if (FRowCount >= MaxRows)
        return;
    const int n = ++FRowCount;
    zd(n)->show();
    tj(n)->show();
    Edit(n)->show();
    // Runs after the text editor is shown, since it hides that one again for a number or date
    // field.
    ConfigureRow(QString::number(n));
    growWindow();
    if (FRowCount == MaxRows)
        ui->ToolButton1->setEnabled(false);
}

void TSelectForm::FormShow()
{
    TBaseDialogForm::FormShow();
    const QString fileName = IniFilename();
    if (!QFileInfo::exists(fileName))
        return;
    const TqvIniFile ini(fileName);
    const int count = ini.ReadInteger(SettingsSection, QStringLiteral("iCount"), 0);
    const QStringList names = zd(1)->Values();
    // Commas at both ends let the first and last names match as whole entries: fields A and B give
    // ",A,B,".
    const QString listed = u',' + CommaText(names) + u',';
    // Rows are numbered apart from saved entries so that skipped ones leave no gap: when entry 2
    // of 3 names an unknown field, entries 1 and 3 land in rows 1 and 2.
    int next = 1;
    for (int i = 1; i <= count; ++i) {
        const QString key = QString::number(i);
        const QString name = ini.ReadString(SettingsSection, QStringLiteral("FieldName") + key, QString());
        // The joined list alone would also take "a,b" for the two fields a and b.
        if (name.isEmpty() || !listed.contains(u',' + name + u',') || !names.contains(name))
            continue;
        if (next > MaxRows)
            break;
        const int n = FRowCount = next++;
        zd(n)->show();
        tj(n)->show();
        Edit(n)->show();
        zd(n)->SetValue(name);
        // Needs the field chosen above, and resets the operator and a date value, so the saved
        // ones are set only afterwards.
        ConfigureRow(QString::number(n));
        // A code this type does not offer sets no condition rather than another one.
        tj(n)->SetValue(ini.ReadString(SettingsSection, QStringLiteral("FieldTJ") + key, QStringLiteral("0")));
        if (tj(n)->ItemIndex() < 0)
            tj(n)->SetValue(NoCondition);
        const QString value = ini.ReadString(SettingsSection, QStringLiteral("FieldValue") + key, QString());
        if (!Edit(n)->isHidden())
            Edit(n)->setText(value);
        else if (!cEdit(n)->isHidden())
            cEdit(n)->SetValue(Decimal::fromText(value).value_or(Decimal()));
        else
            dEdit(n)->SetDateTime(qvStrToDateTime(value, GetAccountDate()));
        growWindow();
    }
    if (FRowCount == MaxRows)
        ui->ToolButton1->setEnabled(false);
}

// Takes the value from whichever editor ConfigureRow left showing, testing them in the same order
// as FormShow does when it fills them.
QString TSelectForm::rowValueText(int N) const
{
    if (!Edit(N)->isHidden())
        return Edit(N)->text();
    if (!cEdit(N)->isHidden())
        return cEdit(N)->PlainText();
    return qvDateToStr(dEdit(N)->DateTime());
}

void TSelectForm::BBtnOKClick()
{
    const QString fileName = IniFilename();
    if (!QFileInfo::exists(fileName))
        return;
    TqvIniFile ini(fileName);
    // The count limits what FormShow reads: after five saved rows, saving two leaves entries 3 to
    // 5 unread.
    ini.WriteInteger(SettingsSection, QStringLiteral("iCount"), FRowCount);
    for (int i = 1; i <= FRowCount; ++i) {
        const QString key = QString::number(i);
        ini.WriteString(SettingsSection, QStringLiteral("FieldName") + key, zd(i)->Value());
        ini.WriteString(SettingsSection, QStringLiteral("FieldTJ") + key, tj(i)->Value());
        ini.WriteString(SettingsSection, QStringLiteral("FieldValue") + key, rowValueText(i));
    }
}

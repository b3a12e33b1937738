/*
 * Holds a column's settings and turns dataset values into the text and check state a cell shows. A
 * setter stores its value and calls changed, which passes the column to the grid with a flag
 * saying whether the section layout must be applied again. For reading, valueAt finds the field
 * and fetches the value of a row, textOfValue and checkStateOfValue convert it by the key and pick
 * lists, and GetColCellParams puts both results together before the column's own handler runs.
 */
#include "platform/grid/TColumnEh.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/TDBGridEh.h"

void TColumnTitleEh::SetCaption(const QString &caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    m_column->changed(false);
}

void TColumnTitleEh::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_column->changed(false);
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker)
{
    if (m_sortMarker == marker)
        return;
    m_sortMarker = marker;
    m_column->changed(false);
}

TColumnEh::TColumnEh(TDBGridEh *grid) : QObject(grid), Title(this), m_grid(grid) {}

TColumnEh::~TColumnEh() = default;

void TColumnEh::changed(bool layout)
{
    if (m_grid)
        m_grid->columnChanged(this, layout);
}

void TColumnEh::SetFieldName(const QString &name)
{
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    changed(true);
}

TField *TColumnEh::Field() const
{
    TDataSet *ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds || !ds->Active() || m_fieldName.isEmpty())
        return nullptr;
    return ds->FindField(m_fieldName);
}

int TColumnEh::fieldIndex() const
{
    TField *field = Field();
    return field ? field->Index() : -1;
}

void TColumnEh::SetWidth(int width)
{
    // The maximum is applied last and so wins over the minimum: with a minimum of 100 and a
    // maximum of 50, a width of 80 becomes 100 and then 50.
    if (m_minWidth > 0)
        width = qMax(width, m_minWidth);
    if (m_maxWidth > 0)
        width = qMin(width, m_maxWidth);
    width = qMax(width, 0);
    if (m_width == width)
        return;
    m_width = width;
    changed(true);
}

void TColumnEh::SetMinWidth(int width)
{
    m_minWidth = qMax(width, 0);
    // Brings the present width within the new limit; the grid is told only if that changes it. A
    // width of 64 with a new minimum of 80 becomes 80, and lowering the minimum later leaves it at
    // 80.
    SetWidth(m_width);
}

void TColumnEh::SetMaxWidth(int width)
{
    m_maxWidth = qMax(width, 0);
    SetWidth(m_width);
}

void TColumnEh::SetAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    changed(false);
}

void TColumnEh::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed(true);
}

void TColumnEh::SetCheckboxes(bool checkboxes)
{
    if (m_checkboxes == checkboxes)
        return;
    m_checkboxes = checkboxes;
    changed(false);
}

void TColumnEh::SetKeyList(const QStringList &keys)
{
    m_keyList = keys;
    changed(false);
}

void TColumnEh::SetPickList(const QStringList &picks)
{
    m_pickList = picks;
    changed(false);
}

void TColumnEh::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    changed(false);
}

void TColumnEh::SetAutoFitColWidth(bool autoFit)
{
    if (m_autoFit == autoFit)
        return;
    m_autoFit = autoFit;
    changed(true);
}

int TColumnEh::Index() const
{
    return m_grid ? m_grid->Columns()->IndexOf(this) : -1;
}

void TColumnEh::SetIndex(int index)
{
    if (!m_grid)
        return;
    TDBGridColumnsEh *columns = m_grid->Columns();
    columns->Move(columns->IndexOf(this), qBound(0, index, columns->Count() - 1));
}

TColumnEhType TColumnEh::GetColumnType() const
{
    // Check boxes take precedence over the lists, and a key list over a pick list, so a column
    // with both lists is ctKeyPickList.
    if (m_checkboxes)
        return TColumnEhType::ctCheckboxes;
    if (!m_keyList.isEmpty())
        return TColumnEhType::ctKeyPickList;
    if (!m_pickList.isEmpty())
        return TColumnEhType::ctPickList;
    return TColumnEhType::ctCommon;
}

QVariant TColumnEh::valueAt(int position) const
{
    TField *field = Field();
    if (!field || position < 0 || position >= field->DataSet()->RecordCount())
        return {};
    return field->DataSet()->valueAt(position, field->Index());
}

QString TColumnEh::textOfValue(const QVariant &value) const
{
    TField *field = Field();
    if (!field)
        return {};
    const QString text = TField::textOf(value, field->DataType());
    if (!m_keyList.isEmpty()) {
        // A stored value that no key names is shown as it is.
        const int i = m_keyList.indexOf(text);
        // The bound covers lists of unequal length: keys 1, 2, 3 with picks A, B show the value 3
        // as 3.
        if (i >= 0 && i < m_pickList.size())
            return m_pickList.at(i);
    }
    return text;
}

Qt::CheckState TColumnEh::checkStateOfValue(const QVariant &value) const
{
    TField *field = Field();
    // A null counts as unchecked before the key list is looked at, so grey stands for a value that
    // is present but matches neither key.
    if (!field || !value.isValid() || value.isNull())
        return Qt::Unchecked;
    if (!m_keyList.isEmpty()) {
        const QString text = TField::textOf(value, field->DataType());
        // With keys Y and N, the text N gives unchecked and X gives grey; with Y as the only key,
        // N is grey as well.
        if (text == m_keyList.at(0))
            return Qt::Checked;
        if (m_keyList.size() > 1 && text == m_keyList.at(1))
            return Qt::Unchecked;
        return Qt::PartiallyChecked;
    }
    if (field->Def().isNumeric())
        return value.toDouble() != 0 ? Qt::Checked : Qt::Unchecked;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1")
               ? Qt::Checked
               : Qt::Unchecked;
}

QString TColumnEh::DisplayTextAt(int position) const
{
    return textOfValue(valueAt(position));
}

QString TColumnEh::DisplayText() const
{
    TField *field = Field();
    return field ? textOfValue(field->Value()) : QString();
}

Qt::CheckState TColumnEh::CheckStateAt(int position) const
{
    return checkStateOfValue(valueAt(position));
}

void TColumnEh::GetColCellParams(int position, bool advDrawParams, TColCellParamsEh &params)
{
    const QVariant value = valueAt(position);
    params.Text = textOfValue(value);
    params.CheckboxState = checkStateOfValue(value);
    // The handler runs last, so what it puts in params replaces the text and state worked out
    // here.
    if (OnGetCellParams)
        OnGetCellParams(this, advDrawParams, params);
}

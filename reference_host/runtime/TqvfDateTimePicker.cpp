#include "host/TqvfDateTimePicker.h"

#include "platform/ui/ErrorBoundary.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLocale>

TqvfDateTimePicker::TqvfDateTimePicker(QWidget *owner)
    : QWidget(owner), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    m_check->setObjectName(QStringLiteral("chkDate"));
    m_edit->setObjectName(QStringLiteral("edtDate"));
    m_check->setChecked(true);
    m_check->hide();
    m_edit->setCalendarPopup(true);
    // The form in which datasets show their dates, so what the user reads here
    // compares with what the grids show.
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_edit->setDate(QDate::currentDate());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    setFocusProxy(m_edit);

    auto changed = [this] {
        if (!m_setting && OnChange)
            ErrorBoundary::Run([this] { OnChange(this); });
    };
    connect(m_edit, &QDateEdit::dateChanged, this, changed);
    connect(m_check, &QCheckBox::toggled, this, [this, changed](bool on) {
        m_edit->setEnabled(on);
        changed();
    });
}

TDateTime TqvfDateTimePicker::DateTime() const
{
    return QDateTimeToDateTime(QDateTime(m_edit->date(), QTime::fromMSecsSinceStartOfDay(m_timeMs)));
}

void TqvfDateTimePicker::SetDateTime(TDateTime Value)
{
    const QDateTime value = DateTimeToQDateTime(Value);
    if (!value.isValid())
        return;
    m_setting = true;
    m_edit->setDate(value.date());
    m_timeMs = value.time().msecsSinceStartOfDay();
    m_setting = false;
}

void TqvfDateTimePicker::SetShowCheckbox(bool Show)
{
    m_showCheckbox = Show;
    m_check->setVisible(Show);
    m_edit->setEnabled(!Show || m_check->isChecked());
}

bool TqvfDateTimePicker::Checked() const
{
    return m_check->isChecked();
}

void TqvfDateTimePicker::SetChecked(bool Checked)
{
    m_setting = true;
    m_check->setChecked(Checked);
    m_edit->setEnabled(!m_showCheckbox || Checked);
    m_setting = false;
}

QVariant TqvfDateTimePicker::DateValue() const
{
    if (m_showCheckbox && !m_check->isChecked())
        return {};
    return m_edit->date();
}

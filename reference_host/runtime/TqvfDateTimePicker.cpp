#include "host/TqvfDateTimePicker.h"

#include "platform/ui/ErrorBoundary.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>

namespace {

// Keys as in a Windows date picker: Tab leaves the picker like any other
// control (a date edit would step through its year, month and day first), and
// Left and Right move between those sections, each chosen whole.
class SectionDateEdit : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool left = event->key() == Qt::Key_Left, right = event->key() == Qt::Key_Right;
        if ((left || right) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const int index = std::clamp(currentSectionIndex() + (right ? 1 : -1), 0, sectionCount() - 1);
            setCurrentSectionIndex(index);
            setSelectedSection(sectionAt(index));
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
    }
};

}  // namespace

TqvfDateTimePicker::TqvfDateTimePicker(QWidget *owner)
    : QWidget(owner), m_check(new QCheckBox(this)), m_edit(new SectionDateEdit(this))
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

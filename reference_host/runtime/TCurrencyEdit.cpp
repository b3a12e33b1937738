#include "host/TCurrencyEdit.h"

#include <QLocale>
#include <QRegularExpression>
#include <QValidator>
#include <cmath>

namespace {

// Every beginning of a number is itself a whole one here ("", "-", "12."), so a
// text either is acceptable or is refused.
class TypedNumberValidator : public QValidator {
public:
    TypedNumberValidator(int decimals, int maxLength, QObject *owner)
        : QValidator(owner),
          m_pattern(QRegularExpression::anchoredPattern(
              decimals > 0 ? QStringLiteral("-?\\d*(\\.\\d{0,%1})?").arg(decimals) : QStringLiteral("-?\\d*"))),
          m_maxLength(maxLength)
    {
    }
    State validate(QString &input, int &) const override
    {
        if (m_maxLength > 0 && input.size() > m_maxLength)
            return Invalid;
        return m_pattern.match(input).hasMatch() ? Acceptable : Invalid;
    }

private:
    QRegularExpression m_pattern;
    int m_maxLength;
};

}  // namespace

TCurrencyEdit::TCurrencyEdit(QWidget *owner) : QLineEdit(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    connect(this, &QLineEdit::editingFinished, this, [this] {
        readTyped();
        if (hasFocus())
            setText(plain());
    });
}

TCurrencyEdit::Section TCurrencyEdit::parseSection(const QString &section)
{
    Section s;
    qsizetype start = 0;
    while (start < section.size() && !QStringLiteral(",0#.").contains(section.at(start)))
        ++start;
    qsizetype end = start;
    while (end < section.size() && QStringLiteral(",0#.").contains(section.at(end)))
        ++end;
    s.prefix = section.left(start);
    s.suffix = section.mid(end);
    const QString pattern = section.mid(start, end - start);
    s.grouping = pattern.contains(u',');
    const qsizetype point = pattern.indexOf(u'.');
    if (point >= 0)
        for (qsizetype i = point + 1; i < pattern.size() && (pattern.at(i) == u'0' || pattern.at(i) == u'#'); ++i)
            ++s.decimals;
    return s;
}

void TCurrencyEdit::SetDisplayFormat(const QString &format)
{
    m_format = format;
    const qsizetype split = format.indexOf(u';');
    m_positive = parseSection(format.left(split));
    if (split >= 0) {
        m_negative = parseSection(format.mid(split + 1));
    } else {
        m_negative = m_positive;
        m_negative.prefix.prepend(u'-');
    }
    updateValidator();
    SetValue(m_value);
}

void TCurrencyEdit::SetMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    updateValidator();
}

void TCurrencyEdit::updateValidator()
{
    // The limit is on what is typed: the formatted text with its grouping may be longer.
    delete validator();
    setValidator(new TypedNumberValidator(m_positive.decimals, m_maxLength, this));
}

void TCurrencyEdit::SetValue(double value)
{
    const double scale = std::pow(10.0, m_positive.decimals);
    m_value = std::isfinite(value) ? std::round(value * scale) / scale : 0;
    if (m_value == 0)
        m_value = 0;  // no "-0.00"
    showValue();
}

QString TCurrencyEdit::formatted() const
{
    const Section &s = m_value < 0 ? m_negative : m_positive;
    QLocale c = QLocale::c();
    c.setNumberOptions(s.grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
    return s.prefix + c.toString(std::fabs(m_value), 'f', s.decimals) + s.suffix;
}

QString TCurrencyEdit::plain() const
{
    return QString::number(m_value, 'f', m_positive.decimals);
}

QString TCurrencyEdit::PlainText() const
{
    QString text = plain();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

void TCurrencyEdit::readTyped()
{
    bool ok = false;
    const double typed = text().toDouble(&ok);
    SetValue(ok ? typed : 0);
}

void TCurrencyEdit::showValue()
{
    setText(hasFocus() ? plain() : formatted());
}

void TCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    setText(plain());
    QLineEdit::focusInEvent(event);
}

void TCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    readTyped();
    QLineEdit::focusOutEvent(event);
    showValue();
}

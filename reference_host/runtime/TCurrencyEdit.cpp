#include "host/TCurrencyEdit.h"

#include <QRegularExpression>
#include <QValidator>

namespace {

// The box pads a value with the format's decimals while editing: trailing zeros
// of the fraction do not count against the length, or a value typed to the limit
// could not be corrected once shown padded.
qsizetype TypedLength(const QString &input)
{
    qsizetype length = input.size();
    if (input.contains(u'.')) {
        while (input.at(length - 1) == u'0')
            --length;
        if (input.at(length - 1) == u'.')
            --length;
    }
    return length;
}

// Every beginning of a number is itself a whole one here ("", "-", "1,2", "12."),
// so a text either is acceptable or is refused.
class TypedNumberValidator : public QValidator {
public:
    TypedNumberValidator(bool decimals, int maxLength, QObject *owner)
        : QValidator(owner),
          m_pattern(QRegularExpression::anchoredPattern(decimals ? QStringLiteral("-?[\\d,]*(\\.\\d*)?")
                                                                 : QStringLiteral("-?[\\d,]*"))),
          m_maxLength(maxLength)
    {
    }
    State validate(QString &input, int &) const override
    {
        if (m_maxLength > 0 && TypedLength(input) > m_maxLength)
            return Invalid;
        return m_pattern.match(input).hasMatch() ? Acceptable : Invalid;
    }

private:
    QRegularExpression m_pattern;
    int m_maxLength;
};

// The digits of |value| with at least `decimals` decimals, thousands grouped
// when asked.
QString Digits(const Decimal &value, int decimals, bool grouping)
{
    QString text = value.toString();
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        if (decimals > 0)
            text += u'.';
    }
    const qsizetype shown = qMax<qsizetype>(text.size() - point - 1, 0);
    if (shown < decimals)
        text += QString(decimals - shown, u'0');
    if (grouping)
        for (qsizetype i = point - 3; i > 0; i -= 3)
            text.insert(i, u',');
    return text;
}

}  // namespace

TCurrencyEdit::TCurrencyEdit(QWidget *owner) : QLineEdit(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
    connect(this, &QLineEdit::textEdited, this, &TCurrencyEdit::readTyped);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (hasFocus())
            setText(editing());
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
    SetMaxLength(m_maxLength);
    showValue();
}

void TCurrencyEdit::SetMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    // The limit is on what is typed: the formatted text with its grouping may be longer.
    delete validator();
    setValidator(new TypedNumberValidator(m_positive.decimals > 0, m_maxLength, this));
}

void TCurrencyEdit::SetValue(const Decimal &value)
{
    m_value = value;
    showValue();
}

QString TCurrencyEdit::formatted() const
{
    // A negative that the shown decimals round to nothing shows no minus.
    const bool negative = m_value.units() < 0 && !m_value.rounded(m_negative.decimals).isZero();
    const Section &s = negative ? m_negative : m_positive;
    return s.prefix + Digits(m_value.rounded(s.decimals), s.decimals, s.grouping) + s.suffix;
}

QString TCurrencyEdit::editing() const
{
    return (m_value.units() < 0 ? QStringLiteral("-") : QString()) + Digits(m_value, m_positive.decimals, false);
}

void TCurrencyEdit::readTyped(const QString &typed)
{
    m_value = Decimal::fromText(QString(typed).remove(u',')).value_or(Decimal());
}

void TCurrencyEdit::showValue()
{
    setText(hasFocus() ? editing() : formatted());
}

void TCurrencyEdit::focusInEvent(QFocusEvent *event)
{
    setText(editing());
    QLineEdit::focusInEvent(event);
}

void TCurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    showValue();
}

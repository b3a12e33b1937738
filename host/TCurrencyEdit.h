#pragma once

#include "platform/data/Decimal.h"
#include "qvruntime_export.h"

#include <QLineEdit>

// A number edit box for amounts. Not focused, it shows its value through
// DisplayFormat (",0.00;-,0.00": digit grouping, two decimals, a minus in front
// of negatives); while the user edits it shows the plain number with at least the
// format's decimals ("-1234.50"). Typing takes digits, grouping commas before the
// point, one decimal point and a leading minus, at most MaxLength characters (0:
// no limit). The value is exact and keeps every digit typed: the format rounds
// what is shown, never the value, so an amount of many digits or decimals reaches
// its reader as typed. What does not read is 0.
class QVRUNTIME_EXPORT TCurrencyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
public:
    explicit TCurrencyEdit(QWidget *owner = nullptr);

    // What is typed reads at once, before the box is left.
    Decimal Value() const { return m_value; }
    void SetValue(const Decimal &value);
    // The value as a number text reads back: no grouping, no exponent, no
    // trailing fractional zeros ("1234.5", "-1000", "0").
    QString PlainText() const { return m_value.toString(); }

    // Sections "positive;negative", each a number pattern between literal texts:
    // "," for grouping, "0", and "." with one "0" or "#" per decimal. Without a
    // negative section negatives get a minus in front of the positive one.
    QString DisplayFormat() const { return m_format; }
    void SetDisplayFormat(const QString &format);

    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Section {
        QString prefix;
        QString suffix;
        bool grouping = false;
        int decimals = 0;
    };
    static Section parseSection(const QString &section);
    QString formatted() const;
    QString editing() const;
    void readTyped(const QString &typed);
    void showValue();

    QString m_format;
    Section m_positive;
    Section m_negative;
    Decimal m_value;
    int m_maxLength = 0;
};

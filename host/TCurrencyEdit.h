#pragma once

#include "qvruntime_export.h"

#include <QLineEdit>

// A number edit box for amounts. Not focused, it shows its value through
// DisplayFormat (",0.00;-,0.00": digit grouping, two decimals, a minus in front
// of negatives); while the user edits it shows the plain number ("-1234.5"),
// which is also what Text() gives then. Typing takes digits, one decimal point
// and a leading minus, at most MaxLength characters (0: no limit) and no more
// decimals than the format shows. Leaving the box reads what was typed (empty
// reads as 0) and shows it formatted.
class QVRUNTIME_EXPORT TCurrencyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
public:
    explicit TCurrencyEdit(QWidget *owner = nullptr);

    // Rounded to the decimals of the format.
    double Value() const { return m_value; }
    void SetValue(double value);
    // The value as a number text reads back: no grouping, no exponent, no
    // trailing fractional zeros ("1234.5", "-1000", "0").
    QString PlainText() const;

    // Sections "positive;negative", each a number pattern between literal texts:
    // "," for grouping, "0", and "." with one "0" or "#" per decimal. Without a
    // negative section negatives get a minus in front of the positive one.
    QString DisplayFormat() const { return m_format; }
    void SetDisplayFormat(const QString &format);
    int DecimalPlaces() const { return m_positive.decimals; }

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
    QString plain() const;
    void readTyped();
    void updateValidator();
    void showValue();

    QString m_format;
    Section m_positive;
    Section m_negative;
    double m_value = 0;
    int m_maxLength = 0;
};

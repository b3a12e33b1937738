#pragma once

#include "host/TDateTime.h"
#include "qvruntime_export.h"

#include <QVariant>
#include <QWidget>
#include <functional>

class QCheckBox;
class QDateEdit;

// A date picker with a drop-down calendar in the short date format, and an
// optional check box in front (hidden unless SetShowCheckbox(true)). The time
// of day of the value set is kept; the user edits the date only. Keys as in a
// Windows date picker: Tab leaves the picker, Left and Right choose the year,
// month or day section, Up and Down step the chosen one.
class QVRUNTIME_EXPORT TqvfDateTimePicker : public QWidget {
    Q_OBJECT
public:
    explicit TqvfDateTimePicker(QWidget *owner = nullptr);

    // The value; a new picker holds today at midnight.
    TDateTime DateTime() const;
    void SetDateTime(TDateTime Value);  // raises no OnChange

    bool ShowCheckbox() const { return m_showCheckbox; }
    void SetShowCheckbox(bool Show);
    // True while the box is ticked; a new picker's box is ticked. Without a shown
    // box the value always counts as given.
    bool Checked() const;
    void SetChecked(bool Checked);  // raises no OnChange

    // The date (QDate) as a variant; Null when the check box is shown and not ticked.
    QVariant DateValue() const;

    QDateEdit *DateEdit() const { return m_edit; }
    QCheckBox *CheckBox() const { return m_check; }

    // Raised when the user changes the date or ticks or unticks the box.
    std::function<void(QObject *sender)> OnChange;

private:
    QCheckBox *m_check;
    QDateEdit *m_edit;
    bool m_showCheckbox = false;
    int m_timeMs = 0;  // time of day of the value, kept across date edits
    bool m_setting = false;
};

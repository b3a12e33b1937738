#pragma once

#include "qvruntime_export.h"

#include <QObject>
#include <QString>

class QWidget;

enum class TFileDialogKind { Open, Save };

// A file dialog component (what a form keeps as ExpXlsDlg, ImpXlsDlg): its
// settings persist between runs and FileName holds the last choice. Shown
// through the runtime's prompt interface, so tests answer it.
class QVRUNTIME_EXPORT TqvFileDialog : public QObject {
    Q_OBJECT
public:
    explicit TqvFileDialog(TFileDialogKind Kind, QObject *owner = nullptr);

    TFileDialogKind Kind() const { return m_kind; }
    // "Description|pattern|Description|pattern", e.g. "Excel文档(*.xls)|*.xls".
    QString Filter;
    // Extension without the dot, added to a typed name that has none; "" adds none.
    QString DefaultExt;
    QString Title;
    // Proposed name before Execute; the chosen full path after a confirmed Execute.
    QString FileName;
    // A Save dialog asks before overwriting an existing file only when this is on.
    bool OverwritePrompt = false;

    // Shows the dialog modally; true when the user confirmed a name, which is then
    // in FileName. The file need not exist (neither kind checks).
    bool Execute(QWidget *Owner = nullptr);

private:
    TFileDialogKind m_kind;
};

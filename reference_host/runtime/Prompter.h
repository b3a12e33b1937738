#pragma once

#include "qvruntime_export.h"

#include <QString>

class QWidget;

// Everything the host asks or tells the user goes through one prompter: the
// message box, the Yes/No question, the wait window and the file dialogs
// (qvMsgBox, AppMessageBox, ShowWaitForm, CloseWaitForm, TqvFileDialog).
// The runtime starts with QtPrompter (real Qt widgets). A test installs its own,
// usually a ScriptedPrompter (ScriptedPrompter.h), and restores the previous
// one when done; PrompterScope does both. UI thread only.
class QVRUNTIME_EXPORT IPrompter {
public:
    virtual ~IPrompter();

    // A modal message box; flags are Windows message-box styles (icon from bits
    // 0x70, buttons from bits 0x0F: 0 OK, 4 Yes/No). Returns a MessageBoxAnswer
    // (host/qvLib.h).
    virtual int MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags) = 0;

    // The one modeless wait window: shows it with text, or changes its text when up.
    virtual void ShowWait(const QString &text) = 0;
    // Closes it; nothing when it is not up.
    virtual void CloseWait() = 0;

    struct FileRequest {
        bool save = false;          // a save dialog, else an open dialog
        QString title;
        QString fileName;           // proposed name
        QString filter;             // "Description|pattern|..." as the form keeps it
        QString defaultExt;         // without the dot
        bool overwritePrompt = false;
    };
    // Returns the chosen path, or "" when cancelled.
    virtual QString FileDialog(QWidget *owner, const FileRequest &request) = 0;
};

// Installs prompter for every later prompt; nullptr restores QtPrompter. Not
// owned. Returns the one installed before.
QVRUNTIME_EXPORT IPrompter *InstallPrompter(IPrompter *prompter);
// The prompter in use.
QVRUNTIME_EXPORT IPrompter &CurrentPrompter();

// Installs a prompter for its lifetime and then restores the one before.
class QVRUNTIME_EXPORT PrompterScope {
public:
    explicit PrompterScope(IPrompter *prompter) : m_previous(InstallPrompter(prompter)) {}
    ~PrompterScope() { InstallPrompter(m_previous); }
    PrompterScope(const PrompterScope &) = delete;
    PrompterScope &operator=(const PrompterScope &) = delete;

private:
    IPrompter *m_previous;
};

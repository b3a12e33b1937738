/*
 * Puts the host's prompts on screen with Qt widgets and translates between the callers'
 * Windows-style conventions and Qt's. Message boxes and file dialogs are built per call and block
 * until answered. The wait window lives across calls instead: ShowWait creates it when there is
 * none and reuses it until CloseWait deletes it. The QPointers then turn null, which tells the
 * next ShowWait to build a new one.
 */
#include "reference_host/runtime/QtPrompter.h"

#include "host/qvLib.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>

QtPrompter::QtPrompter() = default;

QtPrompter::~QtPrompter()
{
    // The runtime's own prompter goes at process exit, when the QApplication may be
    // gone already: a widget cannot be deleted then, and the process is ending anyway.
    if (QApplication::instance())
        delete m_wait.data();
}

int QtPrompter::MessageBox(QWidget *owner, const QString &text, const QString &caption, int flags)
{
    using namespace MessageBoxStyle;
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // Icon and buttons sit in separate bits of flags: 0x24 splits into 0x20, the question icon,
    // and 4, Yes/No.
    switch (flags & 0x70) {
    case IconStop: box.setIcon(QMessageBox::Critical); break;
    case IconQuestion: box.setIcon(QMessageBox::Question); break;
    case IconWarning: box.setIcon(QMessageBox::Warning); break;
    case IconInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const bool yesNo = (flags & 0x0F) == YesNo;
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        // Esc or closing the box counts as No, so dismissing a question never confirms it.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    const int answer = box.exec();
    if (!yesNo)
        return MessageBoxAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

void QtPrompter::ShowWait(const QString &text)
{
    if (!m_wait) {
        // No parent owns this window: CloseWait or the destructor deletes it, and the label goes
        // with it as its child.
        auto *window = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window->setObjectName(QStringLiteral("WaitForm"));
        window->setFrameStyle(QFrame::Box | QFrame::Plain);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        auto *layout = new QHBoxLayout(window);
        layout->setContentsMargins(24, 16, 24, 16);
        auto *label = new QLabel(window);
        label->setObjectName(QStringLiteral("WaitText"));
        layout->addWidget(label);
        m_wait = window;
        m_waitText = label;
    }
    m_waitText->setText(text);
    m_wait->adjustSize();
    // Centres on the active window: with that centre at (500, 400) and a wait window of 200 by
    // 100, whose own centre is (99, 49), the top left corner goes to (401, 351). The size must be
    // adjusted before this, as the offset depends on it.
    if (QWidget *active = QApplication::activeWindow())
        m_wait->move(active->geometry().center() - m_wait->rect().center());
    m_wait->show();
    m_wait->raise();
    // The caller goes on working without returning to the event loop: paint now.
    m_wait->repaint();
}

void QtPrompter::CloseWait()
{
    delete m_wait.data();
}

QWidget *QtPrompter::WaitWindow() const
{
    return m_wait;
}

QString QtPrompter::QtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return entries.join(QStringLiteral(";;"));
}

QString QtPrompter::FileDialog(QWidget *owner, const FileRequest &request)
{
    QFileDialog dialog(owner ? owner : QApplication::activeWindow(), request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Neither kind insists on an existing file; the caller decides what a new name means.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFilter(request.filter));
    dialog.setDefaultSuffix(request.defaultExt);
    if (!request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Only an absolute proposal changes the folder; for a relative one the dialog keeps its own,
    // and just the file name part is preselected.
    if (!request.fileName.isEmpty()) {
        const QFileInfo proposed(request.fileName);
        if (proposed.isAbsolute())
            dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

#include "reference_host/app/HostSession.h"

#include "reference_host/app/ConstituentPage.h"
#include "reference_host/app/HostBlock.h"
#include "reference_host/app/HostColours.h"
#include "reference_host/app/HostWindow.h"
#include "reference_host/app/PoolHistoryDialog.h"
#include "reference_host/app/QuitWhenClosed.h"
#include "reference_host/app/ScreenshotFile.h"
#include "reference_host/app/StartBook.h"
#include "reference_host/app/WorkbookRun.h"

#include "host/HostContract.h"
#include "host/qvLib.h"
#include "host/TqvfDateTimePicker.h"
#include "module/qvXELBO_PLUS.h"
#include "platform/os/TSharedMemory.h"
#include "platform/ui/WindowMessage.h"
#include "reference_host/runtime/Prompter.h"
#include "reference_host/runtime/Runtime.h"
#include "reference_host/runtime/ServiceGateway.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QStandardPaths>
#include <stdexcept>

namespace {

// Posted messages of the window (its first page's selection and load) run here.
void letPendingMessagesRun()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace

HostSession::HostSession(const HostOptions &options)
    : m_options(options),
      m_settingsBlock(HostBlock::Create(Runtime::SettingsBlockName(), SettingsBlockLayout::NamePrefix,
                                        SettingsBlockLayout::Size)),
      m_database(options.database.address, options.database.seed()),
      m_services(m_database, options.user),
      m_registration(&m_services),
      m_module(QDir(moduleFolder()).filePath(QStringLiteral("qvXELBO_PLUS")))
{
    options.database.reportOpened(m_database);
    const StartBook start = StartBook::choose(m_services.books(), options.fund);
    // Unattended, or with nothing else to pick, a set that cannot be opened ends the start.
    if (!start.refusal.isEmpty() && (options.unattended() || !start.othersToPick()))
        throw std::runtime_error(start.refusal.toStdString());
    m_startRefusal = start.refusal;
    Runtime::SetIniFilename(settingsFile());
    // The block is filled before the module is loaded: its start-up maps it.
    HostColours::Write(m_settingsBlock->Map());
    if (options.unattended())
        m_prompterScope = std::make_unique<PrompterScope>(&m_console);

    if (!m_module.load())
        throw std::runtime_error(m_module.errorString().toStdString());
    const auto show = reinterpret_cast<TShowXelboPlus>(m_module.resolve("SHOW_XELBO_PLUS"));
    if (!show)
        throw std::runtime_error(m_module.errorString().toStdString());
    int32_t resultCode = 0;
    m_window = show(u"", 0, &resultCode);
    if (!m_window)
        throw std::runtime_error("SHOW_XELBO_PLUS returned no window");
    new HostWindow(m_window, options.unattended() ? QString() : HostWindow::SettingsFile(), options.user);

    // Chosen before the window is shown, so the page's first load already has them.
    if (options.date) {
        auto *picker = m_window->findChild<TqvfDateTimePicker *>(QStringLiteral("dtpTzrq"));
        if (!picker)
            throw std::runtime_error("the main window has no adjustment-date picker dtpTzrq");
        picker->SetDateTime(QDateToDateTime(*options.date));
    }
    if (start.id)
        SendMessage(m_window, XelboPlusMessage::SelectBook, XelboPlusMessage::SelectBookCommand, *start.id);
    PoolHistoryDialog::offerOn(m_window, m_services, start.funds);
}

HostSession::~HostSession()
{
    delete m_window.data();
}

HostSession::ProviderRegistration::ProviderRegistration(IBusinessProvider *provider)
{
    RegisterBusinessProvider(provider);
}

HostSession::ProviderRegistration::~ProviderRegistration()
{
    RegisterBusinessProvider(nullptr);
}

QString HostSession::moduleFolder()
{
    return Runtime::HostLibraryFolder();
}

QString HostSession::settingsFile()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString beside = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
    if (QFileInfo::exists(beside))
        return beside;
    // An installed program cannot write beside itself, and each user keeps his own.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return folder.isEmpty() ? beside : QDir(folder).filePath(exe.completeBaseName() + QStringLiteral(".ini"));
}

int HostSession::run()
{
    m_window->show();
    letPendingMessagesRun();
    if (m_database.readOnly())
        qvMsgBox(m_window, QStringLiteral("数据库 %1 是只读的：可以查看，但不能保存修改。").arg(m_database.address().displayName()),
                 QStringLiteral("只读数据库"), 64);
    if (!m_options.screenshotFile.isEmpty())
        return saveScreenshot();
    if (m_options.workbookRun())
        return WorkbookRun::Run(m_window, m_options, m_console);
    new QuitWhenClosed(m_window);
    if (!m_startRefusal.isEmpty())
        qvMsgBox(m_window, m_startRefusal + QStringLiteral("，请另选账套。"), QStringLiteral("指数成份股"), 48);
    return QApplication::exec();
}

int HostSession::saveScreenshot()
{
    // Let the application go idle once: the actions' update handlers run then, so
    // the tool bar shows their real states. They were connected to the dispatcher
    // first, so they have run when this loop hears of it.
    QEventLoop idle;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &idle,
                     &QEventLoop::quit);
    idle.exec();
    int code = 0;
    if (!ConstituentPage(m_window)) {
        fprintf(stderr, "qvhost: the constituent page did not load\n");
        code = 1;
    }
    if (const QString failure = ScreenshotFile::Save(m_window->grab().toImage(), m_options.screenshotFile); !failure.isEmpty()) {
        fprintf(stderr, "qvhost: could not write %s: %s\n", qPrintable(m_options.screenshotFile), qPrintable(failure));
        return 2;
    }
    return code;
}

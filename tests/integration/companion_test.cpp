// The 补回复 companion and its launcher: the companion's window comes forward on
// request, the launcher starts the real program once and afterwards asks it to
// show itself, and a second companion hands over to the first.

#include "companion_window.h"
#include "core/app_state.h"
#include "core/support_files.h"
#include "ui/companion_launcher.h"
#include "ui/companion_protocol.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <vector>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// The ids of the running processes of this program file.
std::vector<pid_t> processesOf(const fs::path& program)
{
    std::vector<pid_t> found;
    std::error_code error;
    const fs::path wanted = fs::canonical(program, error);
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code ignored;
        if (fs::read_symlink(entry.path() / "exe", ignored) == wanted)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

bool companionListens()
{
    QLocalSocket socket;
    socket.connectToServer(companionServerPath());
    return socket.waitForConnected(1000);
}

// What a client gets back for a show request; empty when nobody answers.
QByteArray askToShow()
{
    QLocalSocket socket;
    socket.connectToServer(companionServerPath());
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(kCompanionShowRequest.data(), static_cast<qint64>(kCompanionShowRequest.size()));
    while (!socket.canReadLine() && socket.waitForReadyRead(2000)) {
    }
    return socket.readLine();
}

} // namespace

class CompanionTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowComesForward();
    void launcherStartsTheCompanionOnceAndThenBringsItForward();
    void secondCompanionHandsOverToTheFirst();
    void missingProgramStartsNothing();
    void aSocketOfTheNameInTheSharedTemporaryFolderIsNotTheCompanion();

private:
    fs::path companion() const { return companionProgramPath(m_state.programDir.get()); }

    QTemporaryDir m_runtimeDir;
    QTemporaryDir m_temporaryDir;
    QTemporaryDir m_programDir;
    AppState m_state;
};

void CompanionTest::initTestCase()
{
    QVERIFY(m_runtimeDir.isValid() && m_temporaryDir.isValid() && m_programDir.isValid());
    // The companion's socket lives in the user's runtime folder: this run gets its own (a
    // private folder, as the runtime folder must be), and a temporary folder of its own.
    qputenv("XDG_RUNTIME_DIR", m_runtimeDir.path().toLocal8Bit());
    qputenv("TMPDIR", m_temporaryDir.path().toLocal8Bit());
    QCOMPARE(QDir::tempPath(), m_temporaryDir.path());
    QCOMPARE(companionServerPath(), m_runtimeDir.filePath(QStringLiteral("SVellmartWindow")));
    m_state.programDir.set(m_programDir.path().toStdString());
    QVERIFY(deployProgramCopy(KORVANE_COMPANION_PROGRAM, companion()));
}

void CompanionTest::cleanup()
{
    for (const pid_t pid : processesOf(companion()))
        ::kill(pid, SIGTERM);
    // A process may drop its program file before its socket.
    QTRY_VERIFY(processesOf(companion()).empty() && !companionListens());
}

void CompanionTest::windowComesForward()
{
    CompanionWindow window;
    window.show();
    window.showMinimized();
    QVERIFY(window.isMinimized());
    window.bringForward();
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());

    window.hide();
    window.bringForward();
    QVERIFY(window.isVisible());

    // A window that stays on top is restored and shown like any other.
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.showMinimized();
    window.bringForward();
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

void CompanionTest::launcherStartsTheCompanionOnceAndThenBringsItForward()
{
    CompanionLauncher launcher(m_state);
    QCOMPARE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    // A quick second click while it starts starts nothing.
    QVERIFY(launcher.onSupplementReplyClicked() != CompanionLauncher::Result::Started);
    QTRY_VERIFY(!launcher.isStarting());
    QCOMPARE(processesOf(companion()).size(), size_t{1});

    QCOMPARE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Shown);
    QCOMPARE(askToShow(), QByteArray(kCompanionShownReply.data()));
    QCOMPARE(processesOf(companion()).size(), size_t{1});
}

void CompanionTest::secondCompanionHandsOverToTheFirst()
{
    CompanionLauncher launcher(m_state);
    QCOMPARE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    QTRY_VERIFY(!askToShow().isEmpty());

    QCOMPARE(QProcess::execute(QString::fromStdString(companion().string()), {}), 0);
    QCOMPARE(processesOf(companion()).size(), size_t{1});
}

void CompanionTest::missingProgramStartsNothing()
{
    QTemporaryDir empty;
    AppState state;
    state.programDir.set(empty.path().toStdString());
    CompanionLauncher launcher(state);
    QCOMPARE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Failed);
    QVERIFY(!launcher.isStarting());
}

void CompanionTest::aSocketOfTheNameInTheSharedTemporaryFolderIsNotTheCompanion()
{
    // Another user of the machine listens under the companion's name in the temporary folder,
    // where a socket with a plain name goes.
    QLocalServer impostor;
    QVERIFY(impostor.listen(QString::fromLatin1(kCompanionServerName.data())));
    QVERIFY(impostor.fullServerName().startsWith(QDir::tempPath()));

    CompanionLauncher launcher(m_state);
    QCOMPARE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    QTRY_VERIFY(!askToShow().isEmpty());
    QVERIFY(!impostor.hasPendingConnections());
    QVERIFY(QFileInfo(companionServerPath()).exists());
    QCOMPARE(processesOf(companion()).size(), size_t{1});
}

QTEST_MAIN(CompanionTest)
#include "companion_test.moc"

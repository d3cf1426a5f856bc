// The 补回复 companion and its launcher: the companion's window comes forward on
// request, the launcher starts the real program once and afterwards asks it to
// show itself, and a second companion hands over to the first.

#include "app_harness.h"

#include "companion_window.h"
#include "core/app_state.h"
#include "core/support_files.h"
#include "ui/gui/companion_launcher.h"
#include "ui/gui/companion_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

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

// The runtime and temporary folders of the whole run and a program folder with the companion
// in it; after each case no companion runs and none listens.
class CompanionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void TearDown() override;

    static fs::path companion() { return companionProgramPath(s_folders->state.programDir.get()); }
    static AppState& state() { return s_folders->state; }

private:
    struct Folders {
        QTemporaryDir runtimeDir;
        QTemporaryDir temporaryDir;
        QTemporaryDir programDir;
        AppState state;
    };
    static std::unique_ptr<Folders> s_folders;
};

std::unique_ptr<CompanionTest::Folders> CompanionTest::s_folders;

void CompanionTest::SetUpTestSuite()
{
    s_folders = std::make_unique<Folders>();
    ASSERT_TRUE(s_folders->runtimeDir.isValid() && s_folders->temporaryDir.isValid()
                && s_folders->programDir.isValid());
    // The companion's socket lives in the user's runtime folder: this run gets its own (a
    // private folder, as the runtime folder must be), and a temporary folder of its own.
    qputenv("XDG_RUNTIME_DIR", s_folders->runtimeDir.path().toLocal8Bit());
    qputenv("TMPDIR", s_folders->temporaryDir.path().toLocal8Bit());
    ASSERT_EQ(QDir::tempPath(), s_folders->temporaryDir.path());
    ASSERT_EQ(companionServerPath(), s_folders->runtimeDir.filePath(QStringLiteral("SVellmartWindow")));
    s_folders->state.programDir.set(s_folders->programDir.path().toStdString());
    ASSERT_TRUE(deployProgramCopy(KORVANE_COMPANION_PROGRAM, companion()));
}

void CompanionTest::TearDownTestSuite()
{
    s_folders.reset();
}

void CompanionTest::TearDown()
{
    for (const pid_t pid : processesOf(companion()))
        ::kill(pid, SIGTERM);
    // A process may drop its program file before its socket.
    EXPECT_TRUE(waitFor([] { return processesOf(companion()).empty() && !companionListens(); }));
}

TEST_F(CompanionTest, WindowComesForward)
{
    CompanionWindow window;
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    window.bringForward();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    window.hide();
    window.bringForward();
    EXPECT_TRUE(window.isVisible());

    // A window that stays on top is restored and shown like any other.
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.showMinimized();
    window.bringForward();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(CompanionTest, LauncherStartsTheCompanionOnceAndThenBringsItForward)
{
    CompanionLauncher launcher(state());
    ASSERT_EQ(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    // A quick second click while it starts starts nothing.
    EXPECT_NE(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    ASSERT_TRUE(waitFor([&] { return !launcher.isStarting(); }));
    EXPECT_EQ(processesOf(companion()).size(), size_t{1});

    EXPECT_EQ(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Shown);
    EXPECT_EQ(askToShow(), QByteArray(kCompanionShownReply.data()));
    EXPECT_EQ(processesOf(companion()).size(), size_t{1});
}

TEST_F(CompanionTest, SecondCompanionHandsOverToTheFirst)
{
    CompanionLauncher launcher(state());
    ASSERT_EQ(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    ASSERT_TRUE(waitFor([] { return !askToShow().isEmpty(); }));

    EXPECT_EQ(QProcess::execute(QString::fromStdString(companion().string()), {}), 0);
    EXPECT_EQ(processesOf(companion()).size(), size_t{1});
}

TEST_F(CompanionTest, MissingProgramStartsNothing)
{
    QTemporaryDir empty;
    AppState state;
    state.programDir.set(empty.path().toStdString());
    CompanionLauncher launcher(state);
    EXPECT_EQ(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Failed);
    EXPECT_FALSE(launcher.isStarting());
}

TEST_F(CompanionTest, ASocketOfTheNameInTheSharedTemporaryFolderIsNotTheCompanion)
{
    // Another user of the machine listens under the companion's name in the temporary folder,
    // where a socket with a plain name goes.
    QLocalServer impostor;
    ASSERT_TRUE(impostor.listen(QString::fromLatin1(kCompanionServerName.data())));
    ASSERT_TRUE(impostor.fullServerName().startsWith(QDir::tempPath()));

    CompanionLauncher launcher(state());
    ASSERT_EQ(launcher.onSupplementReplyClicked(), CompanionLauncher::Result::Started);
    ASSERT_TRUE(waitFor([] { return !askToShow().isEmpty(); }));
    EXPECT_FALSE(impostor.hasPendingConnections());
    EXPECT_TRUE(QFileInfo(companionServerPath()).exists());
    EXPECT_EQ(processesOf(companion()).size(), size_t{1});
}

} // namespace

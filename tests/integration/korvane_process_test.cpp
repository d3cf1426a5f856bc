// The real program as a user starts it: the korvane executable with a fresh --home and the
// address of a simulated platform on which the merchant signs in. Everything is checked from
// outside, through what the process leaves behind: the start-up work, the account's folder,
// rule database and operation log, and (on an X server) the floating bar's window with its
// class and the shop's caption.
#include "common/crypto.h"
#include "common/text.h"
#include "common/text_scrambler.h"
#include "core/rule_store.h"
#include "platform-sim/platform_simulator.h"
#include "platform/gui/qt_text.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#ifdef KORVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unistd.h>

using namespace korvane;
using namespace korvane::testing;
namespace fs = std::filesystem;

namespace {

const MerchantProfile kMerchant{"店主小王", "小王的数码店", {}, "010-88886666", 123456789, {}};

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Polls while the program runs; false when the time is up or the program has ended. The limit is
// generous: the program starts Chromium, which a busy machine makes slow.
bool waitUntil(QProcess& program, const std::function<bool()>& condition, int timeoutMs = 90000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        if (program.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(100);
    }
    return condition();
}

// A further start of the program with these arguments, offscreen (a message box would wait for
// an answer), with the environment adjusted; what it wrote to standard error. finished tells
// whether it ended by itself within the time; a program still running then is killed.
struct FurtherStart {
    bool finished = false;
    int exitCode = -1;
    std::string errors;
};

FurtherStart startAgain(const QString& program, const QStringList& arguments,
                        const std::function<void(QProcessEnvironment&)>& adjust,
                        const std::function<bool(const std::string&)>& doneWhen = {}, int timeoutMs = 30000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (adjust)
        adjust(environment);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    FurtherStart result;
    if (!process.waitForStarted(10000))
        return result;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        result.errors += process.readAllStandardError().toStdString();
        if (doneWhen && doneWhen(result.errors))
            break;
    }
    result.finished = process.state() == QProcess::NotRunning;
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.errors += process.readAllStandardError().toStdString();
    result.exitCode = process.exitCode();
    return result;
}

std::set<std::string> profileFolders(const fs::path& home)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home / "User Data", error))
        names.insert(entry.path().filename().string());
    return names;
}

#ifdef KORVANE_HAVE_XCB
// A top-level window of the X server as the desktop sees it.
struct X11Window {
    QByteArray instance;
    QByteArray windowClass;
    QByteArray title;
    bool viewable = false;
};

class X11Windows final
{
public:
    X11Windows() : m_connection(xcb_connect(nullptr, nullptr)) { }
    ~X11Windows() { xcb_disconnect(m_connection); }
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // The first top-level window of the process whose WM_CLASS has that class part (other
    // programs on the same X server, another test's korvane among them, may show one too).
    std::optional<X11Window> findByClass(const QByteArray& windowClass, qint64 pid)
    {
        if (xcb_connection_has_error(m_connection))
            return std::nullopt;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const QList<QByteArray> parts = property(children[i], XCB_ATOM_WM_CLASS).split('\0');
            if (parts.size() < 2 || parts[1] != windowClass || cardinal(children[i], atom("_NET_WM_PID")) != pid)
                continue;
            X11Window window;
            window.instance = parts[0];
            window.windowClass = parts[1];
            window.title = property(children[i], atom("_NET_WM_NAME"));
            const auto attributes = reply(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
            window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            return window;
        }
        return std::nullopt;
    }

private:
    template<typename T>
    static std::unique_ptr<T, decltype(&std::free)> reply(T* answer)
    {
        return {answer, &std::free};
    }
    xcb_atom_t atom(const char* name)
    {
        const auto answer =
            reply(xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, strlen(name), name), nullptr));
        return answer ? answer->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
    QByteArray property(xcb_window_t window, xcb_atom_t name)
    {
        const auto answer = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
        if (!answer || answer->format != 8)
            return {};
        return QByteArray(static_cast<const char*>(xcb_get_property_value(answer.get())),
                          xcb_get_property_value_length(answer.get()));
    }

    std::optional<qint64> cardinal(xcb_window_t window, xcb_atom_t name)
    {
        const auto answer = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!answer || answer->format != 32 || xcb_get_property_value_length(answer.get()) < 4)
            return std::nullopt;
        return *static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
    }

    xcb_connection_t* m_connection;
};
#endif

class KorvaneProcessTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sim = new PlatformSimulator;
        ASSERT_TRUE(s_sim->start());
        s_sim->signIn(kMerchant);
        s_home = new TempDir;
        // A browser profile left behind by an earlier run.
        fs::create_directories(s_home->path() / "User Data" / "earlier-run");
        korvane::testing::writeFileBytes(s_home->path() / "User Data" / "earlier-run" / "Cookies", "old");

        s_program = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!hasDisplay())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        s_program->setProcessEnvironment(environment);
        s_program->setProcessChannelMode(QProcess::ForwardedChannels);
        s_program->start(QStringLiteral(KORVANE_PROGRAM),
                         {QStringLiteral("--platform-url"), QString::fromStdString(s_sim->baseUrl()),
                          QStringLiteral("--home"), qtPath(s_home->path())});
        ASSERT_TRUE(s_program->waitForStarted(10000));
    }
    static void TearDownTestSuite()
    {
        // The program ends only through its exit question; from outside it is terminated.
        s_program->terminate();
        if (!s_program->waitForFinished(10000)) {
            s_program->kill();
            s_program->waitForFinished(5000);
        }
        delete s_program;
        delete s_home;
        s_sim->stop();
        delete s_sim;
    }

    static QProcess& program() { return *s_program; }
    static fs::path home() { return s_home->path(); }
    static QString platformUrl() { return QString::fromStdString(s_sim->baseUrl()); }
    static fs::path accountDir() { return home() / "data" / "店主小王"; }
    static std::string operationLog()
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(accountDir() / "log", error))
            return ansiToUtf8(readFileBytes(entry.path()));
        return {};
    }

private:
    static PlatformSimulator* s_sim;
    static TempDir* s_home;
    static QProcess* s_program;
};

PlatformSimulator* KorvaneProcessTest::s_sim = nullptr;
TempDir* KorvaneProcessTest::s_home = nullptr;
QProcess* KorvaneProcessTest::s_program = nullptr;

} // namespace

TEST_F(KorvaneProcessTest, StartUpWorkRunsBeforeTheBrowserMakesItsProfile)
{
    const char* const files[] = {"data/error.html", "data/test.html", "data/js/jquery.min.js",
                                 "data/images/error.png", "用户使用手册.pdf", "sound/Logon.wav"};
    ASSERT_TRUE(waitUntil(program(), [&] {
        return std::all_of(std::begin(files), std::end(files),
                           [](const char* file) { return fs::is_regular_file(home() / file); });
    })) << "support files missing";
    // The earlier run's profile went; this run's profile is a new folder beside where it was.
    EXPECT_FALSE(fs::exists(home() / "User Data" / "earlier-run"));
    EXPECT_TRUE(waitUntil(program(), [] {
        std::error_code error;
        return fs::exists(home() / "User Data", error) && !fs::is_empty(home() / "User Data", error);
    }, 10000));
}

TEST_F(KorvaneProcessTest, SignedInShopSetsUpTheAccountsStorage)
{
    ASSERT_TRUE(waitUntil(program(), [] {
        const std::string log = operationLog();
        return log.find("创建数据库成功") != std::string::npos;
    })) << "the account was not set up";
    const std::string log = operationLog();
    EXPECT_NE(log.find("    登录    \r\n"), std::string::npos);
    EXPECT_NE(log.find("    创建数据库成功    \r\n"), std::string::npos);
    EXPECT_LT(log.find("登录"), log.find("创建数据库成功"));

    RuleStore rules;
    ASSERT_TRUE(rules.open(accountDir() / "autoreply.db"));
    EXPECT_TRUE(rules.readKeywordRules().empty());
    EXPECT_EQ(rules.readRandomReplies().size(), defaultRandomReplies().size());
}

TEST_F(KorvaneProcessTest, SecondStartOnTheSameFolderEndsAndLeavesTheFirstAlone)
{
    ASSERT_TRUE(waitUntil(program(), [] { return !profileFolders(home()).empty(); })) << "no profile of the first run";
    const std::set<std::string> profiles = profileFolders(home());

    const FurtherStart second = startAgain(
        QStringLiteral(KORVANE_PROGRAM),
        {QStringLiteral("--platform-url"), platformUrl(), QStringLiteral("--home"),
         qtPath(home())},
        {});
    ASSERT_TRUE(second.finished) << second.errors;
    EXPECT_EQ(second.exitCode, 4) << second.errors;
    EXPECT_NE(second.errors.find("Korvane 已在运行"), std::string::npos) << second.errors;
    // The first copy runs on with its profile; the second made none of its own.
    EXPECT_EQ(program().state(), QProcess::Running);
    EXPECT_EQ(profileFolders(home()), profiles);
}

TEST_F(KorvaneProcessTest, RootWithTheSandboxOnIsToldHowToRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Chromium's sandbox refuses root only";
    TempDir otherHome;
    const FurtherStart start = startAgain(
        QStringLiteral(KORVANE_PROGRAM),
        {QStringLiteral("--platform-url"), platformUrl(), QStringLiteral("--home"),
         qtPath(otherHome.path())},
        [](QProcessEnvironment& environment) {
            environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
            environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        });
    ASSERT_TRUE(start.finished) << start.errors;
    EXPECT_EQ(start.exitCode, 3) << start.errors;
    EXPECT_NE(start.errors.find("不能以 root 身份启动"), std::string::npos) << start.errors;
    EXPECT_NE(start.errors.find("QTWEBENGINE_CHROMIUM_FLAGS"), std::string::npos) << start.errors;
    EXPECT_NE(start.errors.find("--no-sandbox"), std::string::npos) << start.errors;
    EXPECT_TRUE(fs::is_empty(otherHome.path()));
}

TEST_F(KorvaneProcessTest, ProgramFolderThatCannotBeWrittenIsReportedAtStart)
{
    // A read-only folder: through its permissions for an ordinary user; root writes anywhere,
    // so for root it is a read-only mount of the folder in a mount namespace of its own.
    TempDir readOnly;
    const QString folder = qtPath(readOnly.path());
    const QStringList korvaneArguments = {QStringLiteral("--platform-url"), platformUrl(), QStringLiteral("--home"),
                                          folder};
    QString program = QStringLiteral(KORVANE_PROGRAM);
    QStringList arguments = korvaneArguments;
    if (::geteuid() != 0) {
        fs::permissions(readOnly.path(), fs::perms::owner_read | fs::perms::owner_exec);
    } else {
        if (std::system("unshare --mount true 2>/dev/null") != 0)
            GTEST_SKIP() << "no mount namespace can be made here";
        program = QStringLiteral("unshare");
        arguments = {QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\""),
                     QStringLiteral("sh"), folder, QStringLiteral(KORVANE_PROGRAM)};
        arguments += korvaneArguments;
    }
    const std::string report = "程序文件夹不能写入：" + readOnly.path().string();
    const FurtherStart start = startAgain(program, arguments, {}, [&](const std::string& errors) {
        return errors.find(report) != std::string::npos;
    });
    fs::permissions(readOnly.path(), fs::perms::owner_all);
    EXPECT_NE(start.errors.find(report), std::string::npos) << start.errors;
    // It is a report, not the end: the program went on.
    EXPECT_FALSE(start.finished) << start.errors;
}

TEST_F(KorvaneProcessTest, ProgramFolderThatCannotBeMadeIsSaidInChineseAndEndsTheStart)
{
    TempDir dir;
    writeFileBytes(dir.path() / "file", "x");
    const fs::path home = dir.path() / "file" / "Korvane";
    const FurtherStart start = startAgain(
        QStringLiteral(KORVANE_PROGRAM),
        {QStringLiteral("--platform-url"), platformUrl(), QStringLiteral("--home"), qtPath(home)}, {});
    ASSERT_TRUE(start.finished) << start.errors;
    EXPECT_EQ(start.exitCode, 1) << start.errors;
    EXPECT_NE(start.errors.find("korvane: 无法使用程序文件夹：" + home.string() + "\n"), std::string::npos)
        << start.errors;
    EXPECT_NE(start.errors.find("是一个文件，不是文件夹"), std::string::npos) << start.errors;
    EXPECT_EQ(readFileBytes(dir.path() / "file"), "x");
}

TEST_F(KorvaneProcessTest, FloatingBarWindowCarriesItsClassAndTheShopsCaption)
{
#ifdef KORVANE_HAVE_XCB
    if (!hasDisplay())
        GTEST_SKIP() << "no X server: the window class is an X11 property";
    // The bar's caption is the encoded text of the shop name and the shop id.
    const QByteArray caption = QByteArray::fromStdString(
        ansiToUtf8(scrambleText(gbk(kMerchant.shopName) + "|" + std::to_string(kMerchant.mallId), md5Hex(scrambleKeyText))));
    X11Windows windows;
    std::optional<X11Window> bar;
    ASSERT_TRUE(waitUntil(program(), [&] {
        bar = windows.findByClass("VellmartWindow", program().processId());
        return bar && bar->viewable && bar->title == caption;
    })) << "no shown floating bar with the shop's caption: "
       << (bar ? "its bar is " + std::string(bar->viewable ? "shown" : "not shown") + " with the caption \""
                     + bar->title.toStdString() + "\""
               : std::string("the program has no window of that class"));
    EXPECT_EQ(bar->instance, "korvane");
#else
    GTEST_SKIP() << "built without xcb";
#endif
}

TEST_F(KorvaneProcessTest, EverythingInTheProgramFolderIsTheUsersAlone)
{
    // The folder itself was made open to others (as a test's temporary folder is); the program
    // closes it, and everything it writes (support files, the browser profile, the account's
    // folder, settings, rule database, log) is made for its user alone.
    ASSERT_TRUE(waitUntil(program(), [] { return fs::exists(accountDir() / "autoreply.db"); }));
    const auto mode = [](const fs::path& path) { return fs::symlink_status(path).permissions(); };
    EXPECT_EQ(mode(home()) & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    std::vector<std::string> open;
    std::size_t files = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(home(), error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error)
            break;
        if (it->is_symlink())
            continue;
        files += it->is_regular_file() ? 1 : 0;
        if ((mode(it->path()) & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
            open.push_back(fs::relative(it->path(), home()).string());
    }
    EXPECT_GT(files, 10u);
    EXPECT_TRUE(open.empty()) << open.size() << " entries open to others, for example " << open.front();
    EXPECT_EQ(mode(accountDir() / "autoreply.db"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home() / "data" / "error.html"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(home() / "User Data"), fs::perms::owner_all);
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

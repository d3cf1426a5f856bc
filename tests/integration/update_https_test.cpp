// The update check and the updater against a local HTTPS server whose
// certificate comes from an authority made for this run.

#include "common/crypto.h"
#include "core/app_state.h"
#include "core/program_options.h"
#include "core/update_check.h"
#include "core/update_install.h"
#include "support/fake_worker_clock.h"
#include "support/recording_shell.h"
#include "support/test_files.h"
#include "support/wait_until.h"
#include "test_tls.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sys/wait.h>
#include <thread>

using namespace korvane;
using namespace korvane::testing;

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldProgram = "#!/bin/sh\necho old\n";
constexpr const char* kNewProgram = "#!/bin/sh\necho new\n";

// How the download is served.
enum class DownloadShape {
    Whole,           // the program, with its length
    TooBigUnsized,   // more than a download may bring, without a length (chunked)
    TooBigAnnounced, // a length over the limit announced in the header
    CutShort,        // half of the announced length, then the connection closes
};

// The update host: the update page and one download.
class UpdateServer final
{
public:
    explicit UpdateServer(const TestCertificates& certificates)
        : m_server(certificates.serverCertificate.c_str(), certificates.serverKey.c_str())
    {
        m_server.Get("/update/update.html", [this](const httplib::Request&, httplib::Response& response) {
            pageRequested = true;
            while (holdPage && !releasePage)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content(get(m_page), "text/html");
        });
        // HEAD requests are answered by the GET handler, without the body.
        m_server.Get("/download/korvane", [this](const httplib::Request&, httplib::Response& response) {
            if (!downloadAvailable) {
                response.status = 404;
                return;
            }
            serveDownload(response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~UpdateServer()
    {
        releasePage = true;
        m_server.stop();
        m_thread.join();
    }

    std::string url(std::string_view path) const { return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path); }

    // The page line for a version, with the digest of the program served now (or none).
    void publish(const std::string& version, bool withDigest = true)
    {
        std::string line = "Korvane;NewVersion:" + version + ";DownloadAdd:" + url("/download/korvane")
                           + ";UpdateTime:2026-12-01;";
        if (withDigest)
            line += "SHA256:" + sha256Hex(get(m_program)) + ";";
        set(m_page, "<html><body>\r\n" + line + "\r\n</body></html>\r\n");
    }
    void serve(std::string program) { set(m_program, std::move(program)); }

    std::atomic<bool> downloadAvailable{true};
    std::atomic<DownloadShape> downloadShape{DownloadShape::Whole};
    std::atomic<size_t> bytesSent{0};  // body bytes the download handed to the connection
    std::atomic<bool> holdPage{false};
    std::atomic<bool> releasePage{false};
    std::atomic<bool> pageRequested{false};

private:
    static constexpr size_t kChunk = 64 * 1024;

    void serveDownload(httplib::Response& response)
    {
        // Writes up to one chunk of filler bytes.
        const auto filler = [this, chunk = std::string(kChunk, 'x')](size_t, size_t length, httplib::DataSink& sink) {
            const size_t size = std::min(length, kChunk);
            bytesSent += size;
            return sink.write(chunk.data(), size);
        };
        switch (downloadShape.load()) {
        case DownloadShape::Whole:
            response.set_content(get(m_program), "application/octet-stream");
            return;
        case DownloadShape::TooBigUnsized:
            response.set_chunked_content_provider("application/octet-stream",
                                                  [this, filler, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                                      if (sent >= kMaxUpdateDownloadBytes + kChunk) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      sent += kChunk;
                                                      return filler(sent, kChunk, sink);
                                                  });
            return;
        case DownloadShape::TooBigAnnounced:
            response.set_content_provider(kMaxUpdateDownloadBytes + 1, "application/octet-stream", filler);
            return;
        case DownloadShape::CutShort:
            response.set_content_provider(200000, "application/octet-stream",
                                          [filler](size_t offset, size_t length, httplib::DataSink& sink) {
                                              return offset < 100000 && filler(offset, length, sink);
                                          });
            return;
        }
    }

    std::string get(const std::string& value) const
    {
        std::lock_guard lock(m_mutex);
        return value;
    }
    void set(std::string& target, std::string value)
    {
        std::lock_guard lock(m_mutex);
        target = std::move(value);
    }

    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::string m_page;
    std::string m_program = kNewProgram;
};

class UpdateHttpsTest : public ::testing::Test, public UpdatePrompt
{
protected:
    UpdateHttpsTest() : m_certificates(makeTestCertificates(m_certificateDir.path())), m_server(m_certificates)
    {
        m_state.programDir.set(m_programDir.path());
        m_state.fileVersionInfo.set(FileVersionInfo{"1.0.0.0"});
        m_state.updateUrl.set(m_server.url("/update/update.html"));
        m_state.platformUrl.set("https://mms.example");
        writeFileBytes(m_executableDir.path() / "korvane-updater", "#!/bin/sh\n");
        writeFileBytes(program(), kOldProgram);
        fs::permissions(program(), fs::perms::owner_all);
        m_server.publish("1.1.0.0");
    }

    bool askToUpdate(std::string_view question, std::string_view caption) override
    {
        m_questions.emplace_back(question);
        m_caption = caption;
        if (m_onQuestion)
            m_onQuestion();
        return m_answer;
    }
    void tell(std::string_view message, std::string_view caption) override
    {
        m_messages.emplace_back(message);
        m_caption = caption;
    }
    void endProgram() override { ++m_ends; }

    UpdateCheckOptions trusting() const
    {
        UpdateCheckOptions options;
        options.http.caBundle = m_certificates.caCertificate;
        return options;
    }

    UpdateOutcome check(UpdateCheckOptions options)
    {
        UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"},
                              std::move(options), m_clock);
        checker.start();
        checker.wait();
        return checker.outcome().value_or(UpdateOutcome::NoUpdateAddress);
    }

    InstallResult install()
    {
        InstallOptions options;
        options.http.caBundle = m_certificates.caCertificate;
        return installUpdate(updateDir(), options);
    }

    // The program folder of --home and the executable's folder are apart, as with the demo and
    // with an unpacked copy whose data lives elsewhere.
    fs::path program() const { return m_executableDir.path() / "korvane"; }
    fs::path updateDir() const { return m_programDir.path() / "update"; }
    fs::path updater() const { return updateDir() / "korvane-updater"; }

    // A program that writes the arguments it was started with into `file`, one a line.
    static std::string argumentWriter(const fs::path& file)
    {
        return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + file.string() + "'\n";
    }
    // What such a program wrote once it ran on its own (waited for).
    static std::string writtenArguments(const fs::path& file)
    {
        waitUntil([&] { return !readFileBytes(file).empty(); });
        return readFileBytes(file);
    }
    // The options of this fixture's run, as such a program writes them.
    std::string runOptions() const
    {
        return "--home\n" + m_programDir.path().string() + "\n--platform-url\nhttps://mms.example\n--update-url\n"
               + m_server.url("/update/update.html") + "\n";
    }
    // Runs the updater program offscreen; its exit code, and what it wrote to standard error.
    int runUpdater(std::string& errors) const
    {
        const fs::path errorFile = m_programDir.path() / "errors.txt";
        const std::string command =
            "QT_QPA_PLATFORM=offscreen '" + updater().string() + "' 2>'" + errorFile.string() + "'";
        const int status = std::system(command.c_str());
        errors = readFileBytes(errorFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The instructions the hand-over writes for this fixture.
    std::string instructions() const
    {
        return "[update]\r\nurl=" + m_server.url("/download/korvane") + "\r\ncatalog="
               + (m_executableDir.path() / "").string() + "\r\nfilename=korvane\r\nsha256="
               + sha256Hex(kNewProgram) + "\r\nhome=" + m_programDir.path().string()
               + "\r\nplatform-url=https://mms.example\r\nupdate-url=" + m_server.url("/update/update.html")
               + "\r\n";
    }

    TempDir m_certificateDir;
    TempDir m_programDir;
    TempDir m_executableDir;
    TestCertificates m_certificates;
    UpdateServer m_server;
    AppState m_state;
    fakes::RecordingShell m_shell;
    fakes::FakeWorkerClock m_clock;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_messages;
    std::string m_caption;
    bool m_answer = true;
    std::function<void()> m_onQuestion;
    int m_ends = 0;
};

TEST_F(UpdateHttpsTest, NewerVersionIsOfferedAndHandedOverToTheUpdater)
{
    size_t runsAtThePause = 0;
    m_clock.setHook([&](std::chrono::milliseconds) { runsAtThePause = m_shell.calls().size(); });
    EXPECT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    // The instructions are written, a tenth of a second passes, then the updater starts.
    EXPECT_EQ(m_clock.sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100)});
    EXPECT_EQ(runsAtThePause, 0u);

    EXPECT_EQ(m_questions, std::vector<std::string>{updateQuestion("1.0.0.0", "1.1.0.0")});
    EXPECT_EQ(m_caption, updateQuestionCaption());
    EXPECT_EQ(m_shell.calls(), std::vector<std::string>{"run " + updater().string()});
    EXPECT_EQ(m_ends, 1);

    EXPECT_EQ(readFileBytes(updateDir() / "temp.ini"), instructions());
    EXPECT_EQ(readFileBytes(updateDir() / "key.ini"), "[update]\r\nkey=" + md5Hex(instructions()) + "\r\n");

    // The updater's part: the download matches the published digest; the executable is replaced
    // where it lives, and is to start again on its program folder with its options.
    const InstallResult result = install();
    EXPECT_EQ(result.outcome, InstallOutcome::Installed) << result.detail;
    EXPECT_EQ(result.program, program());
    EXPECT_EQ(readFileBytes(program()), kNewProgram);
    EXPECT_EQ(result.arguments, (std::vector<std::string>{"--home", m_programDir.path().string(), "--platform-url",
                                                          "https://mms.example", "--update-url",
                                                          m_server.url("/update/update.html")}));
    EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
    EXPECT_FALSE(fs::exists(m_programDir.path() / "korvane"));
}

TEST_F(UpdateHttpsTest, InstalledPackageSaysThePackageManagerUpdatesIt)
{
    writeFileBytes(m_executableDir.path() / kInstalledMarker, "");
    EXPECT_EQ(check(trusting()), UpdateOutcome::PackageManaged);
    EXPECT_EQ(m_messages, std::vector<std::string>{packageUpdateMessage("1.0.0.0", "1.1.0.0")});
    EXPECT_EQ(m_caption, updateQuestionCaption());
    EXPECT_TRUE(m_questions.empty());
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.ini"));
}

TEST_F(UpdateHttpsTest, DownloadThatIsTooBigOrCutShortChangesNothing)
{
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    for (const DownloadShape shape :
         {DownloadShape::TooBigUnsized, DownloadShape::TooBigAnnounced, DownloadShape::CutShort}) {
        m_server.downloadShape = shape;
        m_server.bytesSent = 0;
        const InstallResult result = install();
        EXPECT_EQ(result.outcome, InstallOutcome::DownloadFailed) << static_cast<int>(shape) << " " << result.detail;
        EXPECT_EQ(readFileBytes(program()), kOldProgram);
        EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
        // The transfer ended at the limit, not at the end of what the server would send.
        EXPECT_LE(m_server.bytesSent.load(), kMaxUpdateDownloadBytes + 4 * 1024 * 1024);
    }
}

TEST_F(UpdateHttpsTest, UpdaterRefusesADownloadWhoseDigestDiffers)
{
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    m_server.serve("#!/bin/sh\necho not what was published\n");

    EXPECT_EQ(install().outcome, InstallOutcome::DigestMismatch);
    EXPECT_EQ(readFileBytes(program()), kOldProgram);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
}

TEST_F(UpdateHttpsTest, NothingIsAskedUnlessANewerVerifiableDownloadAnswers)
{
    struct Case {
        const char* name;
        const char* current;
        const char* published;
        bool withDigest;
        bool downloadAvailable;
        UpdateOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"the running version itself", "1.0.0.0", "1.0.0.0", true, true, UpdateOutcome::NotNewer},
        {"an older version", "1.0.0.0", "0.9.9.9", true, true, UpdateOutcome::NotNewer},
        {"a version that is smaller as text", "3.35.0.0", "3.100.0.0", true, true, UpdateOutcome::NotNewer},
        {"no digest on the page", "1.0.0.0", "1.1.0.0", false, true, UpdateOutcome::NoOffer},
        {"a download that answers 404", "1.0.0.0", "1.1.0.0", true, false, UpdateOutcome::DownloadUnavailable},
    };
    for (const Case& c : cases) {
        m_state.fileVersionInfo.set(FileVersionInfo{c.current});
        m_server.publish(c.published, c.withDigest);
        m_server.downloadAvailable = c.downloadAvailable;
        EXPECT_EQ(check(trusting()), c.outcome) << c.name;
    }
    EXPECT_TRUE(m_questions.empty());
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_FALSE(fs::exists(updateDir() / "temp.ini"));
}

TEST_F(UpdateHttpsTest, ServerThatIsNotTrustedGivesNoPage)
{
    // Without the test authority, the system's store decides, and it does not know it.
    EXPECT_EQ(check(UpdateCheckOptions{}), UpdateOutcome::NoPage);
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(UpdateHttpsTest, CancelLeavesEverythingAsItWas)
{
    m_answer = false;
    EXPECT_EQ(check(trusting()), UpdateOutcome::Declined);
    EXPECT_EQ(m_questions.size(), 1u);
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.ini"));
}

TEST_F(UpdateHttpsTest, UpdaterDeletedBeforeOkMeansNoHandOver)
{
    m_onQuestion = [this] { fs::remove(updater()); };
    EXPECT_EQ(check(trusting()), UpdateOutcome::UpdaterMissing);
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.ini"));
}

// A program folder whose name ends in a blank would come back from temp.ini without it, and the
// updater would start the program on another folder: the user is told, and the program runs on.
TEST_F(UpdateHttpsTest, ProgramFolderEndingInABlankIsRefusedBeforeTheHandOver)
{
    const fs::path home = m_programDir.path() / "Korvane data ";
    fs::create_directory(home);
    m_state.programDir.set(home);
    EXPECT_EQ(check(trusting()), UpdateOutcome::HandOverFailed);
    EXPECT_EQ(m_questions.size(), 1u);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(home.string()), std::string::npos) << m_messages[0];
    EXPECT_EQ(m_caption, updateQuestionCaption());
    EXPECT_TRUE(m_shell.calls().empty());
    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(fs::exists(home / "update" / "key.ini"));
}

TEST_F(UpdateHttpsTest, StopRequestEndsAFetchThatHangs)
{
    m_server.holdPage = true;
    UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"}, trusting());
    std::stop_source stop;
    UpdateOutcome outcome = UpdateOutcome::HandedOver;
    std::thread worker([&] { outcome = checker.checkForUpdate(stop.get_token()); });
    EXPECT_TRUE(waitUntil([&] { return m_server.pageRequested.load(); })) << "the update page was not asked for";
    stop.request_stop();
    worker.join();
    EXPECT_EQ(outcome, UpdateOutcome::Stopped);
    EXPECT_TRUE(m_questions.empty());
}

// The updater program itself, as the hand-over starts it: it replaces the executable in the
// executable's own folder (not in the program folder of --home) and starts it again with the
// options it ran with. The updater trusts the system's authorities only, so it runs in a mount
// namespace of its own in which the test authority stands in for the system's bundle; where no
// such namespace can be made (no rights for it), the test is skipped.
TEST_F(UpdateHttpsTest, UpdaterProgramReplacesTheExecutableAndStartsItAgainWithItsOptions)
{
    const fs::path systemBundle = "/etc/ssl/certs/ca-certificates.crt";
    if (!fs::exists(systemBundle) || std::system("unshare --mount true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";

    const fs::path started = m_certificateDir.path() / "started.txt";
    const std::string newProgram = argumentWriter(started);
    m_server.serve(newProgram);
    m_server.publish("1.1.0.0");
    fs::copy_file(KORVANE_UPDATER_PROGRAM, m_executableDir.path() / "korvane-updater",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    ASSERT_EQ(readFileBytes(updater()), readFileBytes(KORVANE_UPDATER_PROGRAM));

    const fs::path errors = m_programDir.path() / "errors.txt";
    const std::string command = "unshare --mount sh -c \"mount --bind '" + m_certificates.caCertificate.string()
                                + "' " + systemBundle.string() + " && QT_QPA_PLATFORM=offscreen exec '"
                                + updater().string() + "'\" 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readFileBytes(errors);
    EXPECT_EQ(readFileBytes(program()), newProgram);

    // The new program runs on its own; it writes its arguments and ends.
    EXPECT_EQ(writtenArguments(started), runOptions());
}

// The updater program itself, when the download fails (here: the updater trusts the system's
// authorities only, which do not know the test server): the message, then the unchanged program
// starts again with the options it ran with, since the copy that handed over has ended.
TEST_F(UpdateHttpsTest, UpdaterProgramStartsTheUnchangedProgramAgainAfterAFailedUpdate)
{
    const fs::path started = m_certificateDir.path() / "started.txt";
    const std::string oldProgram = argumentWriter(started);
    writeFileBytes(program(), oldProgram);
    fs::copy_file(KORVANE_UPDATER_PROGRAM, m_executableDir.path() / "korvane-updater",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);

    std::string errors;
    EXPECT_EQ(runUpdater(errors), 1);
    EXPECT_NE(errors.find("korvane-updater: 下载新版本失败，原程序没有改动。"), std::string::npos) << errors;
    EXPECT_EQ(readFileBytes(program()), oldProgram);
    EXPECT_EQ(writtenArguments(started), runOptions());
}

// The updater program itself: instructions whose key does not match are refused.
TEST_F(UpdateHttpsTest, UpdaterProgramRefusesInstructionsWithABadKey)
{
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    fs::copy_file(KORVANE_UPDATER_PROGRAM, updater(), fs::copy_options::overwrite_existing);
    writeFileBytes(updateDir() / "key.ini", "[update]\r\nkey=" + md5Hex("other instructions") + "\r\n");

    std::string errors;
    EXPECT_EQ(runUpdater(errors), 1);
    EXPECT_NE(errors.find("更新说明文件校验失败"), std::string::npos) << errors;
    EXPECT_EQ(readFileBytes(program()), kOldProgram);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
}

} // namespace

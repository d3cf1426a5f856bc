// The update check and the updater against a local HTTPS server whose
// certificate comes from an authority made for this run.

#include "common/crypto.h"
#include "core/app_state.h"
#include "core/update_check.h"
#include "core/update_install.h"
#include "fakes/recording_shell.h"
#include "test_files.h"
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
            response.set_content(get(m_program), "application/octet-stream");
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

    // The page line for a version, with the digest of what is served (or none).
    void publish(const std::string& version, bool withDigest = true)
    {
        std::string line = "Korvane;NewVersion:" + version + ";DownloadAdd:" + url("/download/korvane")
                           + ";UpdateTime:2026-12-01;";
        if (withDigest)
            line += "SHA256:" + sha256Hex(kNewProgram) + ";";
        set(m_page, "<html><body>\r\n" + line + "\r\n</body></html>\r\n");
    }
    void serve(std::string program) { set(m_program, std::move(program)); }

    std::atomic<bool> downloadAvailable{true};
    std::atomic<bool> holdPage{false};
    std::atomic<bool> releasePage{false};
    std::atomic<bool> pageRequested{false};

private:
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
                              std::move(options));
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

    fs::path program() const { return m_programDir.path() / "korvane"; }
    fs::path updateDir() const { return m_programDir.path() / "update"; }
    fs::path updater() const { return updateDir() / "korvane-updater"; }

    TempDir m_certificateDir;
    TempDir m_programDir;
    TempDir m_executableDir;
    TestCertificates m_certificates;
    UpdateServer m_server;
    AppState m_state;
    fakes::RecordingShell m_shell;
    std::vector<std::string> m_questions;
    std::string m_caption;
    bool m_answer = true;
    std::function<void()> m_onQuestion;
    int m_ends = 0;
};

TEST_F(UpdateHttpsTest, NewerVersionIsOfferedAndHandedOverToTheUpdater)
{
    EXPECT_EQ(check(trusting()), UpdateOutcome::HandedOver);

    EXPECT_EQ(m_questions, std::vector<std::string>{updateQuestion("1.0.0.0", "1.1.0.0")});
    EXPECT_EQ(m_caption, updateQuestionCaption());
    EXPECT_EQ(m_shell.calls(), std::vector<std::string>{"run " + updater().string()});
    EXPECT_EQ(m_ends, 1);

    const std::string instructions = "[update]\r\nurl=" + m_server.url("/download/korvane") + "\r\ncatalog="
                                     + (m_programDir.path() / "").string() + "\r\nfilename=korvane\r\nsha256="
                                     + sha256Hex(kNewProgram) + "\r\n";
    EXPECT_EQ(readFileBytes(updateDir() / "temp.ini"), instructions);
    EXPECT_EQ(readFileBytes(updateDir() / "key.ini"), "[update]\r\nkey=" + md5Hex(instructions) + "\r\n");

    // The updater's part: the download matches the published digest.
    const InstallResult result = install();
    EXPECT_EQ(result.outcome, InstallOutcome::Installed) << result.detail;
    EXPECT_EQ(readFileBytes(program()), kNewProgram);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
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

TEST_F(UpdateHttpsTest, StopRequestEndsAFetchThatHangs)
{
    m_server.holdPage = true;
    UpdateChecker checker(m_state, *this, m_shell, ProgramFiles{m_executableDir.path(), "korvane"}, trusting());
    std::stop_source stop;
    UpdateOutcome outcome = UpdateOutcome::HandedOver;
    std::thread worker([&] { outcome = checker.checkForUpdate(stop.get_token()); });
    while (!m_server.pageRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop.request_stop();
    worker.join();
    EXPECT_EQ(outcome, UpdateOutcome::Stopped);
    EXPECT_TRUE(m_questions.empty());
}

// The updater program itself: instructions whose key does not match are refused.
TEST_F(UpdateHttpsTest, UpdaterProgramRefusesInstructionsWithABadKey)
{
    ASSERT_EQ(check(trusting()), UpdateOutcome::HandedOver);
    fs::copy_file(KORVANE_UPDATER_PROGRAM, updater(), fs::copy_options::overwrite_existing);
    writeFileBytes(updateDir() / "key.ini", "[update]\r\nkey=" + md5Hex("other instructions") + "\r\n");

    const fs::path errors = m_programDir.path() / "errors.txt";
    const std::string command =
        "QT_QPA_PLATFORM=offscreen '" + updater().string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFileBytes(errors).find("更新说明文件校验失败"), std::string::npos) << readFileBytes(errors);
    EXPECT_EQ(readFileBytes(program()), kOldProgram);
    EXPECT_FALSE(fs::exists(updateDir() / "temp.exe"));
}

} // namespace

/*
 * Checks the update page on a worker thread. When the page offers a newer version whose download
 * answers, the user is asked, and the program hands over to the updater. checkForUpdate runs each
 * stage in turn and returns the UpdateOutcome of the first stage that ends the check. start runs
 * it on a jthread whose result is kept under m_mutex for outcome to read; the destructor requests
 * a stop and joins. The hand-over is an ini file of instructions plus a second file holding its
 * MD5, both written into the updater's folder before the updater starts and the program is told to
 * end.
 */
#include "core/update_check.h"

#include "common/crypto.h"
#include "common/file_io.h"
#include "common/regex_helper.h"
#include "common/text.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "core/program_options.h"
#include "platform/shell.h"
#include "platform/worker_clock.h"

#include <chrono>

#include <system_error>

namespace korvane {

namespace fs = std::filesystem;

namespace {

// The digest field right after the matched line.
constexpr std::string_view kDigestPattern = "^SHA256:([0-9a-f]{64});";
// An update page is a short text; anything longer is not one.
constexpr size_t kMaxPageBytes = 1024 * 1024;
// The pause between writing the updater's instructions and starting it.
constexpr std::chrono::milliseconds kHandOverPause{100};

} // namespace

std::optional<UpdateOffer> parseUpdatePage(std::string_view page)
{
    RegexHelper line;
    if (!line.execute(kUpdatePagePattern, page, false) || line.matchCount() < 1)
        return std::nullopt;
    // The position is where the matched line begins in the page; the digest is looked for only in
    // the text that follows it. A SHA256 field elsewhere in the page is therefore not taken.
    int position = 0;
    const std::string matched = line.matchText(1, &position);
    const std::string_view rest = page.substr(static_cast<size_t>(position) + matched.size());

    RegexHelper digest;
    if (!digest.execute(kDigestPattern, rest, false, false, false) || digest.matchCount() < 1)
        return std::nullopt;
    // The offer is the line's two groups plus the digest, which is kept in lower case.
    return UpdateOffer{line.subMatchText(1, 1), line.subMatchText(1, 2), asciiLower(digest.subMatchText(1, 1))};
}

bool isNewerVersion(std::string_view newVersion, std::string_view currentVersion)
{
    const size_t common = std::min(newVersion.size(), currentVersion.size());
    for (size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(newVersion[i]);
        const auto b = static_cast<unsigned char>(currentVersion[i]);
        if (a != b)
            return a > b;
    }
    return newVersion.size() > currentVersion.size();
}

std::string updateQuestion(std::string_view currentVersion, std::string_view newVersion)
{
    // The texts are GBK with CRLF line breaks; the version strings are appended as they are.
    return gbk("检测到新版本，是否更新到最新版?\r\n当前版本：") + std::string(currentVersion) + gbk("\r\n更新版本：")
           + std::string(newVersion);
}

std::string updateQuestionCaption()
{
    return gbk("软件更新");
}

std::string packageUpdateMessage(std::string_view currentVersion, std::string_view newVersion)
{
    return gbk("检测到新版本。\r\n当前版本：") + std::string(currentVersion) + gbk("\r\n更新版本：")
           + std::string(newVersion) + gbk("\r\nKorvane 是由系统的软件包安装的，请用软件包管理器更新。");
}

bool writeHandOver(const fs::path& updateDir, const HandOver& handOver)
{
    std::error_code ignored;
    // Files of an earlier hand-over, including its download, are removed first, so a failed write
    // cannot leave old instructions or an old key next to new ones.
    for (std::string_view name : {kHandOverFile, kHandOverKeyFile, kDownloadFile})
        fs::remove(updateDir / name, ignored);

    const fs::path instructions = updateDir / kHandOverFile;
    // The chain stops at the first key that fails to write, and the function then returns false.
    const bool written = writeIniString(instructions, kHandOverSection, "url", handOver.url)
                         && writeIniString(instructions, kHandOverSection, "catalog", handOver.catalog)
                         && writeIniString(instructions, kHandOverSection, "filename", handOver.filename)
                         && writeIniString(instructions, kHandOverSection, "sha256", handOver.sha256)
                         && writeIniString(instructions, kHandOverSection, "home", handOver.home)
                         && writeIniString(instructions, kHandOverSection, "platform-url", handOver.platformUrl)
                         && writeIniString(instructions, kHandOverSection, "update-url", handOver.updateUrl);
    // The key is the MD5 of the instructions file as it was actually written, read back from disk,
    // so it covers the exact bytes the ini writer produced.
    std::string content;
    if (!written || readWholeFile(instructions, content) != FileReadResult::Read)
        return false;
    return writeIniString(updateDir / kHandOverKeyFile, kHandOverSection, "key", md5Hex(content));
}

std::string handOverFailureMessage(const HandOver& handOver, const fs::path& updateDir)
{
    for (const std::string* value : {&handOver.url, &handOver.catalog, &handOver.filename, &handOver.home,
                                     &handOver.platformUrl, &handOver.updateUrl}) {
        // A value that trimBlanks shortens has blanks at one of its ends, for example " /home/x".
        // The first such value is named in the message. The digest is not checked, since it comes
        // only from the page pattern.
        if (trimBlanks(*value).size() != value->size())
            return gbk("没有进行更新：路径或地址“") + utf8ToAnsi(*value)
                   + gbk("”的开头或结尾有空格，更新程序无法原样接过它。请换用开头和结尾都没有空格的文件夹后再更新。");
    }
    // When no value has outer blanks, the failure lies in writing to the folder itself.
    return gbk("没有进行更新：无法在文件夹 ") + utf8ToAnsi(updateDir.string()) + gbk(" 中写入更新说明。");
}

UpdateChecker::UpdateChecker(AppState& state, UpdatePrompt& prompt, Shell& shell, ProgramFiles programFiles,
                             UpdateCheckOptions options)
    : UpdateChecker(state, prompt, shell, std::move(programFiles), std::move(options), steadyWorkerClock())
{
}

UpdateChecker::UpdateChecker(AppState& state, UpdatePrompt& prompt, Shell& shell, ProgramFiles programFiles,
                             UpdateCheckOptions options, WorkerClock& clock)
    : m_state(state), m_prompt(prompt), m_shell(shell), m_programFiles(std::move(programFiles)),
      m_options(std::move(options)), m_clock(clock)
{
}

UpdateChecker::~UpdateChecker()
{
    // Stop is requested before joining, so a running check leaves at its next stop test instead of
    // holding the destructor for the whole check.
    m_thread.request_stop();
    wait();
}

void UpdateChecker::start()
{
    // A second start while a thread exists does nothing, and with no update address no thread is
    // made, so outcome stays empty.
    if (m_thread.joinable() || m_state.updateUrl.get().empty())
        return;
    m_thread = std::jthread([this](std::stop_token stop) {
        const UpdateOutcome outcome = checkForUpdate(stop);
        // The lock pairs with outcome(), which another thread may call while this result is
        // stored.
        std::lock_guard lock(m_mutex);
        m_outcome = outcome;
    });
}

void UpdateChecker::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<UpdateOutcome> UpdateChecker::outcome() const
{
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

void UpdateChecker::ensureUpdater() const
{
    // Written when missing, and replaced when it is not the updater beside the executable.
    const fs::path updater = updaterProgramPath(m_state.programDir.get());
    std::error_code ignored;
    fs::create_directory(updater.parent_path(), ignored);
    deployProgramCopy(m_programFiles.executableDir / updater.filename(), updater);
}

UpdateOutcome UpdateChecker::checkForUpdate(std::stop_token stop)
{
    const std::string pageUrl = m_state.updateUrl.get();
    if (pageUrl.empty())
        return UpdateOutcome::NoUpdateAddress;
    // The updater copy is refreshed before the page is fetched, so it follows the executable even
    // when no update is offered.
    ensureUpdater();

    HttpOptions http = m_options.http;
    http.stop = stop;
    http.maxBytes = kMaxPageBytes;
    const HttpResponse page = httpGet(pageUrl, http);
    // Stop is tested after each blocking request, and a stopped check reports Stopped instead of
    // judging a cut-off reply.
    if (stop.stop_requested())
        return UpdateOutcome::Stopped;
    if (!page.error.empty() || page.body.empty())
        return UpdateOutcome::NoPage;

    const std::optional<UpdateOffer> offer = parseUpdatePage(page.body);
    if (!offer)
        return UpdateOutcome::NoOffer;
    const std::string current = m_state.fileVersionInfo.get().fileVersion;
    if (!isNewerVersion(offer->version, current))
        return UpdateOutcome::NotNewer;
    // An installed package is only told about the new version; nothing is downloaded or handed
    // over.
    if (isInstalledPackage(m_programFiles.executableDir)) {
        m_prompt.tell(packageUpdateMessage(current, offer->version), updateQuestionCaption());
        return UpdateOutcome::PackageManaged;
    }

    // The page's size limit is not carried over to the HEAD request for the download.
    http.maxBytes = 0;
    const long status = httpHeadStatus(offer->downloadUrl, http);
    if (stop.stop_requested())
        return UpdateOutcome::Stopped;
    // Any status but 200, including a failed request, ends the check as DownloadUnavailable.
    if (status != 200)
        return UpdateOutcome::DownloadUnavailable;

    if (!m_prompt.askToUpdate(updateQuestion(current, offer->version), updateQuestionCaption()))
        return stop.stop_requested() ? UpdateOutcome::Stopped : UpdateOutcome::Declined;
    if (stop.stop_requested())
        return UpdateOutcome::Stopped;

    const fs::path programDir = m_state.programDir.get();
    const fs::path updater = updaterProgramPath(programDir);
    std::error_code error;
    // The updater copy may have failed to deploy in ensureUpdater; without it there is nothing to
    // hand over to.
    if (!fs::is_regular_file(updater, error))
        return UpdateOutcome::UpdaterMissing;
    // The executable is replaced where it lives; the program folder of this run is an option.
    const HandOver handOver{offer->downloadUrl,
                            (m_programFiles.executableDir / "").generic_string(),
                            m_programFiles.programFileName,
                            offer->sha256,
                            programDir.string(),
                            m_state.platformUrl.get(),
                            pageUrl};
    // The instructions go into the updater's own folder, where updaterProgramPath places it.
    if (!writeHandOver(updater.parent_path(), handOver)) {
        // The program runs on, and the user learns why nothing happened.
        m_prompt.tell(handOverFailureMessage(handOver, updater.parent_path()), updateQuestionCaption());
        return UpdateOutcome::HandOverFailed;
    }

    // sleepFor returns false when stop is requested during the pause, and then the updater is
    // never started.
    if (!m_clock.sleepFor(stop, kHandOverPause))
        return UpdateOutcome::Stopped;
    // The updater is started with no arguments and finds its instructions in its folder; only then
    // is the program asked to end.
    m_shell.shellRun(updater, {});
    m_prompt.endProgram();
    return UpdateOutcome::HandedOver;
}

} // namespace korvane

#pragma once

// The update check: once per start, on a thread of its own, it makes sure the
// updater is beside the program, reads the update page, and when a newer
// version is published and its download answers, asks the user; on OK it
// writes the updater's instructions (update/temp.ini, update/key.ini), starts
// the updater and ends the program. The updater replaces the executable where
// it really lives (the folder of the running executable, which need not be
// the program folder of --home) and starts it again with the same options. An
// installed package (marked as such, or its folder not writable) is updated by
// the package manager: the check only says so.
//
// The page is fetched over HTTPS with the server's certificate checked, and a
// version is offered only when the page names the SHA-256 digest of its
// download; the updater runs the download only when its digest matches.

#include "common/http_client.h"
#include "core/support_files.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

class AppState;
class Shell;
class WorkerClock;

// The line the update page carries; the digest field follows it:
// "Korvane;NewVersion:3.36.0.0;DownloadAdd:https://...;UpdateTime:2026-12-01;SHA256:<64 hex digits>;".
inline constexpr std::string_view kUpdatePagePattern = "Korvane;NewVersion:(.*?);DownloadAdd:(.*?);UpdateTime:(.*?);";

// What the update page offers. Texts are GBK as read from the page.
struct UpdateOffer {
    std::string version;
    std::string downloadUrl;
    std::string sha256;  // 64 lower-case hexadecimal digits
};

// The first line of the page that matches the pattern (letter case ignored),
// with its digest; nothing without such a line or without a well-formed
// digest right after it.
std::optional<UpdateOffer> parseUpdatePage(std::string_view page);

// The new version is greater than the current one, compared as byte texts:
// byte by byte as unsigned values, a text that is a prefix of the other being
// the smaller. So "3.36.0.0" is newer than "3.35.0.0", but "3.100.0.0" is not:
// the versions that the update host publishes are ordered this way.
bool isNewerVersion(std::string_view newVersion, std::string_view currentVersion);

// The question asked before an update (GBK) and its caption.
std::string updateQuestion(std::string_view currentVersion, std::string_view newVersion);
std::string updateQuestionCaption();
// What an installed package says instead of the question (GBK), under the same caption.
std::string packageUpdateMessage(std::string_view currentVersion, std::string_view newVersion);

// The updater's instructions, written into the folder "update".
struct HandOver {
    std::string url;       // the download address
    std::string catalog;   // the running executable's folder followed by "/"
    std::string filename;  // the program's file name
    std::string sha256;    // the download's digest
    // The options the program runs with, for its start after the update.
    std::string home{};         // --home: the program folder
    std::string platformUrl{};  // --platform-url
    std::string updateUrl{};    // --update-url
};
inline constexpr std::string_view kHandOverSection = "update";
inline constexpr std::string_view kHandOverFile = "temp.ini";
inline constexpr std::string_view kHandOverKeyFile = "key.ini";
inline constexpr std::string_view kDownloadFile = "temp.exe";

// Deletes temp.ini, key.ini and temp.exe in updateDir where present, writes
// url, catalog, filename, sha256, home, platform-url and update-url (in this
// order) into section "update" of temp.ini, then key = md5Hex of temp.ini's
// whole content into key.ini. False when a file could not be written or a value
// would not read back as it is (a line break, blanks at either end).
bool writeHandOver(const std::filesystem::path& updateDir, const HandOver& handOver);

// Why writeHandOver failed, for the user (GBK): a value with blanks at either end, which the
// updater would read without them (a program folder "…/Korvane " would become another folder),
// or a folder that cannot be written.
std::string handOverFailureMessage(const HandOver& handOver, const std::filesystem::path& updateDir);

// How the UI side takes part: the question and the end of the program.
class UpdatePrompt
{
public:
    virtual ~UpdatePrompt() = default;
    // Shows the question with OK and Cancel and waits for the answer (called
    // on the check's thread; the UI side asks on its own thread). True on OK.
    virtual bool askToUpdate(std::string_view question, std::string_view caption) = 0;
    // Shows a message with OK alone and waits until it is closed.
    virtual void tell(std::string_view message, std::string_view caption) = 0;
    // Ends the program cleanly, as an exit from the menus does.
    virtual void endProgram() = 0;
};

// Where a check ended.
enum class UpdateOutcome {
    NoUpdateAddress,      // no update page address is set
    NoPage,               // the page could not be fetched or is empty
    NoOffer,              // no matching line, or no digest on it
    NotNewer,             // the offered version is not greater
    PackageManaged,       // an installed package: the user was told to update it through the package manager
    DownloadUnavailable,  // the download does not answer 200
    Declined,             // the user chose Cancel
    UpdaterMissing,       // the updater is not there at the hand-over
    HandOverFailed,       // the instructions could not be written; the user was told why
    Stopped,              // the program is ending
    HandedOver,           // the updater was started and the program ends
};

struct UpdateCheckOptions {
    HttpOptions http;  // CA bundle and time limits; the stop token is the check's own
};

class UpdateChecker final
{
public:
    UpdateChecker(AppState& state, UpdatePrompt& prompt, Shell& shell, ProgramFiles programFiles,
                  UpdateCheckOptions options = {});
    // clock: where the pause before the updater starts is slept (virtual time in tests).
    UpdateChecker(AppState& state, UpdatePrompt& prompt, Shell& shell, ProgramFiles programFiles,
                  UpdateCheckOptions options, WorkerClock& clock);
    // Stops a running check (a transfer ends early, an open question is left
    // to the UI side) and waits for its thread.
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // updateCheckThread: runs checkForUpdate once on a thread of its own and
    // returns at once. Nothing runs when no update page address is set.
    void start();
    // Waits for a started check to end.
    void wait();
    // The outcome of the started check, once it has ended.
    std::optional<UpdateOutcome> outcome() const;

    // The check itself, on the calling thread.
    UpdateOutcome checkForUpdate(std::stop_token stop = {});

private:
    void ensureUpdater() const;

    AppState& m_state;
    UpdatePrompt& m_prompt;
    Shell& m_shell;
    const ProgramFiles m_programFiles;
    const UpdateCheckOptions m_options;
    WorkerClock& m_clock;
    std::optional<UpdateOutcome> m_outcome;  // written by the thread, read after join
    mutable std::mutex m_mutex;
    std::jthread m_thread;
};

} // namespace korvane

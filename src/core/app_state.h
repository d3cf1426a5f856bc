#pragma once

#include "common/synchronized.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

// The handle by which the browser bridge knows a view; 0 is none.
using BrowserHandle = uint32_t;

// The version texts of the program; only the file version is used.
struct FileVersionInfo {
    std::string fileVersion;
};

// The state through which the subsystems meet. One object lives for the
// whole process (created by the program entry); tests make their own.
// Texts are GBK and are replaced whole; handles and flags are atomic.
class AppState final
{
public:
    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Where the program keeps its files (the program folder, or --home).
    Synchronized<std::filesystem::path> programDir;
    // The platform's base address with its scheme, for example https://mms.pinduoduo.com.
    Synchronized<std::string> platformUrl;
    // The update page's address.
    Synchronized<std::string> updateUrl;

    Synchronized<FileVersionInfo> fileVersionInfo;

    // Browser views in creation order: entry 1 the chat view, entry 2 the back office.
    std::atomic<BrowserHandle> currentBrowser{0};
    std::atomic<BrowserHandle> lastCheckedBrowser{0};
    std::atomic<BrowserHandle> chatBrowser{0};
    std::atomic<bool> bridgeLoaded{false};
    std::atomic<bool> keyboardIdle{false};
    // How many key presses the chat page's keyboard watch has reported: a send sequence that
    // sees it move knows that the merchant typed meanwhile, also after a second's pause.
    std::atomic<std::uint64_t> keyPresses{0};

    // Per-account paths, empty until the account's storage is opened.
    Synchronized<std::filesystem::path> accountDir;
    Synchronized<std::filesystem::path> logDir;
    Synchronized<std::filesystem::path> databasePath;
    // The account those paths belong to: its exact name (accountNameUtf8) when they were set.
    Synchronized<std::string> folderAccount;
    // Another account than folderAccount has been reported signed in since: the folder's
    // settings, rules and logs do not serve that shop, so automatic replies stay stopped for the
    // rest of the run (noteSignedInAccount).
    std::atomic<bool> accountChanged{false};

    // What the shop watcher learned from the platform's responses. The account is known by its
    // name exactly as the platform sent it (UTF-8): two accounts whose names differ only in
    // characters GBK cannot hold are two accounts. accountName is that name in GBK, as the
    // windows show it (such characters as "?"). Both are set together (setAccountName).
    Synchronized<std::string> accountNameUtf8;
    Synchronized<std::string> accountName;
    Synchronized<std::string> shopName;
    Synchronized<std::string> shopLogoUrl;
    Synchronized<std::string> shopPhone;
    Synchronized<std::string> shopId;
    Synchronized<std::string> chatToken;

    // The signed-in account's name as the platform sent it (UTF-8): accountNameUtf8 takes it,
    // accountName its GBK form.
    void setAccountName(const std::string& utf8);

    // browserList: appends a view; returns its 1-based entry number. The
    // first view also becomes the current view.
    int appendBrowser(BrowserHandle handle);
    // Entry n (from 1) of the browser list, 0 when there is none.
    BrowserHandle browserAt(int entry) const;
    int browserCount() const;
    std::vector<BrowserHandle> browserList() const;

private:
    Synchronized<std::vector<BrowserHandle>> m_browserList;
};

} // namespace korvane

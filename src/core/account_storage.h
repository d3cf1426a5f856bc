#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

class AppState;
class OperationLog;
class RuleDatabase;

// The folder name inside "data" of an account, given its name exactly as the platform sent it
// (UTF-8). Two different names never get one folder. A name that has always been its own
// folder name (one GBK holds, without '/', '\\' or control characters, not ".", ".." or
// empty) keeps it, since older installs keep that account's files there. Every other name (one
// with a character GBK cannot hold, or one that used to share its folder: "shop/kf1" and
// "shop_kf1") gets a folder of its own: the readable part of its old folder name (with '_' for
// what cannot stand in a folder name anywhere), the mark "•", which GBK cannot hold and so no
// kept name contains, and 16 hexadecimal digits of the SHA-256 of the exact name.
std::filesystem::path accountFolderName(std::string_view accountName);

// An account name the platform reported signed in (a successful user-info response), exactly
// as it was sent (UTF-8). Once the account's folder is set (folderAccount), a name that is not
// empty and not the folder's own, byte for byte, marks the state accountChanged for the rest of
// the run: the folder's rules must not answer another shop's buyers. An empty name (a transient
// answer), the folder's account signing in again, or any name before the folder is set changes
// nothing. True for the one call that marked it.
bool noteSignedInAccount(AppState& state, std::string_view accountName);

// Whether the folder's settings, rules and logs no longer belong to the signed-in account:
// marked so, or the exact account name the shop watcher keeps is already another one. Reads
// only.
bool isAnotherAccountSignedIn(const AppState& state);

// What the program says then (GBK): the floating bar's short notice, and the message that
// names the folder's account (given as its exact name, UTF-8).
std::string accountChangedBarText();
std::string accountChangedMessage(std::string_view folderAccount);

// The per-account set-up made when the floating bar is created: once the
// shop watcher knows the account name (accountNameUtf8, the exact name,
// which the folder name is made of), it fixes accountDir, logDir and
// databasePath, creates the folders, writes "登录" to the operation log,
// writes the rule database from its template when the account has none
// ("创建数据库成功") and opens the floating bar's connection on it
// ("连接数据库失败" when that fails).
//
// The wait for the name never blocks: the caller (the floating bar's timer,
// once a second from one second after its creation) calls step() until it
// returns true, and starts the workers after that.
class AccountStorage final
{
public:
    AccountStorage(AppState& state, RuleDatabase& barConnection, const OperationLog& log);

    // One look at accountNameUtf8: false, with nothing done, while it is empty;
    // otherwise the set-up runs and the result is true. Once the set-up has
    // run every further call returns true at once.
    bool step();
    bool isOpened() const { return m_opened; }

private:
    void openAccountData(std::string_view accountName);

    AppState& m_state;
    RuleDatabase& m_connection;
    const OperationLog& m_log;
    bool m_opened = false;
};

} // namespace korvane

#include "core/account_storage.h"

#include "common/crypto.h"
#include "common/gbk_character.h"
#include "common/text.h"
#include "core/app_state.h"
#include "core/operation_log.h"
#include "core/rule_database.h"
#include "core/rule_store.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace korvane {

namespace {

bool isUnsafeFolderByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\';
}

void createFolderIfMissing(const std::filesystem::path& folder)
{
    // One level only: a missing parent makes this fail, and the steps after
    // it fail in their turn.
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec))
        std::filesystem::create_directory(folder, ec);
}

// The folder name a GBK account name was given before names were kept exactly (UTF-8): every
// character that could leave "data" or make no valid folder name replaced by '_', and ".", ".."
// and the empty name made of '_'.
std::string plainFolderName(std::string_view gbkAccountName)
{
    // Walk by characters as the converter reads them: the second byte of a
    // GBK character may be '\' (0x5C), which is part of the character, not a
    // separator, while a '/' or a control byte after a byte that starts no
    // pair (the euro sign, a lead byte it cannot follow) is one of its own.
    std::string mapped;
    mapped.reserve(gbkAccountName.size());
    for (size_t i = 0; i < gbkAccountName.size(); ++i) {
        const auto c = static_cast<unsigned char>(gbkAccountName[i]);
        if (gbkCharacterLength(gbkAccountName, i) == 2) {
            mapped.append(gbkAccountName.substr(i, 2));
            ++i;
        } else {
            // A byte the converter cannot read becomes what it makes of it, '?', before the '_'
            // of a mapped byte after it could make a pair with it.
            mapped.push_back(isUnsafeFolderByte(c) ? '_' : isUnreadableGbkByte(c) ? '?' : static_cast<char>(c));
        }
    }
    std::string utf8 = ansiToUtf8(mapped);
    if (utf8.empty() || utf8 == "." || utf8 == "..")
        utf8.assign(std::max<size_t>(utf8.size(), 1), '_');
    return utf8;
}

// How much of the plain name a folder of its own keeps, in characters: enough to tell whose
// folder it is, short of the file systems' limit of 255 bytes for a name.
constexpr size_t kKeptNameCharacters = 40;
constexpr size_t kDigestDigits = 16;
// Marks a folder of its own. GBK cannot hold it, so no name that is its own folder name holds it.
constexpr std::string_view kOwnFolderMark = "\xE2\x80\xA2";  // U+2022 •

// The plain name's first characters, each character that a folder name cannot hold on some
// file system ('?' included, which also stands for a character GBK cannot hold) as '_'.
std::string readablePart(std::string_view plainUtf8)
{
    std::string part;
    size_t characters = 0;
    for (size_t i = 0; i < plainUtf8.size(); ++i) {
        const char c = plainUtf8[i];
        const bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > kKeptNameCharacters)
            break;
        part.push_back(std::string_view("<>:\"|?*").find(c) == std::string_view::npos ? c : '_');
    }
    return part;
}

} // namespace

std::filesystem::path accountFolderName(std::string_view accountName)
{
    std::string folder = plainFolderName(utf8ToAnsi(accountName));
    if (folder != accountName) {
        // The name is not its own folder name: that folder may be another account's.
        folder = readablePart(folder);
        folder.append(kOwnFolderMark).append(sha256Hex(accountName).substr(0, kDigestDigits));
    }
    return std::filesystem::path(std::u8string(folder.begin(), folder.end()));
}

namespace {

// Accounts are told apart by their exact names: two names that differ only in characters GBK
// cannot hold have the same GBK form, but they are two accounts.
bool isOtherAccount(std::string_view folderAccount, std::string_view accountName)
{
    return !folderAccount.empty() && !accountName.empty() && accountName != folderAccount;
}

} // namespace

bool noteSignedInAccount(AppState& state, std::string_view accountName)
{
    if (!isOtherAccount(state.folderAccount.get(), accountName))
        return false;
    return !state.accountChanged.exchange(true);
}

bool isAnotherAccountSignedIn(const AppState& state)
{
    return state.accountChanged.load()
           || isOtherAccount(state.folderAccount.get(), state.accountNameUtf8.get());
}

std::string accountChangedBarText()
{
    return gbk("账号已更换，请重启Korvane");
}

std::string accountChangedMessage(std::string_view folderAccount)
{
    return gbk("平台上登录的账号已更换，自动回复已停止。\nKorvane正在使用账号“") + utf8ToAnsi(folderAccount)
           + gbk("”的设置和回复规则，不能用来答复其他账号的买家。请重新启动Korvane，以服务新登录的账号。");
}

AccountStorage::AccountStorage(AppState& state, RuleDatabase& barConnection, const OperationLog& log)
    : m_state(state), m_connection(barConnection), m_log(log)
{
}

bool AccountStorage::step()
{
    if (m_opened)
        return true;
    const std::string accountName = m_state.accountNameUtf8.get();
    if (accountName.empty())
        return false;
    openAccountData(accountName);
    m_opened = true;
    return true;
}

void AccountStorage::openAccountData(std::string_view accountName)
{
    const std::filesystem::path dataDir = m_state.programDir.get() / "data";
    const std::filesystem::path accountDir = dataDir / accountFolderName(accountName);
    const std::filesystem::path logDir = accountDir / "log";
    const std::filesystem::path databasePath = accountDir / "autoreply.db";
    m_state.accountDir.set(accountDir);
    m_state.logDir.set(logDir);
    m_state.databasePath.set(databasePath);
    m_state.folderAccount.set(std::string(accountName));

    createFolderIfMissing(dataDir);
    createFolderIfMissing(accountDir);

    m_log.write(gbk("登录"));

    std::error_code ec;
    if (!std::filesystem::exists(databasePath, ec) && !ec) {
        if (RuleStore::writeTemplate(databasePath))
            m_log.write(gbk("创建数据库成功"));
    }

    createFolderIfMissing(logDir);

    if (!m_connection.open(databasePath))
        m_log.write(gbk("连接数据库失败"));
}

} // namespace korvane

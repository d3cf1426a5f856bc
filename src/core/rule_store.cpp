/*
 * Wraps one SQLite connection on a rule database with a keyword-rule table and a random-reply
 * table. Texts are GBK in the program and UTF-8 in the file. On reading, a keyword or reply that
 * GBK cannot hold exactly also keeps its stored bytes, so writing the row back leaves it
 * unchanged. Statements are prepared on first use into one slot per Query and reset after each
 * use. Saves replace whole tables inside one immediate transaction. enabledKeywordRules caches its
 * result until the data version or this connection's change count moves.
 */
#include "core/rule_store.h"

#include "common/text.h"

#include <sqlite3.h>

#include <array>
#include <optional>
#include <utility>
#include <system_error>

namespace korvane {

namespace {

// How long a statement waits for another connection's write to finish.
constexpr int kBusyTimeoutMs = 5000;

// SQLite takes file names as UTF-8, so the path is passed in its UTF-8 form rather than the native
// one.
std::string pathText(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

// A text column as GBK. With `stored`, a text GBK cannot hold exactly is also kept there as the
// database holds it.
std::string columnText(sqlite3_stmt* stmt, int column, std::string* stored = nullptr)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // A NULL column reads as an empty text.
    if (!text)
        return {};
    const std::string_view bytes(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    if (!stored)
        return utf8ToAnsi(bytes);
    // When GBK holds the text exactly, that conversion is returned and `stored` is left untouched.
    // Only an inexact text fills `stored`, and the caller then sees the utf8ToAnsi form.
    if (std::optional<std::string> held = gbkExactly(bytes))
        return std::move(*held);
    stored->assign(bytes);
    return utf8ToAnsi(bytes);
}

// A text to store: as it was read when GBK could not hold it, else the GBK text in UTF-8.
std::string storedForm(std::string_view gbkText, const std::string& stored)
{
    // An empty stored form marks a text that was read exactly or made in the program, so it is
    // converted from GBK. Otherwise the stored bytes are written back as they are.
    return stored.empty() ? ansiToUtf8(gbkText) : stored;
}

RuleStoreFailure failureOf(int code)
{
    // Only the low byte, the primary result code, is looked at, so an extended code maps like its
    // base code.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return RuleStoreFailure::Busy;
    case SQLITE_READONLY:
        return RuleStoreFailure::ReadOnly;
    case SQLITE_FULL:
        return RuleStoreFailure::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return RuleStoreFailure::Damaged;
    default:
        return RuleStoreFailure::Other;
    }
}

const char* const kSchema =
    "create table 关键词回复 (ID integer primary key autoincrement, 是否启用 text, 匹配类型 text, "
    "关键词 text, 回复内容 text);"
    "create table 随机回复 (ID integer primary key autoincrement, 是否启用 text, 回复内容 text);";

} // namespace

const std::vector<std::string>& defaultRandomReplies()
{
    // Built once on the first call. writeTemplate seeds a new database's random-reply table with
    // these, each enabled.
    static const std::vector<std::string> replies = {
        gbk("由于店主离开一下，不能及时回复，有什么问题麻烦留言，看到后会第一时间回复~"),
        gbk("掌柜正在仓库卖力打包中，非常抱歉不能及时回复您的消息。如有疑问可以留言，掌柜回来马上给您回复~"),
        gbk("您好客服暂时不在，有事可以留言哦。客服上线后马上回复您~"),
        gbk("在售的宝贝都有货，喜欢它就赶紧下单带回家吧~客服离线中，若有疑问欢迎留言咨询，上线后会第一时间为您解答。"),
        gbk("您好，客服小姐姐有事暂时离开一会儿，有什么能为您效劳，留言给我吧，我会尽快回复您~"),
        gbk("客服小姐姐下班辣~亲亲有什么需要咨询的可以留言哦，客服小姐姐上班后会及时回复哒~"),
        gbk("亲，欢迎光临~有喜欢的宝贝可以直接拍下哦，都是有货的，会尽快给您发出。客服有事暂时不在线，有事请留言哦~"),
        gbk("我的主人不在电脑前，他挥一挥衣袖离开一会儿，主人回来我立即帮您转达，请您耐心等等鸭~"),
    };
    return replies;
}

// The statements of a connection, prepared on first use and kept.
enum class RuleStore::Query : int {
    Check,
    DataVersion,
    ClearKeywordRules,
    ClearRandomReplies,
    InsertKeywordRule,
    InsertRandomReply,
    AllKeywordRules,
    EnabledKeywordRules,
    AllRandomReplies,
    EnabledRandomReplies,
    Count
};

namespace {

// One SQL text per Query, in the enum's order. The array's size must equal Query::Count, because
// both are indexed by the same value.
constexpr std::array<const char*, 10> kQueries = {
    "select (select count(*) from 关键词回复), (select count(*) from 随机回复)",
    "pragma data_version",
    "delete from 关键词回复",
    "delete from 随机回复",
    "insert into 关键词回复(是否启用,匹配类型,关键词,回复内容) values(?,?,?,?)",
    "insert into 随机回复(是否启用,回复内容) values(?,?)",
    "select ID,是否启用,匹配类型,关键词,回复内容 from 关键词回复 order by ID asc",
    "select ID,是否启用,匹配类型,关键词,回复内容 from 关键词回复 where(是否启用='1') order by ID asc",
    "select ID,是否启用,回复内容 from 随机回复 order by ID asc",
    "select ID,是否启用,回复内容 from 随机回复 where(是否启用='1') order by ID asc",
};

} // namespace

// A prepared statement; reset (and its bindings cleared) before each use so
// that it never holds a read lock between uses.
class RuleStore::Statement final
{
public:
    // On a failed prepare the handle is finalized and set to null, so valid() reports the failure.
    // Because statement() keeps the slot anyway, the same query is not prepared again on this
    // connection.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Binds UTF-8 texts to the parameters 1, 2, ...
    bool start(std::initializer_list<std::string_view> values)
    {
        // The reset makes a statement left part-way by an earlier use start afresh.
        // SQLITE_TRANSIENT makes SQLite copy each value, so the values need not outlive this call.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        int index = 1;
        for (const std::string_view value : values) {
            if (sqlite3_bind_text(m_stmt, index++, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT) != SQLITE_OK)
                return false;
        }
        return true;
    }

    void finish() { sqlite3_reset(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

RuleStore::RuleStore() = default;

RuleStore::~RuleStore()
{
    close();
}

void RuleStore::close()
{
    // Statements are finalized before the connection closes, because sqlite3_close refuses a
    // connection that still has unfinalized statements. The cache is dropped so a reopened file
    // never returns rules from the old one.
    m_statements.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_cacheValid = false;
    m_cachedRules.clear();
}

bool RuleStore::open(const std::filesystem::path& databasePath)
{
    close();
    // Without SQLITE_OPEN_CREATE a missing file stays missing.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(pathText(databasePath).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        std::error_code ec;
        // An absent file whose check did not fail is reported as Missing. Any other failure is
        // mapped from the open code; for example, a locked file gives Busy.
        m_failure = std::filesystem::exists(databasePath, ec) || ec ? failureOf(rc) : RuleStoreFailure::Missing;
        // sqlite3_open_v2 can hand back a handle even on failure, so it is closed here.
        sqlite3_close(db);
        return false;
    }
    // From here on, each statement waits up to kBusyTimeoutMs for another connection's lock before
    // failing with SQLITE_BUSY.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_db = db;
    // One empty slot per Query; statement() fills each slot on demand.
    m_statements.resize(static_cast<size_t>(Query::Count));

    // SQLite reads the file only when a statement runs: reading both tables
    // here finds a file that is no database, a damaged one, or one without
    // the rule tables. Reading writes nothing, so such a file stays as it is.
    Statement* check = statement(Query::Check);
    // check is null when the query cannot be prepared, as when a rule table is missing. That
    // counts as a failure, just like a step that returns no row.
    const bool ok = check && check->start({}) && sqlite3_step(check->get()) == SQLITE_ROW;
    // A database without the rule tables (or with others in their place) is no rule database.
    const int code = sqlite3_errcode(m_db);
    if (check)
        check->finish();
    if (!ok) {
        close();
        // A plain SQLITE_ERROR, such as the one from a missing table, is reported as Damaged.
        // Other codes go through failureOf, where NOTADB and CORRUPT also become Damaged.
        m_failure = code == SQLITE_ERROR ? RuleStoreFailure::Damaged : failureOf(code);
        return false;
    }
    m_failure = RuleStoreFailure::None;
    return true;
}

RuleStore::Statement* RuleStore::statement(Query query)
{
    if (!m_db)
        return nullptr;
    auto& slot = m_statements[static_cast<size_t>(query)];
    if (!slot)
        slot = std::make_unique<Statement>(m_db, kQueries[static_cast<size_t>(query)]);
    return slot->valid() ? slot.get() : nullptr;
}

bool RuleStore::run(Query query, std::initializer_list<std::string_view> values)
{
    Statement* stmt = statement(query);
    if (!stmt || !stmt->start(values))
        return false;
    int rc;
    // Any rows are stepped through and dropped, so run suits statements whose output is not
    // needed.
    do {
        rc = sqlite3_step(stmt->get());
    } while (rc == SQLITE_ROW);
    stmt->finish();
    return rc == SQLITE_DONE;
}

bool RuleStore::execute(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RuleStore::writeTemplate(const std::filesystem::path& databasePath)
{
    std::error_code ec;
    // An existing file, or one whose existence cannot be checked, is never overwritten.
    if (std::filesystem::exists(databasePath, ec) || ec)
        return false;

    // Built beside the target under another name, then renamed into place,
    // so that a failure part-way never leaves a half-made database.
    std::filesystem::path building = databasePath;
    building += ".new";
    std::filesystem::path journal = building;
    journal += "-journal";
    // Leftovers from an earlier build under the temporary name, and their rollback journal, are
    // removed so the new file starts empty.
    std::filesystem::remove(building, ec);
    std::filesystem::remove(journal, ec);

    bool ok = false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(pathText(building).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK)
        ok = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed in every case; sqlite3_close accepts a null handle.
    sqlite3_close(db);

    if (ok) {
        // The default replies are written through a RuleStore, so they get the same conversion,
        // transaction and table check as any later save. store lives only in this block, so its
        // connection is closed before the rename.
        RuleStore store;
        std::vector<RandomReply> replies;
        for (const std::string& reply : defaultRandomReplies())
            replies.push_back({0, "1", reply});
        ok = store.open(building) && store.replaceAllRules({}, replies);
    }
    if (ok) {
        std::filesystem::rename(building, databasePath, ec);
        ok = !ec;
    }
    if (!ok)
        std::filesystem::remove(building, ec);
    return ok;
}

bool RuleStore::clearRuleTable(int kind)
{
    switch (kind) {
    case kKeywordRuleTable:
        return run(Query::ClearKeywordRules, {});
    case kRandomReplyTable:
        return run(Query::ClearRandomReplies, {});
    // Any other kind is refused without touching the database.
    default:
        return false;
    }
}

bool RuleStore::insertKeywordRule(std::string_view enabled, std::string_view matchType,
                                  std::string_view keyword, std::string_view reply)
{
    // Rows built here have empty stored forms, so both texts are converted from GBK.
    return insertKeywordRow({0, std::string(enabled), std::string(matchType), std::string(keyword),
                             std::string(reply), {}, {}});
}

bool RuleStore::insertRandomReply(std::string_view enabled, std::string_view reply)
{
    return insertRandomRow({0, std::string(enabled), std::string(reply), {}});
}

bool RuleStore::insertKeywordRow(const KeywordRule& rule)
{
    return run(Query::InsertKeywordRule, {ansiToUtf8(rule.enabled), ansiToUtf8(rule.matchType),
                                          storedForm(rule.keyword, rule.storedKeyword),
                                          storedForm(rule.reply, rule.storedReply)});
}

bool RuleStore::insertRandomRow(const RandomReply& reply)
{
    return run(Query::InsertRandomReply,
               {ansiToUtf8(reply.enabled), storedForm(reply.reply, reply.storedReply)});
}

void RuleStore::noteFailure()
{
    // Without a connection there is no error code to read, so the cause becomes Other.
    m_failure = m_db ? failureOf(sqlite3_errcode(m_db)) : RuleStoreFailure::Other;
}

bool RuleStore::replaceAllRules(const std::vector<KeywordRule>& keywordRules,
                                const std::vector<RandomReply>& randomReplies)
{
    return replaceRules(&keywordRules, &randomReplies);
}

bool RuleStore::replaceRules(const std::vector<KeywordRule>* keywordRules,
                             const std::vector<RandomReply>* randomReplies)
{
    // begin immediate takes the write lock at once, so a busy database fails here, after the busy
    // timeout, before any table is cleared.
    if (!execute("begin immediate")) {
        noteFailure();
        return false;
    }
    // A null vector leaves its table untouched, while an empty one clears it. Both tables change
    // inside one transaction, so the commit applies every change or none.
    bool ok = (!keywordRules || clearRuleTable(kKeywordRuleTable))
              && (!randomReplies || clearRuleTable(kRandomReplyTable));
    for (size_t i = 0; ok && keywordRules && i < keywordRules->size(); ++i)
        ok = insertKeywordRow((*keywordRules)[i]);
    for (size_t i = 0; ok && randomReplies && i < randomReplies->size(); ++i)
        ok = insertRandomRow((*randomReplies)[i]);
    // m_failure is cleared only after a successful commit. Any earlier failure records its cause
    // from the connection's last error before the rollback.
    if (ok && execute("commit")) {
        m_failure = RuleStoreFailure::None;
        return true;
    }
    noteFailure();
    // Some errors end the transaction by themselves; a second rollback is harmless.
    execute("rollback");
    return false;
}

template<typename Row, typename MakeRow>
std::optional<std::vector<Row>> RuleStore::readRows(Query query, MakeRow makeRow)
{
    Statement* stmt = statement(query);
    if (!stmt || !stmt->start({}))
        return std::nullopt;
    std::vector<Row> rows;
    int rc;
    // A result other than SQLITE_DONE after the rows, such as BUSY part-way through, discards
    // every row read so far.
    while ((rc = sqlite3_step(stmt->get())) == SQLITE_ROW)
        rows.push_back(makeRow(stmt->get()));
    stmt->finish();
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

std::optional<std::vector<KeywordRule>> RuleStore::readKeywordRows(Query query)
{
    // Only the keyword and the reply keep a stored form; the enabled flag and the match type are
    // read as plain GBK.
    return readRows<KeywordRule>(query, [](sqlite3_stmt* row) {
        KeywordRule rule;
        rule.id = sqlite3_column_int64(row, 0);
        rule.enabled = columnText(row, 1);
        rule.matchType = columnText(row, 2);
        rule.keyword = columnText(row, 3, &rule.storedKeyword);
        rule.reply = columnText(row, 4, &rule.storedReply);
        return rule;
    });
}

std::optional<std::vector<RandomReply>> RuleStore::readRandomRows(Query query)
{
    return readRows<RandomReply>(query, [](sqlite3_stmt* row) {
        RandomReply reply;
        reply.id = sqlite3_column_int64(row, 0);
        reply.enabled = columnText(row, 1);
        reply.reply = columnText(row, 2, &reply.storedReply);
        return reply;
    });
}

std::vector<KeywordRule> RuleStore::readKeywordRules()
{
    // A failed read looks like an empty table here; readKeywordTable tells the two cases apart.
    return readKeywordTable().value_or(std::vector<KeywordRule>{});
}

std::vector<RandomReply> RuleStore::readRandomReplies()
{
    return readRandomTable().value_or(std::vector<RandomReply>{});
}

std::optional<std::vector<KeywordRule>> RuleStore::readKeywordTable()
{
    return readKeywordRows(Query::AllKeywordRules);
}

std::optional<std::vector<RandomReply>> RuleStore::readRandomTable()
{
    return readRandomRows(Query::AllRandomReplies);
}

namespace {

// The rows GBK holds: only those can be sent as they are written.
template<typename Row>
std::optional<std::vector<Row>> heldInGbk(std::optional<std::vector<Row>> rows)
{
    // A failed read stays nullopt. Rows failing heldInGbk stay in the table but are left out of
    // the enabled lists.
    if (rows)
        std::erase_if(*rows, [](const Row& row) { return !row.heldInGbk(); });
    return rows;
}

} // namespace

std::vector<KeywordRule> RuleStore::readEnabledKeywordRules()
{
    return heldInGbk(readKeywordRows(Query::EnabledKeywordRules)).value_or(std::vector<KeywordRule>{});
}

std::vector<RandomReply> RuleStore::readEnabledRandomReplies()
{
    return heldInGbk(readRandomRows(Query::EnabledRandomReplies)).value_or(std::vector<RandomReply>{});
}

bool RuleStore::databaseVersion(int64_t& version)
{
    Statement* stmt = statement(Query::DataVersion);
    if (!stmt || !stmt->start({}))
        return false;
    const bool ok = sqlite3_step(stmt->get()) == SQLITE_ROW;
    if (ok)
        version = sqlite3_column_int64(stmt->get(), 0);
    stmt->finish();
    return ok;
}

const std::vector<KeywordRule>& RuleStore::enabledKeywordRules()
{
    // data_version changes when another connection has committed since the
    // last look; this connection's own writes show in its change counter.
    int64_t version = 0;
    // When the version cannot be read, the cache is dropped and an empty list is returned, so the
    // next call reads the table again.
    if (!databaseVersion(version)) {
        m_cacheValid = false;
        m_cachedRules.clear();
        return m_cachedRules;
    }
    const int64_t ownChanges = sqlite3_total_changes64(m_db);
    // Example: another connection commits, data_version moves from 3 to 4, and the rules are read
    // again. After this connection's own replaceAllRules, data_version stays the same, but
    // total_changes has grown, which also forces a new read.
    if (m_cacheValid && version == m_cacheDataVersion && ownChanges == m_cacheOwnChanges)
        return m_cachedRules;

    std::optional<std::vector<KeywordRule>> rules = heldInGbk(readKeywordRows(Query::EnabledKeywordRules));
    // A failed read leaves the cache invalid, so the next call reads again even at the same
    // version. The returned reference stays valid until the next call or close.
    m_cacheValid = rules.has_value();
    m_cachedRules = std::move(rules).value_or(std::vector<KeywordRule>{});
    m_cacheDataVersion = version;
    m_cacheOwnChanges = ownChanges;
    return m_cachedRules;
}

} // namespace korvane

#pragma once

// The account's rule database autoreply.db: the keyword rules (table
// 关键词回复) and the random replies (table 随机回复).
//
// The file is an SQLite database. Texts are GBK in the program and UTF-8 in
// the file, converted here. Every statement is prepared once per connection
// and runs with bound values; no SQL is ever built from a text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace korvane {

// One row of 关键词回复. Every field but the ID is stored as text: enabled is
// "1" or "0", matchType "0" (similar), "1" (fuzzy) or "2" (exact).
//
// A keyword or reply that GBK cannot hold exactly (another program wrote a
// character outside GBK, or bytes that are no UTF-8) is read with "?" in
// its GBK field, and its stored field keeps it as the database holds it
// (UTF-8; empty for a text GBK holds). Such a row is never looked up for
// sending, and an insert writes the stored text where one is given, so a
// text nobody changed is written back as it was.
struct KeywordRule {
    int64_t id = 0;
    std::string enabled;
    std::string matchType;
    std::string keyword;
    std::string reply;
    std::string storedKeyword{};
    std::string storedReply{};
    bool heldInGbk() const { return storedKeyword.empty() && storedReply.empty(); }
    bool operator==(const KeywordRule&) const = default;
};

// One row of 随机回复, its reply read as a keyword rule's.
struct RandomReply {
    int64_t id = 0;
    std::string enabled;
    std::string reply;
    std::string storedReply{};
    bool heldInGbk() const { return storedReply.empty(); }
    bool operator==(const RandomReply&) const = default;
};

// Why a connection could not open, or why its last save failed.
enum class RuleStoreFailure {
    None,
    Missing,   // no database file
    Damaged,   // no database, a damaged one, or one without the rule tables
    Busy,      // another connection or program held it longer than the wait
    ReadOnly,  // the file (or its folder) cannot be written
    DiskFull,
    Other,     // anything else: a folder that cannot be written, an I/O error, a refused row
};

// The tables that clearRuleTable empties.
inline constexpr int kKeywordRuleTable = 1;
inline constexpr int kRandomReplyTable = 2;

// The eight default random replies of a new account (GBK), in ID order.
const std::vector<std::string>& defaultRandomReplies();

// One connection on the rule database. A connection belongs to one thread
// at a time: each thread that reads or writes the rules uses its own (see
// RuleDatabase for the one shared by the floating bar's users).
class RuleStore final
{
public:
    RuleStore();
    ~RuleStore();
    RuleStore(const RuleStore&) = delete;
    RuleStore& operator=(const RuleStore&) = delete;

    // Writes a new database holding both tables, no keyword rules and the
    // eight default random replies (IDs 1 to 8, enabled). The file appears
    // whole or not at all; an existing file is never replaced.
    static bool writeTemplate(const std::filesystem::path& databasePath);

    // Opens a connection on an existing database and reads both tables once.
    // A missing file, a file that is no database or a damaged one is left
    // exactly as it is and the open fails.
    bool open(const std::filesystem::path& databasePath);
    bool isOpen() const { return m_db != nullptr; }
    void close();
    // Why the last open failed, or the last replaceRules; None after one that succeeded.
    RuleStoreFailure lastFailure() const { return m_failure; }

    // The three statements of a save, each on its own (texts in GBK). kind
    // is kKeywordRuleTable or kRandomReplyTable. False when the statement did
    // not run (connection closed, unknown kind, database error).
    bool clearRuleTable(int kind);
    bool insertKeywordRule(std::string_view enabled, std::string_view matchType,
                           std::string_view keyword, std::string_view reply);
    bool insertRandomReply(std::string_view enabled, std::string_view reply);

    // A whole save as one transaction: both tables emptied, then the keyword
    // rules and the random replies inserted in the order given (their ids
    // are ignored; new ones grow in that order). On any failure both tables
    // keep what they held before and the result is false.
    bool replaceAllRules(const std::vector<KeywordRule>& keywordRules,
                         const std::vector<RandomReply>& randomReplies);
    // The same for the tables given; a table given as null keeps its rows.
    bool replaceRules(const std::vector<KeywordRule>* keywordRules,
                      const std::vector<RandomReply>* randomReplies);

    // Every row in ID order (the settings window's lists); empty when the
    // table could not be read.
    std::vector<KeywordRule> readKeywordRules();
    std::vector<RandomReply> readRandomReplies();
    // The same, telling a table that could not be read (nothing) from an
    // empty one.
    std::optional<std::vector<KeywordRule>> readKeywordTable();
    std::optional<std::vector<RandomReply>> readRandomTable();

    // The enabled rows in ID order that GBK holds, read by a fresh query: a
    // row with a text GBK cannot hold is left out, since it could only be
    // sent with "?" in that place.
    std::vector<KeywordRule> readEnabledKeywordRules();
    std::vector<RandomReply> readEnabledRandomReplies();

    // The enabled keyword rules in ID order, as readEnabledKeywordRules would
    // read them now. They are kept between calls and read again only when
    // the database has changed since (through this connection or any other),
    // so a lookup sees the latest rules without converting every row each
    // time. The reference stays valid until the next call on this store.
    const std::vector<KeywordRule>& enabledKeywordRules();

private:
    class Statement;
    enum class Query : int;

    Statement* statement(Query query);
    // Runs a statement with UTF-8 values.
    bool run(Query query, std::initializer_list<std::string_view> values);
    bool execute(const char* sql);
    bool insertKeywordRow(const KeywordRule& rule);
    bool insertRandomRow(const RandomReply& reply);
    // Keeps why the last statement failed (before a rollback resets it).
    void noteFailure();
    // The rows of a query; nothing when the query fails.
    template<typename Row, typename MakeRow>
    std::optional<std::vector<Row>> readRows(Query query, MakeRow makeRow);
    std::optional<std::vector<KeywordRule>> readKeywordRows(Query query);
    std::optional<std::vector<RandomReply>> readRandomRows(Query query);
    bool databaseVersion(int64_t& version);

    sqlite3* m_db = nullptr;
    std::vector<std::unique_ptr<Statement>> m_statements;
    RuleStoreFailure m_failure = RuleStoreFailure::None;

    bool m_cacheValid = false;
    int64_t m_cacheDataVersion = 0;
    int64_t m_cacheOwnChanges = 0;
    std::vector<KeywordRule> m_cachedRules;
};

} // namespace korvane

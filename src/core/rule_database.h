#pragma once

#include "core/rule_store.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane {

// The floating bar's connection on the account's rule database, shared by
// the chat-page check (on the poller's thread) and the debugging window (on
// the user-interface thread). SQLite connections are not shared between
// threads here: every thread gets a RuleStore of its own, opened on its
// first use and kept until this object ends.
class RuleDatabase final
{
public:
    RuleDatabase() = default;
    RuleDatabase(const RuleDatabase&) = delete;
    RuleDatabase& operator=(const RuleDatabase&) = delete;

    // Opens the calling thread's connection on the file, once, before other
    // threads use the database. When that fails the database stays closed
    // for every thread (lookups find no rules).
    bool open(const std::filesystem::path& databasePath);
    bool isOpen() const;

    // The calling thread's connection, opened on first use; null while the
    // database is not open or when this thread's connection cannot be opened
    // (it is tried again on the next call).
    RuleStore* connection();

private:
    mutable std::mutex m_mutex;
    std::filesystem::path m_path;
    bool m_open = false;
    std::map<std::thread::id, std::unique_ptr<RuleStore>> m_connections;
};

} // namespace korvane

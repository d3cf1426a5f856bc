#include "core/rule_database.h"

namespace korvane {

bool RuleDatabase::open(const std::filesystem::path& databasePath)
{
    auto store = std::make_unique<RuleStore>();
    const bool ok = store->open(databasePath);
    std::lock_guard lock(m_mutex);
    m_path = databasePath;
    m_open = ok;
    m_connections.clear();
    if (ok)
        m_connections.emplace(std::this_thread::get_id(), std::move(store));
    return ok;
}

bool RuleDatabase::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

RuleStore* RuleDatabase::connection()
{
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return nullptr;
    // A thread id is reused only after its thread has ended, so a connection
    // is never in use by two threads at once.
    auto& slot = m_connections[std::this_thread::get_id()];
    if (!slot) {
        auto store = std::make_unique<RuleStore>();
        if (!store->open(m_path)) {
            m_connections.erase(std::this_thread::get_id());
            return nullptr;
        }
        slot = std::move(store);
    }
    return slot.get();
}

} // namespace korvane

#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvane::testing {

// Runs SQL on a database file through a connection of its own, beside the program's, as another
// program would. The error, empty when it ran.
inline std::string executeSql(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            error = message ? message : "failed";
        sqlite3_free(message);
    }
    sqlite3_close(db);
    return error;
}

// The first column of every row a query gives, as the bytes the file holds.
inline std::vector<std::string> queryTexts(const std::filesystem::path& file, const std::string& sql)
{
    std::vector<std::string> texts;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return texts;
}

} // namespace korvane::testing

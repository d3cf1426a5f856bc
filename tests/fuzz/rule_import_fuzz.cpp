// Rule import on any file content: each imported rule has a keyword of at most 20 and a reply
// of at most 200 characters, no keyword comes twice, and the count is the rows added.
#include "common/text.h"
#include "fuzz_check.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korvane::RuleList list(korvane::kKeywordColumnCount);
    const int added = korvane::importKeywordRules(list, text);
    FUZZ_CHECK(added == list.rowCount());
    std::set<std::string> keywords;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const std::string& keyword = list.cell(row, korvane::kKeywordColumn);
        FUZZ_CHECK(korvane::characterCount(keyword) <= 20);
        FUZZ_CHECK(korvane::characterCount(list.cell(row, korvane::kKeywordReplyColumn)) <= 200);
        FUZZ_CHECK(keywords.insert(keyword).second);
    }
    // Importing the same text again adds nothing: every keyword is in the list by then.
    FUZZ_CHECK(korvane::importKeywordRules(list, text) == 0);
    return 0;
}

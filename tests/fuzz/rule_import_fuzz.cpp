// Rule files, both ways.
//
// Any file content: the import keeps what the panel could hold (a keyword of at most 20 and a
// reply of at most 200 characters, no keyword twice, nothing that is no GBK character), the tally
// counts the rows added, and importing the same file again adds nothing.
//
// A merchant's rules: the input is read as a list of rules whose texts a user can type (ASCII
// but "|", GB2312's symbols and characters, a lone CR as a keyword box keeps it); the list goes
// through the export, the file reading and the import, and must come back unchanged.
#include "common/text.h"
#include "fuzz_check.h"
#include "ui/rule_editor.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace korvane;

void importAnyFile(std::string_view bytes)
{
    const std::optional<std::string> text = importFileText(bytes);
    if (!text)
        return;
    RuleList list(kKeywordColumnCount);
    const ImportTally tally = importKeywordRules(list, *text);
    FUZZ_CHECK(tally.added == list.rowCount());
    std::set<std::string> keywords;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const std::string& keyword = list.cell(row, kKeywordColumn);
        const std::string& reply = list.cell(row, kKeywordReplyColumn);
        FUZZ_CHECK(characterCount(keyword) <= kKeywordMaxCharacters);
        FUZZ_CHECK(characterCount(reply) <= kReplyMaxCharacters);
        FUZZ_CHECK(keyword.find(kUnheldCharacterMark) == std::string::npos);
        FUZZ_CHECK(reply.find(kUnheldCharacterMark) == std::string::npos);
        FUZZ_CHECK(keywords.insert(keyword).second);
    }
    // Importing the same text again adds nothing: every keyword is in the list by then.
    const ImportTally again = importKeywordRules(list, *text);
    FUZZ_CHECK(again.added == 0);
    FUZZ_CHECK(again.skipped() == tally.skipped() + tally.added);
}

// GB2312's rows: symbols and full-width forms (0xA1 to 0xA9), then the characters (0xB0 to 0xF7).
unsigned char gb2312Lead(unsigned char byte)
{
    constexpr int kSymbolRows = 9;
    constexpr int kRows = kSymbolRows + 72;
    const int row = byte % kRows;
    return static_cast<unsigned char>(row < kSymbolRows ? 0xA1 + row : 0xB0 + row - kSymbolRows);
}

class Reader
{
public:
    explicit Reader(std::string_view data) : m_data(data) {}
    bool done() const { return m_at >= m_data.size(); }
    unsigned char next() { return done() ? 0 : static_cast<unsigned char>(m_data[m_at++]); }

    // A text of 1 to `maximum` characters a user can type.
    std::string text(int maximum)
    {
        const int count = 1 + next() % maximum;
        std::string result;
        for (int i = 0; i < count && !done(); ++i) {
            const unsigned char byte = next();
            if (byte < 0x5F) {
                const char ascii = static_cast<char>(0x20 + byte);
                result += ascii == '|' ? '\r' : ascii;
            } else {
                result += static_cast<char>(gb2312Lead(byte));
                result += static_cast<char>(0xA1 + next() % 94);
            }
        }
        return result.empty() ? std::string("k") : result;
    }

private:
    std::string_view m_data;
    size_t m_at = 0;
};

void roundTrip(std::string_view data)
{
    Reader reader(data);
    RuleList list(kKeywordColumnCount);
    std::set<std::string> keywords;
    while (!reader.done()) {
        const unsigned char kind = reader.next();
        std::string keyword = reader.text(kKeywordMaxCharacters);
        std::string reply = reader.text(kind & 0x80 ? kReplyMaxCharacters : 24);
        if (!keywords.insert(keyword).second)
            continue;
        list.appendRow({kind & 1 ? ruleTexts().enabled : ruleTexts().disabled, std::to_string(list.rowCount() + 1),
                        matchLabelAtComboPosition(1 + (kind >> 1) % 3), std::move(keyword), std::move(reply)});
    }
    if (list.isEmpty())
        return;
    const std::optional<std::string> text = importFileText(exportKeywordRules(list));
    FUZZ_CHECK(text.has_value());
    RuleList imported(kKeywordColumnCount);
    FUZZ_CHECK(importKeywordRules(imported, *text).added == list.rowCount());
    for (int row = 1; row <= list.rowCount(); ++row)
        FUZZ_CHECK(imported.rowCells(row) == list.rowCells(row));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    importAnyFile(bytes);
    roundTrip(bytes);
    return 0;
}

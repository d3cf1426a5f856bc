// Rule files, both ways.
//
// Any file content, whichever reading the merchant chooses when asked: the import keeps what the
// panel could hold (a keyword of at most 20 and a reply of at most 200 characters, no keyword
// twice, no control character but the tab, nothing that is no GBK character), the tally counts
// the rows added, and importing the same file again adds nothing.
//
// A merchant's rules: the input is read as a list of rules whose texts a user can type (ASCII
// but "|", with a tab, GB2312's symbols and characters); the list goes through the export and
// the import, and must come back unchanged: read as GBK without a question, or asked and
// answered with GBK by a merchant who sees both readings. Never misread silently: a file whose
// GBK reading is all GB2312 is never taken for UTF-8 without a question.
#include "common/gbk_repertoire.h"
#include "common/text.h"
#include "fuzz_check.h"
#include "ui/rule_editor.h"
#include "ui/rule_import_export.h"
#include "ui/rule_list.h"
#include "ui/rule_texts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace korvane;

// Whether a text is all GBK characters the code page knows (what is stored is never "?").
bool isKnownGbk(const std::string& text)
{
    return wideFromMultiByte(text, kCodePageGbk).find(u'\uFFFD') == std::u16string::npos;
}

void importAnyFile(std::string_view bytes, RuleFileEncoding answer)
{
    const EncodingChooser choose = [answer](const EncodingQuestion&) { return std::optional(answer); };
    RuleList list(kKeywordColumnCount);
    const FileImport imported = importRuleFileBytes(list, bytes, choose);
    const ImportTally& tally = imported.tally;
    FUZZ_CHECK(tally.added == list.rowCount());
    FUZZ_CHECK(imported.outcome == FileImport::Outcome::Imported || list.isEmpty());
    FUZZ_CHECK(tally.unreadableLines.size() == std::min<size_t>(5, static_cast<size_t>(tally.unreadable)));
    std::set<std::string> keywords;
    for (int row = 1; row <= list.rowCount(); ++row) {
        const std::string& keyword = list.cell(row, kKeywordColumn);
        const std::string& reply = list.cell(row, kKeywordReplyColumn);
        FUZZ_CHECK(characterCount(keyword) <= kKeywordMaxCharacters);
        FUZZ_CHECK(characterCount(reply) <= kReplyMaxCharacters);
        FUZZ_CHECK(isKnownGbk(keyword) && isKnownGbk(reply));
        FUZZ_CHECK(std::none_of(keyword.begin(), keyword.end(), isControlByte));
        FUZZ_CHECK(std::none_of(reply.begin(), reply.end(), isControlByte));
        FUZZ_CHECK(keywords.insert(keyword).second);
    }
    // Importing the same file again adds nothing: every keyword is in the list by then.
    const ImportTally again = importRuleFileBytes(list, bytes, choose).tally;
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
                result += ascii == '|' ? '\t' : ascii;
            } else {
                // A character GB2312 has in those rows; GBK fills some of their gaps
                // with characters of its own (A6 E8), and leaves others empty (A8 BF).
                const unsigned char lead = gb2312Lead(byte);
                const auto trail = static_cast<unsigned char>(0xA1 + next() % 94);
                const bool known = inGb2312(gbkCodeCharacter(lead, trail));
                result += static_cast<char>(known ? lead : 0xB0);
                result += static_cast<char>(known ? trail : 0xA1);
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
    RuleList imported(kKeywordColumnCount);
    const FileImport result = importRuleFileBytes(imported, exportKeywordRules(list), [](const EncodingQuestion& question) {
        FUZZ_CHECK(question.utf8Reading != question.gbkReading);
        return std::optional(RuleFileEncoding::Gbk);
    });
    FUZZ_CHECK(result.outcome == FileImport::Outcome::Imported);
    FUZZ_CHECK(result.tally.added == list.rowCount());
    for (int row = 1; row <= list.rowCount(); ++row)
        FUZZ_CHECK(imported.rowCells(row) == list.rowCells(row));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    importAnyFile(bytes, RuleFileEncoding::Utf8);
    importAnyFile(bytes, RuleFileEncoding::Gbk);
    roundTrip(bytes);
    return 0;
}

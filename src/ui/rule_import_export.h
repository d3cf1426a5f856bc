#pragma once

// The keyword rules as a text file (导出, 导入) and the rule help file.
//
// The file is GBK, one rule per line, every line ended by CR LF: enabled
// flag ("1" or "0"), match code, keyword and reply joined by "|", nothing
// quoted or escaped. Other programs and older files rely on that form, so a
// keyword or reply can never hold "|": the keyword-rule panel refuses it,
// and the import skips a line with more than four fields. Import and export
// work on the keyword list, never on the database: imported rules reach the
// database on the settings window's "确定".

#include "ui/rule_file_text.h"
#include "ui/rule_list.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class LocalClock;

// Splits a text at a separator searched character by character (never at
// the second byte of a two-byte character). Adjacent separators give an
// empty piece; a separator at the very end gives no piece after it; the
// empty text gives no pieces.
std::vector<std::string> splitAtSeparator(std::string_view text, std::string_view separator);

// True when the text holds the field separator "|" (searched as
// splitAtSeparator does), which a field of the file cannot carry.
bool holdsFieldSeparator(std::string_view text);

// 导出 on an empty list: the message to show instead of the file dialog
// ("未找到关键词回复规则"); nothing when there is something to export.
std::optional<std::string> exportRefusal(const RuleList& keywordList);

// The export file's content: one line per row in list order, "1" for
// "启用" else "0", the code of the match label (other label text as it is),
// keyword, reply. A row whose keyword or reply GBK cannot hold (stored so by
// another program, shown with "?") is left out: the file would carry the "?"
// and a later import would store it.
std::string exportKeywordRules(const RuleList& keywordList);

// How many rows the export leaves out because GBK cannot hold their texts.
int rowsLeftOutOfExport(const RuleList& keywordList);

// The file name the save dialog suggests: "关键词回复规则 " and the date-time
// as yyyy-MM-dd-hh-mm-ss (GBK, no extension).
std::string exportFileName(double dateTime);
std::string suggestedExportFileName(LocalClock& clock);  // at the clock's time now

// Writes the export of the list as the whole file: to a new file beside it
// that is then renamed over it, so a write that fails leaves no partial file
// (and an older file of that name as it was). The new file gets the
// permissions given, else those the process gives new files. False when the
// write failed (the window says so).
bool exportKeywordRulesToFile(const RuleList& keywordList, const std::filesystem::path& file,
                              std::optional<std::filesystem::perms> permissions = std::nullopt);

// What an import did with the lines of a file. Empty lines are no rules and
// are not counted.
struct ImportTally {
    int added = 0;
    int alreadyListed = 0;  // its (cut) keyword was in column 4 already
    int malformed = 0;      // not four fields, or an empty keyword or reply
    int unheld = 0;         // a character the rule storage (GBK) cannot hold
    int unreadable = 0;     // something the file's encoding cannot map (a cut character, say)
    std::vector<int> unreadableLines = {};  // the first five numbers of those lines
    // Of the rules added: keywords cut to 20 and replies to 200 characters,
    // and replies that a "|" ended (the format takes it for no field).
    int cutFields = 0;
    int controlCharacters = 0;  // removed from keywords and replies (all but the tab)
    int skipped() const { return alreadyListed + malformed + unheld + unreadable; }
    bool operator==(const ImportTally&) const = default;
};

// Appends the rules of a GBK text to the list, in file order, as the lines of
// a file (rule_file_text.h): a line that cannot be read is skipped. A line is
// taken only as a rule the keyword-rule panel could hold: exactly four fields
// (more means a keyword or reply held "|"; a "|" ending the line gives no
// field), control characters removed, the keyword cut to 20 and the reply to
// 200 characters, neither of them empty; a line whose keyword is already in
// column 4 (also from an earlier line) is skipped. The flag read as a number
// is 1 for "启用", else "禁用"; the code read as a number gives 1 "模糊匹配",
// 2 "精准匹配", and "相似匹配" for 0, for a field without a number and for
// every other number.
ImportTally importKeywordRules(RuleList& keywordList, std::string_view text);

// The message shown after an import: the rules added with what was changed
// in them, and the lines skipped, with the count of each reason and the
// numbers of the first lines that could not be read (GBK).
std::string importReport(const ImportTally& tally);

// A file that reads validly both as UTF-8 and as GBK with readings close to
// each other: the first rules in each reading (ruleFilePreview()), and the
// more plausible encoding.
struct EncodingQuestion {
    std::string utf8Reading;
    std::string gbkReading;
    RuleFileEncoding plausible = RuleFileEncoding::Gbk;
};

// The merchant's answer: the encoding to read, or nothing to import nothing.
using EncodingChooser = std::function<std::optional<RuleFileEncoding>(const EncodingQuestion&)>;

// The question shown (GBK), naming both readings.
std::string encodingQuestionText(const EncodingQuestion& question);

struct FileImport {
    enum class Outcome {
        Imported,     // the tally says what became of its lines
        Unreadable,   // the file could not be read: nothing imported
        NotText,      // no text file: nothing imported, ruleTexts().notTextFile says so
        NotReadable,  // most lines fail in every encoding: ruleTexts().notReadableEncoding
        Cancelled,    // the merchant chose no reading: nothing imported
    };
    Outcome outcome = Outcome::Imported;
    ImportTally tally;
};

// Imports the bytes of a rule file, in their encoding (rule_file_text.h);
// `choose` is asked when two readings are close (without it such a file is
// not imported).
FileImport importRuleFileBytes(RuleList& keywordList, std::string_view bytes, const EncodingChooser& choose = {});

// Imports a whole file.
FileImport importKeywordRulesFromFile(RuleList& keywordList, const std::filesystem::path& file,
                                      const EncodingChooser& choose = {});

// The rule help text: 32 lines joined by CR LF, 810 GBK bytes.
const std::string& ruleHelpText();

// The help file "回复规则帮助文档.txt" in the program's folder, written with
// ruleHelpText() only when no file is there (a file the user changed is
// kept). Returns the path for the window to open.
std::filesystem::path ensureRuleHelpFile(const std::filesystem::path& programDir);

} // namespace korvane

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

#include "ui/rule_list.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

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
// keyword, reply.
std::string exportKeywordRules(const RuleList& keywordList);

// The file name the save dialog suggests: "关键词回复规则 " and the date-time
// as yyyy-MM-dd-hh-mm-ss (GBK, no extension).
std::string exportFileName(double dateTime);
std::string suggestedExportFileName();  // at the current local time

// Writes the export of the list as the whole file; false when the write
// failed (not reported to the user).
bool exportKeywordRulesToFile(const RuleList& keywordList, const std::filesystem::path& file);

// Appends the rules of an import text to the list, in file order, and
// returns how many were added. Lines are split at CR LF only. A line is
// taken only as a rule the keyword-rule panel could hold: exactly four
// fields (more means a keyword or reply held "|"), line breaks removed from
// keyword and reply as the panel's boxes remove them, the keyword cut to 20
// and the reply to 200 characters, neither of them empty; a line whose cut
// keyword is already in column 4 (also from an earlier line) is skipped.
// The flag read as a number is 1 for "启用", else "禁用"; the code read as a
// number gives 1 "模糊匹配", 2 "精准匹配", and "相似匹配" for 0, for a field
// without a number and for every other number.
int importKeywordRules(RuleList& keywordList, std::string_view text);

// The bytes of an import file as GBK text. A file that starts with the UTF-8
// byte-order mark, or is valid UTF-8 holding characters beyond ASCII (what
// Linux editors write), is read as UTF-8: converted to GBK (a character GBK
// cannot hold becomes "?") with its lone LF line ends made CR LF. Any other
// file is GBK and taken as it is. Nothing when the file holds a zero byte or
// is readable as neither: it is no text file.
std::optional<std::string> importFileText(std::string_view bytes);

struct FileImport {
    enum class Outcome {
        Imported,    // added rows (maybe none) to the list
        Unreadable,  // the file could not be read: nothing imported
        NotText,     // no text file: nothing imported, ruleTexts().notTextFile says so
    };
    Outcome outcome = Outcome::Imported;
    int added = 0;
};

// Imports a whole file.
FileImport importKeywordRulesFromFile(RuleList& keywordList, const std::filesystem::path& file);

// The rule help text: 32 lines joined by CR LF, 810 GBK bytes.
const std::string& ruleHelpText();

// The help file "回复规则帮助文档.txt" in the program's folder, written with
// ruleHelpText() only when no file is there (a file the user changed is
// kept). Returns the path for the window to open.
std::filesystem::path ensureRuleHelpFile(const std::filesystem::path& programDir);

} // namespace korvane

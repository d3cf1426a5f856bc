#pragma once

// Turning a buyer's message into a reply text: keyword rules, random
// replies, emoji codes and the random-character suffix, and the miss log.
// The chat-page check and the debugging window call these; they decide
// nothing about when a reply is sent.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class AppState;
class RuleDatabase;
class SettingsStore;
struct KeywordRule;

// The keywords of a keyword text: it is cut at every ',', a keyword may be
// empty (",a" or "a,,b"), an empty piece after a final comma is dropped and
// an empty text has none.
std::vector<std::string_view> splitKeywords(std::string_view keywordText);

// Whether one keyword matches the whole message under a stored match kind:
// "0" similar (every character of the keyword occurs in the message), "1"
// fuzzy (the message contains the keyword), "2" exact (byte for byte).
// Similar and fuzzy ignore the case of ASCII letters; any other kind never
// matches.
bool keywordMatches(std::string_view matchType, std::string_view keyword, std::string_view message);

// The reply of the first rule, in the order given, with a keyword that
// matches the message; "" when none does. Every rule given takes part.
std::string matchKeywordRule(std::span<const KeywordRule> enabledRules, std::string_view message);

// The same over the enabled keyword rules of the database in ID order, read
// through the calling thread's connection; "" when none matches or the
// database cannot be read.
std::string matchKeywordRule(RuleDatabase& database, std::string_view message);

// One enabled random reply, drawn uniformly; with random-character on, the
// random-character suffix is appended. "" when there is none.
std::string pickRandomReply(RuleDatabase& database, const SettingsStore& settings);

// One of the emoji codes not disabled in the settings, drawn uniformly; ""
// when every code is disabled.
std::string pickRandomEmoji(const SettingsStore& settings);

// count random two-byte characters of the GB2312 Chinese character area
// (each byte 256 minus randomInRange(38, 80), the first drawn first).
std::string randomHanziText(int count);

// Five random characters in their traditional forms: always ten bytes.
std::string randomCharacterSuffix();

// The miss log: keyworderrorlog.txt in the account folder; empty before the
// account folder is set.
std::filesystem::path missLogFile(const AppState& state);

// Appends "stamp    message    detail" CR LF to keyworderrorlog.txt in the
// account folder. Writers on several threads lose no line; a failed write is
// not reported.
void logKeywordMiss(const AppState& state, std::string_view message, std::string_view detail = {});

} // namespace korvane

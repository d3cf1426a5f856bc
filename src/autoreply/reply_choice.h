#pragma once

// Turning a buyer's message into a reply text: keyword rules, random
// replies, emoji codes and the random-character suffix. The chat-page check
// and the debugging window call these; they decide nothing about when a
// reply is sent. Every random draw comes from the source the caller passes.

#include "common/random.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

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
std::string pickRandomReply(RuleDatabase& database, const SettingsStore& settings, RandomSource& random);

// One of the emoji codes not disabled in the settings, drawn uniformly; ""
// when every code is disabled.
std::string pickRandomEmoji(const SettingsStore& settings, RandomSource& random);

// count random two-byte characters of the GB2312 Chinese character area
// (each byte 256 minus randomInRange(38, 80), the first drawn first).
std::string randomHanziText(int count, RandomSource& random);

// Five random characters in their traditional forms: always ten bytes.
std::string randomCharacterSuffix(RandomSource& random);

} // namespace korvane

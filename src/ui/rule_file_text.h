#pragma once

// The bytes of a rule file (导入) as lines of GBK text.
//
// Korvane writes its rule files in GBK, but merchants also bring files saved
// by other editors: UTF-8 with or without a byte-order mark, UTF-16 with one.
// A byte-order mark says the encoding. Without one, a file holding a zero byte
// is no text file and ASCII is ASCII; otherwise every line is read both as
// UTF-8 and as GBK. A line that a reading cannot map (a character cut in
// half, a GBK code the code page has no character for, a byte of neither) is
// a line that reading fails; of the readings, the one with fewer failures
// and the plainer Chinese wins (costs in the source). Short texts are often
// valid both ways (谢谢 is D0 BB D0 BB in GBK, the UTF-8 of "лл"), so where
// the two readings stay close the merchant is asked, shown both. A file in
// which most lines fail in the reading chosen is refused: it is in none of
// the encodings Korvane reads (Big5, for one).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

enum class RuleFileEncoding { Gbk, Utf8, Utf16LittleEndian, Utf16BigEndian };

struct RuleFileReading {
    enum class Kind {
        Known,        // `encoding` reads the file
        Close,        // valid UTF-8 and GBK, and neither reading plainly the right one: ask
        NotText,      // a zero character: no text file
        NotReadable,  // most lines fail in every encoding Korvane reads
    };
    Kind kind = Kind::Known;
    // Known: the file's encoding; Close: the more plausible of UTF-8 and GBK.
    RuleFileEncoding encoding = RuleFileEncoding::Gbk;
    bool operator==(const RuleFileReading&) const = default;
};

RuleFileReading readRuleFileEncoding(std::string_view bytes);

enum class LineReading {
    Read,
    Unreadable,  // something the encoding cannot map
    Unheld,      // a character GBK, the rules' storage, cannot hold
};

// One line of a file as GBK text, without its line end, numbered from 1. A
// line ends at every LF, in every encoding; a CR before it belongs to the
// line end. The text of a line that is not Read is not to be used.
struct RuleFileLine {
    int number = 0;
    std::string_view text;
    LineReading reading = LineReading::Read;
};

// Calls `line` for each line of the file in the encoding given, in order (a
// byte-order mark at the start is skipped). Nothing for an empty file.
void forEachRuleFileLine(std::string_view bytes, RuleFileEncoding encoding,
                         const std::function<void(const RuleFileLine&)>& line);

// The first rules of a file as an encoding reads them, for the merchant to
// compare: the first `count` lines that the two readings of UTF-8 and GBK
// give differently (those of more than ASCII), each cut to 40 characters and
// shown from a little before its first character of more than ASCII after
// "…" when that comes late, joined by LF; what the reading cannot map or GBK
// cannot hold shows as "?".
std::string ruleFilePreview(std::string_view bytes, RuleFileEncoding encoding, int count = 3);

} // namespace korvane

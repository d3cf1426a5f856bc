#pragma once

// RegexHelper runs one regular expression over one GBK text and answers
// questions about the result: how many matches there are, the text of match i
// and of group j of match i, both counted from 1.
//
// Dialect: that of the VBScript/JScript regular expressions the callers'
// patterns are written for. "." matches any character but a line feed, lazy
// quantifiers, groups numbered by their opening parenthesis; with ignore case
// only ASCII letters fold. A two-byte GBK character (common/gbk_character.h)
// is one character for "." and every quantifier, and no match starts or ends
// inside one. Positions are byte offsets from 0.
//
// A copy shares the result of the last run and keeps its own copy of the
// subject; it stays usable after the original is gone.

#include <memory>
#include <string>
#include <string_view>

namespace korvane {

struct RegexMatches;

class RegexHelper final
{
public:
    RegexHelper();
    ~RegexHelper();
    RegexHelper(const RegexHelper& other);
    RegexHelper& operator=(const RegexHelper& other);
    RegexHelper(RegexHelper&& other) noexcept;
    RegexHelper& operator=(RegexHelper&& other) noexcept;

    // Runs pattern over subject, replacing every result of an earlier run.
    // With quoteEscape, every "#引号" in the pattern stands for a double
    // quote. True when the run produced a match list (also an empty one);
    // false for an invalid pattern or a failed run.
    bool execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                 bool multiline = true, bool global = true, bool quoteEscape = false);

    // The pattern of the last run (after the quote step); empty before any.
    std::string pattern() const;

    // The subject of the last run with its matches replaced by replacement,
    // in which $& stands for the match, $1 to $99 for a group, $` and $' for
    // the text before and after the match and $$ for a dollar sign. Empty
    // before any run and after a failed one.
    std::string replace(std::string_view replacement = {}) const;

    // Number of matches of the last run; 0 when there is none.
    int matchCount() const;

    // Text of match index (from 1); position receives its byte offset (from
    // 0). An index outside the matches gives the empty text and position 0.
    std::string matchText(int index, int* position = nullptr) const;

    // Text of group group (from 1) of match index (from 1); empty for a group
    // that took no part. position receives the group's byte offset, the
    // match's own offset for a group that took no part, 0 for indices outside
    // the matches or groups.
    std::string subMatchText(int index, int group, int* position = nullptr) const;

    // Number of groups of the first match; 0 when there is no match.
    int subMatchCount() const;

private:
    std::string spanText(int index, int group, int* position) const;

    bool m_ran = false;
    std::string m_pattern;
    std::shared_ptr<const RegexMatches> m_matches;   // shared with copies
    std::string m_subject;
};

} // namespace korvane

#pragma once

// A matcher for regular expressions made of literal text and lazy gaps, such
// as `data-random="(.*?)-.*?nickname-span">(.*?)<`: literals separated by
// ".*?" or "(.*?)", beginning and ending with a literal.
//
// Over GBK text, with "." matching any character but a line feed, such a
// pattern matches at a place s exactly when each literal occurs, at a
// character start, after the previous one on the same line; the lazy gaps
// take the first such occurrence of each. When a literal is missing from the
// rest of a line, no match can start later on that line either, so the
// search goes on at the next line. This gives the results of a backtracking
// engine in one pass over the text.

#include "common/text_scan.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// Where a match or a group lies in the subject, as byte offsets [begin, end);
// begin is npos for a group that took no part in the match.
struct RegexSpan {
    size_t begin = std::string_view::npos;
    size_t end = std::string_view::npos;
};

// The matches of one run: per match, the match's span and then one span per
// group.
struct RegexMatches {
    int groupCount = 0;
    std::vector<RegexSpan> spans;

    size_t count() const { return spans.size() / static_cast<size_t>(groupCount + 1); }
    const RegexSpan& span(size_t match, size_t group) const
    {
        return spans[match * static_cast<size_t>(groupCount + 1) + group];
    }
};

class LiteralSequence final
{
public:
    // The matcher for pattern (GBK), or nothing when the pattern has another
    // shape. With ignoreCase, ASCII letters that are characters of their own
    // match either case.
    static std::optional<LiteralSequence> parse(std::string_view pattern, bool ignoreCase);

    // All matches from left to right without overlap (global), or the first.
    RegexMatches findAll(std::string_view subject, bool global) const;

    int groupCount() const;

    // Goes through the matches one at a time, so that a caller can use each
    // while its part of the subject is still in the cache.
    class Scanner final
    {
    public:
        // sequence and subject must outlive the scanner. The scanner looks
        // for the end of a line lineWindow bytes at a time, just ahead of its
        // searches.
        Scanner(const LiteralSequence& sequence, std::string_view subject, size_t lineWindow = 4096);

        // Starts again from the beginning of another subject (which must outlive the scanner),
        // keeping what the scanner has allocated: for many short subjects, such as the items
        // of a page read one at a time.
        void reset(std::string_view subject);

        // Finds the next match; false when there is none.
        bool next();

        // The span of the last match (group 0) or of its group (from 1).
        const RegexSpan& span(size_t group) const { return m_spans[group]; }

    private:
        // Sets up what is known of the line of a match starting at first.
        void startLine(size_t first);
        // Looks further along the current line; false when its end is known.
        bool extendLine();
        // The first place of literal at or after from on the current line.
        size_t findOnLine(const NeedleSearch& literal, size_t from);

        const LiteralSequence& m_sequence;
        std::string_view m_subject;
        size_t m_lineWindow;
        CharacterStarts m_starts;       // for the literals
        size_t m_pos = 0;
        // The current line holds no line feed before m_clearTo; m_lineEnd is
        // its line feed (or the subject's end) once found, else npos.
        size_t m_clearTo = 0;
        size_t m_lineEnd = std::string_view::npos;
        std::vector<RegexSpan> m_gaps;
        std::vector<RegexSpan> m_spans;
    };

private:
    LiteralSequence() = default;

    std::vector<NeedleSearch> m_literals;
    std::vector<bool> m_captures;   // gap i (after literal i) is a group
};

} // namespace korvane

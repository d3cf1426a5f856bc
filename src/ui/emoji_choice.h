#pragma once

// The emoji choice of the settings window's random-reply page: the enabled
// emoji (left list) and the disabled ones (right list), each an ordered
// list of emoji numbers. A double-click moves an emoji to the end of the
// other list; the last enabled emoji cannot be disabled. The window mirrors
// every move in its two icon lists.

#include <functional>
#include <string>
#include <vector>

namespace korvane {

class EmojiChoice final
{
public:
    // fillEmojiLists: numbers 1 to count in number order, each in the
    // disabled list when isDisabled says so, else in the enabled list.
    void fill(int count, const std::function<bool(int)>& isDisabled);

    const std::vector<int>& enabled() const { return m_enabled; }
    const std::vector<int>& disabled() const { return m_disabled; }

    enum class Move {
        Moved,    // the emoji went to the end of the other list
        Refused,  // the enabled list holds one emoji or none: nothing moves
        NoItem,   // no item at that index: nothing moves
    };
    // Double-click on the enabled list's item at index (from 0).
    Move disable(int index);
    // Double-click on the disabled list's item at index (from 0); no limit.
    Move enable(int index);

    // random-reply-expression: the disabled numbers in list order, joined by
    // "," without spaces; empty when none is disabled.
    std::string disabledExpression() const;

private:
    std::vector<int> m_enabled;
    std::vector<int> m_disabled;
};

} // namespace korvane

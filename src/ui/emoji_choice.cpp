/*
 * Keeps the two ordered emoji lists and moves numbers between them, always to the end of the other
 * list; disable refuses to empty the enabled list, and disabledExpression turns the disabled list
 * into comma-joined text.
 */
#include "ui/emoji_choice.h"

namespace korvane {

namespace {

EmojiChoice::Move moveItem(std::vector<int>& from, std::vector<int>& to, int index)
{
    // An index out of range, such as -1 for a row that does not exist, moves nothing.
    if (index < 0 || index >= static_cast<int>(from.size()))
        return EmojiChoice::Move::NoItem;
    const auto item = from.begin() + index;
    to.push_back(*item);
    from.erase(item);
    return EmojiChoice::Move::Moved;
}

} // namespace

void EmojiChoice::fill(int count, const std::function<bool(int)>& isDisabled)
{
    m_enabled.clear();
    m_disabled.clear();
    for (int number = 1; number <= count; ++number)
        (isDisabled(number) ? m_disabled : m_enabled).push_back(number);
}

EmojiChoice::Move EmojiChoice::disable(int index)
{
    // With one enabled emoji or none, disabling is refused before the index is checked.
    if (m_enabled.size() <= 1)
        return Move::Refused;
    return moveItem(m_enabled, m_disabled, index);
}

EmojiChoice::Move EmojiChoice::enable(int index)
{
    return moveItem(m_disabled, m_enabled, index);
}

std::string EmojiChoice::disabledExpression() const
{
    std::string expression;
    // Example: disabled [3, 1, 7] gives "3,1,7", in list order, not number order.
    for (const int number : m_disabled) {
        if (!expression.empty())
            expression += ',';
        expression += std::to_string(number);
    }
    return expression;
}

} // namespace korvane

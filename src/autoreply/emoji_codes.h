#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The emoji codes the chat page understands, in their fixed order; a code's
// number is its position counted from 1 (the emoji pictures and the disabled
// numbers of random-reply-expression follow the same order).
inline constexpr int kEmojiCount = 59;

// All codes (GBK), entry 0 being number 1.
const std::vector<std::string>& emojiCodes();

// The code of number 1 to kEmojiCount; "" for any other number.
std::string emojiCode(int number);

// emojiIndex: the number (1 to kEmojiCount) of the code that equals the text
// byte for byte; -1 when the text is none of the codes.
int emojiIndex(std::string_view text);

} // namespace korvane

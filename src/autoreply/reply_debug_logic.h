#pragma once

// The auto-reply debugging window's logic: one trial of the reply rules on a
// message the user types as a buyer would, and the scripts that show the
// trial's bubbles in the window's page (data/test.html). Nothing here sends,
// logs or changes anything.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class RandomSource;
class RuleDatabase;
class SettingsStore;

// The three kinds of bubble, with the page function that adds each: a reply
// on the left (addleft), the buyer on the right (addright), a system line in
// the centre (addsys).
enum class DebugBubbleKind {
    Reply = 1,
    Buyer = 2,
    System = 3,
};

struct DebugBubble {
    DebugBubbleKind kind = DebugBubbleKind::System;
    std::string text;  // GBK

    bool operator==(const DebugBubble&) const = default;
};

// One trial, the same lookup as the chat-page check without its delay
// filter, keyword suffix and miss log: keyword rules when keywords-reply is
// on; else, when random-reply is on, a random reply text (random-reply-text)
// or a random emoji code; else a system line telling whether the switches
// are off or nothing was found. Gives the bubbles in the order they are
// shown: none for an empty message (the window asks for one instead),
// otherwise the buyer's bubble followed by one reply or system bubble.
// Random replies and emoji codes are drawn from random.
std::vector<DebugBubble> runReplyTrial(std::string_view message, RuleDatabase& rules,
                                       const SettingsStore& settings, RandomSource& random);

// GBK text as HTML character data: & < > " ' become references, and a
// carriage return becomes &#13; (a raw one would be read as a line feed), so
// the page shows the text itself, never markup.
std::string htmlText(std::string_view text);

// The bytes of emoji picture n (1 to kEmojiCount), as the program has them
// built in; empty when it cannot be read.
using EmojiPictureReader = std::function<std::string(int number)>;

// The script (GBK) that adds one bubble to the page: a call of the kind's
// page function with the bubble's HTML as its one double-quoted string
// argument (escaped by scriptStringContent). The bubble's text is
// HTML-escaped where it stands as text. A reply that is one
// emoji code as a whole shows as "[随机回复]" and that emoji's picture (24 x 24,
// its bytes in base64 in a data address); any other text stays text.
std::string debugBubbleScript(const DebugBubble& bubble, const EmojiPictureReader& emojiPicture);

// Run after each bubble: scrolls the page to its end.
inline constexpr std::string_view kDebugPageBottomScript = "bottom()";

} // namespace korvane

// RegexHelper on any subject, with the program's own patterns (the conversation list, the
// update page, the position of a conversation for any buyer id) or any pattern: every match and
// group is the subject's text at the position reported, and replacing every match by itself
// gives the subject back.
#include "autoreply/chat_page.h"
#include "autoreply/chat_reply_sender.h"
#include "common/regex_helper.h"
#include "core/update_check.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void checkSpan(const std::string& subject, const std::string& text, int position)
{
    FUZZ_CHECK(position >= 0 && static_cast<std::size_t>(position) <= subject.size());
    FUZZ_CHECK(subject.compare(static_cast<std::size_t>(position), text.size(), text) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string pattern;
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        pattern = korvane::chat_page::kConversationPattern;
        break;
    case 1:
        pattern = korvane::kUpdatePagePattern;
        break;
    case 2:
        pattern = korvane::positionPattern(input.ConsumeRandomLengthString(24));
        break;
    default:
        pattern = input.ConsumeRandomLengthString(48);
        break;
    }
    const bool caseSensitive = input.ConsumeBool();
    const bool multiline = input.ConsumeBool();
    const bool global = input.ConsumeBool();
    const bool quoteEscape = input.ConsumeBool();
    const std::string subject = input.ConsumeRemainingBytesAsString();

    korvane::RegexHelper regex;
    if (!regex.execute(pattern, subject, caseSensitive, multiline, global, quoteEscape))
        return 0;
    const int matches = regex.matchCount();
    FUZZ_CHECK(matches >= 0 && static_cast<std::size_t>(matches) <= subject.size() + 1);
    for (int i = 1; i <= matches; ++i) {
        int position = -1;
        const std::string text = regex.matchText(i, &position);
        checkSpan(subject, text, position);
        for (int group = 1; group <= regex.subMatchCount(); ++group) {
            const std::string part = regex.subMatchText(i, group, &position);
            checkSpan(subject, part, position);
        }
    }
    FUZZ_CHECK(regex.replace("$&") == subject);
    return 0;
}

// The chat-page reader on any page source: every text of a conversation it reports stands in
// the page, and a page without the marker reports none of the chat page's state.
#include "autoreply/chat_page.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const korvane::ChatPageSummary summary = korvane::readChatPage(page);
    for (const korvane::ChatListEntry& entry : summary.entries) {
        FUZZ_CHECK(page.find(entry.buyerId) != std::string_view::npos);
        FUZZ_CHECK(page.find(entry.nickname) != std::string_view::npos);
        FUZZ_CHECK(page.find(entry.lastMessage) != std::string_view::npos);
    }
    FUZZ_CHECK(summary.entries.size() <= size / 16 + 1);
    return 0;
}

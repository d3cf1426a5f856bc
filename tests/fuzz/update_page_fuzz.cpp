// The update page reader on any page: an offer's version and address stand in the page, and its
// digest is 64 lower-case hexadecimal digits.
#include "core/update_check.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::optional<korvane::UpdateOffer> offer = korvane::parseUpdatePage(page);
    if (!offer)
        return 0;
    FUZZ_CHECK(page.find(offer->version) != std::string_view::npos);
    FUZZ_CHECK(page.find(offer->downloadUrl) != std::string_view::npos);
    FUZZ_CHECK(offer->sha256.size() == 64);
    FUZZ_CHECK(offer->sha256.find_first_not_of("0123456789abcdef") == std::string::npos);
    (void)korvane::isNewerVersion(offer->version, "1.0.0.0");
    return 0;
}

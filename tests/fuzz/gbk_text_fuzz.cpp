// The GBK conversions on any bytes: UTF-8 that comes out is valid UTF-8, a GBK text made from
// anything survives a round trip through UTF-8 and through UTF-16 unchanged, and splitting a
// text into characters loses nothing; the checked conversion from UTF-16 says where each character
// GBK cannot hold became "?".
#include "common/text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(isValidUtf8(korvane::ansiToUtf8(bytes)));

    const std::string gbk = korvane::utf8ToAnsi(bytes);
    FUZZ_CHECK(korvane::utf8ToAnsi(korvane::ansiToUtf8(gbk)) == gbk);
    FUZZ_CHECK(korvane::multiByteFromWide(korvane::wideFromMultiByte(gbk, korvane::kCodePageGbk),
                                          korvane::kCodePageGbk)
               == gbk);

    // The bytes as UTF-16 units: the checked conversion gives the same text, and each character
    // it lists stands where its "?" is, in order.
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const korvane::GbkConversion checked = korvane::gbkFromWide(wide);
    FUZZ_CHECK(checked.text == korvane::multiByteFromWide(wide, korvane::kCodePageGbk));
    std::size_t after = 0;
    for (const korvane::GbkConversion::Unheld& unheld : checked.unheld) {
        FUZZ_CHECK(unheld.at >= after && unheld.at < checked.text.size() && checked.text[unheld.at] == '?');
        FUZZ_CHECK(!unheld.character.empty() && unheld.character.size() <= 2);
        after = unheld.at + 1;
    }

    std::vector<std::string> pieces;
    const int count = korvane::splitCharacters(bytes, pieces);
    FUZZ_CHECK(count == static_cast<int>(pieces.size()));
    std::string joined;
    for (const std::string& piece : pieces)
        joined += piece;
    FUZZ_CHECK(joined == bytes);
    return 0;
}

// The account-folder mapping on any account name (the name comes from a platform response): the
// folder it gives is one plain name inside "data", never "data" itself or anything outside it;
// it is the name itself, or a folder of the name's own (the mark, which a name that is its own
// folder cannot hold, and the name's digest).
#include "common/crypto.h"
#include "core/account_storage.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path folder = korvane::accountFolderName(name);
    const std::string text = folder.string();
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(text != "." && text != "..");
    FUZZ_CHECK(text.find('/') == std::string::npos && text.find('\\') == std::string::npos);
    for (const char c : text)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    const std::filesystem::path dataFolder = "/korvane/data";
    FUZZ_CHECK((dataFolder / folder).lexically_normal().parent_path() == dataFolder);
    const std::string mark = "\u2022";
    if (text == name) {
        FUZZ_CHECK(text.find(mark) == std::string::npos);
    } else {
        const std::string own = mark + korvane::sha256Hex(name).substr(0, 16);
        FUZZ_CHECK(text.size() > own.size() && text.ends_with(own));
        FUZZ_CHECK(text.size() <= 255);
    }
    return 0;
}

// The account-folder mapping on any account name (the name comes from a platform response): the
// folder it gives is one plain name inside "data", never "data" itself or anything outside it.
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
    return 0;
}

// The INI reader on any file content and any names, and the writer after it on any names and
// value: a value it wrote reads back as written (one the reader would change, such as one with
// blanks at either end, is refused and leaves the file as it was), and a read never gives more
// than the reader's limit.
#include "core/ini_file.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The file every input is written to: in memory where the system has a memory file system (a
// write syncs the file, which on a disk would slow every run down to the disk's pace).
const std::filesystem::path& iniFile()
{
    static const std::filesystem::path file = [] {
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path folder =
            std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
        return folder / ("korvane-fuzz-ini-" + std::to_string(::getpid()) + ".ini");
    }();
    return file;
}

// A default no stored value can be (a value holds no control character but as written).
const std::string kMissing = std::string(1, '\x01') + "missing";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(16);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeRandomLengthString(64);
    const std::string content = input.ConsumeRemainingBytesAsString();
    std::ofstream(iniFile(), std::ios::binary | std::ios::trunc) << content;

    const std::string read = korvane::readIniString(iniFile(), section, key, kMissing);
    FUZZ_CHECK(read == kMissing || read.size() <= korvane::kIniValueLimit);

    if (korvane::writeIniString(iniFile(), section, key, value)) {
        FUZZ_CHECK(korvane::readIniString(iniFile(), section, key, kMissing) == value);
    } else {
        std::ifstream file(iniFile(), std::ios::binary);
        FUZZ_CHECK(std::string(std::istreambuf_iterator<char>(file), {}) == content);
    }
    return 0;
}

// JsonDocument on any text and any path: every reader answers, and a document that parsed
// writes a text that parses again to the same text.
#include "common/json_document.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string path = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    korvane::JsonDocument document;
    const bool parsed = document.parse(text);
    (void)document.getText(path);
    (void)document.getText(path, true);
    (void)document.getNumber(path);
    (void)document.getJsonText(path);
    (void)document.has(path);
    (void)document.count(path);
    std::vector<std::string> names;
    const int keyCount = document.keys(names, path);
    FUZZ_CHECK(keyCount == static_cast<int>(names.size()));
    const int kind = document.typeOf(path);
    FUZZ_CHECK(kind >= -1 && kind <= 6);
    (void)document.extractJson(path).toText();

    if (parsed) {
        const std::string written = document.toText();
        korvane::JsonDocument again;
        FUZZ_CHECK(again.parse(written));
        FUZZ_CHECK(again.toText() == written);
    }
    return 0;
}

/*
 * Wraps one OpenCC handle for GBK text. Each two-byte character goes out as UTF-8, is converted on
 * its own and comes back as GBK. The result is kept only when it is still one two-byte character.
 * One shared instance is built on first use.
 */
#include "autoreply/traditional_text.h"

#include "common/gbk_character.h"
#include "common/text.h"

#include <opencc.h>

namespace korvane {

namespace {

bool isOneGbkCharacter(std::string_view text)
{
    // This also rejects the empty result of a failed conversion, so the original character stays.
    return text.size() == 2 && gbkCharacterLength(text, 0) == 2;
}

} // namespace

TraditionalConverter::TraditionalConverter(const std::string& configFile)
{
    // OpenCC reports a failed open as (opencc_t)-1. The handle then stays null and text passes
    // through unchanged.
    opencc_t handle = opencc_open(configFile.c_str());
    if (handle != reinterpret_cast<opencc_t>(-1))
        m_handle = handle;
}

TraditionalConverter::~TraditionalConverter()
{
    if (m_handle)
        opencc_close(m_handle);
}

std::string TraditionalConverter::toTraditional(std::string_view gbkText) const
{
    if (!m_handle)
        return std::string(gbkText);
    std::string result;
    result.reserve(gbkText.size());
    // The lock covers the whole text, so conversions on the shared handle never interleave.
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i < gbkText.size();) {
        const std::string_view character = gbkText.substr(i, gbkCharacterLength(gbkText, i));
        i += character.size();
        std::string traditional;
        // Single-byte characters, such as ASCII, are copied without conversion.
        if (character.size() == 2) {
            const std::string utf8 = ansiToUtf8(character);
            if (char* converted = opencc_convert_utf8(m_handle, utf8.data(), utf8.size())) {
                traditional = utf8ToAnsi(converted);
                opencc_convert_utf8_free(converted);
            }
        }
        result += isOneGbkCharacter(traditional) ? std::string_view(traditional) : character;
    }
    return result;
}

const TraditionalConverter& traditionalConverter()
{
    // A function-local static is initialised once, even when the first calls come at the same time
    // from several threads.
    static const TraditionalConverter converter;
    return converter;
}

} // namespace korvane

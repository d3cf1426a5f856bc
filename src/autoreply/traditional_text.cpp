#include "autoreply/traditional_text.h"

#include "common/text.h"

#include <opencc.h>

namespace korvane {

namespace {

bool isOneGbkCharacter(std::string_view text)
{
    return text.size() == 2 && static_cast<unsigned char>(text[0]) >= 0x81;
}

} // namespace

TraditionalConverter::TraditionalConverter(const std::string& configFile)
{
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
    std::string result(gbkText);
    if (!m_handle)
        return result;
    std::lock_guard lock(m_mutex);
    for (size_t i = 0; i + 1 < result.size(); ++i) {
        if (static_cast<unsigned char>(result[i]) < 0x80)
            continue;
        const std::string utf8 = ansiToUtf8(std::string_view(result).substr(i, 2));
        if (char* converted = opencc_convert_utf8(m_handle, utf8.data(), utf8.size())) {
            const std::string traditional = utf8ToAnsi(converted);
            opencc_convert_utf8_free(converted);
            if (isOneGbkCharacter(traditional))
                result.replace(i, 2, traditional);
        }
        ++i;
    }
    return result;
}

const TraditionalConverter& traditionalConverter()
{
    static const TraditionalConverter converter;
    return converter;
}

} // namespace korvane

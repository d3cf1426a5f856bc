#pragma once

#include "common/text.h"

#include <string>

namespace korvane::testing {

// A fixed UTF-8 text of a test as GBK.
inline std::string G(const char* utf8)
{
    return gbk(utf8);
}

// A piece written the given number of times, for texts at and past a length limit.
inline std::string repeatText(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace korvane::testing

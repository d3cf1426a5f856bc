#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace korvane {

// Simplified-to-traditional conversion of GBK text through OpenCC, one
// character at a time, so that a text keeps its length: a two-byte character
// becomes its traditional form only where that form is itself one GBK
// two-byte character; every other character stays as it is.
class TraditionalConverter final
{
public:
    // configFile: an OpenCC configuration; a bare name is looked up in
    // OpenCC's data folder (/usr/share/opencc).
    explicit TraditionalConverter(const std::string& configFile = "s2t.json");
    ~TraditionalConverter();
    TraditionalConverter(const TraditionalConverter&) = delete;
    TraditionalConverter& operator=(const TraditionalConverter&) = delete;

    // False when the configuration could not be loaded; the text is then
    // handed back unchanged.
    bool isLoaded() const { return m_handle != nullptr; }

    std::string toTraditional(std::string_view gbkText) const;

private:
    void* m_handle = nullptr;
    mutable std::mutex m_mutex;  // one conversion at a time on the handle
};

// The program's converter, loaded on first use.
const TraditionalConverter& traditionalConverter();

} // namespace korvane

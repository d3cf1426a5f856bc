#include "core/ini_file.h"

#include "common/file_io.h"
#include "common/gbk_character.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

namespace korvane {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

unsigned char foldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Names are equal when they differ at most in the case of ASCII letters; the
// second byte of a two-byte character is compared as it is.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (gbkCharacterLength(a, i) == 2) {
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (foldAscii(x) != foldAscii(y)) {
            return false;
        }
    }
    return true;
}

// value cut to at most limit bytes, never leaving half of a two-byte character.
std::string_view cutValue(std::string_view value, size_t limit)
{
    value = value.substr(0, value.find('\0'));
    if (value.size() <= limit)
        return value;
    size_t end = 0;
    while (end < limit) {
        const size_t step = gbkCharacterLength(value, end);
        if (end + step > limit)
            break;
        end += step;
    }
    return value.substr(0, end);
}

// One line of the file: its text [begin, end) and its line end [end, next).
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

enum class LineKind { Other, Blank, Comment, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // entry value
};

ParsedLine parseLine(std::string_view text)
{
    const std::string_view body = trimBlanks(text);
    if (body.empty())
        return {LineKind::Blank, {}, {}};
    if (body.front() == ';')
        return {LineKind::Comment, {}, {}};
    if (body.front() == '[') {
        std::string_view name = body.substr(1);
        name = name.substr(0, name.find(']'));
        return {LineKind::Section, trimBlanks(name), {}};
    }
    const size_t equals = body.find('=');
    if (equals == std::string_view::npos)
        return {LineKind::Other, {}, {}};
    return {LineKind::Entry, trimBlanks(body.substr(0, equals)), trimBlanks(body.substr(equals + 1))};
}

// Where a key lives in a file's content.
struct Location {
    std::optional<Line> sectionHeader;
    std::optional<Line> entry;        // the key's line within the section
    std::optional<Line> lastContent;  // the section's last line that is neither blank nor comment
    std::string_view value;
};

// Finds the first section of that name and the first entry of the key in it.
Location locate(std::string_view content, std::string_view section, std::string_view key)
{
    Location where;
    size_t pos = content.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    bool inSection = false;
    while (pos < content.size()) {
        Line line;
        line.begin = pos;
        const size_t newline = content.find('\n', pos);
        line.next = newline == std::string_view::npos ? content.size() : newline + 1;
        line.end = newline == std::string_view::npos ? content.size() : newline;
        if (line.end > line.begin && content[line.end - 1] == '\r')
            --line.end;
        pos = line.next;

        const ParsedLine parsed = parseLine(content.substr(line.begin, line.end - line.begin));
        if (parsed.kind == LineKind::Section) {
            if (inSection)
                break;  // the section ended; a later one of the same name is not looked at
            inSection = sameName(parsed.name, section);
            if (inSection) {
                where.sectionHeader = line;
                where.lastContent = line;
            }
            continue;
        }
        if (!inSection || parsed.kind == LineKind::Blank || parsed.kind == LineKind::Comment)
            continue;
        where.lastContent = line;
        if (parsed.kind == LineKind::Entry && sameName(parsed.name, key)) {
            where.entry = line;
            where.value = parsed.value;
            break;
        }
    }
    return where;
}

// The line end the file already uses; CR LF for a new file.
std::string_view lineEndOf(std::string_view content)
{
    const size_t newline = content.find('\n');
    if (newline != std::string_view::npos && (newline == 0 || content[newline - 1] != '\r'))
        return "\n";
    return "\r\n";
}

// What the file's last line lacks of a line end before anything is appended:
// nothing when it has one (or the file holds nothing but a BOM), the LF of a
// lone CR, else a whole line end.
std::string_view missingLineEnd(std::string_view content, std::string_view eol)
{
    if (content.empty() || content == kUtf8Bom || content.back() == '\n')
        return {};
    return content.back() == '\r' ? "\n" : eol;
}

// Replaces the file's content through a new file renamed over the old one,
// which keeps the old file's permissions.
bool replaceFile(const fs::path& file, std::string_view content, bool existed)
{
    std::optional<fs::perms> permissions;
    if (existed) {
        std::error_code error;
        const fs::perms perms = fs::status(file, error).permissions();
        if (!error)
            permissions = perms;
    }
    return writeFileAtomically(file, content, permissions);
}

bool hasLineBreakOrZero(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool storableNames(std::string_view section, std::string_view key)
{
    return !section.empty() && !key.empty() && !hasLineBreakOrZero(section) && !hasLineBreakOrZero(key)
           && section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos
           && key.front() != ';' && key.front() != '[';
}

// A value the reader gives back byte for byte: the reader drops blanks at either end of a value,
// ends it at a line break and cuts it at its buffer's size.
bool readsBackAsWritten(std::string_view value)
{
    return !hasLineBreakOrZero(value) && trimBlanks(value).size() == value.size() && value.size() <= kIniValueLimit;
}

// An existing file that cannot be opened for writing is not replaced either.
bool writable(const fs::path& file)
{
    std::FILE* probe = std::fopen(file.string().c_str(), "ab");
    if (!probe)
        return false;
    std::fclose(probe);
    return true;
}

std::mutex& iniWriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string readIniString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    std::string content;
    if (readWholeFile(file, content) != FileReadResult::Read)
        return std::string(defaultValue);
    const Location where = locate(content, trimBlanks(section), trimBlanks(key));
    if (!where.entry)
        return std::string(defaultValue);
    return std::string(cutValue(where.value, kIniValueLimit));
}

bool writeIniString(const fs::path& file, std::string_view section, std::string_view key,
                    std::string_view value)
{
    section = trimBlanks(section);
    key = trimBlanks(key);
    if (!storableNames(section, key) || !readsBackAsWritten(value))
        return false;

    // One lock for every INI write in the process: a write reads, changes and
    // replaces the whole file, so two writes of one file must not overlap.
    std::lock_guard lock(iniWriteMutex());
    std::string content;
    const FileReadResult read = readWholeFile(file, content);
    if (read == FileReadResult::Failed || (read == FileReadResult::Read && !writable(file)))
        return false;

    const std::string_view eol = lineEndOf(content);
    std::string entry;
    entry.append(key).append("=").append(value);

    const Location where = locate(content, section, key);
    if (where.entry) {
        content.replace(where.entry->begin, where.entry->end - where.entry->begin, entry);
    } else if (where.sectionHeader) {
        const Line after = *where.lastContent;
        std::string insert;
        if (after.next == content.size())  // the file's last line, perhaps without its line end
            insert.append(missingLineEnd(content, eol));
        insert.append(entry).append(eol);
        content.insert(after.next, insert);
    } else {
        content.append(missingLineEnd(content, eol));
        content.append("[").append(section).append("]").append(eol);
        content.append(entry).append(eol);
    }
    return replaceFile(file, content, read == FileReadResult::Read);
}

} // namespace korvane

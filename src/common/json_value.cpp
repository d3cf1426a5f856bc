/*
 * Supplies the pieces JsonDocument is built on: a strict JSON reader with a nesting limit, a
 * compact writer that quotes strings and writes numbers in script form, and a reader and walker
 * for member paths. parsePath turns a path text into steps, checking it against the form the
 * caller allows. walk then follows those steps from the root, one at a time, through child, which
 * resolves a step in an object by key or in an array by arrayPosition. No function here keeps
 * state between calls.
 */
#include "common/json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace korvane::json {

namespace {

bool isJsonSpace(char c)
{
    // Only the four JSON white-space characters; parseValue skips a leading run of them before
    // deciding whether the text is empty or a bare string.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(unsigned char c)
{
    // Every byte from 0x80 up is accepted, so any multi-byte UTF-8 character may appear in a name
    // without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
}

bool isNamePart(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

// JSON.stringify's quoting: the quote, the backslash and control characters
// are escaped; everything else is kept.
void appendQuoted(std::string& out, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void appendJson(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        // Integer, unsigned and float kinds all go through the same double, so 3 is written "3"
        // and 0.1 "0.1"; NaN and infinities are written as null.
        const double number = value.get<double>();
        out += std::isfinite(number) ? scriptNumberText(number) : "null";
        return;
    }
    case Json::value_t::string:
        appendQuoted(out, value.get_ref<const std::string&>());
        return;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            appendJson(out, element);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        // ordered_json keeps insertion order, so members come out in the order they were added.
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendQuoted(out, key);
            out.push_back(':');
            appendJson(out, member);
        }
        out.push_back('}');
        return;
    }
    // Null, and any other kind such as a discarded value, is written as null.
    default:
        out += "null";
        return;
    }
}

// Reads a bracketed step starting after "[" at pos; leaves pos after "]".
std::optional<PathStep> readBracket(std::string_view text, size_t& pos)
{
    PathStep step;
    // A quoted name ends at the first matching quote of either kind, so ["a]"] names a], and ['x']
    // works like ["x"].
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        const char quote = text[pos++];
        const size_t end = text.find(quote, pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        step.name = std::string(text.substr(pos, end - pos));
        if (step.name.find('\\') != std::string::npos)
            return std::nullopt;  // escapes are not read
        pos = end + 1;
    } else {
        // A negative index such as [-1] is read here; child treats it as missing in an array and
        // as the key "-1" in an object.
        const bool negative = pos < text.size() && text[pos] == '-';
        if (negative)
            ++pos;
        const size_t first = pos;
        // Reading stops with no result once the value passes 2^53 - 1, the largest integer a
        // double holds exactly; it never wraps.
        constexpr long long kLargestExact = 9007199254740991LL;  // 2^53 - 1
        long long index = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            index = index * 10 + (text[pos] - '0');
            if (index > kLargestExact)
                return std::nullopt;
            ++pos;
        }
        // "[]" and "[-]" have no digits and are refused.
        if (pos == first)
            return std::nullopt;
        step.isIndex = true;
        step.index = negative ? -index : index;
    }
    if (pos >= text.size() || text[pos] != ']')
        return std::nullopt;
    ++pos;
    return step;
}

std::optional<std::string> readName(std::string_view text, size_t& pos)
{
    const size_t first = pos;
    if (pos >= text.size() || !isNameStart(static_cast<unsigned char>(text[pos])))
        return std::nullopt;
    while (pos < text.size() && isNamePart(static_cast<unsigned char>(text[pos])))
        ++pos;
    return std::string(text.substr(first, pos - first));
}

} // namespace

std::string scriptNumberText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // -0 compares equal to 0, so it also prints "0".
    if (value == 0)
        return "0";  // also for -0

    // Shortest round-trip digits d.ddd and the decimal exponent.
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back to the same double.
    // For 0.00000015 it gives "1.5e-07"; the sign is added later from value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
    const size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.')
            digits.push_back(c);
    }
    std::string_view exponentText = scientific.substr(e + 1);
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    const int k = static_cast<int>(digits.size());
    // Example 123.45: "1.2345e+02" gives digits "12345", k 5, exponent 2, n 3, so the second
    // branch writes "123.45". For 1e21, n is 22, so the exponent branch writes "1e+21".
    const int n = exponent + 1;  // the decimal point stands after n digits
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out += '.';
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits.front();
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

std::string shortNumberText(double value)
{
    char buffer[64];
    // General format with precision 13 behaves as %.13g, trailing zeros dropped. to_chars ignores
    // the locale, so the decimal point is always '.'.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
    return std::string(buffer, result.ptr);
}

std::optional<ParsedValue> parseValue(std::string_view utf8, int maxDepth, bool evaluated)
{
    size_t first = 0;
    while (first < utf8.size() && isJsonSpace(utf8[first]))
        ++first;
    // A text of only white space is reported as undefined, not as a failure, so callers can tell
    // it from a text that does not parse.
    if (first == utf8.size()) {
        ParsedValue nothing;
        nothing.undefined = true;
        return nothing;
    }
    // parse and the JSON setters take a container, a number, true, false or
    // null; a bare string is refused there.
    if (evaluated && utf8[first] == '"')
        return std::nullopt;

    bool tooDeep = false;
    int deepest = 0;
    // The parser reports each container start with the depth of its parent, 0 at top level. A
    // start at maxDepth marks the text too deep and discards that container, so 512 nested arrays
    // pass and 513 do not. deepest counts levels, so "[]" gives 1.
    const auto watchDepth = [&](int depth, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
            if (depth >= maxDepth) {
                tooDeep = true;
                return false;
            }
            deepest = std::max(deepest, depth + 1);
        }
        return true;
    };
    ParsedValue parsed;
    // With exceptions off, a syntax error yields a discarded value that is checked just below;
    // comments count as errors.
    parsed.value = Json::parse(utf8.begin(), utf8.end(), watchDepth, /*allow_exceptions=*/false,
                               /*ignore_comments=*/false);
    if (tooDeep || parsed.value.is_discarded())
        return std::nullopt;
    parsed.depth = deepest;
    return parsed;
}

std::string serialize(const Json& value)
{
    std::string out;
    appendJson(out, value);
    return out;
}

std::optional<Path> parsePath(std::string_view utf8, PathForm form)
{
    Path path;
    // An empty step list stands for the root itself, so it is accepted only in the two forms that
    // allow the whole document.
    if (utf8.empty()) {
        if (form == PathForm::WholeOrDotted || form == PathForm::Any)
            return path;
        return std::nullopt;
    }
    size_t pos = 0;
    // A leading "[" is allowed only in the indexed forms. The loop below then reads it as the
    // first step, so "[0].name" gives an index step and then a name step.
    if (utf8.front() == '[') {
        if (form != PathForm::IndexedOrDotted && form != PathForm::Any)
            return std::nullopt;
    } else {
        auto name = readName(utf8, pos);
        if (!name)
            return std::nullopt;
        path.push_back(PathStep{std::move(*name), 0, false});
    }
    while (pos < utf8.size()) {
        if (utf8[pos] == '.') {
            ++pos;
            auto name = readName(utf8, pos);
            if (!name)
                return std::nullopt;
            path.push_back(PathStep{std::move(*name), 0, false});
        } else if (utf8[pos] == '[') {
            ++pos;
            auto step = readBracket(utf8, pos);
            if (!step)
                return std::nullopt;
            path.push_back(std::move(*step));
        } else {
            // Any other character after a step makes the whole path invalid, for example a space,
            // or "a..b", where the second dot is followed by no name.
            return std::nullopt;
        }
    }
    return path;
}

long long arrayPosition(const PathStep& step)
{
    if (step.isIndex)
        return step.index >= 0 ? step.index : -1;
    const std::string& name = step.name;
    // Only canonical decimal names count: "0" and "12" do, but "07" and "" do not. The 15-digit
    // limit keeps the value below 2^53.
    if (name.empty() || name.size() > 15 || (name.size() > 1 && name.front() == '0'))
        return -1;
    long long position = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return -1;
        position = position * 10 + (c - '0');
    }
    return position;
}

Reach child(Json& parent, const PathStep& step)
{
    if (parent.is_object()) {
        // An index step on an object looks up its decimal text, so [2] finds the member named "2".
        const std::string key = step.isIndex ? std::to_string(step.index) : step.name;
        const auto it = parent.find(key);
        if (it == parent.end())
            return {Reach::Undefined, nullptr};
        return {Reach::Value, &*it};
    }
    if (parent.is_array()) {
        const long long position = arrayPosition(step);
        // A negative position, or one at or past size(), reaches an undefined member rather than
        // growing the array.
        if (position < 0 || static_cast<unsigned long long>(position) >= parent.size())
            return {Reach::Undefined, nullptr};
        return {Reach::Value, &parent[static_cast<size_t>(position)]};
    }
    return {Reach::Undefined, nullptr};  // a scalar has no members
}

Reach walk(Json& root, bool rootUndefined, const Path& path, size_t stepCount)
{
    // rootUndefined lets a document without a value answer every path as undefined, and any deeper
    // path as an error.
    Reach at = rootUndefined ? Reach{Reach::Undefined, nullptr} : Reach{Reach::Value, &root};
    for (size_t i = 0; i < stepCount && i < path.size(); ++i) {
        // Stepping from an undefined or null member is an error, while landing on one is not. For
        // {"a":null}, "a" reaches the null, "a.b" is an error, "c" is undefined and "c.d" is an
        // error. stepCount lets a caller stop short, for example at the parent of the last step.
        if (at.kind != Reach::Value || at.node->is_null())
            return {Reach::Error, nullptr};
        at = child(*at.node, path[i]);
    }
    return at;
}

} // namespace korvane::json

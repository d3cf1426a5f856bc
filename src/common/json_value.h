#pragma once

// Building blocks of JsonDocument: number texts, strict parsing with a depth
// limit, serialisation, and member paths. Internal to the JSON document unit.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::json {

using Json = nlohmann::ordered_json;

// A number as a script engine writes it: the shortest digits that read back
// to the same double, plain decimal from 1e-6 up to below 1e21, otherwise
// exponent form ("1e+21", "1.5e-7"); "NaN", "Infinity", "-Infinity".
std::string scriptNumberText(double value);

// A number as the C format "%.13g" writes it, in every locale.
std::string shortNumberText(double value);

// A value read from a JSON text.
struct ParsedValue {
    Json value;
    int depth = 0;           // nesting of containers: 0 for a scalar, 1 for [] or {}
    bool undefined = false;  // the text held only white space
};

// Reads a strict JSON text (UTF-8). A text of only white space gives an
// undefined value; a container nesting deeper than maxDepth, or a top-level
// string when evaluated is set, gives nothing.
std::optional<ParsedValue> parseValue(std::string_view utf8, int maxDepth, bool evaluated);

// Compact JSON of a value, strings escaped as JSON.stringify does it and
// numbers in script form (a non-finite number as null).
std::string serialize(const Json& value);

// The forms in which an operation accepts a path.
enum class PathForm {
    Dotted,          // a name first
    WholeOrDotted,   // or empty
    IndexedOrDotted, // or beginning with "["
    Any,             // any of the above
};

// One step of a path: a member name, or an index in brackets.
struct PathStep {
    std::string name;   // UTF-8
    long long index = 0;
    bool isIndex = false;
};

using Path = std::vector<PathStep>;

// The steps of a UTF-8 path in the given form; nothing when the path is not
// in that form or not a valid member expression.
std::optional<Path> parsePath(std::string_view utf8, PathForm form);

// What a path reaches.
struct Reach {
    enum Kind { Error, Undefined, Value } kind = Error;
    Json* node = nullptr;
};

// The member reached from root through the first stepCount steps. A step
// from a missing or null member is an error; a step from a scalar, or to a
// name the container lacks, reaches an undefined member.
Reach walk(Json& root, bool rootUndefined, const Path& path, size_t stepCount);

// The member reached by the last step of path below parent (an object,
// array or scalar that exists).
Reach child(Json& parent, const PathStep& step);

// The array position a step names in an array: a non-negative index, or a
// name that is a canonical array index ("0", "12"); -1 otherwise.
long long arrayPosition(const PathStep& step);

} // namespace korvane::json

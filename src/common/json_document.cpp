/*
 * Implements JsonDocument, a JSON tree read and edited through GBK path and value texts: each call
 * converts its texts to UTF-8, finds members with json::walk and converts strings back on the way
 * out. The tree lives in a shared State, so copies of a document see each other's edits until
 * replaceFromUtf8 gives one of them a fresh State. Every public method runs inside guarded, so an
 * exception from the JSON library becomes a fallback: empty text, zero, false or no change.
 * Lookups go through reachAt, caller values through valueOf, writes through store, and output
 * through textOf or memberJson.
 */
#include "common/json_document.h"

#include "common/json_value.h"
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace korvane {

using json::Json;
using json::Path;
using json::PathForm;
using json::Reach;

// The document shared by copies. A root that is undefined (a text of only
// white space was parsed) differs from null only in toText.
struct JsonDocument::State {
    // A new document is an empty object, not null; clear and reset restore this.
    Json root = Json::object();
    // Set together with a null root when a blank text was parsed; toText then gives empty text
    // rather than "null".
    bool undefined = false;
};

namespace {

// Every operation runs behind this: the JSON library reports misuse and
// exhaustion by exceptions, and none may leave the class.
template<class Result, class Operation>
Result guarded(Result fallback, Operation&& operation) noexcept
{
    try {
        return operation();
    } catch (...) {
        return fallback;
    }
}

template<class Operation>
void guarded(Operation&& operation) noexcept
{
    try {
        operation();
    } catch (...) {
    }
}

// The path is converted to UTF-8 first so that keys with Chinese characters match the UTF-8 keys
// in the tree; nothing when the text is not valid in the form.
std::optional<Path> pathOf(std::string_view gbkPath, PathForm form)
{
    return json::parsePath(ansiToUtf8(gbkPath), form);
}

// What a GBK path in the given form reaches; an error when it is not in that
// form. With an index, the element of that index below it.
Reach reachAt(Json& root, bool rootUndefined, std::string_view path, PathForm form,
              std::optional<int> index = std::nullopt)
{
    auto steps = pathOf(path, form);
    if (!steps)
        return {Reach::Error, nullptr};
    // The index becomes one more step, so index 2 below "items" reaches the same member as the
    // path items[2].
    if (index)
        steps->push_back(json::PathStep{{}, *index, true});
    return json::walk(root, rootUndefined, *steps, steps->size());
}

bool hasQuote(std::string_view text)
{
    return text.find('\'') != std::string_view::npos;
}

// A value handed in by a caller: a text, or a JSON text. A text holding a
// single quote is refused (callers get no change, never a text cut at the
// quote); an empty or blank JSON text gives an undefined value.
std::optional<json::ParsedValue> valueOf(std::string_view value, bool isJson, bool evaluated)
{
    if (!isJson) {
        if (hasQuote(value))
            return std::nullopt;
        // A plain text becomes a JSON string of depth 0.
        return json::ParsedValue{Json(ansiToUtf8(value)), 0, false};
    }
    return json::parseValue(ansiToUtf8(value), JsonDocument::maxDepth, evaluated);
}

// Stores value (undefined: removes) at the last step of path. The member
// holding it must exist and not be null; an array takes an element at an
// existing position or just past its end; a scalar takes nothing.
bool store(Json& root, bool& rootUndefined, const Path& path, json::ParsedValue value)
{
    // An empty path replaces the whole root; an undefined value leaves a null root marked
    // undefined.
    if (path.empty()) {
        root = value.undefined ? Json() : std::move(value.value);
        rootUndefined = value.undefined;
        return true;
    }
    // The path's steps plus the value's own nesting must fit: a three-step path storing a value of
    // depth 2 needs maxDepth of at least 5.
    if (static_cast<int>(path.size()) + value.depth > JsonDocument::maxDepth)
        return false;
    const Reach parent = json::walk(root, rootUndefined, path, path.size() - 1);
    if (parent.kind != Reach::Value || parent.node->is_null())
        return false;
    Json& holder = *parent.node;
    const json::PathStep& last = path.back();
    if (holder.is_object()) {
        // An index step on an object names a decimal key, so "a.0" on an object writes key "0".
        const std::string key = last.isIndex ? std::to_string(last.index) : last.name;
        if (value.undefined)
            holder.erase(key);
        else
            holder[key] = std::move(value.value);
        return true;
    }
    if (holder.is_array()) {
        const long long position = json::arrayPosition(last);
        // An array of size 3 takes position 3 by appending and refuses position 4, so no gap is
        // ever created.
        if (position < 0 || static_cast<unsigned long long>(position) > holder.size())
            return false;
        // An array slot cannot be absent, so an undefined value stores null there.
        Json element = value.undefined ? Json() : std::move(value.value);
        if (static_cast<size_t>(position) == holder.size())
            holder.push_back(std::move(element));
        else
            holder[static_cast<size_t>(position)] = std::move(element);
        return true;
    }
    return false;
}

// True counts as -1, matching textOf's "-1"; a string is trimmed of spaces and tabs and must parse
// whole, so " 7 " gives 7 and "12abc" gives 0.
double numberOf(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? -1.0 : 0.0;
    if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        double number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (!text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size())
            return number;
    }
    return 0.0;
}

// A member as text: a string unchanged, a boolean "-1" or "0", a number in
// script form, a container as compact JSON, null or missing empty.
std::string textOf(const Reach& reach)
{
    // A missing member and an invalid path both give empty text.
    if (reach.kind != Reach::Value)
        return {};
    const Json& value = *reach.node;
    switch (value.type()) {
    case Json::value_t::string:
        return utf8ToAnsi(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? "-1" : "0";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return json::scriptNumberText(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
        return utf8ToAnsi(json::serialize(value));
    default:
        return {};
    }
}

// The compact JSON of a member; nothing for a missing one (JSON.stringify of
// undefined gives no text).
std::optional<std::string> memberJson(const Reach& reach)
{
    // A null member gives "null", a missing one nothing.
    if (reach.kind != Reach::Value)
        return std::nullopt;
    return json::serialize(*reach.node);
}

std::string jsonTextOf(const Reach& reach)
{
    const auto text = memberJson(reach);
    return text ? utf8ToAnsi(*text) : std::string();
}

int kindOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return JsonDocument::kindNull;
    case Json::value_t::boolean:
        return JsonDocument::kindBoolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return JsonDocument::kindNumber;
    case Json::value_t::object:
        return JsonDocument::kindObject;
    case Json::value_t::array:
        return JsonDocument::kindArray;
    case Json::value_t::string:
        return JsonDocument::kindString;
    default:
        return JsonDocument::kindOther;
    }
}

// path (dotted) = value, as setValue and setJson do it.
void storeAt(Json& root, bool& rootUndefined, std::string_view path, std::string_view value, bool isJson)
{
    // Nothing changes when either the path or the value is refused.
    const auto steps = pathOf(path, PathForm::Dotted);
    auto parsed = valueOf(value, isJson, /*evaluated=*/true);
    if (steps && parsed)
        store(root, rootUndefined, *steps, std::move(*parsed));
}

} // namespace

JsonDocument::JsonDocument()
    : m_state(std::make_shared<State>())
{
}

JsonDocument::~JsonDocument() = default;

bool JsonDocument::replaceFromUtf8(std::string_view utf8)
{
    // A fresh document for this object alone; copies keep the old one.
    m_state = std::make_shared<State>();
    // Cleared before parsing, so a failed parse leaves a null document rather than the old tree.
    m_state->root = Json();
    auto parsed = json::parseValue(utf8, maxDepth, /*evaluated=*/true);
    if (!parsed)
        return false;
    m_state->root = std::move(parsed->value);
    m_state->undefined = parsed->undefined;
    // A valid text of "null" is kept but still returns false.
    return !parsed->undefined && !m_state->root.is_null();
}

bool JsonDocument::parse(std::string_view text)
{
    return guarded(false, [&] { return replaceFromUtf8(ansiToUtf8(text)); });
}

bool JsonDocument::parseUtf8(std::string_view utf8)
{
    return guarded(false, [&] { return replaceFromUtf8(utf8); });
}

JsonDocument JsonDocument::fromMemberJson(const std::optional<std::string>& utf8Json)
{
    JsonDocument document;
    // A missing member becomes empty text, which leaves the new document undefined and its toText
    // empty.
    document.replaceFromUtf8(utf8Json.value_or(std::string()));
    return document;
}

std::string JsonDocument::toText() const
{
    return guarded(std::string(), [&] {
        return m_state->undefined ? std::string() : utf8ToAnsi(json::serialize(m_state->root));
    });
}

void JsonDocument::setValue(std::string_view path, std::string_view value, bool isJson)
{
    guarded([&] {
        // An empty JSON text would be undefined and remove the member; setValue stores an empty
        // object instead, while setJson lets it remove.
        storeAt(m_state->root, m_state->undefined, path, isJson && value.empty() ? "{}" : value, isJson);
    });
}

void JsonDocument::setJson(std::string_view path, std::string_view jsonText)
{
    guarded([&] { storeAt(m_state->root, m_state->undefined, path, jsonText, true); });
}

void JsonDocument::setNumber(std::string_view path, double number)
{
    guarded([&] {
        // The number goes in as its "%.13g" text, read back.
        const std::string text = json::shortNumberText(number);
        double stored = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), stored);
        const auto steps = pathOf(path, PathForm::Dotted);
        if (steps && result.ec == std::errc() && std::isfinite(stored))
            store(m_state->root, m_state->undefined, *steps, json::ParsedValue{Json(stored), 0, false});
    });
}

double JsonDocument::getNumber(std::string_view path) const
{
    return guarded(0.0, [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::Dotted);
        return reach.kind == Reach::Value ? numberOf(*reach.node) : 0.0;
    });
}

std::string JsonDocument::getJsonText(std::string_view path) const
{
    return guarded(std::string(), [&] {
        return jsonTextOf(reachAt(m_state->root, m_state->undefined, path, PathForm::Dotted));
    });
}

std::string JsonDocument::getText(std::string_view path, bool asJson) const
{
    return guarded(std::string(), [&] {
        // A number's text is the 13-digit short form of getNumber rather than textOf's form.
        if (!asJson && typeOf(path) == kindNumber)
            return json::shortNumberText(getNumber(path));
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::IndexedOrDotted);
        return asJson ? jsonTextOf(reach) : textOf(reach);
    });
}

std::string JsonDocument::getUtf8Text(std::string_view path) const
{
    return guarded(std::string(), [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::IndexedOrDotted);
        // A string is returned as stored, so characters GBK lacks survive; anything else takes the
        // trip through GBK text.
        if (reach.kind == Reach::Value && reach.node->is_string())
            return reach.node->get_ref<const std::string&>();
        return ansiToUtf8(getText(path));
    });
}

JsonDocument JsonDocument::extractJson(std::string_view path) const
{
    return guarded(JsonDocument(), [&] {
        // The member is serialised and parsed again, so the result has its own State and later
        // edits do not reach this document.
        return fromMemberJson(
            memberJson(reachAt(m_state->root, m_state->undefined, path, PathForm::IndexedOrDotted)));
    });
}

int JsonDocument::count(std::string_view path) const
{
    return guarded(0, [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::Any);
        if (reach.kind != Reach::Value || !reach.node->is_structured())
            return 0;
        // Objects count members and arrays elements; scalars, null and missing members give 0.
        return static_cast<int>(reach.node->size());
    });
}

void JsonDocument::push(std::string_view value, std::string_view path, bool isJson)
{
    guarded([&] {
        const auto steps = pathOf(path, PathForm::WholeOrDotted);
        auto element = valueOf(value, isJson, /*evaluated=*/false);
        if (!steps || !element)
            return;
        // The extra 1 is the array the element goes into.
        if (static_cast<int>(steps->size()) + 1 + element->depth > maxDepth)
            return;
        State& state = *m_state;
        Reach target = json::walk(state.root, state.undefined, *steps, steps->size());
        if (target.kind == Reach::Error)
            return;
        // A missing member, null, scalar or object at the path is replaced by an empty array;
        // store still requires its parent to exist.
        if (target.kind != Reach::Value || !target.node->is_array()) {
            if (!store(state.root, state.undefined, *steps, json::ParsedValue{Json::array(), 1, false}))
                return;
            // Walked again because the first walk reached no array and store has just replaced the
            // member.
            target = json::walk(state.root, state.undefined, *steps, steps->size());
            if (target.kind != Reach::Value || !target.node->is_array())
                return;
        }
        // An undefined element still leaves the array created, with nothing appended.
        if (!element->undefined)
            target.node->push_back(std::move(element->value));
    });
}

JsonDocument JsonDocument::extractArrayItemJson(int index, std::string_view path) const
{
    return guarded(JsonDocument(), [&] {
        return fromMemberJson(
            memberJson(reachAt(m_state->root, m_state->undefined, path, PathForm::WholeOrDotted, index)));
    });
}

std::string JsonDocument::getArrayItem(int index, std::string_view path, bool asJson) const
{
    return guarded(std::string(), [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::WholeOrDotted, index);
        return asJson ? jsonTextOf(reach) : textOf(reach);
    });
}

// The path is the index alone, so this acts on the root: an array element, or the decimal key of a
// root object; undefined values are ignored, so nothing is removed here.
void JsonDocument::setArrayItem(int index, std::string_view value, bool isJson)
{
    guarded([&] {
        auto element = valueOf(value, isJson, /*evaluated=*/false);
        if (element && !element->undefined)
            store(m_state->root, m_state->undefined, Path{json::PathStep{{}, index, true}}, std::move(*element));
    });
}

void JsonDocument::removeArrayItem(int index)
{
    guarded([&] {
        Json& root = m_state->root;
        if (m_state->undefined || !root.is_array())
            return;
        // As splice: a negative start counts from the end, at the least 0.
        const long long size = static_cast<long long>(root.size());
        // With size 5, index -2 erases element 3, -9 erases element 0 and 7 erases nothing; later
        // elements move down, unlike removeMember.
        const long long start = index < 0 ? std::max(size + index, 0LL) : index;
        if (start < size)
            root.erase(static_cast<size_t>(start));
    });
}

void JsonDocument::removeMember(std::string_view path)
{
    guarded([&] {
        const auto steps = pathOf(path, PathForm::Dotted);
        if (!steps)
            return;
        const Reach parent = json::walk(m_state->root, m_state->undefined, *steps, steps->size() - 1);
        if (parent.kind != Reach::Value || parent.node->is_null())
            return;
        Json& holder = *parent.node;
        const json::PathStep& last = steps->back();
        if (holder.is_object()) {
            holder.erase(last.isIndex ? std::to_string(last.index) : last.name);
        } else if (holder.is_array()) {
            // Deleting an element leaves a gap, which JSON writes as null.
            const long long position = json::arrayPosition(last);
            // The element becomes null in place and the array keeps its length.
            if (position >= 0 && static_cast<unsigned long long>(position) < holder.size())
                holder[static_cast<size_t>(position)] = Json();
        }
    });
}

// kindNull gives an empty object too; any other kind leaves the document unchanged.
void JsonDocument::reset(int kind)
{
    guarded([&] {
        if (kind == kindNull || kind == kindObject)
            m_state->root = Json::object();
        else if (kind == kindArray)
            m_state->root = Json::array();
        else
            return;
        m_state->undefined = false;
    });
}

void JsonDocument::assign(std::string_view value, bool isJson)
{
    guarded([&] {
        auto parsed = valueOf(value, isJson, /*evaluated=*/false);
        // An undefined value is ignored, so the root is never left undefined by this call.
        if (parsed && !parsed->undefined)
            store(m_state->root, m_state->undefined, {}, std::move(*parsed));
    });
}

bool JsonDocument::has(std::string_view path) const
{
    return guarded(false, [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::Dotted);
        // A null member counts as absent.
        return reach.kind == Reach::Value && !reach.node->is_null();
    });
}

int JsonDocument::keys(std::vector<std::string>& names, std::string_view path) const
{
    // Cleared before anything else, so a failing call leaves the list empty.
    names.clear();
    return guarded(0, [&] {
        const Reach reach = reachAt(m_state->root, m_state->undefined, path, PathForm::WholeOrDotted);
        if (reach.kind != Reach::Value)
            return 0;
        if (reach.node->is_object()) {
            for (const auto& [key, member] : reach.node->items())
                names.push_back(utf8ToAnsi(key));
        } else if (reach.node->is_array()) {
            // An array lists its indices "0" to "n-1"; a scalar gives no names.
            for (size_t i = 0; i < reach.node->size(); ++i)
                names.push_back(std::to_string(i));
        }
        return static_cast<int>(names.size());
    });
}

int JsonDocument::typeOf(std::string_view path) const
{
    return guarded(kindOther, [&] {
        const auto steps = pathOf(path, PathForm::WholeOrDotted);
        if (!steps)
            return kindOther;
        // Any valid path into a null or undefined root is kindNull, as is a missing member; an
        // invalid path is kindOther.
        if (m_state->undefined || m_state->root.is_null())
            return kindNull;
        const Reach reach = json::walk(m_state->root, m_state->undefined, *steps, steps->size());
        switch (reach.kind) {
        case Reach::Error:
            return kindOther;
        case Reach::Undefined:
            return kindNull;
        case Reach::Value:
            break;
        }
        return kindOf(*reach.node);
    });
}

void JsonDocument::clear()
{
    guarded([&] {
        // Changes the shared State in place, so copies see the cleared document too, unlike
        // replaceFromUtf8.
        m_state->root = Json::object();
        m_state->undefined = false;
    });
}

} // namespace korvane

#pragma once

// JsonDocument: one JSON value, answered by path.
//
// Paths are member expressions relative to the document: "result.username",
// "result.list[2].name", or, where an operation allows it, "[0].name" and the
// empty path for the whole document. A name is a script identifier (letters,
// digits, "_", "$" and any non-ASCII character, not starting with a digit);
// an index is [digits], or a member name in quotes such as ["mall-id"].
// Each operation accepts one of four path forms (see the comments below):
//
//   dotted              a name first; neither empty nor beginning with "["
//   whole or dotted     as dotted, or empty for the whole document
//   indexed or dotted   as dotted, or beginning with "["
//   any                 empty, beginning with "[", or dotted
//
// A path outside its form, or one that walks through a missing or null
// member ("result.x.y" when result has no x), is an error: readers give the
// empty value of their kind ("", 0, false; typeOf -1) and writers change
// nothing.
//
// Texts going in and coming out are GBK; the document holds UTF-8, and a
// character GBK cannot hold comes out as "?". Numbers are doubles.
//
// Copies share one document: a change made through one is seen by the other,
// until one of them runs parse, which gives it a document of its own. A
// document (and its copies) belongs to one thread at a time. Nothing throws.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class JsonDocument final
{
public:
    // Containers nest at most this deep; deeper texts do not parse and
    // deeper values are not stored.
    static constexpr int maxDepth = 512;

    // typeOf codes.
    static constexpr int kindNull = 0;      // null or missing
    static constexpr int kindBoolean = 1;
    static constexpr int kindNumber = 2;
    static constexpr int kindObject = 4;
    static constexpr int kindArray = 5;
    static constexpr int kindString = 6;
    static constexpr int kindOther = -1;    // an invalid path, or one through a missing member

    // An empty object.
    JsonDocument();
    JsonDocument(const JsonDocument&) = default;
    JsonDocument& operator=(const JsonDocument&) = default;
    ~JsonDocument();

    // Replaces the document (for this object only) by the value of text,
    // which must be strict JSON: an object, array, number, true or false. A
    // top-level string does not parse. Returns false when the text does not
    // parse (the document is then null) or its value is null.
    bool parse(std::string_view text);
    // As parse, from the UTF-8 bytes of a JSON text as they came (a platform response): nothing
    // in it goes through GBK, so getUtf8Text gives its texts exactly.
    bool parseUtf8(std::string_view utf8);

    // The whole document as compact JSON.
    std::string toText() const;

    // path (dotted) = value as a text, or, with isJson, the value of the JSON
    // text value ("{}" when empty). A text value holding a single quote is
    // refused.
    void setValue(std::string_view path, std::string_view value, bool isJson = false);
    // path (dotted) = the value of the JSON text json; an empty json removes
    // the member.
    void setJson(std::string_view path, std::string_view json);
    // path (dotted) = number as written with "%.13g" (13 significant digits).
    void setNumber(std::string_view path, double number);

    // The member at path (dotted) as a number: a boolean is -1 or 0, a text
    // that is a decimal number its value, anything else 0.
    double getNumber(std::string_view path) const;
    // The member at path (dotted) as compact JSON; "" when missing.
    std::string getJsonText(std::string_view path) const;
    // The member at path (indexed or dotted) as text: a string unchanged,
    // true "-1", false "0", null or missing "", a number with "%.13g" when
    // typeOf(path) is a number (else in script form: "0.1", "1e+21"), an
    // object or array as compact JSON. With asJson, its compact JSON.
    std::string getText(std::string_view path, bool asJson = false) const;
    // As getText, in UTF-8: a string exactly as the document holds it, also where it holds a
    // character GBK cannot hold.
    std::string getUtf8Text(std::string_view path) const;
    // A new document holding the member at path (indexed or dotted).
    JsonDocument extractJson(std::string_view path) const;

    // Members of the object or elements of the array at path (any); 0 for
    // anything else.
    int count(std::string_view path = {}) const;

    // Appends value (a text, or with isJson a JSON text; an empty JSON text
    // appends nothing) to the array at path (whole or dotted); a member that
    // is not an array is first replaced by an empty one.
    void push(std::string_view value, std::string_view path = {}, bool isJson = false);
    // A new document holding element index of the array at path (whole or
    // dotted).
    JsonDocument extractArrayItemJson(int index, std::string_view path = {}) const;
    // Element index of the array at path (whole or dotted) as text (as
    // getText of a number in script form) or, with asJson, as compact JSON.
    std::string getArrayItem(int index, std::string_view path = {}, bool asJson = false) const;
    // Element index of the document = value (a member named by the index
    // when the document is an object). An index past the end is refused.
    void setArrayItem(int index, std::string_view value, bool isJson = false);
    // Removes element index of the document array; a negative index counts
    // from the end.
    void removeArrayItem(int index);
    // Removes the member at path (dotted); an array element becomes null.
    void removeMember(std::string_view path);

    // kind 0 or 4: an empty object; 5: an empty array; others: no change.
    void reset(int kind);
    // The document = value (a text, or with isJson a non-empty JSON text).
    void assign(std::string_view value, bool isJson = false);
    // The member at path (dotted) exists and is not null.
    bool has(std::string_view path) const;
    // Replaces names by the member names (in insertion order) of the object
    // at path (whole or dotted), or the element indices of an array; returns
    // their number.
    int keys(std::vector<std::string>& names, std::string_view path = {}) const;
    // The kind of the member at path (whole or dotted), as the codes above;
    // a null document gives 0 for every valid path.
    int typeOf(std::string_view path) const;
    // The document = an empty object.
    void clear();

private:
    struct State;

    bool replaceFromUtf8(std::string_view utf8);
    static JsonDocument fromMemberJson(const std::optional<std::string>& utf8Json);

    std::shared_ptr<State> m_state;
};

} // namespace korvane

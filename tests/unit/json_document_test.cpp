/*
 * Tests JsonDocument on texts handed in GBK (converted here from UTF-8 by utf8ToAnsi). Members are
 * read by dotted or bracketed paths and edited in place. The checks cover read results and the
 * numbers typeOf gives, the two number formats, strict parsing, and the depth limit on parsing and
 * on writes. Refused writes leave the document as it was. Copies share one document until one of
 * them is reparsed, while extracted parts stand alone.
 */
#include "common/json_document.h"

#include "common/text.h"
#include "support/test_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A document parsed from a UTF-8 text, as the shop watcher makes them.
JsonDocument parsed(const std::string& utf8)
{
    // A failed parse marks the test as failed but still returns the document, so later checks run
    // and report too.
    JsonDocument document;
    EXPECT_TRUE(document.parse(utf8ToAnsi(utf8))) << utf8;
    return document;
}

std::string nestedArrays(int depth)
{
    // Gives depth opening then closing brackets; for example, depth 3 gives "[[[]]]".
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// UTF-8 text of a user-info reply with non-ASCII names. It is converted on every parse.
const char* const kUserInfo =
    R"({"success":true,"result":{"username":"店主小王","mall_name":"小王的店","logo":"https://img.example/l.png",)"
    R"("company_phone":"0571-8888","mall_id":123456789}})";

} // namespace

TEST(JsonDocumentShopResponses, ReadsWhatTheWatcherReads)
{
    const JsonDocument document = parsed(kUserInfo);
    EXPECT_EQ(document.getText("success"), "-1");
    EXPECT_EQ(document.getText("result.username"), G("店主小王"));
    EXPECT_EQ(document.getText("result.mall_name"), G("小王的店"));
    EXPECT_EQ(document.getText("result.logo"), "https://img.example/l.png");
    EXPECT_EQ(document.getText("result.company_phone"), "0571-8888");
    EXPECT_EQ(document.getText("result.mall_id"), "123456789");
    EXPECT_EQ(document.getText("token"), "");

    EXPECT_EQ(parsed(R"({"token":"t0k-3n"})").getText("token"), "t0k-3n");
    EXPECT_EQ(parsed(R"({"success":false,"result":null})").getText("success"), "0");
    EXPECT_EQ(parsed(R"({"success":false,"result":null})").getText("result.username"), "");
    // A missing success member gives "" rather than "0", so a caller can tell "absent" from
    // "false".
    EXPECT_EQ(parsed(R"({"error_code":43001})").getText("success"), "");
}

TEST(JsonDocumentShopResponses, ReparsingReplacesTheDocument)
{
    JsonDocument document;
    ASSERT_TRUE(document.parse(utf8ToAnsi(kUserInfo)));
    // The failed parse does not keep the earlier content: every read afterwards gives empty text
    // and typeOf gives 0.
    EXPECT_FALSE(document.parse("<html>502 Bad Gateway</html>"));
    EXPECT_EQ(document.getText("success"), "");
    EXPECT_EQ(document.getText("result.username"), "");
    EXPECT_EQ(document.typeOf("result.username"), 0);
    // A document that failed to parse takes a new text normally.
    ASSERT_TRUE(document.parse(R"({"token":"abc"})"));
    EXPECT_EQ(document.getText("token"), "abc");
    EXPECT_EQ(document.getText("success"), "");
}

namespace {

// One read check: text is the expected getText result, and kind is the expected typeOf result.
struct ReadCase {
    const char* json;  // UTF-8
    const char* path;
    const char* text;  // UTF-8 of the expected GBK text
    int kind;
};

} // namespace

TEST(JsonDocumentRead, GetTextAndTypeOf)
{
    // In these cases typeOf gives 2 for numbers, 1 for booleans, 0 for null or missing members, 6
    // for strings, 4 for objects and 5 for arrays. It gives -1 for a path it cannot read. "%.13g"
    // keeps 13 significant digits: 1234567890123456 reads as "1.234567890123e+15". A character GBK
    // lacks becomes "?". A quoted index reaches an array element, and a bare index reaches an
    // object member named by that number.
    const std::vector<ReadCase> cases = {
        // numbers by a named path: "%.13g"
        {R"({"a":123456})", "a", "123456", 2},
        {R"({"a":0.5})", "a", "0.5", 2},
        {R"({"a":2.50})", "a", "2.5", 2},
        {R"({"a":-3})", "a", "-3", 2},
        {R"({"a":1234567890123456})", "a", "1.234567890123e+15", 2},
        {R"({"a":0.0000001})", "a", "1e-07", 2},
        {R"({"a":123456789012345678901234567890})", "a", "1.234567890123e+29", 2},
        // booleans, null, missing, strings
        {R"({"a":true})", "a", "-1", 1},
        {R"({"a":false})", "a", "0", 1},
        {R"({"a":null})", "a", "", 0},
        {R"({"a":1})", "b", "", 0},
        {R"({"a":"x y"})", "a", "x y", 6},
        {R"({"a":""})", "a", "", 6},
        {R"({"名":"值"})", "名", "值", 6},
        {R"({"a":"😀x"})", "a", "?x", 6},
        {R"({"a":"line\nnext\u0041"})", "a", "line\nnextA", 6},
        // paths through missing, null and scalar members
        {R"({"result":{}})", "result.x.y", "", -1},
        {R"({"result":{"x":null}})", "result.x.y", "", -1},
        {R"({"result":{"x":5}})", "result.x.y", "", 0},
        {R"({"result":5})", "result.x.y", "", -1},
        // containers and indexed paths
        {R"({"a":{"b":1}})", "a", R"({"b":1})", 4},
        {R"({"a":[1,"x"]})", "a", R"([1,"x"])", 5},
        {R"({"list":[{"name":"p"},{"name":"q"}]})", "list[1].name", "q", 6},
        {R"({"list":[1,2]})", "list[2]", "", 0},
        {R"({"list":[1,2]})", "list.name", "", 0},
        {R"({"list":[1,2]})", "list[\"1\"]", "2", 2},
        {R"({"o":{"2":"two"}})", "o[2]", "two", 6},
        {R"({"r":{"mall-id":7}})", "r['mall-id']", "7", 2},
        {R"({"r":{"mall-id":7}})", "r[\"mall-id\"]", "7", 2},
        // a path beginning with "[": typeOf cannot read it, so a number comes
        // in script form rather than "%.13g"
        {R"([{"name":"p"}])", "[0].name", "p", -1},
        {R"([1234567890123456])", "[0]", "1234567890123456", -1},
        {R"([2.50])", "[0]", "2.5", -1},
        {R"([true])", "[0]", "-1", -1},
        // the empty path: typeOf tells the whole document, getText reads nothing
        {R"({"a":1})", "", "", 4},
        {R"([1])", "", "", 5},
        {R"(7)", "", "0", 2},
        // not member expressions
        {R"({"a":{"b":1}})", "a..b", "", -1},
        {R"({"a":{"b":1}})", "a.b==1", "", -1},
        {R"({"a":{"b":1}})", "a b", "", -1},
        {R"({"a":{"b":1}})", ".a", "", -1},
        {R"({"a":{"b":1}})", "a.", "", -1},
        {R"({"a":[1]})", "a[", "", -1},
        {R"({"a":[1]})", "a[x]", "", -1},
        {R"({"0":1})", "0", "", -1},
    };
    for (const auto& c : cases) {
        // Each case parses a fresh document from its own JSON.
        const JsonDocument document = parsed(c.json);
        EXPECT_EQ(document.getText(G(c.path)), G(c.text)) << c.json << " " << c.path;
        EXPECT_EQ(document.typeOf(G(c.path)), c.kind) << c.json << " " << c.path;
    }
}

TEST(JsonDocumentRead, NumbersInScriptForm)
{
    // Script form is the shortest text that reads back as the same double. It is written out in
    // full up to 1e20 and switches to an exponent from 1e21. 123456789012345678901 keeps 17
    // significant digits and pads with zeros to give 123456789012345680000.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"0.1", "0.1"},
        {"1e21", "1e+21"},
        {"1e20", "100000000000000000000"},
        {"123", "123"},
        {"1.0", "1"},
        {"-0", "0"},
        {"0.000001", "0.000001"},
        {"1.5e-7", "1.5e-7"},
        {"-0.0000015", "-0.0000015"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"123456789012345678901", "123456789012345680000"},
        {"5e-324", "5e-324"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"12345678901234567890123", "1.2345678901234568e+22"},
    };
    for (const auto& [number, expected] : cases) {
        // The number is wrapped in an array so that it can be read through "[0]", the path form
        // that gives script form rather than "%.13g".
        const JsonDocument document = parsed(std::string("[") + number + "]");
        EXPECT_EQ(document.getText("[0]"), expected) << number;
        EXPECT_EQ(document.getArrayItem(0), expected) << number;
        // toText uses the same script form as the indexed reads.
        EXPECT_EQ(document.toText(), std::string("[") + expected + "]") << number;
    }
}

TEST(JsonDocumentRead, GetNumberHasAndJsonText)
{
    const JsonDocument document = parsed(R"({"n":2.5,"t":true,"f":false,"s":" 42 ","w":"4x","z":null,)"
                                         R"("o":{"k":[1,{"m":"名"}]}})");
    // getNumber takes booleans as -1 and 0, and reads a string with blanks around its digits (" 42
    // " gives 42). A string with trailing letters ("4x"), an object and a missing path all give 0.
    EXPECT_EQ(document.getNumber("n"), 2.5);
    EXPECT_EQ(document.getNumber("t"), -1.0);
    EXPECT_EQ(document.getNumber("f"), 0.0);
    EXPECT_EQ(document.getNumber("s"), 42.0);
    EXPECT_EQ(document.getNumber("w"), 0.0);
    EXPECT_EQ(document.getNumber("o"), 0.0);
    EXPECT_EQ(document.getNumber("missing.x"), 0.0);

    // has counts false as present but a null member as absent, and the empty path never counts.
    EXPECT_TRUE(document.has("n"));
    EXPECT_TRUE(document.has("f"));
    EXPECT_FALSE(document.has("z"));
    EXPECT_FALSE(document.has("missing"));
    EXPECT_FALSE(document.has("missing.x"));
    EXPECT_FALSE(document.has(""));

    // getJsonText gives the member as JSON (strings quoted) and "null" for a null member. getText
    // with true gives the same form.
    EXPECT_EQ(document.getJsonText("o"), G(R"({"k":[1,{"m":"名"}]})"));
    EXPECT_EQ(document.getJsonText("z"), "null");
    EXPECT_EQ(document.getJsonText("missing"), "");
    EXPECT_EQ(document.getJsonText(""), "");
    EXPECT_EQ(document.getText("o.k", true), G(R"([1,{"m":"名"}])"));
    EXPECT_EQ(document.getText("o.k[1].m", true), G(R"("名")"));
    EXPECT_EQ(document.getText("", true), "");
}

namespace {

// kind and whole record typeOf("") and toText() after the parse attempt.
struct ParseCase {
    const char* text;
    bool result;
    int kind;          // typeOf("") afterwards
    const char* whole; // toText() afterwards
};

} // namespace

TEST(JsonDocumentParse, Results)
{
    // Top-level objects, arrays, numbers and booleans are taken, but null and strings are not.
    // After a failure, toText gives "" for empty or blank input and "null" otherwise. The
    // repeated-name case shows the member keeps the place where it first appeared and the value it
    // was last given.
    const std::vector<ParseCase> cases = {
        {"{}", true, 4, "{}"},
        {" [1, 2 ,3] ", true, 5, "[1,2,3]"},
        {"5", true, 2, "5"},
        {"true", true, 1, "true"},
        {"false", true, 1, "false"},
        {"null", false, 0, "null"},
        {"", false, 0, ""},
        {" \r\n", false, 0, ""},
        // a top-level string is not taken
        {"\"abc\"", false, 0, "null"},
        // what a script engine might take but JSON does not
        {"{a:1}", false, 0, "null"},
        {"{'a':1}", false, 0, "null"},
        {"[1,]", false, 0, "null"},
        {"/*x*/{}", false, 0, "null"},
        {"{\"a\":1} x", false, 0, "null"},
        {"{\"a\":1", false, 0, "null"},
        {"alert(1)", false, 0, "null"},
        {"{\"a\":1e999}", false, 0, "null"},
        {"NaN", false, 0, "null"},
        // the last of repeated names wins, in the place of the first
        {R"({"a":1,"b":2,"a":3})", true, 4, R"({"a":3,"b":2})"},
    };
    for (const auto& c : cases) {
        JsonDocument document;
        EXPECT_EQ(document.parse(c.text), c.result) << c.text;
        EXPECT_EQ(document.typeOf(""), c.kind) << c.text;
        EXPECT_EQ(document.toText(), c.whole) << c.text;
        // After any failed parse the document reads as empty, whatever the text was.
        if (!c.result) {
            EXPECT_EQ(document.getText("success"), "") << c.text;
            EXPECT_EQ(document.typeOf("success"), 0) << c.text;
            EXPECT_EQ(document.typeOf("result.username"), 0) << c.text;
            EXPECT_EQ(document.count(""), 0) << c.text;
        }
    }
}

TEST(JsonDocumentParse, StartsAsEmptyObject)
{
    // A new document is an empty object (typeOf 4), not the failed state that gives 0.
    const JsonDocument document;
    EXPECT_EQ(document.toText(), "{}");
    EXPECT_EQ(document.typeOf(""), 4);
    EXPECT_EQ(document.count(""), 0);
}

TEST(JsonDocumentParse, HostileTexts)
{
    JsonDocument document;
    // Exactly maxDepth levels of nesting parse and print back unchanged; one level more is
    // refused.
    EXPECT_TRUE(document.parse(nestedArrays(JsonDocument::maxDepth)));
    EXPECT_EQ(document.toText(), nestedArrays(JsonDocument::maxDepth));
    EXPECT_FALSE(document.parse(nestedArrays(JsonDocument::maxDepth + 1)));
    EXPECT_FALSE(document.parse(std::string(200000, '[')));
    EXPECT_FALSE(document.parse(nestedArrays(200000)));
    EXPECT_FALSE(document.parse(std::string(100000, '{')));
    // The earlier parses failed, so the document is in its failed state.
    EXPECT_EQ(document.typeOf(""), 0);

    // The text ends at a zero byte, as every text handed over does.
    EXPECT_TRUE(document.parse(std::string("{\"a\":1}\0garbage", 15)));
    // The zero byte falls inside the string, so the text ends mid-string and the parse fails.
    EXPECT_FALSE(document.parse(std::string("{\"a\":\"x\0y\"}", 11)));
    // Bytes that are no GBK character become "?" and the text still reads.
    EXPECT_TRUE(document.parse("{\"a\":\"\xFF" "b\"}"));
    EXPECT_EQ(document.getText("a"), "?b");
    // An escaped zero inside a string ends the text handed out.
    EXPECT_TRUE(document.parse(R"({"a":"x\u0000y"})"));
    // getText stops at the escaped zero, while toText keeps the escape in the JSON.
    EXPECT_EQ(document.getText("a"), "x");
    EXPECT_EQ(document.toText(), R"({"a":"x\u0000y"})");
    // Lone surrogate escapes are not text.
    EXPECT_FALSE(document.parse(R"({"a":"\ud800"})"));

    const std::string longText(1 << 20, 'x');
    EXPECT_TRUE(document.parse("{\"a\":\"" + longText + "\"}"));
    // A string of 1 MiB reads back whole: getText applies no length limit.
    EXPECT_EQ(document.getText("a"), longText);

    std::string longPath = "a";
    for (int i = 0; i < 100000; ++i)
        longPath += ".a";
    // The path names 100,001 members. It is walked without trouble and finds nothing.
    EXPECT_EQ(document.getText(longPath), "");
    EXPECT_EQ(document.typeOf(longPath), -1);
}

TEST(JsonDocumentKeys, InsertionOrderAndExactNames)
{
    // The output vector starts with a stale entry to show that keys clears it before filling.
    std::vector<std::string> names = {"stale"};
    const JsonDocument document =
        parsed(R"({"b":1,"a":{"y":1,"x":2},"toJSONString":3,"x,y":4,"名":5,"list":[7,8,9]})");
    EXPECT_EQ(document.keys(names), 6);
    // Names come in text order, not sorted, with commas and non-ASCII kept exactly.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "toJSONString", "x,y", G("名"), "list"}));
    EXPECT_EQ(document.keys(names, "a"), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(document.keys(names, "list"), 3);
    // An array gives its indices as text.
    EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2"}));
    // A scalar, a missing path and a "[0]" path give 0 and an empty list.
    for (const char* path : {"b", "missing", "missing.x", "[0]"}) {
        names = {"stale"};
        EXPECT_EQ(document.keys(names, path), 0) << path;
        EXPECT_TRUE(names.empty()) << path;
    }
    EXPECT_EQ(parsed("{}").keys(names), 0);
    EXPECT_TRUE(names.empty());
}

TEST(JsonDocumentCount, MembersAndElements)
{
    const JsonDocument document = parsed(R"({"a":[1,2,3],"o":{"x":1,"y":2},"n":5,"s":"abc"})");
    const std::vector<std::pair<const char*, int>> cases = {
        {"", 4}, {"a", 3}, {"o", 2}, {"n", 0}, {"s", 0}, {"missing", 0}, {"missing.x", 0}, {"a[0]", 0},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(document.count(path), expected) << path;
    // count reads "[0]"-style paths, although typeOf cannot.
    EXPECT_EQ(parsed(R"([[1,2],{"k":1}])").count("[0]"), 2);
    EXPECT_EQ(parsed(R"([[1,2],{"k":1}])").count("[1]"), 1);
}

TEST(JsonDocumentWrite, SetValue)
{
    JsonDocument document = parsed(R"({"a":1,"o":{}})");
    // New members go to the end of an object, while existing members ("a") are replaced in place.
    // With true the text is stored as JSON, and an empty JSON text stores an empty object.
    document.setValue("b", G("文字"));
    document.setValue("a", "first");
    document.setValue("o.j", R"({"k":[1]})", true);
    document.setValue("o.e", "", true);
    EXPECT_EQ(document.toText(), G(R"({"a":"first","o":{"j":{"k":[1]},"e":{}},"b":"文字"})"));
    EXPECT_EQ(document.typeOf("o.e"), 4);

    // A text is stored as given, escapes and line breaks included.
    document.setValue("raw", "a\\n\"b\"\r\n");
    EXPECT_EQ(document.getText("raw"), "a\\n\"b\"\r\n");
    EXPECT_EQ(document.getJsonText("raw"), R"("a\\n\"b\"\r\n")");

    // Refused, nothing changes.
    const std::string before = document.toText();
    document.setValue("a", "it's");
    document.setValue("missing.x", "v");
    document.setValue("", "v");
    document.setValue("[0]", "v");
    document.setValue("a", "{oops", true);
    document.setValue("a", R"("str")", true);
    document.setValue("a.b", "v");  // a holds a text
    EXPECT_EQ(document.toText(), before);
}

TEST(JsonDocumentWrite, SetJsonAndSetNumber)
{
    JsonDocument document = parsed(R"({"a":1,"b":2,"list":[1,2]})");
    // setJson appends at an index equal to the array's length ("list[2]" on two elements), but
    // refuses one further on.
    document.setJson("a", "[true,null]");
    document.setJson("list[2]", "3");
    document.setJson("b", "");  // nothing to store: the member goes
    document.setJson("list[9]", "1");  // past the end: refused
    document.setJson("list", "not json");
    EXPECT_EQ(document.toText(), R"({"a":[true,null],"list":[1,2,3]})");

    // setNumber keeps 13 significant digits: 0.1234567890123456 becomes 0.1234567890123, and
    // 12345678901234567 becomes 12345678901230000.
    document.setNumber("n", 0.1234567890123456);
    document.setNumber("big", 12345678901234567.0);
    document.setNumber("list[0]", -2.5);
    EXPECT_EQ(document.getText("n"), "0.1234567890123");
    EXPECT_EQ(document.getJsonText("big"), "12345678901230000");
    const std::string before = document.toText();
    // 1e308 * 10 overflows to infinity, which setNumber refuses, as it does the empty path.
    document.setNumber("inf", 1e308 * 10);
    document.setNumber("", 1);
    EXPECT_EQ(document.toText(), before);
    EXPECT_EQ(document.getText("list", true), "[-2.5,2,3]");
}

TEST(JsonDocumentWrite, Push)
{
    JsonDocument document = parsed(R"({"n":5,"list":[1]})");
    // A member that holds no array, here the number 5, is replaced by a one-element array.
    document.push("x", "n");
    EXPECT_EQ(document.getText("n", true), R"(["x"])");
    document.push(R"({"k":1})", "list", true);
    // A missing member is made as an array; with an empty JSON text it stays empty.
    document.push("", "fresh", true);  // an empty JSON text pushes nothing
    document.push("t", "other");
    EXPECT_EQ(document.toText(), R"({"n":["x"],"list":[1,{"k":1}],"fresh":[],"other":["t"]})");

    const std::string before = document.toText();
    document.push("it's", "n");
    document.push("it's", "newList");  // refused before anything is made
    document.push("[1", "n", true);
    document.push("v", "missing.list");
    document.push("v", "[0]");
    EXPECT_EQ(document.toText(), before);

    // The whole document: replaced by an array when it is none.
    document.push("1", "", true);
    document.push(R"("s")", "", true);
    EXPECT_EQ(document.toText(), R"([1,"s"])");
}

TEST(JsonDocumentWrite, ArrayItems)
{
    JsonDocument document = parsed(R"([10,{"name":"p"},"s"])");
    // Objects come as JSON text, strings as plain text unless the third argument is true, and an
    // index out of range (including a negative one) gives "".
    EXPECT_EQ(document.getArrayItem(0), "10");
    EXPECT_EQ(document.getArrayItem(1), R"({"name":"p"})");
    EXPECT_EQ(document.getArrayItem(2, "", true), R"("s")");
    EXPECT_EQ(document.getArrayItem(3), "");
    EXPECT_EQ(document.getArrayItem(-1), "");

    document.setArrayItem(0, "ten");
    // An index equal to the length appends; a larger one is refused.
    document.setArrayItem(3, "[1]", true);   // just past the end: appended
    document.setArrayItem(9, "far");         // refused
    document.setArrayItem(1, "it's");        // refused
    document.setArrayItem(1, "", true);      // refused
    EXPECT_EQ(document.toText(), R"(["ten",{"name":"p"},"s",[1]])");

    // A negative index counts from the end: -1 on four elements removes the last. Index 7 is past
    // the end and does nothing.
    document.removeArrayItem(-1);
    document.removeArrayItem(7);
    document.removeArrayItem(0);
    EXPECT_EQ(document.toText(), R"([{"name":"p"},"s"])");
    // On two elements, -9 gives 2 - 9 = -7, which is raised to 0, so the first element goes.
    document.removeArrayItem(-9);  // counts from the end, at the least 0
    EXPECT_EQ(document.toText(), R"(["s"])");

    JsonDocument object = parsed(R"({"list":[1,[2,3]]})");
    EXPECT_EQ(object.getArrayItem(1, "list", true), "[2,3]");
    EXPECT_EQ(object.getArrayItem(0, "[0]"), "");
    // On an object, setArrayItem makes a member named "2", and removeArrayItem changes nothing.
    object.setArrayItem(2, "x");  // an object takes a member named by the index
    object.removeArrayItem(0);    // not an array: nothing
    EXPECT_EQ(object.toText(), R"({"list":[1,[2,3]],"2":"x"})");
}

TEST(JsonDocumentWrite, RemoveResetAssignClear)
{
    JsonDocument document = parsed(R"({"a":1,"b":{"c":2},"l":[1,2,3]})");
    // Removing an array element leaves null in its place ("l[1]"), so later indices do not shift.
    // Missing and empty paths do nothing.
    document.removeMember("a");
    document.removeMember("b.c");
    document.removeMember("l[1]");
    document.removeMember("missing");
    document.removeMember("missing.x");
    document.removeMember("");
    EXPECT_EQ(document.toText(), R"({"b":{},"l":[1,null,3]})");

    // reset(6) leaves the document as it is, 5 makes an empty array, and 0 and 4 make an empty
    // object.
    document.reset(6);
    EXPECT_EQ(document.toText(), R"({"b":{},"l":[1,null,3]})");
    document.reset(5);
    EXPECT_EQ(document.toText(), "[]");
    document.reset(0);
    EXPECT_EQ(document.toText(), "{}");
    document.reset(5);
    document.reset(4);
    EXPECT_EQ(document.toText(), "{}");

    // assign with plain text makes the whole document a string (typeOf 6). With true it parses
    // JSON, and an empty or bad JSON text is refused.
    document.assign(G("文本"));
    EXPECT_EQ(document.typeOf(""), 6);
    EXPECT_EQ(document.toText(), G(R"("文本")"));
    document.assign("it's");
    document.assign("", true);
    document.assign("{bad", true);
    EXPECT_EQ(document.toText(), G(R"("文本")"));
    document.assign(R"({"k":[1]})", true);
    EXPECT_EQ(document.getText("k[0]"), "1");
    document.assign(R"("s")", true);
    EXPECT_EQ(document.toText(), R"("s")");

    document.clear();
    EXPECT_EQ(document.toText(), "{}");
    // count with no path counts the whole document.
    EXPECT_EQ(document.count(), 0);
}

TEST(JsonDocumentWrite, DepthStaysBounded)
{
    JsonDocument document = parsed(R"({"a":1})");
    // Nested under member "a", maxDepth - 1 levels of arrays bring the document to exactly
    // maxDepth.
    const std::string deepest = nestedArrays(JsonDocument::maxDepth - 1);
    document.setJson("a", deepest);
    EXPECT_EQ(document.getJsonText("a"), deepest);
    // This setJson and the push below would go past maxDepth, so both are refused and nothing
    // changes.
    document.setJson("b", nestedArrays(JsonDocument::maxDepth));
    document.push(deepest, "a", true);
    EXPECT_FALSE(document.has("b"));
    EXPECT_EQ(document.getJsonText("a"), deepest);

    JsonDocument again;
    // Writes never build a document deeper than parse accepts, so the text parses again.
    EXPECT_TRUE(again.parse(document.toText()));
}

TEST(JsonDocumentCopies, ShareUntilParsed)
{
    JsonDocument first = parsed(R"({"a":1})");
    // Copying and assigning share one tree: a change made through one copy shows in the others.
    JsonDocument second = first;
    second.setValue("b", "x");
    EXPECT_EQ(first.getText("b"), "x");

    JsonDocument third;
    third = first;
    EXPECT_EQ(third.getText("b"), "x");

    // Parsing gives second a new tree of its own, so first and third keep the shared one.
    ASSERT_TRUE(second.parse(R"({"c":2})"));
    EXPECT_EQ(first.toText(), R"({"a":1,"b":"x"})");
    EXPECT_EQ(second.toText(), R"({"c":2})");
    // clear acts on the shared tree, so third sees it empty too.
    first.clear();
    EXPECT_EQ(third.toText(), "{}");
    EXPECT_EQ(second.toText(), R"({"c":2})");
}

TEST(JsonDocumentCopies, ExtractedDocumentsStandAlone)
{
    JsonDocument document = parsed(R"({"r":{"list":[{"k":"v"},2.5,"s"]},"n":null})");
    // extractJson gives a separate document: resetting the part below leaves the original's list
    // intact.
    JsonDocument part = document.extractJson("r.list");
    EXPECT_EQ(part.toText(), R"([{"k":"v"},2.5,"s"])");
    EXPECT_EQ(part.getText("[0].k"), "v");
    part.reset(0);
    EXPECT_EQ(document.count("r.list"), 3);

    const JsonDocument item = document.extractArrayItemJson(0, "r.list");
    EXPECT_EQ(item.getText("k"), "v");
    // The extracted number 2.5 is the whole document here, so the empty path is read, and getText
    // reads "0" for it (the existing comment gives its reading).
    EXPECT_EQ(document.extractArrayItemJson(1, "r.list").getText(""), "0");  // "%.13g" of the dotted nothing
    EXPECT_EQ(document.extractArrayItemJson(1, "r.list").typeOf(""), 2);

    // A string, null or missing member makes a document that did not parse.
    for (const char* path : {"r.list[2]", "n", "missing", "missing.x", ""}) {
        const JsonDocument nothing = document.extractJson(path);
        EXPECT_EQ(nothing.typeOf(""), 0) << path;
        EXPECT_EQ(nothing.getText("k"), "") << path;
    }
    // toText gives "" for a missing member or a "[0]" path, but "null" for a null member.
    EXPECT_EQ(document.extractJson("missing").toText(), "");
    EXPECT_EQ(document.extractJson("n").toText(), "null");
    EXPECT_EQ(document.extractJson("[0]").toText(), "");
}

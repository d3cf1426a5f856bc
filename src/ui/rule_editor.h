#pragma once

// The two rule panels of the settings window as small state machines: the
// keyword-rule panel (keyword box, match-type combo, reply box) and the
// random-reply panel (reply box). The window forwards each box's text
// changes, focus loss and button clicks, then shows what the editor holds:
// whether the panel is shown, the box texts (writing them back when they
// differ from what the box shows), the counters with their colours and the
// combo position.
//
// Lengths are character counts (a two-byte character and CR LF count one).

#include "ui/rule_list.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr int kKeywordMaxCharacters = 20;
inline constexpr int kReplyMaxCharacters = 200;

// Counter colours as 0xRRGGBB.
inline constexpr uint32_t kCounterGrey = 0x808080;
inline constexpr uint32_t kCounterRed = 0xFF0000;

// The counter label under a box: its text and colour. A text that names a
// character GBK cannot hold has "%1" where the window puts that character.
struct CounterState {
    std::string text;
    uint32_t colour = kCounterGrey;
    char32_t named = 0;  // the character for "%1"; 0 when the text names none
    bool operator==(const CounterState&) const = default;
};

// "不支持的字符“%1”(U+XXXX)" in red, naming the character.
CounterState unheldCharacterCounter(char32_t character);

// "n/maximum", grey while n is within the maximum, red above it.
CounterState characterCounter(std::string_view text, int maximum);

// True when the text has 1 to maximum characters; otherwise the counter
// shows "内容过长" or "内容不能为空" in red and the result is false.
bool validateLength(std::string_view text, int maximum, CounterState& counter);

// A control character in a keyword or reply: every byte below 0x20 but the
// tab, and 0x7F. None of them is ever the second byte of a GBK character.
constexpr bool isControlByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// The text without control characters: line breaks (CR LF, and a lone LF,
// the form in which Qt's text boxes report Enter), a lone CR, ESC and the
// like; the tab stays.
std::string withoutControlCharacters(std::string_view text);

// Every full-width comma "，" (a whole character) replaced by ",".
std::string withAsciiCommas(std::string_view text);

// A text box of a panel with its character counter. Every box takes one
// line: a keyword or a reply is typed into the chat page and written as one
// line of the rule file.
class CountedBox final
{
public:
    // exported: the text becomes a field of the rule file (导出), so the
    // field separator "|" is refused.
    CountedBox(int maximum, bool exported);

    // The box's text changed (typed, pasted, or written back): control
    // characters (line breaks) are removed and the counter is recounted. `unheld` is the first
    // character of the box that GBK cannot hold (its place in the text holds
    // "?"), 0 when there is none: the counter then names it, and the text
    // cannot be confirmed until it is gone.
    void setText(std::string text, char32_t unheld = 0);
    void clear() { setText({}); }

    const std::string& text() const { return m_text; }
    // The character GBK cannot hold that the box shows, or 0: then the box's
    // text is what the user typed, not text().
    char32_t unheld() const { return m_unheld; }
    const CounterState& counter() const { return m_counter; }
    int maximum() const { return m_maximum; }

    // False with the counter naming a character GBK cannot hold while the
    // box shows one; then validateLength; then, for an exported text,
    // "内容不能包含|" in red when it holds the field separator.
    bool validate();
    // Shows a message in red in the counter until the text changes again.
    void showMessage(const std::string& message) { m_counter = {message, kCounterRed}; }

private:
    int m_maximum;
    bool m_exported;
    std::string m_text;
    char32_t m_unheld = 0;
    CounterState m_counter;
};

enum class PanelMode { None, New, Edit };

// The settings window's 确定 with a panel open: what became of the input the
// panel held.
enum class PendingInput {
    None,     // nothing the user had not confirmed: the panel is left as it is
    Applied,  // the panel's 确定 took it, with its own checks
    Refused,  // its checks failed: the panel stays open with the message
};

// What the two panels share: shown or hidden, the mode, and the row an
// edit was opened on (by identity, so a list emptied or reset meanwhile is
// never written at a stale number).
class RulePanel
{
public:
    bool isShown() const { return m_shown; }
    PanelMode mode() const { return m_mode; }
    // The panel's mode text: "新建规则" (keywords) or "新建" (random
    // replies), "修改", or empty.
    const std::string& modeText() const;
    // The number of the row being edited; 0 when no edit is open or the row
    // has gone from the list.
    int editedRow() const { return m_list.rowOfId(m_editedId); }

    // 新建: shows the panel in new mode; the boxes keep their text.
    void openNew();

protected:
    RulePanel(RuleList& list, const std::string& newModeText)
        : m_list(list)
        , m_newModeText(newModeText)
    {
    }
    ~RulePanel() = default;
    RulePanel(const RulePanel&) = delete;
    RulePanel& operator=(const RulePanel&) = delete;

    // Shows the panel in edit mode on the selected row and returns that row;
    // 0 (nothing shown) without a selected row.
    int showEditOfSelectedRow();
    void hide() { m_shown = false; }
    void cancelMode();

    // OK's choice of the row to write: in new mode a row appended with
    // "启用" and its number, unless the text is already in the column (then
    // the box shows "问题已存在" and the result is 0); in edit mode the edited
    // row. An edited row that has gone counts as a new rule, so what the
    // user typed is kept. 0 in any other mode.
    int targetRow(std::string_view text, int column, CountedBox& messageBox);

    RuleList& m_list;

private:
    const std::string& m_newModeText;
    bool m_shown = false;
    PanelMode m_mode = PanelMode::None;
    uint64_t m_editedId = 0;
};

// The keyword-rule panel of the keyword list.
class KeywordRuleEditor final : public RulePanel
{
public:
    explicit KeywordRuleEditor(RuleList& keywordList);

    const CountedBox& keywordBox() const { return m_keyword; }
    const CountedBox& replyBox() const { return m_reply; }
    // The combo's selected position, 1 to 3 (matchComboLabels()).
    int comboPosition() const { return m_comboPosition; }

    // 修改 of the right-click menu, on the selected row: shows the panel in
    // edit mode with the row's keyword, reply and label. False without a
    // selected row.
    bool openEdit();

    // The boxes' texts changed; `unheld` as for CountedBox::setText.
    void keywordChanged(std::string text, char32_t unheld = 0);
    // Focus left the keyword box: full-width commas become ",".
    void keywordFocusLost();
    void replyChanged(std::string text, char32_t unheld = 0);
    // The user picked a combo position; other numbers are ignored.
    void selectComboPosition(int position);

    // 确定: validates the keyword, then the reply, then writes the rule.
    // True when the rule was written and the panel hidden; false when the
    // panel stays open (a message shows in a counter) or nothing is open.
    bool confirm();
    // 取消: hides the panel, forgets the mode and the edited row, empties it.
    void cancel();

    // The window's 确定: the open panel's input is confirmed when it holds
    // some the user has not confirmed yet (a new rule with text in a box, or
    // an edit whose keyword, reply or match type differs from what the panel
    // opened with).
    PendingInput applyPendingInput();

private:
    struct Input {
        std::string keyword;
        std::string reply;
        int comboPosition = 1;
        bool operator==(const Input&) const = default;
    };
    Input input() const { return {m_keyword.text(), m_reply.text(), m_comboPosition}; }
    void reset();

    CountedBox m_keyword;
    CountedBox m_reply;
    int m_comboPosition = 1;
    // What an edit opened with.
    Input m_opened;
};

// The random-reply panel of the random-reply list.
class RandomReplyEditor final : public RulePanel
{
public:
    explicit RandomReplyEditor(RuleList& randomList);

    const CountedBox& replyBox() const { return m_reply; }

    // 修改 on the selected row; false without one.
    bool openEdit();
    void replyChanged(std::string text, char32_t unheld = 0);
    bool confirm();
    void cancel();
    // As KeywordRuleEditor::applyPendingInput, for the reply.
    PendingInput applyPendingInput();

private:
    CountedBox m_reply;
    std::string m_opened;
};

} // namespace korvane

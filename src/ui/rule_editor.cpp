/*
 * Holds the Qt-free editing logic behind the two rule panels. CountedBox strips control bytes from
 * its text, keeps a character counter and validates length, unheld characters and, for exported
 * boxes, field separators. RulePanel tracks the panel's mode (None, New, Edit) and the id of the
 * edited row, and targetRow turns that into the list row to write. Each editor fills its boxes
 * from the selected row in openEdit, writes them back in confirm, and keeps a snapshot of what it
 * opened with. applyPendingInput compares against that snapshot, so the settings window's 确定
 * confirms only input the user actually changed.
 */
#include "ui/rule_editor.h"

#include "common/text.h"
#include "ui/rule_import_export.h"
#include "ui/rule_texts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace korvane {

namespace {

PendingInput outcome(bool confirmed)
{
    return confirmed ? PendingInput::Applied : PendingInput::Refused;
}

} // namespace

// Gives the text "count/maximum", grey until the count exceeds the maximum: 10 characters of 10
// give "10/10" in grey, 12 of 10 give "12/10" in red.
CounterState characterCounter(std::string_view text, int maximum)
{
    const int count = characterCount(text);
    return {std::to_string(count) + "/" + std::to_string(maximum),
            count > maximum ? kCounterRed : kCounterGrey};
}

CounterState unheldCharacterCounter(char32_t character)
{
    char code[16];
    // Writes at least four uppercase hex digits: 0x4E2D gives "4E2D" and 0x1F600 gives "1F600".
    // The digits replace "%2" in the message.
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
    return {replaceAll(ruleTexts().unheldCharacter, "%2", code), kCounterRed, character};
}

bool validateLength(std::string_view text, int maximum, CounterState& counter)
{
    const int count = characterCount(text);
    // Accepts 1 to maximum characters. Zero characters gives the empty message and too many gives
    // the too-long message, both in red in the counter.
    if (count >= 1 && count <= maximum)
        return true;
    counter = {count > maximum ? ruleTexts().tooLong : ruleTexts().empty, kCounterRed};
    return false;
}

std::string withoutControlCharacters(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // Filters byte by byte, so the result is never longer than the input.
    std::copy_if(text.begin(), text.end(), std::back_inserter(result), [](char c) { return !isControlByte(c); });
    return result;
}

std::string withAsciiCommas(std::string_view text)
{
    static const std::string fullWidthComma = gbk("，");
    std::vector<std::string> pieces;
    // Compares whole characters, so the comma's bytes match only when they form one character,
    // never the tail and head of two neighbouring ones.
    splitCharacters(text, pieces);
    std::string result;
    result.reserve(text.size());
    for (const std::string& piece : pieces)
        result += piece == fullWidthComma ? std::string(",") : piece;
    return result;
}

CountedBox::CountedBox(int maximum, bool exported)
    : m_maximum(maximum)
    , m_exported(exported)
    , m_counter(characterCounter({}, maximum))
{
}

void CountedBox::setText(std::string text, char32_t unheld)
{
    m_text = withoutControlCharacters(text);
    m_unheld = unheld;
    // A character the box cannot hold takes the counter in place of the count. The count is taken
    // only after control bytes are stripped.
    m_counter = unheld != 0 ? unheldCharacterCounter(unheld) : characterCounter(m_text, m_maximum);
}

bool CountedBox::validate()
{
    // Checks run in order: unheld character, then length, then the separator. The separator check
    // applies only to exported boxes, and only it shows a message box.
    if (m_unheld != 0) {
        m_counter = unheldCharacterCounter(m_unheld);
        return false;
    }
    if (!validateLength(m_text, m_maximum, m_counter))
        return false;
    if (m_exported && holdsFieldSeparator(m_text)) {
        showMessage(ruleTexts().separatorRefused);
        return false;
    }
    return true;
}

const std::string& RulePanel::modeText() const
{
    static const std::string none;
    switch (m_mode) {
    case PanelMode::New:
        return m_newModeText;
    case PanelMode::Edit:
        return ruleTexts().editMode;
    case PanelMode::None:
        break;
    }
    return none;
}

void RulePanel::openNew()
{
    m_shown = true;
    m_mode = PanelMode::New;
}

int RulePanel::showEditOfSelectedRow()
{
    const int row = m_list.selectedRow();
    // With no selection it returns 0 and leaves the mode unchanged. It remembers the row's id, not
    // its number, so the row is found again even if rows moved meanwhile.
    if (row < 1)
        return 0;
    m_editedId = m_list.rowId(row);
    m_shown = true;
    m_mode = PanelMode::Edit;
    return row;
}

void RulePanel::cancelMode()
{
    m_shown = false;
    m_mode = PanelMode::None;
    m_editedId = 0;
}

int RulePanel::targetRow(std::string_view text, int column, CountedBox& messageBox)
{
    if (m_mode == PanelMode::Edit) {
        // If the edited id is no longer in the list, the rule is handled like a new one: duplicate
        // check, then append.
        if (const int row = m_list.rowOfId(m_editedId); row > 0)
            return row;
    } else if (m_mode != PanelMode::New) {
        return 0;
    }
    if (listColumnHasText(m_list, text, column)) {
        messageBox.showMessage(ruleTexts().duplicate);
        return 0;
    }
    // A new row starts with the enabled text, and its number column holds its own row number; the
    // fourth row gets "4".
    const int row = m_list.appendRow({ruleTexts().enabled});
    m_list.setCell(row, kNumberColumn, std::to_string(row));
    return row;
}

KeywordRuleEditor::KeywordRuleEditor(RuleList& keywordList)
    : RulePanel(keywordList, ruleTexts().keywordNewMode)
    , m_keyword(kKeywordMaxCharacters, true)
    , m_reply(kReplyMaxCharacters, true)
{
}

bool KeywordRuleEditor::openEdit()
{
    const int row = showEditOfSelectedRow();
    if (row < 1)
        return false;
    m_keyword.setText(m_list.cell(row, kKeywordColumn));
    m_reply.setText(m_list.cell(row, kKeywordReplyColumn));
    // A label with no combo position (0 or less) keeps the current position.
    if (const int position = comboPositionForLabel(m_list.cell(row, kMatchLabelColumn)); position > 0)
        m_comboPosition = position;
    // Snapshot compared by applyPendingInput to tell whether the user changed anything.
    m_opened = input();
    return true;
}

void KeywordRuleEditor::keywordChanged(std::string text, char32_t unheld)
{
    m_keyword.setText(std::move(text), unheld);
}

void KeywordRuleEditor::keywordFocusLost()
{
    if (!m_keyword.text().empty())
        m_keyword.setText(withAsciiCommas(m_keyword.text()), m_keyword.unheld());
}

void KeywordRuleEditor::replyChanged(std::string text, char32_t unheld)
{
    m_reply.setText(std::move(text), unheld);
}

void KeywordRuleEditor::selectComboPosition(int position)
{
    if (!matchLabelAtComboPosition(position).empty())
        m_comboPosition = position;
}

bool KeywordRuleEditor::confirm()
{
    // The reply is validated only if the keyword passed, so only the first failing box shows its
    // message.
    if (!isShown() || !m_keyword.validate() || !m_reply.validate())
        return false;
    const int row = targetRow(m_keyword.text(), kKeywordColumn, m_keyword);
    if (row < 1)
        return false;
    m_list.setCell(row, kMatchLabelColumn, matchLabelAtComboPosition(m_comboPosition));
    m_list.setCell(row, kKeywordColumn, m_keyword.text());
    m_list.setCell(row, kKeywordReplyColumn, m_reply.text());
    hide();
    // After a confirm the panel is hidden and emptied, with the combo back at position 1.
    reset();
    return true;
}

void KeywordRuleEditor::cancel()
{
    cancelMode();
    reset();
}

PendingInput KeywordRuleEditor::applyPendingInput()
{
    // A new rule is pending once a box holds text; the combo alone is no rule.
    const bool pending = mode() == PanelMode::Edit ? input() != m_opened
                                                   : !m_keyword.text().empty() || !m_reply.text().empty();
    // Returns None when the panel is hidden or nothing is pending. Otherwise confirm's result
    // decides: a new rule with only reply text still confirms, and the keyword's empty check
    // refuses it.
    return isShown() && pending ? outcome(confirm()) : PendingInput::None;
}

void KeywordRuleEditor::reset()
{
    m_keyword.clear();
    m_reply.clear();
    m_comboPosition = 1;
}

RandomReplyEditor::RandomReplyEditor(RuleList& randomList)
    : RulePanel(randomList, ruleTexts().randomNewMode)
    , m_reply(kReplyMaxCharacters, false)
{
}

bool RandomReplyEditor::openEdit()
{
    const int row = showEditOfSelectedRow();
    if (row < 1)
        return false;
    m_reply.setText(m_list.cell(row, kRandomReplyColumn));
    m_opened = m_reply.text();
    return true;
}

void RandomReplyEditor::replyChanged(std::string text, char32_t unheld)
{
    m_reply.setText(std::move(text), unheld);
}

bool RandomReplyEditor::confirm()
{
    if (!isShown() || !m_reply.validate())
        return false;
    const int row = targetRow(m_reply.text(), kRandomReplyColumn, m_reply);
    if (row < 1)
        return false;
    m_list.setCell(row, kRandomReplyColumn, m_reply.text());
    hide();
    m_reply.clear();
    return true;
}

void RandomReplyEditor::cancel()
{
    cancelMode();
    m_reply.clear();
}

PendingInput RandomReplyEditor::applyPendingInput()
{
    // A new random reply is pending once its box holds text; an edit is pending once the text
    // differs from the opened row.
    const bool pending = mode() == PanelMode::Edit ? m_reply.text() != m_opened : !m_reply.text().empty();
    return isShown() && pending ? outcome(confirm()) : PendingInput::None;
}

} // namespace korvane

#pragma once

#include "ui/emoji_choice.h"

#include <QObject>

class QAbstractButton;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace korvane {

class SettingsStore;

// The emoji choice on the settings window's random-reply page: the radios 随机文本 and 随机表情,
// the group 分组框EX_随机表情 shown in emoji mode, and the two icon lists (enabled on the left,
// disabled on the right) whose double-clicks move an emoji across. EmojiChoice decides; the
// lists mirror every move.
class EmojiPage final : public QObject
{
    Q_OBJECT
public:
    explicit EmojiPage(QWidget* window);

    // fillEmojiLists: both lists from random-reply-expression, in number order. Returns the
    // number of pictures.
    int fill(const SettingsStore& settings);
    // random-reply-expression as the disabled list holds it.
    std::string disabledExpression() const { return m_choice.disabledExpression(); }

    // The random-reply mode loaded from the settings: the radio and the group.
    void showTextMode(bool randomText);
    bool isTextMode() const;

private:
    void onEnabledDoubleClicked(QListWidgetItem* item);
    void onDisabledDoubleClicked(QListWidgetItem* item);

    QWidget* m_window;
    EmojiChoice m_choice;
    QListWidget* m_enabledList;
    QListWidget* m_disabledList;
    QAbstractButton* m_textRadio;
    QAbstractButton* m_emojiRadio;
    QWidget* m_group;
};

} // namespace korvane

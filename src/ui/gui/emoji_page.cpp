/*
 * Ties the random-reply page's widgets to an EmojiChoice. fill builds both icon lists from the
 * settings in the choice's order. Each double-click asks the choice first and moves the list item
 * only when it reports Moved, so list rows and choice indexes stay in step. The emoji radio's
 * toggle drives the group's visibility.
 */
#include "ui/gui/emoji_page.h"

#include "autoreply/emoji_codes.h"
#include "core/builtin_resources.h"
#include "core/settings_store.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/window_kit.h"
#include "ui/settings_window_logic.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPixmap>

namespace korvane {

namespace {

constexpr int kEmojiCell = 36;
// The emoji's number rides on its item.
constexpr int kNumberRole = Qt::UserRole;

QListWidgetItem* emojiItem(int number)
{
    // The number picks the picture file; a file that cannot be read gives an empty picture and so
    // an empty icon.
    const QPixmap picture(QString::fromStdString(emojiPicturePath(number)));
    auto* item = new QListWidgetItem(
        QIcon(picture.scaled(kEmojiCell, kEmojiCell, Qt::KeepAspectRatio, Qt::SmoothTransformation)), QString());
    item->setData(kNumberRole, number);
    // Each cell is 38 by 38, two pixels larger than the 36-pixel icon.
    item->setSizeHint(QSize(kEmojiCell + 2, kEmojiCell + 2));
    return item;
}

// Moves the item at the index to the end of the other list, as the choice did.
void moveItem(QListWidget* from, QListWidget* to, int index)
{
    // takeItem gives null for an index out of range, and then nothing moves.
    if (QListWidgetItem* item = from->takeItem(index))
        to->addItem(item);
}

} // namespace

EmojiPage::EmojiPage(QWidget* window)
    : QObject(window),
      m_window(window),
      m_enabledList(findUnit<QListWidget>(window, QStringLiteral("图标列表框EX_随机表情左"))),
      m_disabledList(findUnit<QListWidget>(window, QStringLiteral("图标列表框EX_随机表情右"))),
      m_textRadio(findUnit<QAbstractButton>(window, QStringLiteral("单选框EX_随机文本"))),
      m_emojiRadio(findUnit<QAbstractButton>(window, QStringLiteral("单选框EX_随机表情"))),
      m_group(findUnit<QWidget>(window, QStringLiteral("分组框EX_随机表情")))
{
    connect(m_enabledList, &QListWidget::itemDoubleClicked, this, &EmojiPage::onEnabledDoubleClicked);
    connect(m_disabledList, &QListWidget::itemDoubleClicked, this, &EmojiPage::onDisabledDoubleClicked);
    // onRandomEmojiSelected / onRandomTextSelected: the group shows exactly in emoji mode.
    connect(m_emojiRadio, &QAbstractButton::toggled, m_group, &QWidget::setVisible);
}

int EmojiPage::fill(const SettingsStore& settings)
{
    // The choice is filled first; both lists are then cleared and rebuilt from it, so a second
    // fill replaces the items rather than appending to them.
    m_choice.fill(kEmojiCount, [&settings](int number) { return settings.isEmojiDisabled(number); });
    m_enabledList->clear();
    m_disabledList->clear();
    for (const int number : m_choice.enabled())
        m_enabledList->addItem(emojiItem(number));
    for (const int number : m_choice.disabled())
        m_disabledList->addItem(emojiItem(number));
    return kEmojiCount;
}

void EmojiPage::showTextMode(bool randomText)
{
    (randomText ? m_textRadio : m_emojiRadio)->setChecked(true);
    // Set here as well, since checking a radio that is already checked emits no toggled signal.
    m_group->setVisible(!randomText);
}

bool EmojiPage::isTextMode() const
{
    return m_textRadio->isChecked();
}

void EmojiPage::onEnabledDoubleClicked(QListWidgetItem* item)
{
    // The row matches the choice's index because every move is mirrored in both places.
    const int index = m_enabledList->row(item);
    switch (m_choice.disable(index)) {
    case EmojiChoice::Move::Moved:
        moveItem(m_enabledList, m_disabledList, index);
        break;
    case EmojiChoice::Move::Refused:
        // A refusal keeps the lone enabled emoji and tells the user why; NoItem passes silently.
        showMessage(m_window, qtText(settingsWindowTexts().lastEmojiRefusal));
        break;
    case EmojiChoice::Move::NoItem:
        break;
    }
}

void EmojiPage::onDisabledDoubleClicked(QListWidgetItem* item)
{
    const int index = m_disabledList->row(item);
    if (m_choice.enable(index) == EmojiChoice::Move::Moved)
        moveItem(m_disabledList, m_enabledList, index);
}

} // namespace korvane

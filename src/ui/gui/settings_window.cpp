#include "ui/gui/settings_window.h"

#include "core/account_storage.h"
#include "core/app_state.h"
#include "core/builtin_resources.h"
#include "core/operation_log.h"
#include "platform/gui/click_filter.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"
#include "platform/shell.h"
#include "ui/gui/emoji_page.h"
#include "ui/gui/rule_pages.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QTreeWidget>

namespace korvane {

namespace {

// The right panel's visible part: 380 pixels from window height 36, above the bottom bar.
constexpr int kPanelVisibleTop = 36;
constexpr int kPanelVisibleHeight = 380;
// The title-bar buttons: minimise, close.
constexpr int kCloseButton = 2;

} // namespace

SettingsWindow::SettingsWindow(AppState& state, const OperationLog& log, Shell& shell, FileChooser& files)
    : m_state(state), m_log(log), m_shell(shell), m_settings(state), m_missLog(state)
{
    m_window = loadSkinnedWindow(QStringLiteral(":/ui/settings_window.ui"), QStringLiteral("窗口EX_系统设置"));
    m_pageList = findUnit<QTreeWidget>(m_window, u"超级列表框EX_系统设置_左边");
    m_rightPanel = findUnit<QWidget>(m_window, u"分组框EX_系统设置_右边");
    m_helpPicture = findUnit<QLabel>(m_window, u"图片框EX_匹配类型帮助动画");
    m_delayBox = findUnit<QLineEdit>(m_window, u"编辑框_系统设置_回复规则_延迟回复时间");
    m_missLogBox = findUnit<QPlainTextEdit>(m_window, u"编辑框_系统设置_回复规则_匹配失败日志");
    m_keywordsReply = findUnit<QAbstractButton>(m_window, u"选择框EX_系统设置_关键词回复");
    m_randomReply = findUnit<QAbstractButton>(m_window, u"选择框EX_系统设置_随机回复");
    m_delayReply = findUnit<QAbstractButton>(m_window, u"选择框EX_系统设置_延迟回复");
    m_randomCharacter = findUnit<QAbstractButton>(m_window, u"选择框EX_系统设置_尾部随机字符");
    m_keywordRandomCharacter = findUnit<QAbstractButton>(m_window, u"选择框EX_系统设置_关键词_尾部随机字符");
    m_mobileMode = findUnit<QAbstractButton>(m_window, u"单选框EX_手机端模式");
    m_pcMode = findUnit<QAbstractButton>(m_window, u"单选框EX_PC端模式");

    m_keywordPage = new KeywordRulePage(m_window, files, shell, state.programDir.get(), [this] {
        m_help.show();
        showHelpPicture();
    });
    m_randomPage = new RandomReplyPage(m_window);
    m_emojiPage = new EmojiPage(m_window);

    connect(m_window, &SkinnedWindow::titleButtonClicked, this, [this](int number) {
        if (number == kCloseButton)
            finish();
    });
    m_window->installEventFilter(this);
    m_delayBox->installEventFilter(this);
    connect(m_pageList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            selectPage(m_pageList->indexOfTopLevelItem(item) + 1);
    });
    // onRandomReplyToggled: the trailing characters of random replies follow the switch.
    connect(m_randomReply, &QAbstractButton::toggled, m_randomCharacter, &QWidget::setEnabled);
    connectUnitClicks(m_helpPicture, [this] {
        m_help.click();
        showHelpPicture();
    });
    connectUnitClicks(findUnit<QLabel>(m_window, u"标签EX_运行日志"), [this] { onRunLogClicked(); });
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_系统设置_清空回复规则匹配失败日志"), &QAbstractButton::clicked, this,
            &SettingsWindow::onClearMissLogClicked);
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_系统设置_自动回复调试工具"), &QAbstractButton::clicked, this,
            [this] {
                if (m_openDebugWindow)
                    m_openDebugWindow();
            });
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_确定"), &QAbstractButton::clicked, this,
            &SettingsWindow::onOkClicked);
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_取消"), &QAbstractButton::clicked, this,
            &SettingsWindow::finish);
}

SettingsWindow::~SettingsWindow()
{
    delete m_window;
}

void SettingsWindow::create()
{
    attachWindowShadow(m_window, QColor(0x60, 0x60, 0x60), 5);
    m_helpPicture->move(0, 35);
    // The frame draws the window's caption as its title.
    m_window->setWindowTitle(qtText(settingsWindowCaption(m_state.shopName.get())));

    findUnit<QWidget>(m_window, u"图片框EX_回复规则帮助文档")->setToolTip(QStringLiteral("规则帮助"));
    findUnit<QWidget>(m_window, u"图标列表框EX_随机表情左")->setToolTip(QStringLiteral("双击禁用"));
    findUnit<QWidget>(m_window, u"图标列表框EX_随机表情右")->setToolTip(QStringLiteral("双击启用"));
    m_mobileMode->setToolTip(QStringLiteral("使用手机端接口回复买家消息"));
    m_pcMode->setToolTip(QStringLiteral("使用PC端接口回复买家消息"));

    fillSettingsPageList();
    loadSettingsIntoWindow();
    m_emojiPage->fill(m_settings);
    m_openedEmoji = m_emojiPage->disabledExpression();

    placeDelayTexts();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
}

void SettingsWindow::fillSettingsPageList()
{
    m_pageList->setColumnWidth(0, m_pageList->width());
    for (const char16_t* page : {u"关键词回复", u"随机回复", u"延迟回复", u"关键词失败日志"}) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromUtf16(page)});
        item->setTextAlignment(0, Qt::AlignCenter);
        m_pageList->addTopLevelItem(item);
    }
    m_pageList->setCurrentItem(m_pageList->topLevelItem(0));
}

void SettingsWindow::showPage(int row)
{
    m_pageList->setCurrentItem(m_pageList->topLevelItem(row - 1));
}

void SettingsWindow::selectPage(int row)
{
    const std::optional<int> top = settingsPageTop(row);
    if (!top)
        return;
    if (m_rightPanel->y() != *top)
        m_rightPanel->move(m_rightPanel->x(), *top);
    // Only the selected page shows: the rest of the tall panel would cover the title bar.
    m_rightPanel->setMask(QRegion(0, kPanelVisibleTop - *top, m_rightPanel->width(), kPanelVisibleHeight));
}

void SettingsWindow::loadSettingsIntoWindow()
{
    const SettingsWindowValues values = readSettingsWindowValues(m_settings);
    m_openedValues = values;
    m_keywordsReply->setChecked(values.keywordsReply);
    m_randomReply->setChecked(values.randomReply);
    m_delayReply->setChecked(values.delayReply);
    m_randomCharacter->setChecked(values.randomCharacter);
    m_keywordRandomCharacter->setChecked(values.keywordRandomCharacter);
    m_randomCharacter->setEnabled(values.randomReply);
    m_emojiPage->showTextMode(values.randomReplyText);
    (values.mobileMode ? m_mobileMode : m_pcMode)->setChecked(true);
    m_delayBox->setText(qtText(values.delayReplyTime));

    if (!m_rules.open(m_state.databasePath.get()))
        m_log.write(settingsWindowTexts().databaseFailure);
    m_loadedTables = loadRuleLists(m_rules, m_keywordPage->list(), m_randomPage->list());
    m_keywordPage->refreshList();
    m_randomPage->refreshList();

    if (const std::optional<std::string> missLog = m_missLog.read())
        m_missLogBox->setPlainText(qtText(*missLog));
}

SettingsWindowValues SettingsWindow::shownValues() const
{
    SettingsWindowValues values;
    values.keywordsReply = m_keywordsReply->isChecked();
    values.randomReply = m_randomReply->isChecked();
    values.randomCharacter = m_randomCharacter->isChecked();
    values.keywordRandomCharacter = m_keywordRandomCharacter->isChecked();
    values.randomReplyText = m_emojiPage->isTextMode();
    values.delayReply = m_delayReply->isChecked();
    values.mobileMode = m_mobileMode->isChecked();
    values.delayReplyTime = gbkText(m_delayBox->text());
    return values;
}

void SettingsWindow::placeDelayTexts()
{
    // The seconds box stands inside the sentence "仅回复剩余 … 秒以内…": the part before it ends just
    // left of the box and the part after it starts just right of it, each as wide as its text in
    // the window's font, so that neither runs under the box.
    constexpr int kGap = 4;
    auto* before = findUnit<QLabel>(m_window, u"标签_系统设置_延迟回复时间");
    auto* after = findUnit<QLabel>(m_window, u"标签_系统设置_延迟回复时间说明");
    const QRect box = m_delayBox->geometry();
    const int beforeWidth = before->sizeHint().width();
    before->setGeometry(box.left() - kGap - beforeWidth, before->y(), beforeWidth, before->height());
    after->setGeometry(box.right() + 1 + kGap, after->y(), after->sizeHint().width(), after->height());
}

void SettingsWindow::showHelpPicture()
{
    if (m_help.isShown()) {
        m_helpPicture->setPixmap(QPixmap(QString::fromStdString(matchHelpPagePath(m_help.page()))));
        m_helpPicture->raise();
    }
    m_helpPicture->setVisible(m_help.isShown());
}

void SettingsWindow::onRunLogClicked()
{
    const std::filesystem::path file = m_log.todayFile();
    std::error_code error;
    if (!file.empty() && std::filesystem::is_regular_file(file, error))
        m_shell.shellRun(file, tellOpenFailure(m_window, file));
    else
        showMessage(m_window, qtText(settingsWindowTexts().runLogMissing));
}

void SettingsWindow::onClearMissLogClicked()
{
    if (m_missLogBox->toPlainText().isEmpty())
        return;
    if (!askQuestion(m_window, qtText(settingsWindowTexts().clearMissLogQuestion)))
        return;
    // At once, not on "确定"; the box keeps the log when the file could not be emptied.
    if (m_missLog.clear())
        m_missLogBox->clear();
}

void SettingsWindow::reportUnreadTables()
{
    const std::optional<std::string> message = unreadRuleTablesMessage(m_loadedTables, m_state.databasePath.get());
    if (message)
        showMessage(m_window, qtText(*message));
}

void SettingsWindow::onOkClicked()
{
    // Opened for the account whose folder this is; once another account is signed in, its
    // settings and rules are not changed for that shop. The window stays open for 取消.
    if (isAnotherAccountSignedIn(m_state)) {
        showMessage(m_window, qtText(accountChangedMessage(m_state.folderAccount.get())));
        return;
    }
    // A rule typed into an open panel is part of what the user saves. When the panel's checks
    // refuse it, the window stays open on that page with the panel's message, and nothing is
    // written.
    if (!m_keywordPage->applyOpenPanel()) {
        showPage(1);
        return;
    }
    if (!m_randomPage->applyOpenPanel()) {
        showPage(2);
        return;
    }
    // Only what was changed here: the floating bar's menu may have switched replies meanwhile.
    const SettingsWindowValues shown = shownValues();
    const std::string emoji = m_emojiPage->disabledExpression();
    const PartSave settings = saveSettingsWindowValues(m_settings, shown, m_openedValues, emoji, m_openedEmoji);
    if (settings.outcome == PartSave::Outcome::Saved) {
        m_openedValues = shown;
        m_openedEmoji = emoji;
    }
    // Only the tables whose lists were changed, as one transaction that leaves both as they were
    // when it fails. A table that could not be read when the window opened is left out (its list
    // showed nothing of it, which the user was told once), so a damaged database does not keep
    // the window from saving the settings and closing.
    const PartSave rules = saveRuleLists(m_rules, m_keywordPage->list(), m_randomPage->list(), m_loadedTables,
                                         m_state.databasePath.get());
    // A part that failed keeps the window open with the user's edits, saying what failed, why
    // and what was saved.
    if (const std::optional<std::string> message = saveFailureMessage(settings, rules)) {
        showMessage(m_window, qtText(*message));
        return;
    }
    finish();
}

void SettingsWindow::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_window->hide();
    Q_EMIT finished();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // A close from the window manager is the title-bar close: nothing is written.
        event->ignore();
        finish();
        return true;
    }
    if (watched == m_delayBox && event->type() == QEvent::FocusOut) {
        // onDelayTimeFocusLost.
        const QString shown = qtText(clampedDelayText(gbkText(m_delayBox->text())));
        if (shown != m_delayBox->text())
            m_delayBox->setText(shown);
    }
    return QObject::eventFilter(watched, event);
}

SettingsWindowOpener::SettingsWindowOpener(AppState& state, const OperationLog& log, Shell& shell, FileChooser& files)
    : m_state(state), m_log(log), m_shell(shell), m_files(files)
{
}

void SettingsWindowOpener::open()
{
    SettingsWindow* opened = m_windows.open([this]() -> std::unique_ptr<SettingsWindow> {
        if (m_state.accountDir.get().empty())
            return nullptr;
        auto settings = std::make_unique<SettingsWindow>(m_state, m_log, m_shell, m_files);
        settings->setDebugWindowOpener([this] {
            if (m_openDebugWindow)
                m_openDebugWindow();
        });
        settings->create();
        return settings;
    });
    if (opened)
        opened->reportUnreadTables();
}

} // namespace korvane

/*
 * Builds the floating bar from its description and wires its buttons, menu and check box to
 * FloatingBarLogic and the injected actions. Construction loads the window, finds and connects the
 * units, and makes it a frameless tool window that stays on top near the top right of the primary
 * screen. It then starts a set-up timer that calls the logic on each tick until creation is
 * complete. Settings and the debug window open only after that, the menu's ticks are refreshed
 * from the logic at each pop-up, and closing is refused except through the exit question.
 */
#include "ui/gui/floating_bar.h"

#include "autoreply/chat_page_check.h"
#include "core/app_state.h"
#include "core/maker_links.h"
#include "platform/gui/app_exit.h"
#include "platform/gui/message_box.h"
#include "platform/gui/qt_shell.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/skinned_window.h"
#include "platform/gui/window_class.h"
#include "platform/gui/window_kit.h"
#include "platform/gui/window_shadow.h"
#include "platform/shell.h"
#include "ui/floating_bar_logic.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QWindow>

namespace korvane {

namespace {

// Where the bar first stands: near the top right corner of the screen.
constexpr int kScreenMarginRight = 40;
constexpr int kScreenMarginTop = 120;

} // namespace

FloatingBar::FloatingBar(const AppState& state, FloatingBarLogic& logic, Shell& shell, FloatingBarActions actions)
    : m_state(state), m_logic(logic), m_shell(shell), m_actions(std::move(actions))
{
    // Throws MissingUnitError when the description cannot be read or its top unit is not the
    // skinned frame.
    m_window = loadSkinnedWindow(QStringLiteral(":/ui/floating_bar.ui"), QStringLiteral("窗口EX_主窗口"));
    findUnits();
    connectUnits();

    // Always on top from the start, and no taskbar button: a tool window. The flags are set
    // before the native window exists, which setWindowClass then makes (still hidden).
    m_window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The bar starts collapsed, 300 by 72.
    m_window->setFixedSize(FloatingBarLogic::kWidth, FloatingBarLogic::kCollapsedHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Example: an available area whose right() is 1919 puts the bar's left edge at 1919 - 300
        // - 40 = 1579, and its top 120 pixels below the area's top; with no primary screen the bar
        // is not moved.
        m_window->move(available.right() - FloatingBarLogic::kWidth - kScreenMarginRight,
                       available.top() + kScreenMarginTop);
    }
    setWindowClass(m_window, QString::fromLatin1(kWindowClass));

    // The creation steps: shadow, tooltips, then the account's set-up once a second.
    attachWindowShadow(m_window, QColor(0x60, 0x60, 0x60), 5);
    findUnit<QWidget>(m_window, QStringLiteral("按钮EX_主窗口_客服平台"))->setToolTip(QStringLiteral("客服平台"));
    findUnit<QWidget>(m_window, QStringLiteral("按钮EX_主窗口_补回复"))->setToolTip(QStringLiteral("补回复"));
    findUnit<QWidget>(m_window, QStringLiteral("按钮EX_主窗口_系统设置"))->setToolTip(QStringLiteral("系统设置"));
    // Each tick asks the logic to finish creation; onSetupTimer stops the timer once it has.
    m_setupTimer.setInterval(kSetupIntervalMs);
    connect(&m_setupTimer, &QTimer::timeout, this, &FloatingBar::onSetupTimer);
    m_setupTimer.start();
}

FloatingBar::~FloatingBar()
{
    // The bar deletes the window it loaded, and with it the widgets inside.
    delete m_window;
}

void FloatingBar::findUnits()
{
    m_logo = findUnit<QLabel>(m_window, QStringLiteral("图片框EX_主窗口_logo"));
    m_shopName = findUnit<QLabel>(m_window, QStringLiteral("标签EX_主窗口_用户名"));
    m_shopName->setTextFormat(Qt::PlainText);  // the platform's shop name
    m_badge = findUnit<QAbstractButton>(m_window, QStringLiteral("按钮EX_客服消息"));
    m_expandButton = findUnit<QAbstractButton>(m_window, QStringLiteral("超级按钮EX_展开收起"));
    m_dataUpdate = findUnit<QCheckBox>(m_window, QStringLiteral("选择框EX_主窗口_开启数据更新"));
    m_menu = findUnit<QMenu>(m_window, QStringLiteral("托盘菜单"));
    m_keepOnTop = findUnit<QAction>(m_window, u"菜单_托盘_保持窗口最前");
    m_keywordsReply = findUnit<QAction>(m_window, u"菜单_托盘_开启关键词回复");
    m_randomReply = findUnit<QAction>(m_window, u"菜单_托盘_开启随机回复");
    m_delayReply = findUnit<QAction>(m_window, u"菜单_托盘_开启延迟回复");
    // Looked up only so that a description without this picture box fails at once; the pointer is
    // not kept.
    findUnit<QWidget>(m_window, QStringLiteral("图片框EX_NEW"));
    m_dataGroup = findUnit<QWidget>(m_window, QStringLiteral("分组框EX_数据"));
    // The data group stays hidden until the bar is expanded.
    m_dataGroup->setVisible(false);
}

void FloatingBar::connectUnits()
{
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_主窗口_客服平台"), &QAbstractButton::clicked, this, [this] {
        if (m_actions.openChatPage)
            m_actions.openChatPage();
    });
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_主窗口_补回复"), &QAbstractButton::clicked, this, [this] {
        if (m_actions.supplementReply)
            m_actions.supplementReply();
    });
    connect(findUnit<QAbstractButton>(m_window, u"按钮EX_主窗口_系统设置"), &QAbstractButton::clicked, this,
            [this] { runOnceCreated(m_actions.openSettings); });
    connect(m_expandButton, &QAbstractButton::clicked, this, &FloatingBar::toggleExpanded);
    connect(m_dataUpdate, &QCheckBox::toggled, this, [this](bool ticked) { m_logic.onDataUpdateToggled(ticked); });
    connect(m_window, &SkinnedWindow::titleButtonClicked, this, [this](int number) {
        // Title button 1 asks to exit; any other number is ignored.
        if (number == 1)
            confirmExitFromBar();
    });

    // Checkable items have toggled their tick by the time they report; the tick at the moment
    // of the choice is the opposite of what they report.
    connect(m_keepOnTop, &QAction::triggered, this, [this](bool checked) {
        // Example: the bar is on top with the item ticked; choosing unticks it, so checked is
        // false and the tick before was true, and keepOnTopAfterChoice gives false, turning both
        // the tick and the window's on-top state off.
        const bool onTop = FloatingBarLogic::keepOnTopAfterChoice(!checked);
        m_keepOnTop->setChecked(onTop);
        setAlwaysOnTop(onTop);
    });
    const std::pair<QAction*, void (FloatingBarLogic::*)(bool) const> switches[] = {
        {m_keywordsReply, &FloatingBarLogic::onKeywordsReplyChosen},
        {m_randomReply, &FloatingBarLogic::onRandomReplyChosen},
        {m_delayReply, &FloatingBarLogic::onDelayReplyChosen},
    };
    for (const auto& [item, chosen] : switches) {
        // Example: keywords reply is on and ticked; choosing reports checked false, the tick is
        // put back to true, and onKeywordsReplyChosen(true) writes false.
        connect(item, &QAction::triggered, this, [this, item = item, chosen = chosen](bool checked) {
            // The tick stays as it was; the next pop-up reads the file again.
            item->setChecked(!checked);
            (m_logic.*chosen)(!checked);
        });
    }
    connectAction(u"菜单_托盘_自动回复调试", [this] { runOnceCreated(m_actions.openDebugWindow); });
    connectAction(u"菜单_托盘_系统设置", [this] { runOnceCreated(m_actions.openSettings); });
    connectAction(u"菜单_托盘_用户使用手册", [this] {
        const std::filesystem::path manual = m_state.programDir.get() / "用户使用手册.pdf";
        // A failure to open the manual is reported through tellOpenFailure for that path.
        m_shell.shellRun(manual, tellOpenFailure(m_window, manual));
    });
    connectAction(u"菜单_托盘_软件官网", [this] { m_shell.shellOpenAddress(kMakerWebsiteUrl); });
    connectAction(u"菜单_托盘_联系客服", [this] { m_shell.shellOpenAddress(kMakerContactUrl); });
    connectAction(u"菜单_托盘_退出", [this] { confirmExitFromBar(); });

    // The filter catches the window's context-menu and close events; see eventFilter.
    m_window->installEventFilter(this);
}

void FloatingBar::connectAction(const char16_t* name, std::function<void()> handler)
{
    // The handler is moved into the lambda, and the triggered flag is dropped.
    connect(findUnit<QAction>(m_window, name), &QAction::triggered, this,
            [handler = std::move(handler)] { handler(); });
}

void FloatingBar::onSetupTimer()
{
    // Until the logic reports creation complete, the timer keeps firing at its interval.
    if (m_logic.onSetupTimer())
        m_setupTimer.stop();
}

void FloatingBar::runOnceCreated(const std::function<void()>& action)
{
    // Before creation, or when no action was given, nothing happens.
    if (m_logic.isCreated() && action)
        action();
}

void FloatingBar::setLogo(const QPixmap& picture)
{
    m_logo->setPixmap(picture);
}

QPixmap FloatingBar::logo() const
{
    return m_logo->pixmap();
}

void FloatingBar::setShopName(const QString& shopName)
{
    // After showAccountChanged, later shop-name and tooltip updates are dropped so that the notice
    // stays.
    if (!m_accountChanged)
        m_shopName->setText(shopName);
}

void FloatingBar::setShopNameTooltip(const QString& accountName)
{
    if (!m_accountChanged)
        m_shopName->setToolTip(plainToolTip(accountName));
}

void FloatingBar::showAccountChanged(const QString& notice, const QString& message)
{
    m_accountChanged = true;
    // Red text marks the changed account; nothing here resets it or m_accountChanged.
    m_shopName->setStyleSheet(QStringLiteral("color: #F5222D;"));
    m_shopName->setText(notice);
    m_shopName->setToolTip(plainToolTip(message));
}

void FloatingBar::showTodayCount(int count)
{
    // The badge's present text, width and visibility go to updateTodayBadge with the count, and
    // its whole result is applied.
    const TodayBadge shown{gbkText(m_badge->text()), m_badge->width(), !m_badge->isHidden()};
    const TodayBadge badge = updateTodayBadge(shown, count);
    m_badge->setText(qtText(badge.text));
    m_badge->resize(badge.width, m_badge->height());
    m_badge->setVisible(badge.visible);
}

void FloatingBar::popUpMenu(const QPoint& globalPosition)
{
    // Ticks come fresh at each pop-up: keep on top from the window's flags, the three switches
    // from the settings through the logic.
    const FloatingBarLogic::MenuTicks ticks = m_logic.menuTicks(isAlwaysOnTop());
    m_keepOnTop->setChecked(ticks.keepOnTop);
    m_keywordsReply->setChecked(ticks.keywordsReply);
    m_randomReply->setChecked(ticks.randomReply);
    m_delayReply->setChecked(ticks.delayReply);
    m_menu->popup(globalPosition);
}

bool FloatingBar::isAlwaysOnTop() const
{
    return m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void FloatingBar::setAlwaysOnTop(bool onTop)
{
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // Nothing to do when the flag is already in that state.
    if (flags == m_window->windowFlags())
        return;
    // Told to the native window directly: QWidget::setWindowFlags would hide the bar and make
    // its window anew. The flags stay those of a tool window, so no taskbar button appears.
    m_window->overrideWindowFlags(flags);
    // Before the native window exists there is no handle, and overrideWindowFlags alone sets the
    // widget's flags.
    if (QWindow* handle = m_window->windowHandle())
        handle->setFlags(flags);
}

void FloatingBar::toggleExpanded()
{
    // The height comes from the state before the toggle: collapsed gives 348 and expanded gives
    // 72.
    const int height = FloatingBarLogic::heightAfterExpandToggle(m_expanded);
    m_expanded = !m_expanded;
    m_expandButton->setIcon(QIcon(m_expanded ? QStringLiteral(":/icons/collapse.png") : QStringLiteral(":/icons/expand.png")));
    m_dataGroup->setVisible(m_expanded);
    m_window->setFixedSize(FloatingBarLogic::kWidth, height);
}

void FloatingBar::confirmExitFromBar()
{
    // The answer goes to the logic, which logs the exit; only when it returns true does the
    // program exit with code 0.
    if (m_logic.onExitAnswer(askQuestion(m_window, QStringLiteral("确认要退出Korvane？"))))
        requestApplicationExit(0);
}

bool FloatingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::ContextMenu) {
            popUpMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            // Returning true keeps the window from handling the context-menu event itself.
            return true;
        }
        if (event->type() == QEvent::Close) {
            // Only the exit question ends the bar, with the program.
            event->ignore();
            // Ignoring the event keeps the window open, and returning true stops it from going
            // further.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvane

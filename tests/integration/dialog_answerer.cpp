/*
 * Runs one watch per program that keeps a record of every visible modal dialog on a timer. On each
 * tick it offers the active modal dialog to the route of the most recently registered live
 * DialogAnswerer that accepts it. A DialogAnswerer registers itself with the watch when it is
 * constructed and unregisters when it is destroyed. The watch calls the handler on each tick until
 * it returns true, and fails the test if the dialog is still open a second later. A dialog with no
 * route fails at once while answerers live, and after kDialogLimitMs when none do.
 */
#include "dialog_answerer.h"

#include "support/shown_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace korvane::testing {

// The one watch of a test program: its tick looks at the open modal dialogs and hands each to
// the innermost live answerer that takes it. The tick's timer is single-shot and started again
// (as a new timer) before anything is answered: a timer does not fire again while its own slot
// runs, and a handler's click may open a dialog whose loop then runs inside that slot.
class DialogWatch final : public QObject
{
public:
    static DialogWatch& instance()
    {
        // A QPointer, because the watch is a child of qApp and is deleted with it; the pointer
        // then reads null, and a later call builds a new watch instead of returning a dead one.
        static QPointer<DialogWatch> watch;
        if (!watch)
            watch = new DialogWatch(qApp);
        return *watch;
    }

    void add(DialogAnswerer* answerer)
    {
        m_answerers.push_back(answerer);
        // Restarting at 0 ms lets the next tick run as soon as the event loop turns, so a dialog
        // opened right after the answerer is created does not wait the 20 or 200 ms interval.
        m_tick.start(0);
    }
    void remove(DialogAnswerer* answerer)
    {
        std::erase(m_answerers, answerer);
        // Entries taken by the leaving answerer are released. If a remaining answerer takes the
        // dialog later, tick sees a different owner and adds the dialog to that answerer's seen
        // list.
        for (Open& open : m_open) {
            if (open.takenBy == answerer)
                open.takenBy = nullptr;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    // One entry per visible modal dialog. handling stops a nested tick from calling the handler
    // again while it still runs. takenBy records whose seen list already holds the dialog.
    // answeredAt is set once the handler has returned true.
    struct Open {
        QPointer<QDialog> dialog;
        Clock::time_point since;
        bool handling = false;
        DialogAnswerer* takenBy = nullptr;
        std::optional<Clock::time_point> answeredAt;
    };

    explicit DialogWatch(QObject* parent) : QObject(parent)
    {
        m_tick.setSingleShot(true);
        connect(&m_tick, &QTimer::timeout, this, &DialogWatch::tick);
        schedule();
    }

    // With no answerer alive, only the kDialogLimitMs timeout can fire, so coarse polling is
    // enough.
    void schedule() { m_tick.start(m_answerers.empty() ? 200 : 20); }

    Open* entryFor(QDialog* dialog)
    {
        const auto found = std::find_if(m_open.begin(), m_open.end(), [dialog](const Open& open) {
            return open.dialog == dialog;
        });
        return found == m_open.end() ? nullptr : &*found;
    }

    const DialogAnswerer::Route* routeFor(QDialog& dialog, DialogAnswerer** owner) const
    {
        // Newest first: a MessageBoxAnswerer created inside a test takes message boxes before an
        // older answerer that also has a QMessageBox route.
        for (auto it = m_answerers.rbegin(); it != m_answerers.rend(); ++it) {
            if (const DialogAnswerer::Route* route = (*it)->routeFor(dialog)) {
                *owner = *it;
                return route;
            }
        }
        return nullptr;
    }

    static void fail(QDialog& dialog, const char* why)
    {
        ADD_FAILURE() << why << ": " << describeDialog(dialog).toStdString();
        // Rejecting makes the blocked call that opened the dialog return, so the test goes on to
        // finish with this failure.
        dialog.reject();
    }

    void tick()
    {
        schedule();
        // Dialogs gone or closed since are forgotten (a new dialog may take a closed one's address).
        std::erase_if(m_open, [](const Open& open) { return !open.dialog || !open.dialog->isVisible(); });
        // Only this dialog is offered to a handler. Every visible modal top-level dialog still
        // gets an entry, so its waiting time counts from when it first appears, not from when it
        // reaches the top.
        QDialog* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const auto now = Clock::now();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible() || !dialog->isModal())
                continue;
            if (!entryFor(dialog))
                m_open.push_back({dialog, now, false, nullptr, std::nullopt});
        }
        if (!top || !top->isVisible())
            return;
        // Only the top dialog can take input; one below waits for the dialog above it to close.
        Open* open = entryFor(top);
        // handling is still true when this tick runs inside an event loop spun by the top dialog's
        // own handler; calling that handler again would re-enter it.
        if (!open || open->handling)
            return;
        const auto elapsed = [&](Clock::time_point since) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
        };
        // Once its handler reports done, a dialog has 1000 ms to close, and the handler is not
        // called for it again.
        if (open->answeredAt) {
            if (elapsed(*open->answeredAt) > 1000)
                fail(*top, "the dialog stayed open after it was answered");
            return;
        }
        DialogAnswerer* owner = nullptr;
        const DialogAnswerer::Route* route = routeFor(*top, &owner);
        if (!route) {
            // While any answerer lives, the test is expected to answer every dialog it causes, so
            // an unrouted one fails on its first tick at the top.
            if (!m_answerers.empty())
                fail(*top, "a dialog the test does not answer came up");
            else if (elapsed(open->since) > kDialogLimitMs)
                fail(*top, "nothing answered the dialog");
            return;
        }
        // A dialog enters an answerer's seen list once, on the first tick it is routed to that
        // answerer.
        if (open->takenBy != owner) {
            open->takenBy = owner;
            owner->m_seen << describeDialog(*top);
        }
        // Held as a QPointer because the handler's click may delete the dialog.
        const QPointer<QDialog> dialog = top;
        open->handling = true;
        const Handler handler = route->handler;  // the answerer may go while the handler runs
        const bool done = handler(*top);
        // The handler's click may have run other dialogs' loops and ticks: look the dialog up again.
        open = dialog ? entryFor(dialog) : nullptr;
        if (!open)
            return;
        open->handling = false;
        if (done)
            open->answeredAt = Clock::now();
        else if (elapsed(open->since) > kDialogLimitMs)
            fail(*dialog, "the dialog was not ready for its answer in time");
    }

    using Handler = DialogAnswerer::Handler;
    QTimer m_tick;
    std::vector<DialogAnswerer*> m_answerers;
    std::vector<Open> m_open;
};

QString describeDialog(const QDialog& dialog)
{
    // Produces, for example, the class name and the quoted caption, then ": " and the box's text
    // rendered by shownText in the box's format. A file dialog instead gets its folder with native
    // separators and its selected files joined by commas.
    QString what = QString::fromLatin1(dialog.metaObject()->className()) + QStringLiteral(" \"")
                   + dialog.windowTitle() + QLatin1Char('"');
    if (const auto* box = qobject_cast<const QMessageBox*>(&dialog)) {
        what += QStringLiteral(": ") + shownText(box->text(), box->textFormat());
    } else if (const auto* files = qobject_cast<const QFileDialog*>(&dialog)) {
        what += QStringLiteral(" in ") + QDir::toNativeSeparators(files->directory().absolutePath())
                + QStringLiteral(", chosen: ") + files->selectedFiles().join(QStringLiteral(", "));
    }
    if (!dialog.isActiveWindow())
        what += QStringLiteral(" (not active)");
    return what;
}

bool readyForInput(QDialog& dialog)
{
    // A dialog covered by another modal one is never reported ready, so a handler cannot type into
    // a dialog that does not get the input.
    if (!dialog.isVisible() || QApplication::activeModalWidget() != &dialog)
        return false;
    if (!dialog.isActiveWindow())
        dialog.activateWindow();
    // Activation is checked again after the request. When it has not taken effect yet, the handler
    // gets false and can retry on a later tick.
    return dialog.isActiveWindow();
}

DialogAnswerer::DialogAnswerer()
{
    DialogWatch::instance().add(this);
}

DialogAnswerer::~DialogAnswerer()
{
    DialogWatch::instance().remove(this);
}

DialogAnswerer& DialogAnswerer::onDialog(std::function<bool(QDialog&)> accepts, Handler handler)
{
    // An answerer's routes are tried in the order they were added; the first that accepts the
    // dialog wins. Returning *this allows chained calls.
    m_routes.push_back({std::move(accepts), std::move(handler)});
    return *this;
}

const DialogAnswerer::Route* DialogAnswerer::routeFor(QDialog& dialog) const
{
    for (const Route& route : m_routes) {
        if (route.accepts(dialog))
            return &route;
    }
    return nullptr;
}

void watchModalDialogs()
{
    // Building the singleton is enough: its constructor starts the timer.
    DialogWatch::instance();
}

MessageBoxAnswerer::MessageBoxAnswerer(int button)
{
    m_answerer.on<QMessageBox>([this, button](QMessageBox& box) {
        // Caption and text are recorded before the click, which may close or destroy the box.
        m_captions << box.windowTitle();
        m_texts << shownText(box.text(), box.textFormat());
        // A box without the requested standard button is closed instead. true is returned either
        // way, so the watch then checks that the box really closes.
        if (QAbstractButton* answer = box.button(static_cast<QMessageBox::StandardButton>(button)))
            answer->click();
        else
            box.close();
        return true;
    });
}

} // namespace korvane::testing

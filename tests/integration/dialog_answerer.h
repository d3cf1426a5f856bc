#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvane::testing {

// How long a dialog may stay open unanswered, or not ready for its answer, before the running
// test fails with what the dialog shows and the dialog is closed. Generous: a machine busy with
// builds and other tests shows and activates a dialog many times slower than a quiet one; a
// dialog answered at once costs nothing of it.
inline constexpr int kDialogLimitMs = 30000;

// What a dialog is and shows, for a failure message: its class, its caption and its text (a
// message box), or its folder and selection (a file dialog).
QString describeDialog(const QDialog& dialog);

// The dialog is shown, is the top modal dialog and has the keyboard (it is asked to take it
// when it has not: without a window manager nobody gives a new window the focus).
bool readyForInput(QDialog& dialog);

// Answers the modal dialogs a test makes the program open, also those opened from inside
// another dialog (a question asked by a file dialog's own 保存). The click that opens a dialog
// blocks in the dialog's own event loop, so the answers come from a tick every 20 ms that runs
// in every loop, nested ones too. Each dialog goes to the handler of its class, given by the
// innermost live answerer; the handler is called on each tick until it returns true (false: not
// ready yet, e.g. not active or its field not filled in) and is expected to close the dialog.
// A dialog no live answerer takes, one whose handler is not done within kDialogLimitMs, or one
// still open after its handler was done, fails the running test with describeDialog and is
// closed (rejected), so that the test ends with that reason instead of by ctest's time limit.
//
//     DialogAnswerer answerer;
//     answerer.on<QFileDialog>([&](QFileDialog& dialog) {
//         if (!readyForInput(dialog))
//             return false;
//         folder = dialog.directory().absolutePath();
//         dialog.reject();
//         return true;
//     });
//     click(u(u"按钮EX_系统设置_导入"));  // returns once the dialog is answered
class DialogAnswerer final
{
public:
    using Handler = std::function<bool(QDialog& dialog)>;

    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Dialogs of class T (QMessageBox, QFileDialog, ...) go to the handler.
    template<typename T>
    DialogAnswerer& on(std::function<bool(T& dialog)> handler)
    {
        return onDialog(
            [](QDialog& dialog) { return qobject_cast<T*>(&dialog) != nullptr; },
            [handler = std::move(handler)](QDialog& dialog) { return handler(*qobject_cast<T*>(&dialog)); });
    }
    // describeDialog of every dialog this answerer took, in the order they came.
    QStringList seen() const { return m_seen; }

private:
    friend class DialogWatch;
    struct Route {
        std::function<bool(QDialog&)> accepts;
        Handler handler;
    };
    DialogAnswerer& onDialog(std::function<bool(QDialog&)> accepts, Handler handler);
    const Route* routeFor(QDialog& dialog) const;

    std::vector<Route> m_routes;
    QStringList m_seen;
};

// Watches for modal dialogs while no answerer lives: one left open for kDialogLimitMs fails the
// running test with describeDialog and is closed. The integration programs' main() starts it.
void watchModalDialogs();

// Answers the message boxes that come up (also inside their own modal loops) with a button,
// and records their captions and texts.
class MessageBoxAnswerer final
{
public:
    explicit MessageBoxAnswerer(int button);
    QStringList captions() const { return m_captions; }
    // What each box showed (its text as its format renders it).
    QStringList texts() const { return m_texts; }

private:
    QStringList m_captions;
    QStringList m_texts;
    DialogAnswerer m_answerer;  // last: gone before the lists it writes
};

} // namespace korvane::testing

/*
 * Turns a click, typed text or Enter into Qt input events sent at once, in order, to the widget
 * that takes the view's input. Clicks and Enter go as press and release pairs. Text goes as
 * committed input-method strings, one per character, so the page gets no keydown for it.
 */
#include "browser/gui/view_input.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineView>

namespace korvane {

namespace {

QWidget* inputWidget(QWebEngineView* view)
{
    // The engine's input child, when the view has one; without it the view itself takes the
    // events.
    QWidget* proxy = view->focusProxy();
    return proxy ? proxy : view;
}

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// One character as committed text input: the page gets the character (input events) but no
// keydown, as with a character message.
void commitCharacter(QWidget* target, const QString& character)
{
    QInputMethodEvent event;
    event.setCommitString(character);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

void clickInView(QWebEngineView* view, const QPoint& point)
{
    QWidget* target = inputWidget(view);
    // The point is in the view's coordinates; it is mapped into the target's, and the global
    // position is taken from that.
    const QPointF local = target->mapFrom(view, point);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

void typeIntoView(QWebEngineView* view, const QString& text)
{
    QWidget* target = inputWidget(view);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For example, U+1F600 is two UTF-16 units and goes as one event, with the index moved
        // past the low unit; a lone surrogate goes by itself.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            commitCharacter(target, text.mid(i, 2));
            ++i;
            continue;
        }
        commitCharacter(target, QString(text[i]));
    }
}

void pressEnterInView(QWebEngineView* view)
{
    // Carries "\r" as its text, so keydown listeners see a real Return.
    sendKey(inputWidget(view), Qt::Key_Return, QStringLiteral("\r"));
}

} // namespace korvane

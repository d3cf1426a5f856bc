#pragma once

#include <QPoint>
#include <QString>

class QWebEngineView;

namespace korvane {

// Input to a view as a person gives it: Qt input events sent to the widget that takes the
// view's input (its focus proxy), which the page receives as trusted events.

// A single left click (press and release) at a point of the page's viewport.
void clickInView(QWebEngineView* view, const QPoint& point);
// One input event per character, committing the character as text input: the focused box gets
// the character and the page's input events, but no keydown. (A key press would run the page's
// keydown listeners; the chat page's keyboard watch alerts there, and the engine drops the
// character that follows an alert, so nothing would be typed.) A character outside the Basic
// Multilingual Plane travels as one event with its two UTF-16 units.
void typeIntoView(QWebEngineView* view, const QString& text);
// Enter as a key press and release: the page's keydown listeners see it.
void pressEnterInView(QWebEngineView* view);

} // namespace korvane

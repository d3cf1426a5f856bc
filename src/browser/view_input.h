#pragma once

#include <QPoint>
#include <QString>

class QWebEngineView;

namespace korvane {

// Input to a view as a person gives it: Qt input events sent to the widget that takes the
// view's input (its focus proxy), which the page receives as trusted events.

// A single left click (press and release) at a point of the page's viewport.
void clickInView(QWebEngineView* view, const QPoint& point);
// One key press and release per character, carrying the character as its text; a character
// outside the Basic Multilingual Plane travels as one event with its two UTF-16 units.
void typeIntoView(QWebEngineView* view, const QString& text);
void pressEnterInView(QWebEngineView* view);

} // namespace korvane

#pragma once

#include "browser/browser_events.h"

#include <QObject>

class QWebEngineView;

namespace korvane {

// Keeps the input log of one view: which clicks and keys reached the widget that takes the
// view's input (its focus proxy, made anew when the engine makes a new render widget) and
// whether they were a person's. The window system's input comes as spontaneous events; the
// program's own (view_input.h) is sent by the program itself and never is.
class PersonInputWatch final : public QObject
{
    Q_OBJECT
public:
    explicit PersonInputWatch(QWebEngineView* view);

    // A person's click or key in the view came just before, and no input of the program's since.
    bool personStartedIt() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchInputWidget(QObject* widget);

    QWebEngineView* m_view;
    ViewInputLog m_log;
};

} // namespace korvane

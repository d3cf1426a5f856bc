#pragma once

#include <QLabel>

namespace korvane {

// A label with a "feedback" event: any thread may raise it; the event is delivered as a posted
// event, so its handlers run on the user-interface thread and the raiser never waits.
class FeedbackLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit FeedbackLabel(QWidget* parent = nullptr);

    // Thread-safe: posts the feedback event and returns at once.
    void raiseFeedback();

Q_SIGNALS:
    void feedback();
};

} // namespace korvane

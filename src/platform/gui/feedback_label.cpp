/*
 * Posts feedback through a queued invocation, so handlers run later on the label's thread.
 */
#include "platform/gui/feedback_label.h"

#include <QMetaObject>

namespace korvane {

FeedbackLabel::FeedbackLabel(QWidget* parent) : QLabel(parent) { }

void FeedbackLabel::raiseFeedback()
{
    QMetaObject::invokeMethod(this, &FeedbackLabel::feedback, Qt::QueuedConnection);
}

} // namespace korvane

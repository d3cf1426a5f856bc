#pragma once

#include <functional>

class QWidget;

namespace korvane {

// The clicked event of units that Qt gives none (picture boxes, labels): a left-button press
// and release on the unit call the handler. The filter is a child of the unit and ends with it.
void connectUnitClicks(QWidget* unit, std::function<void()> handler);

} // namespace korvane

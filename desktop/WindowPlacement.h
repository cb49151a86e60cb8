#pragma once
// Placing windows on the screen.

class QWidget;

namespace quorist::desktop {

// Moves a window (its frame as it will be shown) to the centre of the primary screen's
// available area.
void centreOnScreen(QWidget& window);

} // namespace quorist::desktop

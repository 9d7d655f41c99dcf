#pragma once

class QWidget;

namespace tessaro {

// Raises and activates a result window; while the progress window is up the
// window comes to the front only once that one hides.
void showResultViewer(QWidget* viewer);

}  // namespace tessaro

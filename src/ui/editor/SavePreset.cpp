// Saving the current sound as a preset file from the header bar.
#include "ui/editor/HeaderBar.h"

namespace varn
{
// The save dialog is not built yet: SAVE and Ctrl+S do nothing meanwhile.
void HeaderBar::saveAction() {}
} // namespace varn

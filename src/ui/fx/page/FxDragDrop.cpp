// Unit and palette drags over the FX page's stack columns: the insertion line that shows
// where a drop lands (a copy label while the copy key is held, amber when a new unit would
// need a free slot and there is none), auto-scrolling near a column's edges, and the drop
// itself, which becomes an add, a copy or a move.

#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/fx/page/FxPage.h"

namespace varn
{
namespace
{
// A drag carries its meaning as text: a prefix, matched with exact case, then a number, so
// "fxslot:5" is slot 5.
bool isTypeDrag (const juce::String& d) { return d.startsWith ("fxtype:"); }
bool isSlotDrag (const juce::String& d) { return d.startsWith ("fxslot:"); }
// Text without digits after the colon reads as 0, which is a valid slot, so the prefix has to be
// tested before the number is used.
int numberAfterPrefix (const juce::String& d) { return d.fromFirstOccurrenceOf (":", false, false).getIntValue(); }
} // namespace

bool FxPage::ChainList::isInterestedInDragSource (const SourceDetails& details)
{
    const auto d = details.description.toString();
    return isTypeDrag (d) || isSlotDrag (d);
}

void FxPage::ChainList::itemDragMove (const SourceDetails& details)
{
    // The position is relative to the list, scrolled-off part included, which is the space the
    // strips and the add row are laid out in.
    page.dragOverColumn (details.description.toString(), details.localPosition, stack);
}

void FxPage::ChainList::itemDragExit (const SourceDetails&) { page.dragLeftColumn(); }

void FxPage::ChainList::itemDropped (const SourceDetails& details)
{
    page.dropOnColumn (details.description.toString(), details.localPosition, stack);
}

void FxPage::ChainList::paintOverChildren (juce::Graphics& g) { page.paintDropIndicator (g, stack); }

// Works out the line for a pointer position without changing any state. Hover, both timers and the
// drop itself go through it, so the line shown and the place used follow one rule. A result with a
// negative stack means no line.
FxPage::DropIndicator FxPage::computeDropIndicator (const juce::String& d, juce::Point<int> position, int k) const
{
    const bool typeDrag = isTypeDrag (d);
    const int source = isSlotDrag (d) ? numberAfterPrefix (d) : -1;
    if ((! typeDrag && source < 0) || k < 0 || k >= numStacks)
        return {};

    const auto& c = *columns[(size_t) k];
    // Visible units of this column in slot order. The position found below indexes this list, so
    // slot order has to match the order from top to bottom.
    std::vector<const FxSlotStrip*> units;
    for (int s = 0; s < numSlots; ++s)
        if (stackOfSlot[(size_t) s] == k && strips[(size_t) s]->isVisible())
            units.push_back (strips[(size_t) s].get());
    const int n = (int) units.size();

    DropIndicator line;
    line.stack = k;
    const int y = position.y;
    // Over the add row the drop goes to the end; elsewhere the position is the number of units
    // whose middle is at or above the pointer. With units at 0 to 100 and 106 to 206, y = 60
    // passes only the middle at 50, giving position 1 and a line at 103.
    if (c.addRow.getY() <= y && y < c.addRow.getBottom())
        line.position = n;
    else
        for (auto* u : units)
            if (u->getY() + u->getHeight() / 2 <= y)
                ++line.position;
    line.atEnd = line.position >= n;
    if (line.atEnd)
        line.lineY = n == 0 ? c.addRow.getY() - 3 : units.back()->getBottom() + 2;
    else
        line.lineY = units[(size_t) line.position]->getY() - 3;
    // A first unit at the very top would put the line at -3, outside the list.
    line.lineY = std::max (line.lineY, 3);

    const bool occupied = source >= 0 && source < numSlots && strips[(size_t) source]->isOccupied();
    line.copy = source >= 0 && isCopyKeyDown() && occupied;
    // Only a new unit or a copy takes a free slot, so a full pool still allows moves.
    line.refused = (typeDrag || line.copy) && firstFreeSlot < 0;
    // A move that has no target slot shows no line and drops as nothing.
    if (source >= 0 && ! line.copy && moveTarget (source, k, line.position).slot < 0)
        return {};
    return line;
}

// Has to cover all that paintDropIndicator draws, or traces stay behind. At lineY 3 the band ends
// at 15 but the copy label, held at 0, reaches 16, hence the union.
juce::Rectangle<int> FxPage::dropIndicatorBounds (const DropIndicator& line) const
{
    if (line.stack < 0)
        return {};
    const int wl = columns[(size_t) line.stack]->list.getWidth();
    juce::Rectangle<int> band (0, line.lineY - 12, wl, 24);
    if (line.copy)
        band = band.getUnion ({ std::min (wl - 60, 10), std::max (line.lineY - 8, 0), 60, 16 });
    return band;
}

void FxPage::setDropIndicator (const DropIndicator& line)
{
    if (line == dropLine)
        return;
    // The old area is repainted before dropLine is overwritten, since its bounds come from the old
    // value.
    if (dropLine.stack >= 0)
        columns[(size_t) dropLine.stack]->list.repaint (dropIndicatorBounds (dropLine));
    dropLine = line;
    if (dropLine.stack >= 0)
        columns[(size_t) dropLine.stack]->list.repaint (dropIndicatorBounds (dropLine));
    // Goes through all columns so that the add row of a column just left is disarmed too.
    for (int j = 0; j < numStacks; ++j)
    {
        auto& row = columns[(size_t) j]->addRow;
        const bool armed = dropLine.stack == j && dropLine.atEnd;
        if (row.armed != armed)
        {
            row.armed = armed;
            row.repaint();
        }
    }
}

void FxPage::paintDropIndicator (juce::Graphics& g, int k)
{
    if (dropLine.stack != k || k < 0)
        return;
    const float wl = (float) columns[(size_t) k]->list.getWidth();
    const float y = (float) dropLine.lineY;
    const auto colour = dropLine.refused ? amber : accent;
    const auto bar = juce::Rectangle<float> (6.0f, y - 1.0f, wl - 12.0f, 2.0f);
    paintGlowAround (g, bar, 6.0f, 0.5f, colour);
    g.setColour (colour);
    g.fillRect (bar);
    g.fillRect (juce::Rectangle<float> (2.0f, y - 4.0f, 2.0f, 8.0f));
    g.fillRect (juce::Rectangle<float> (wl - 4.0f, y - 4.0f, 2.0f, 8.0f));

    const auto font = cachedFont (2, 8.0f, true, 0.04f);
    // Refusal comes first: a copy with no free slot shows the full pool, not the copy label.
    if (dropLine.refused)
    {
        const auto wellBox = juce::Rectangle<float> (wl / 2.0f - 50.0f, y - 8.0f, 100.0f, 16.0f);
        paintWell (g, wellBox, wellTop, wellBot);
        drawSoftBoldText (g, "FX POOL FULL", wellBox, juce::Justification::centred, amber, font);
    }
    else if (dropLine.copy)
    {
        // Same box as in dropIndicatorBounds; change the two together.
        const auto wellBox = juce::Rectangle<float> (std::min (wl - 60.0f, 10.0f), std::max (y - 8.0f, 0.0f), 60.0f, 16.0f);
        paintWell (g, wellBox, wellTop, wellBot);
        drawSoftBoldText (g, "+ COPY", wellBox, juce::Justification::centred, accent, font);
    }
}

void FxPage::dragOverColumn (const juce::String& d, juce::Point<int> position, int k)
{
    dragDescription = d;
    setDropIndicator (computeDropIndicator (d, position, k));

    if (k >= 0 && k < numStacks)
    {
        auto& c = *columns[(size_t) k];
        const auto view = c.viewport.getViewPosition();
        // Height within the visible part of the column; less than 28 px from either edge starts
        // scrolling if the list is taller than the view.
        const int r = position.y - view.y;
        if (r >= 28 && r <= c.viewport.getHeight() - 28)
            dragScroller.stopTimer();
        else if (c.list.getHeight() > c.viewport.getHeight())
        {
            scrollStack = k;
            c.viewport.autoScroll (position.x - view.x, r, 28, 14);
            // The timer keeps the scroll going while the mouse rests. Starting it again on each
            // move would reset its countdown and hold back the next tick.
            if (! dragScroller.isTimerRunning())
                dragScroller.startTimer (40);
        }
        else
            dragScroller.stopTimer();
    }

    if (isSlotDrag (d))
    {
        // Remembered for the poller, because pressing the copy key moves no mouse. Palette drags
        // never copy and need none of this.
        dragStack = k;
        lastDragPosition = position;
        dragCopyKey = isCopyKeyDown();
        if (! copyKeyPoller.isTimerRunning())
            copyKeyPoller.startTimer (40);
    }
}

void FxPage::dragLeftColumn()
{
    // Both timers have to stop here: the drag may still be active elsewhere, and a tick could
    // bring the line back.
    dragScroller.stopTimer();
    copyKeyPoller.stopTimer();
    setDropIndicator ({});
}

void FxPage::dropOnColumn (const juce::String& d, juce::Point<int> position, int k)
{
    dragScroller.stopTimer();
    copyKeyPoller.stopTimer();
    // Computed afresh, so the copy key as it is at release decides between copy and move.
    const auto line = computeDropIndicator (d, position, k);
    setDropIndicator ({});
    if (line.stack < 0 || line.refused)
        return;
    const int n = numberAfterPrefix (d);
    if (isTypeDrag (d))
        addUnit (n, line.stack, line.position);
    else if (line.copy)
        copyUnit (n, line.stack, line.position);
    else
        moveUnit (n, line.stack, line.position);
}

void FxPage::DragScroller::timerCallback()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&page);
    if (container == nullptr || ! container->isDragAndDropActive() || page.scrollStack < 0)
    {
        stopTimer();
        return;
    }
    auto& c = page.column (page.scrollStack);
    const auto before = c.viewport.getViewPosition();
    const auto mouse = c.list.getMouseXYRelative();
    const int r = mouse.y - before.y;
    // False means the view did not move, as at the end of its range or with the pointer out of the
    // edge zone; the next drag move can start the timer again.
    if (! c.viewport.autoScroll (mouse.x - before.x, r, 28, 14))
    {
        stopTimer();
        return;
    }
    const auto after = c.viewport.getViewPosition();
    // The list slid under a resting pointer, so its list position is corrected by the scroll. With
    // the view going from 100 to 92, a pointer at 120 is now over 112.
    const juce::Point<int> at (mouse.x + (after.x - before.x), r + after.y);
    page.setDropIndicator (page.computeDropIndicator (page.dragDescription, at, page.scrollStack));
}

void FxPage::CopyKeyPoller::timerCallback()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&page);
    if (container == nullptr || ! container->isDragAndDropActive() || page.dragStack < 0 || page.dragStack >= numStacks)
    {
        stopTimer();
        return;
    }
    const bool down = isCopyKeyDown();
    // Recomputes only when the key changes, at the last position a drag move reported.
    if (down != page.dragCopyKey)
    {
        page.dragCopyKey = down;
        page.setDropIndicator (page.computeDropIndicator (page.dragDescription, page.lastDragPosition, page.dragStack));
    }
}
} // namespace varn

/*
 * Draws the unit blocks of the palette band and turns the mouse on them into drags or add
 * requests. The band creates one block per offered type, and layoutBlocks then places them in
 * displayOrder, in nine columns or in six when narrow. A drag leaves through the nearest
 * DragAndDropContainer as a text naming the type, a double-click through onAdd; neither inserts a
 * unit here. The band's narrow flag is handed to the blocks during layout, so a change to it takes
 * effect only once layoutBlocks runs again.
 */
#include "ui/fx/page/FxPalette.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "ui/base/Fonts.h"
#include "ui/base/FxFaces.h"
#include "ui/base/Palette.h"

#include <algorithm>
#include <array>

namespace varn
{
namespace
{
// The offered types in display order; the others are played as modes of these.
constexpr std::array<int, 18> displayOrder { 6, 8, 21, 3, 4, 5, 11, 10, 15, 17, 22, 24, 2, 1, 20, 25, 23, 16 };

bool isOffered (int type) { return std::find (displayOrder.begin(), displayOrder.end(), type) != displayOrder.end(); }

// An index outside fxTypeNames gives an empty text, so callers need no range check of their own.
juce::String typeNameOf (int type)
{
    return juce::isPositiveAndBelow (type, palix::fxTypeNames.size()) ? palix::fxTypeNames[type].toUpperCase() : juce::String();
}
} // namespace

PaletteBlock::PaletteBlock (int fxType) : type (fxType)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::String PaletteBlock::blockLabel (int t, bool narrowForm)
{
    const auto name = typeNameOf (t);
    if (! narrowForm)
        return name;
    // The comparisons use capitals because typeNameOf has already raised the case. A name that
    // matches none of the four is shown in full even when narrow.
    if (name == "DISTORTION")
        return "DISTORT";
    if (name == "TRANSIENT")
        return "TRANS";
    if (name == "MULTIBAND")
        return "MULTI";
    if (name == "FREQSHIFT")
        return "FSHIFT";
    return name;
}

void PaletteBlock::paint (juce::Graphics& g)
{
    const int state = dragging ? 2 : (hover ? 1 : 0);
    paintPaletteBlock (g, getLocalBounds().toFloat(), fxUnitBadge (type).accent, blockLabel (type, narrow), state,
                       narrow ? 4.0f : 14.0f, cachedFont (2, 9.0f, true));
}

void PaletteBlock::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PaletteBlock::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PaletteBlock::mouseDrag (const juce::MouseEvent& e)
{
    // The flag lets one press start one drag, however many drag events follow. Below 5 pixels of
    // travel the press still counts as a click, so a slightly shaky double-click starts nothing.
    if (dragging || juce::roundToInt (e.getDistanceFromDragStart()) < 5)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    dragging = true;
    // The drag image is rendered at the scale at which the container shows this block: a block 96
    // wide that covers 144 in the container gives 1.5. A container that is no Component leaves the
    // scale at 1.
    float scale = 1.0f;
    if (auto* holder = dynamic_cast<juce::Component*> (container); holder != nullptr && getWidth() > 0)
        scale = holder->getLocalArea (this, getLocalBounds().toFloat()).getWidth() / (float) getWidth();
    const auto image = makePaletteBlockImage (blockLabel (type, narrow), (float) getWidth(), (float) getHeight(), scale,
                                              fxUnitBadge (type).accent, narrow ? 4.0f : 14.0f);
    // The negative press position keeps the image under the pointer at the point where the block
    // was grabbed.
    const juce::Point<int> offset (-juce::roundToInt (e.getMouseDownX()), -juce::roundToInt (e.getMouseDownY()));
    container->startDragging ("fxtype:" + juce::String (type), this, image, false, &offset, nullptr);
    repaint();
}

void PaletteBlock::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void PaletteBlock::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! dragging && onAdd)
        onAdd (type);
}

void PaletteBlock::visitRegions (const Visitor& visit)
{
    const auto title = typeNameOf (type);
    // An unset isPoolFull counts as a pool with room. A full pool changes only the help text here;
    // the block can still be dragged.
    const auto help = isPoolFull && isPoolFull()
        ? "FX POOL FULL: all " + juce::String (30) + " slots hold an FX; clear one (type NONE) to insert this"
        : juce::String ("drag into a stack to insert: the line shows where it lands (between FX or at the end); drop on a "
                        "stack's header or its add row to put it at that stack's end; double-click = add it at the end of the "
                        "selected stack");
    visit (getLocalBounds(), title, title + tipSeparator() + help);
}

FxPalette::FxPalette()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Blocks are created family by family and start hidden; layoutBlocks decides their place and
    // shows them.
    for (int family = 1; family <= 6; ++family)
        for (int t = 1; t < palix::fxTypeNames.size(); ++t)
            if (isOffered (t) && fxUnitBadge (t).category == family)
            {
                blocks.push_back (std::make_unique<PaletteBlock> (t));
                addChildComponent (*blocks.back());
            }
    layoutBlocks();
}

void FxPalette::layoutBlocks()
{
    const int w = getWidth();
    const int columns = narrow ? 6 : 9;
    // Integer pitch from block to block, including the gap of 4. At a width of 920 the wide form
    // gives (904 + 4) / 9 = 100, so blocks are 96 wide and the ninth ends at 904.
    const int pitch = narrow ? std::max (w - 8, 0) / 6 : (std::max (w - 16, 0) + 4) / columns;
    for (auto& b : blocks)
    {
        b->setVisible (false);
        b->narrow = narrow;
    }
    shown.clear();
    for (int t : displayOrder)
        for (auto& b : blocks)
            if (b->type == t)
                shown.push_back (b.get());
    for (size_t i = 0; i < shown.size() && i < 18; ++i)
    {
        const int n = (int) i;
        shown[i]->setBounds (pitch * (n % columns) + 8, 26 * (n / columns) + 8, pitch - 4, 20);
        shown[i]->setVisible (true);
    }
}

// The limit sits just below the last row: three narrow rows end at 60 + 20 = 80, two wide rows at
// 34 + 20 = 54. Clicks further down pass through to whatever lies behind the band.
bool FxPalette::hitTest (int, int y) { return y <= (narrow ? 81 : 55); }

void FxPalette::visitRegions (const Visitor& visit)
{
    visit (getLocalBounds(), "FX PALETTE",
           "FX PALETTE" + tipSeparator()
               + "every FX type: drag a block into a stack to insert it (the line shows where it lands), or double-click one to "
                 "add it at the end of the selected stack");
}
} // namespace varn

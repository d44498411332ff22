/*
 * Lays out a row of twenty draggable chips, each tied to one modulation source, and shows how many
 * rows of the assignment store use that source. The chip index decides width, caption and source
 * through three helpers that split the range at shared borders (4, 8 and 12), so they have to
 * change together. Counting starts once the dock sits in a component tree where a store can be
 * found, and later follows the change callback. Counts are written before refreshTips runs,
 * because the tooltip text is built from them.
 */
#include "ui/fx/page/FxModDock.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

namespace varn
{
namespace
{
int chipWidth (int index) { return index < 8 ? 62 : (index < 12 ? 46 : 32); }

// Index 4 gives MOD01, index 12 gives M1 and index 19 gives M8.
juce::String chipCaption (int index)
{
    if (index < 4)
        return "ENV" + juce::String (index + 1);
    if (index < 8)
        return "MOD0" + juce::String (index - 3);
    if (index < 12)
        return juce::StringArray { "VEL", "NOTE", "AT", "RND" }[index - 8];
    return "M" + juce::String (index - 11);
}

// Adds the chip's offset within its group to the group's first id, so the ids of a group must be
// consecutive and in caption order: index 9 is vel + 1 and has to be the source captioned NOTE.
int chipSource (int index)
{
    if (index == 0)
        return modSource::env1A;
    if (index < 4)
        return modSource::env2 + index - 1;
    if (index < 8)
        return modSource::mod1 + index - 4;
    if (index < 12)
        return modSource::vel + index - 8;
    return modSource::macro1 + index - 12;
}
} // namespace

FxModDock::FxModDock()
{
    for (int i = 0; i < numChips; ++i)
    {
        auto& chip = *(chips[(size_t) i] = std::make_unique<Chip>());
        chip.index = i;
        chip.source = chipSource (i);
        chip.caption = chipCaption (i);
        chip.colour = modSourceColour (chip.source);
        chip.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        addAndMakeVisible (chip);
    }
    refreshTips();
}

FxModDock::~FxModDock() { disconnectModStoreClient (*this); }

// Without a linked store the answer is 0, which the chip shows as having no targets.
int FxModDock::countRowsOf (int source) const
{
    auto* store = linkedStore();
    if (store == nullptr)
        return 0;
    int n = 0;
    for (const auto& row : store->getRows())
        if (row.modIdx == source)
            ++n;
    return n;
}

// Only chip 0 follows the selected operator: op 2 makes its source env1A + 2 and its tooltip title
// ENV1 AMP C. Its count is taken again because it belongs to the new source.
void FxModDock::setSelectedOperator (int op)
{
    selectedOperator = juce::jlimit (0, 3, op);
    auto& chip = *chips[0];
    chip.source = modSource::env1A + selectedOperator;
    chip.colour = modSourceColour (chip.source);
    chip.targetCount = countRowsOf (chip.source);
    chip.repaint();
    refreshTips();
    repaint();
}

void FxModDock::refreshCounts()
{
    if (linkedStore() != nullptr)
        for (auto& chip : chips)
        {
            const int n = countRowsOf (chip->source);
            if (n != chip->targetCount)
            {
                chip->targetCount = n;
                chip->repaint();
            }
        }
    // Runs even when no count changed, since the tooltips also carry the macros' display names.
    refreshTips();
}

void FxModDock::refreshTips()
{
    auto* host = findModAssignHost (*this);
    for (auto& chip : chips)
    {
        juce::String title = chip->caption;
        // Macro chips take their display name from the processor; with no host they keep the plain
        // caption, such as M1.
        if (chip->source >= modSource::macro1 && chip->source < modSource::macro1 + 8 && host != nullptr)
            title = outsidenames::markControls (host->getProcessor().getMacroDisplayName (chip->source - modSource::macro1));
        else if (chip->index == 0)
            title = "ENV1 AMP " + juce::String::charToString ((juce::juce_wchar) ('A' + selectedOperator));
        const auto what = chip->index == 0 ? juce::String ("the amp envelope of the selected osc") : title;
        const int n = chip->targetCount;
        const auto targets = n > 0 ? juce::String (n) + " target" + (n == 1 ? "" : "s") : juce::String ("no targets yet");
        chip->setTooltip (title + tipSeparator() + "drag onto " + dropWords + " to modulate it (" + what + "): " + targets);
    }
}

void FxModDock::paint (juce::Graphics& g)
{
    const auto r = juce::Rectangle<float> (0.0f, 1.0f, (float) getWidth(), (float) getHeight() - 2.0f);
    if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        paintPlate (g, r, std::min (12.0f, std::min (r.getWidth(), r.getHeight()) * 0.25f), defaultPlateStyle());
    drawEmbossedText (g, "MOD DOCK", { 10.0f, 0.0f, 56.0f, (float) getHeight() }, juce::Justification::centredLeft,
                      dimText, cachedFont (1, 8.0f, true, 0.12f));
}

void FxModDock::resized()
{
    // The 18 px chips are centred vertically. Gaps are 4 px, widened to 10 after chips 7 and 11 to
    // set the groups apart; the last chip ends at x = 1090, whatever the dock's width.
    const int top = (getHeight() - 18) / 2;
    int x = titleWidth;
    for (int i = 0; i < numChips; ++i)
    {
        chips[(size_t) i]->setBounds (x, top, chipWidth (i), 18);
        x += chipWidth (i) + (i == 7 || i == 11 ? 10 : 4);
    }
}

// The store is looked up through the parents, so the constructor is too early to connect.
void FxModDock::parentHierarchyChanged()
{
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        refreshCounts();
}

void FxModDock::changeListenerCallback (juce::ChangeBroadcaster*) { refreshCounts(); }

void FxModDock::visitRegions (const Visitor& visit)
{
    visit ({ 0, 0, titleWidth, getHeight() }, "MOD DOCK",
           "MOD DOCK" + tipSeparator()
               + "the modulation sources, here because the mod panel is on the MAIN page: drag a chip onto " + dropWords
               + " to assign it (the same sources and colours as the mod panel; the number = how many targets it drives)");
}

void FxModDock::Chip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintKeyCap (g, getLocalBounds().toFloat(), false, hovered);
    const auto bar = juce::Rectangle<float> (4.0f, h / 2.0f - 3.5f, 2.0f, 7.0f);
    paintGlowAround (g, bar, 3.0f, targetCount > 0 ? 0.45f : 0.25f, colour);
    g.setColour (colour);
    g.fillRect (bar);

    // Width left for text after 8 px on the left and 2 on the right. A 62 px chip has 52, and a
    // count takes 12 of them, leaving 40 for the caption; a 32 px chip has 22, and its count takes
    // 8.
    float t = std::max (0.0f, std::max (0.0f, w - 8.0f) - 2.0f);
    const bool narrow = w < 40.0f;
    if (targetCount > 0)
    {
        const float b = std::min (t, narrow ? 8.0f : 12.0f);
        drawSoftBoldText (g, juce::String (targetCount), { 8.0f + t - b, 0.0f, b, h }, juce::Justification::centred,
                          juce::Colour (0xffe2a07a), cachedFont (2, 8.0f, true));
        t -= b;
    }
    drawEmbossedText (g, caption, { 8.0f, 0.0f, t, h }, narrow ? juce::Justification::centredLeft : juce::Justification::centred,
                      hovered ? brightText : softText, cachedFont (1, 8.0f, true, narrow ? 0.0f : 0.06f));
}

void FxModDock::Chip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void FxModDock::Chip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void FxModDock::Chip::mouseDrag (const juce::MouseEvent& e)
{
    // A press must travel more than 6 px before it becomes a drag, and dragStarted keeps further
    // moves of the same press from starting another. mouseUp arms the chip again.
    if (dragStarted || juce::roundToInt (e.getDistanceFromDragStart()) <= 6)
        return;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        dragStarted = true;
        // The source is read at this moment, so chip 0 carries the envelope of the operator
        // selected now.
        container->startDragging ("mod:" + juce::String (source), this, makeSourceDragImage (caption, colour), false, nullptr,
                                  nullptr);
    }
}

void FxModDock::Chip::mouseUp (const juce::MouseEvent&) { dragStarted = false; }
} // namespace varn

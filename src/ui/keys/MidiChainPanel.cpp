/*
 * Shows the note chain as three blocks and turns presses on them into parameter edits. Painting,
 * hit tests and tips work from `state`, a snapshot of the parameters that refresh replaces, so
 * they agree with each other between two ticks. mouseDown records the pressed stage, mouseDrag may
 * turn the press into a drag with a previewed order, and mouseUp settles it as a drop, an LED
 * toggle or a call of onOpenStage; endOpenPress can only drop. Nothing is written to the tree
 * during a drag, and each edit is followed by refresh, which reads the result back.
 */
#include "ui/keys/MidiChainPanel.h"

#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/SyncDivisions.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/DrawKit.h"
#include "ui/keys/ParameterSteps.h"
#include "ui/keys/ScaleLibrary.h"

namespace varn
{
namespace
{
// Indexed by ChainStage, so the ids must stay in the order ARP 0, CHORD 1, SCALE 2.
const char* const stageSwitchIds[numChainStages] = { "arp.on", "chord.on", "scale.on" };

// The highest "arp.mode" value, one past the built-in modes 0..17: the learned USER pattern, whose
// own name the ARP block then shows.
constexpr int userArpMode = 18;

const juce::String& middleDot()
{
    // Built once at first use, since the block texts are composed again at every refresh.
    static const juce::String dot (juce::String::fromUTF8 (" \xc2\xb7 "));
    return dot;
}

juce::String withTip (const juce::String& title, const juce::String& help)
{
    return joinWithTipSeparator (title, help);
}

juce::String arpBlockText (const juce::AudioProcessorValueTreeState& tree)
{
    // The raw value is a float: it is rounded and then clamped, so it can index the name table
    // whatever the tree holds.
    const int mode = juce::jlimit (0, userArpMode, juce::roundToInt (readRawParameter (tree, "arp.mode")));
    auto modeName = palix::arpModeNames[mode];

    // The mode's own name stays when the tree belongs to another kind of processor or the pattern
    // has no name.
    if (mode == userArpMode)
        if (const auto* processor = dynamic_cast<const PALIXAudioProcessor*> (&tree.processor))
            if (const auto name = processor->getArpPatternName(); name.isNotEmpty())
                modeName = name;

    const int rate = juce::jlimit (0, palix::numSyncDivisions - 1, juce::roundToInt (readRawParameter (tree, "arp.rate")));
    const auto& division = palix::syncDivisionTable()[(size_t) rate];
    return modeName + middleDot() + palix::syncDivisionName ((double) division.length / 13.0, division.feel);
}

juce::String scaleBlockText (const juce::AudioProcessorValueTreeState& tree)
{
    const auto scale = readScaleState (tree);
    // Each index is clamped to its own table, so a stored value out of range shows the nearest
    // entry: a root of 14 reads as 11.
    return palix::noteNamesSharp[juce::jlimit (0, 11, scale.root)] + " "
           + palix::scaleTypeNames[juce::jlimit (0, numScaleTypes - 1, scale.type)] + middleDot()
           + palix::scaleModeNames[juce::jlimit (0, palix::scaleModeNames.size() - 1, scale.mode)];
}

// Round half to even of a non-negative distance in units of the block pitch.
int nearestSlot (int distance)
{
    // Ties go to the even slot. With a pitch of 100, a distance of 50 gives 0, 51 gives 1, 149
    // gives 1 and 150 gives 2.
    const int q = distance / MidiChainPanel::blockPitch;
    const int r = distance % MidiChainPanel::blockPitch;
    const int half = MidiChainPanel::blockPitch / 2;
    return (r > half || (r == half && (q % 2) != 0)) ? q + 1 : q;
}

juce::Font barlowBold (float height, float kerning)
{
    return cachedFont (fontKind::barlow, height, true, kerning);
}
} // namespace

void drawChainArrow (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;

    const float left = area.getX(), right = area.getRight(), mid = area.getCentreY();
    juce::Path arrow;
    // Shaft and head are two sub-paths of one path, so a single stroke draws both in the same
    // width.
    arrow.startNewSubPath (left, mid);
    arrow.lineTo (right - 1.0f, mid);
    arrow.startNewSubPath (right - 4.5f, mid - 3.5f);
    arrow.lineTo (right, mid);
    arrow.lineTo (right - 4.5f, mid + 3.5f);

    g.setColour (varn::accent);
    g.strokePath (arrow, juce::PathStrokeType (1.6f));
}

//==============================================================================
void MidiChainPanel::KeyButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    paintKeyCap (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, down, highlighted);
    // The caption moves down 1 px while the key is held, to follow the pressed cap.
    drawEmbossedText (g, getButtonText(), { 1.0f, 1.0f + (down ? 1.0f : 0.0f), w - 2.0f, h - 2.0f },
                      juce::Justification::centred, highlighted ? varn::ink : varn::offCaption,
                      barlowBold (8.0f, 0.12f));
}

//==============================================================================
MidiChainPanel::MidiChainPanel (juce::AudioProcessorValueTreeState& t) : tree (t)
{
    resetKey.setButtonText ("RESET");
    resetKey.setTooltip (resetTip());
    resetKey.onClick = [this] { resetOrder(); };
    addAndMakeVisible (resetKey);

    // The chords must be loaded before computeState, which looks up the CHORD block's name in
    // them. Taking the state here also means that the first refresh repaints only if something has
    // changed since.
    userChords = loadUserChords();
    state = computeState();
}

MidiChainPanel::~MidiChainPanel() = default;

juce::String MidiChainPanel::resetTip()
{
    return withTip ("RESET MIDI CHAIN",
                    juce::String::fromUTF8 ("put the order back to ARP \xe2\x86\x92 CHORD \xe2\x86\x92 SCALE (one undo step)"));
}

MidiChainPanel::ChainState MidiChainPanel::computeState() const
{
    ChainState s;
    s.order = readArpOrder (tree);

    for (int stage = 0; stage < numChainStages; ++stage)
        s.stageOn[(size_t) stage] = readRawParameter (tree, stageSwitchIds[stage]) > 0.5f;

    // The texts are composed here and compared as strings, so a renamed pattern repaints the panel
    // even though no parameter moved.
    s.blockText[chainStageArp] = arpBlockText (tree);
    s.blockText[chainStageChord] = chordDisplayName (readChordIntervals (tree), userChords);
    s.blockText[chainStageScale] = scaleBlockText (tree);
    return s;
}

void MidiChainPanel::refresh()
{
    auto now = computeState();
    // An unchanged state costs only the parameter reads and no repaint, which lets the owner call
    // this on every tick.
    if (now == state)
        return;
    state = std::move (now);
    repaint();
}

void MidiChainPanel::clearBlockText (int stage)
{
    // The emptied text no longer equals the computed one, so the next refresh sees a difference
    // even if the chord keeps its name. Other stage numbers are ignored.
    if (stage >= 0 && stage < numChainStages)
        state.blockText[(size_t) stage].clear();
}

//==============================================================================
int MidiChainPanel::contentBase() const noexcept
{
    // A panel 500 px wide starts the 374 px strip at 63; one of 374 px or less starts it at 0 and
    // lets the right end be cut off.
    return std::max (0, (getWidth() - contentWidth) / 2);
}

juce::Rectangle<int> MidiChainPanel::blockArea (int position) const noexcept
{
    // With a base of 0 the blocks start at 40, 140 and 240, which leaves 14 px between neighbours
    // for an arrow.
    return { contentBase() + firstBlockX + blockPitch * position, blockTop, blockWidth, blockHeight };
}

juce::Rectangle<int> MidiChainPanel::ledArea (int position) const noexcept
{
    // An 18 px square around the 7 px LED that paintBlock draws 12 px in from the block's right
    // and top edges: both have their centre at x + 74, y 42. Move the two together.
    return { blockArea (position).getX() + 65, 33, 18, 18 };
}

juce::Rectangle<int> MidiChainPanel::resetKeyArea() const noexcept
{
    // Anchored to the panel's right edge and not to the centred strip: 4 px stay free beside it.
    return { getWidth() - 62, 95, 58, 22 };
}

void MidiChainPanel::resized()
{
    resetKey.setBounds (resetKeyArea());
}

//==============================================================================
void MidiChainPanel::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int base = contentBase();
    const auto dim = varn::dimText;

    drawEtchedLine (g, 0.0f, 0.0f, (float) width, true);

    drawEmbossedText (g, "MIDI CHAIN", { 0.0f, 8.0f, 160.0f, 20.0f }, juce::Justification::centredLeft,
                      varn::softText, barlowBold (10.5f, 0.14f));
    drawTabularText (g, juce::String::fromUTF8 ("WHAT YOU PLAY \xe2\x86\x92 \xe2\x80\xa6 \xe2\x86\x92 THE OSCS"),
                     { 96.0f, 8.0f, (float) (width - 96), 20.0f }, juce::Justification::centredRight, 8.0f, dim, 0.06f);

    const auto labelFont = barlowBold (9.0f, 0.1f);
    drawEmbossedText (g, "IN", { (float) base, 30.0f, 24.0f, 58.0f }, juce::Justification::centredLeft, dim, labelFont);
    drawEmbossedText (g, "OSC", { (float) (base + 342), 30.0f, 32.0f, 58.0f }, juce::Justification::centredLeft, dim,
                      labelFont);

    // Four arrows for three blocks: IN to the first, two between the blocks, and the last to OSC.
    // Each starts 13 px before a block's place, so it fits in the 14 px gap.
    for (int k = 0; k < 4; ++k)
        drawChainArrow (g, { (float) (base + 27 + blockPitch * k), 59.0f, 12.0f, 8.0f });

    const bool dragging = draggedStage >= 0;
    // Both orders are within 0..5, by readArpOrder and reorderedArpOrder, so the index needs no
    // check. During a drag the other blocks already stand where a drop would leave them.
    const auto& stages = arpOrderStages[(size_t) (dragging ? previewOrder : state.order)];

    // The dragged stage is skipped, which leaves its target place empty under the floating block.
    for (int p = 0; p < numChainStages; ++p)
        if (const int stage = stages[(size_t) p]; ! dragging || stage != draggedStage)
            paintBlock (g, stage, blockArea (p), false);

    // Painted after the others so that it lies on top of the blocks it passes over.
    if (dragging)
        paintBlock (g, draggedStage, floatingBounds, true);

    // The text ends 74 px before the right edge, 12 px clear of the RESET key.
    drawTabularText (g, juce::String::fromUTF8 ("DRAG A BLOCK TO CHANGE THE ORDER \xc2\xb7 CLICK = OPEN ITS PICKER"),
                     { 0.0f, 96.0f, (float) (width - 74), 20.0f }, juce::Justification::centredLeft, 8.0f, dim, 0.06f);
}

void MidiChainPanel::paintBlock (juce::Graphics& g, int stage, juce::Rectangle<int> area, bool floating) const
{
    const auto r = area.toFloat();
    const bool on = state.stageOn[(size_t) stage];

    if (floating)
    {
        g.setColour (juce::Colour (0x73000000));
        g.fillRect (r.translated (2.0f, 3.0f));
    }

    paintRaisedPlate (g, r);

    // The outline follows the plate's own chamfer.
    if (floating)
        strokeChamferedRect (g, r, chamferSize (r, 10.0f), varn::accent, 1.2f);

    // Six small dots, two across and three down, mark the block as something to drag.
    g.setColour (varn::mutedText);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            g.fillRect (juce::Rectangle<float> (r.getX() + 7.0f + 3.0f * (float) i, r.getY() + 9.0f + 3.0f * (float) j, 1.5f, 1.5f));

    // The name may take 46 of the 86 px, from x + 17 to x + 63, and so ends before the LED's press
    // area at x + 65.
    drawEmbossedText (g, chainStageNames[(size_t) stage], { r.getX() + 17.0f, r.getY() + 5.0f, r.getWidth() - 40.0f, 16.0f },
                      juce::Justification::centredLeft, on ? varn::ink : varn::dimText, barlowBold (10.5f, 0.12f));

    paintLed (g, { r.getRight() - 12.0f, r.getY() + 12.0f }, 7.0f, on, 1.5f);

    const auto& text = state.blockText[(size_t) stage];
    g.setFont (fontForText (cachedFont (fontKind::tabular, 9.0f, true, 0.0f), text));
    g.setColour (on ? varn::accent : varn::dimText);
    // A long text is squeezed to 60 % of its width at most, on one line, before it is cut with an
    // ellipsis.
    g.drawFittedText (text, area.getX() + 8, area.getY() + 30, area.getWidth() - 14, 20, juce::Justification::centredLeft, 1,
                      0.6f);
}

//==============================================================================
void MidiChainPanel::mouseDown (const juce::MouseEvent& e)
{
    // A block drag whose release never arrived (the window lost the mouse) is let go: the
    // floating block goes and nothing is reordered.
    pressWatch.disarm();
    if (draggedStage >= 0)
        repaint();
    pressedStage = -1;
    draggedStage = -1;
    ledPressed = false;

    for (int p = 0; p < numChainStages; ++p)
    {
        const auto block = blockArea (p);
        if (! block.contains (e.x, e.y))
            continue;

        // The press is remembered as a stage and not as a position, so it still means the same
        // block if a refresh changes the order before the release.
        pressedStage = arpOrderStages[(size_t) state.order][(size_t) p];
        pressedSlot = p;
        // Keeps the block under the pointer where it was taken: a block at 140 pressed at 165
        // gives 25, and a pointer at 205 then puts its left edge at 180.
        grabOffset = e.x - block.getX();
        ledPressed = ledArea (p).contains (e.x, e.y);
        // Armed only for a press on a block. From here endOpenPress can end the press without a
        // mouseUp.
        pressWatch.arm (*this);
        return;
    }
}

void MidiChainPanel::mouseDrag (const juce::MouseEvent& e)
{
    // A press that began on the LED never becomes a drag, however far the pointer moves.
    if (pressedStage < 0 || ledPressed)
        return;

    if (draggedStage < 0)
    {
        // Tested only until the drag starts; after that, coming back near the start keeps the
        // block floating.
        if (e.getDistanceFromDragStart() < dragThreshold)
            return;
        draggedStage = pressedStage;
        previewOrder = state.order;
    }

    const int first = contentBase() + firstBlockX;
    // The block moves sideways only, between the first and the last place, so the distance given
    // to nearestSlot is 0..200 and never negative.
    const int left = juce::jlimit (first, first + 2 * blockPitch, e.x - grabOffset);
    floatingBounds = { left, blockTop, blockWidth, blockHeight };

    const int target = juce::jlimit (0, numChainStages - 1, nearestSlot (left - first));
    // Worked out from the shown order each time and not from the last preview, so moves do not add
    // up and going back restores the order. In order 0, ARP dragged 160 px lands in place 2:
    // CHORD, SCALE, ARP, which is order 3.
    previewOrder = reorderedArpOrder (state.order, draggedStage, target);
    repaint();
}

void MidiChainPanel::dropDraggedBlock()
{
    // Cleared first, so that the next paint uses state.order again instead of the preview.
    draggedStage = -1;
    if (previewOrder == state.order)
        repaint();
    else
    {
        // The empty name lets setArpOrder name the undo step after the new order.
        setArpOrder (tree, previewOrder, {});
        refresh();
        repaint(); // the floating block goes even when the order reads back unchanged
    }
}

void MidiChainPanel::endOpenPress()
{
    pressWatch.disarm();
    const bool dragging = pressedStage >= 0 && draggedStage >= 0;
    // With the stage cleared, a drag or release that still arrives for this press returns at once
    // and cannot drop the block twice.
    pressedStage = -1;
    ledPressed = false;
    if (dragging)
        dropDraggedBlock();
}

void MidiChainPanel::mouseUp (const juce::MouseEvent&)
{
    pressWatch.disarm();
    // Copied and cleared before anything is called, so the toggle, the drop and the picker
    // callback all run with no press open.
    const int stage = pressedStage;
    pressedStage = -1;
    if (stage < 0)
        return;

    if (draggedStage >= 0)
    {
        dropDraggedBlock();
        return;
    }

    if (ledPressed)
    {
        // Where the press began decides: it toggles the stage and does not open the picker.
        ledPressed = false;
        toggleStage (stage);
        return;
    }

    if (onOpenStage)
    {
        // The place is looked up now, since the order may have changed during the press. A stage
        // stands once in each order, so the callback runs once.
        const auto& stages = arpOrderStages[(size_t) state.order];
        for (int p = 0; p < numChainStages; ++p)
            if (stages[(size_t) p] == stage)
                onOpenStage (stage, *this, blockArea (p));
    }
}

void MidiChainPanel::toggleStage (int stage)
{
    auto* parameter = tree.getParameter (stageSwitchIds[stage]);
    if (parameter == nullptr)
        return;

    // A step of its own, named after the switch by the parameter-step rule.
    palix::commitParameterStep (tree);
    // The begin and end calls bracket the change for the host, which needs them to record it as
    // one touch of the control.
    parameter->beginChangeGesture();
    // The value is normalised, so anything below 0.5 counts as off and becomes 1.
    parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    parameter->endChangeGesture();
    palix::commitParameterStep (tree);
    refresh();
}

void MidiChainPanel::resetOrder()
{
    // Order 0 is ARP, CHORD, SCALE. When it is already set, no undo step is made.
    setArpOrder (tree, 0, "MIDI ORDER: RESET");
    refresh();
}

//==============================================================================
void MidiChainPanel::visitRegions (const Visitor& visit)
{
    visit (resetKeyArea(), "RESET", resetTip());

    const auto& stages = arpOrderStages[(size_t) state.order];

    // The LED areas lie inside the block areas and are passed first, so a visitor that takes the
    // first hit finds the LED.
    for (int p = 0; p < numChainStages; ++p)
    {
        const juce::String name (chainStageNames[(size_t) stages[(size_t) p]]);
        visit (ledArea (p), name,
               withTip (name + " ON / OFF",
                        "turns the " + name.toLowerCase() + " stage on or off (the same switch as on the keyboard bar)"));
    }

    for (int p = 0; p < numChainStages; ++p)
    {
        const int stage = stages[(size_t) p];
        const juce::String name (chainStageNames[(size_t) stage]);
        visit (blockArea (p), name,
               withTip (name + " (MIDI CHAIN)",
                        juce::String::fromUTF8 ("a stage the notes you play go through, in this order, before they reach the "
                                                "oscs \xc2\xb7 drag it sideways to change the order, click = open its picker "
                                                "\xc2\xb7 now: ")
                            + state.blockText[(size_t) stage]));
    }

    const int base = contentBase();
    visit ({ base, 30, 26, 58 }, "IN", withTip ("IN", "the notes you play: the on-screen keys and MIDI"));
    visit ({ base + 326, 30, 48, 58 }, "OSC", withTip ("OSC", "what is left after the chain goes to the four oscs (their voices)"));
    visit ({ 0, 96, getWidth() - 74, 20 }, "DRAG",
           withTip ("MIDI CHAIN",
                    juce::String::fromUTF8 ("ARP, CHORD and SCALE process the notes in this order (default ARP \xe2\x86\x92 "
                                            "CHORD \xe2\x86\x92 SCALE): drag a block to reorder, click one to open its "
                                            "picker, the LED switches it on or off")));
}
} // namespace varn

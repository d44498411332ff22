/*
 * Lists the processor's MIDI controller mappings as scrollable rows, each with a key that removes
 * its mapping. refresh copies the processor's map into sorted rows; painting, hit tests and help
 * regions read only this copy. They share the scroll offset and rowBounds, so what is drawn,
 * clicked and explained stays in the same place. The scroll offset is limited again whenever the
 * rows, the size or the position change.
 */
#include "ui/editor/MidiMapList.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <algorithm>

namespace varn
{
namespace
{
const juce::String& arrow()
{
    static const juce::String a = juce::String::fromUTF8 ("\xe2\x86\x92");
    return a;
}
} // namespace

MidiMapList::MidiMapList (PALIXAudioProcessor& p) : processor (p) {}

void MidiMapList::refresh()
{
    std::vector<Row> fresh;
    const auto map = processor.midiMapToVar();
    // In the map the property name is the parameter ID and the value its CC number. If the result
    // is no object, the list becomes empty and the hint is shown.
    if (const auto* object = map.getDynamicObject())
        for (const auto& property : object->getProperties())
            fresh.push_back ({ (int) property.value, property.name.toString(), {} });
    // Stable, so parameters on the same CC keep the map's order and do not swap places between
    // refreshes.
    std::stable_sort (fresh.begin(), fresh.end(), [] (const Row& a, const Row& b) { return a.cc < b.cc; });

    // Lists of different length count as different. Titles are not compared, since they are looked
    // up only after a change has been found.
    const bool same = std::equal (fresh.begin(), fresh.end(), rows.begin(), rows.end(),
                                  [] (const Row& a, const Row& b) { return a.cc == b.cc && a.id == b.id; });
    if (same)
        return;
    for (auto& row : fresh)
        row.title = parameterTitle (row.id, &processor.parameters);
    rows = std::move (fresh);
    // The pressed index belongs to the old rows. Without the reset, releasing the mouse after a
    // change could unlearn another mapping.
    pressedRow = -1;
    scroll = juce::jlimit (0, maxScroll(), scroll);
    repaint();
}

void MidiMapList::setScroll (int index)
{
    index = juce::jlimit (0, maxScroll(), index);
    if (index == scroll)
        return;
    scroll = index;
    repaint();
}

// Rows outside the visible window give an empty rectangle. Positions count from the first visible
// row: with scroll 3, row 5 lies at twice rowPitch.
juce::Rectangle<int> MidiMapList::rowBounds (int index) const
{
    if (index < scroll || index >= (int) rows.size() || index >= scroll + visibleRows())
        return {};
    return { 0, rowPitch * (index - scroll), rowWidth(), rowHeight };
}

void MidiMapList::resized() { scroll = juce::jlimit (0, maxScroll(), scroll); }

int MidiMapList::keyRowAt (juce::Point<int> p) const
{
    for (int i = scroll; i < (int) rows.size() && i < scroll + visibleRows(); ++i)
    {
        const auto r = rowBounds (i);
        // Only the key at the right end of a row counts as a hit; in a very narrow list the key
        // takes the whole width.
        const int k = std::min (r.getWidth(), keyWidth);
        if (p.x >= r.getWidth() - k && p.x < r.getWidth() && p.y >= r.getY() && p.y < r.getBottom())
            return i;
    }
    return -1;
}

bool MidiMapList::scrollBarPress (juce::Point<float> p)
{
    if (! canScroll() || juce::roundToInt (p.x) < getWidth() - barStrip)
        return false;
    const int v = visibleRows();
    const float length = (float) (rowPitch * v - 2);
    // Centres the visible window on the pressed point: with 40 rows and 10 visible, a press
    // halfway down gives 0.5 * 40 - 5 = 15. setScroll limits the result, so dragging past the ends
    // is harmless. The lower bound of 1 avoids a division by zero or a negative length when no row
    // fits.
    setScroll (juce::roundToInt (p.y / std::max (length, 1.0f) * (float) rows.size() - (float) v * 0.5f));
    return true;
}

void MidiMapList::mouseDown (const juce::MouseEvent& e)
{
    if (scrollBarPress (e.position))
        return;
    const int row = keyRowAt (e.getPosition());
    if (row >= 0)
    {
        // The press only marks the key; the mapping is removed on release.
        pressedRow = row;
        repaint (rowBounds (row));
    }
}

void MidiMapList::mouseDrag (const juce::MouseEvent& e) { scrollBarPress (e.position); }

void MidiMapList::mouseUp (const juce::MouseEvent& e)
{
    const int row = pressedRow;
    // Cleared before any return, so no release leaves a key drawn as pressed.
    pressedRow = -1;
    if (row < 0 || row >= (int) rows.size())
        return;
    repaint (rowBounds (row));
    // The list itself changes at the next refresh, when the processor reports the change.
    if (keyRowAt (e.getPosition()) == row)
        processor.unlearnCcWithUndo (rows[(size_t) row].id);
}

void MidiMapList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Small wheel movements add up until they make a whole step of 0.05. A delta of 0.12 gives two
    // steps towards the top and leaves 0.02 for the next event.
    wheelRemainder += wheel.deltaY;
    int steps = 0;
    while (wheelRemainder >= 0.05f)
    {
        wheelRemainder -= 0.05f;
        --steps;
    }
    while (wheelRemainder <= -0.05f)
    {
        wheelRemainder += 0.05f;
        ++steps;
    }
    if (steps != 0)
        setScroll (scroll + steps);
}

void MidiMapList::paint (juce::Graphics& g)
{
    const int w = getWidth();
    if (rows.empty())
    {
        drawGlyphFallbackText (g, "RIGHT-CLICK ANY KNOB " + arrow() + " MIDI LEARN",
                               juce::Rectangle<int> (0, 0, w, rowHeight).toFloat(), juce::Justification::centredLeft, dimText,
                               cachedFont (fontKind::tabular, 8.0f, false, 0.06f));
        return;
    }
    const auto keyFont = cachedFont (fontKind::barlow, 9.0f, true);
    const auto ccFont = cachedFont (fontKind::tabular, 9.0f, true);
    const auto arrowFont = fontForText (cachedFont (fontKind::tabular, 9.0f), arrow());
    const auto titleFont = cachedFont (fontKind::tabular, 9.0f, false, 0.02f);
    for (int i = scroll; i < (int) rows.size() && i < scroll + visibleRows(); ++i)
    {
        const auto r = rowBounds (i);
        const int rw = r.getWidth(), y = r.getY();
        const auto& row = rows[(size_t) i];
        paintWell (g, r.toFloat(), cellTop, cellBot);

        const int k = std::min (rw, keyWidth);
        const bool down = i == pressedRow;
        const juce::Rectangle<float> key ((float) (rw - k + 2), (float) (y + 1), (float) std::max (k - 4, 0), 14.0f);
        paintKeyCap (g, key, down, false);
        g.setFont (keyFont);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
        g.drawText ("X", key.translated (0.0f, -1.0f), juce::Justification::centred, false);
        g.setColour (juce::Colour (0xffd8d0c6));
        g.drawText ("X", key.translated (0.0f, down ? 1.0f : 0.0f), juce::Justification::centred, false);

        const auto ccText = "CC " + juce::String (row.cc);
        const juce::Rectangle<float> ccBox ((float) std::min (rw, 6), (float) y, (float) std::min (rw - 6, 44), 16.0f);
        g.setFont (ccFont);
        g.setColour (accent.withAlpha ((juce::uint8) 0x38));
        // The accent text is drawn faintly half a pixel to each side first, which gives the number
        // a soft glow beneath the sharp copy.
        g.drawText (ccText, ccBox.translated (-0.5f, 0.0f), juce::Justification::centredLeft, false);
        g.drawText (ccText, ccBox.translated (0.5f, 0.0f), juce::Justification::centredLeft, false);
        g.setColour (accent);
        g.drawText (ccText, ccBox, juce::Justification::centredLeft, false);

        g.setFont (arrowFont);
        g.setColour (dimText);
        g.drawText (arrow(), juce::Rectangle<int> (50, y, std::min (rw - 50, 14), 16), juce::Justification::centredLeft, false);

        g.setFont (titleFont);
        g.setColour (ink);
        g.drawText (row.title, juce::Rectangle<int> (64, y, std::max (rw - 20 - 64, 0), 16),
                    juce::Justification::centredLeft, true);
    }
    if (canScroll())
    {
        const int v = visibleRows();
        const float length = (float) (rowPitch * v - 2), n = (float) rows.size();
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillRect ((float) w - 3.0f, 0.0f, 1.5f, length);
        g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
        // The thumb shows the visible share of the rows: with 40 rows, 10 visible and scroll 15,
        // it starts at 37.5 % of the track and covers 25 % of it.
        g.fillRect ((float) w - 3.0f, (float) scroll * length / n, 1.5f, (float) v * length / n);
    }
}

void MidiMapList::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    if (rows.empty())
    {
        visit ({ 0, 0, getWidth(), rowHeight }, "RIGHT-CLICK ANY KNOB",
               "MIDI MAPPINGS" + sep + "right-click any knob " + arrow()
                   + " MIDI LEARN, then move a hardware control: its CC is listed here");
        return;
    }
    // Visits the same rows as paint, each split into the mapping and its X key, so that the help
    // text changes where the action does.
    for (int i = scroll; i < (int) rows.size() && i < scroll + visibleRows(); ++i)
    {
        const auto r = rowBounds (i);
        const int rw = r.getWidth(), k = std::min (rw, keyWidth);
        const auto& row = rows[(size_t) i];
        const auto cc = "CC " + juce::String (row.cc);
        visit ({ 0, r.getY(), std::max (rw - keyWidth, 0), rowHeight }, cc,
               cc + " " + arrow() + " " + row.title + sep + "this MIDI controller moves " + row.title + " (X = unlearn)");
        visit ({ rw - k, r.getY(), k, rowHeight }, "X", "UNLEARN" + sep + "removes this CC mapping (one undo step)");
    }
}
} // namespace varn

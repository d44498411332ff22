#pragma once

// The popup grids the keyboard bar's note tools pick from. TilePicker: a title, titled
// sections of equal tiles (a name and a small glyph each; a tile may carry a small "X" box
// that picks a second id, used to delete USER entries) and a row of footer buttons. KeyPicker:
// a one-octave keyboard for the scale's root. Both live in a call-out box, answer the mouse
// and the arrow keys, and report a pick through their callback only after they have closed
// their box, so the callback may outlive them. Message thread.

#include "ui/keys/ChordLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace varn
{
class TilePicker : public juce::Component, public juce::TooltipClient
{
public:
    using GlyphPainter = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;

    struct Tile
    {
        int id = 0;
        juce::String name, tooltip;
        GlyphPainter glyph;
        bool enabled = true;
        bool current = false;
        int secondId = 0;
    };
    struct Section
    {
        juce::String header;
        std::vector<Tile> tiles;
        juce::String emptyText;
    };
    struct FooterButton
    {
        int id = 0;
        juce::String label;
        bool enabled = true;
    };
    struct Cell
    {
        int x = 0, y = 0, width = 0, height = 0;
        int section = 0, tile = -1, footer = -1;
        juce::Rectangle<int> bounds() const { return { x, y, width, height }; }
    };

    TilePicker (juce::String title, std::vector<Section> sections, std::vector<FooterButton> footer, int columns,
                int tileWidth, int tileHeight, std::function<void (int)> onPick);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    juce::String getTooltip() override;

    void layoutCells();
    int cellAt (juce::Point<int> point) const;
    void setHover (int cell);
    void pick (int id);
    void paintCell (juce::Graphics& g, int cell);

    const std::vector<Cell>& getCells() const noexcept { return cells; }
    const std::vector<Section>& getSections() const noexcept { return sections; }
    const std::vector<FooterButton>& getFooter() const noexcept { return footer; }
    const std::vector<int>& getSectionLines() const noexcept { return sectionLines; }
    int getHover() const noexcept { return hovered; }
    const juce::String& getTitle() const noexcept { return title; }

private:
    bool cellEnabled (int cell) const;
    int cellId (int cell, juce::Point<int> at, bool byPointer) const;
    static juce::Rectangle<int> cornerBox (const Cell& c) { return { c.x + c.width - 14, c.y + 2, 12, 12 }; }

    juce::String title;
    std::vector<Section> sections;
    std::vector<FooterButton> footer;
    std::vector<Cell> cells;
    std::vector<int> sectionLines;
    int columns = 1, tileWidth = 0, tileHeight = 0;
    std::function<void (int)> onPick;
    int hovered = -1;
};

// The little staff of a chord tile (two octaves, a dot per interval) and of a scale tile (one
// octave, a dot per degree).
void paintChordGlyph (juce::Graphics& g, juce::Rectangle<float> box, const ChordIntervals& intervals);
void paintScaleGlyph (juce::Graphics& g, juce::Rectangle<float> box, std::uint16_t mask);

class KeyPicker : public juce::Component, public juce::TooltipClient
{
public:
    KeyPicker (juce::String title, int root, std::function<void (int)> onPick);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    juce::String getTooltip() override;

    static int keyAt (juce::Point<float> point);
    void setHover (int key);
    void pick (int key);
    int getHover() const noexcept { return hovered; }
    int getRoot() const noexcept { return root; }

private:
    juce::String title;
    int root = 0;
    int hovered = -1;
    std::function<void (int)> onPick;
};

// One octave of keys over the area; state (pitch class) gives 3 for the root, 1 hovered, 0 else.
void paintRootKeys (juce::Graphics& g, juce::Rectangle<float> area, const std::function<int (int)>& state);

// "C", "C#" ... "B" for a pitch class clamped to 0..11.
juce::String noteNameOf (int pitchClass);
} // namespace varn

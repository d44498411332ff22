/*
 * Shows four operator cards above a strip of algorithm glyphs and turns gestures on them into
 * parameter writes and modulation rows. Parameter callbacks are coalesced into an asynchronous
 * update that ends in refresh, which reads the routing again, compares it with the cached card
 * states and repaints what differs; a separate poll follows live modulation between refreshes.
 * Level and algorithm edits go through the controller, while depth drags and drops go to the
 * modulation store, which is null until the view has been connected through its parents. During a
 * level drag the algorithm and the dragged card's role are held, and during a depth drag the rails
 * are neither created nor destroyed.
 */
#include "ui/fm/FmMatrixEz.h"

#include "engine/voice/ModMatrix.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Badges.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/ModRing.h"
#include "ui/base/Palette.h"
#include "ui/base/PollReads.h"
#include "ui/base/Showing.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
juce::String ez::opParameterId (int op, const juce::String& suffix)
{
    return "op." + ez::operatorLetter (op) + "." + suffix;
}

namespace
{
constexpr float silent = ez::silentLevel;
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

juce::Font captionFont() { return cachedFont (1, 8.0f, true, 0.12f); }
juce::Font routeFont() { return cachedFont (2, 8.0f, false); }
juce::Font labelFont() { return cachedFont (2, 8.0f, false, 0.02f); }

juce::String amountId (int m, int t) { return "mod." + ez::operatorLetter (m) + "." + ez::operatorLetter (t); }
juce::String outId (int op) { return "out." + ez::operatorLetter (op); }

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway (double x) { return static_cast<int> (x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5)); }

// Cards repeat every 100 pixels and are 90 wide, so card 3 covers x 305 to 395. paintChrome and
// cardAt carry the same numbers and must change together with these.
juce::Rectangle<int> cardArea (int k) { return { 5 + 100 * k, 4, 90, 186 }; }
// Two pixels larger than the card on each side, so repainting it covers the whole drop frame.
juce::Rectangle<int> dropFrameArea (int k) { return { 100 * k + 3, 2, 94, 190 }; }

// The source index after "mod:": leading blanks and a sign allowed, reading stops at the
// first character that is no digit, 0 without digits.
int sourceOfDescription (const juce::String& text)
{
    // Without the prefix the result is -1, which the range check in itemDropped rejects.
    const int at = text.indexOf ("mod:");
    return at < 0 ? -1 : text.substring (at + 4).trimStart().getIntValue();
}
} // namespace

//==============================================================================
FmMatrixEz::FmMatrixEz (PALIXAudioProcessor& p)
    : processor (p),
      tree (p.parameters),
      controller (p.parameters, &p.undoManager, p.ezCurrentAlgorithm, p.ezPickedAlgorithm)
{
    setLookAndFeel (&look);

    // Index 4 * m + t holds the amount from operator m to t, and 16 + i holds an output level: 1
    // to 2 is index 6, the output of operator 3 is index 19. The diagonal stays empty. The live
    // offsets use the same layout.
    for (int m = 0; m < 4; ++m)
        for (int t = 0; t < 4; ++t)
            if (m != t)
                ids[static_cast<size_t> (4 * m + t)] = amountId (m, t);
    for (int i = 0; i < 4; ++i)
        ids[static_cast<size_t> (16 + i)] = outId (i);
    // The blank diagonal entries get -1 so that both arrays keep matching indices.
    for (size_t i = 0; i < ids.size(); ++i)
        destinations[i] = ids[i].isEmpty() ? -1 : palix::modDestinationOf (ids[i]);

    // Each parameter that exists is remembered in listened, so the destructor removes exactly the
    // registrations made here.
    for (const auto& id : ids)
        if (id.isNotEmpty())
            if (auto* parameter = tree.getParameter (id))
            {
                parameter->addListener (this);
                listened.push_back (parameter);
            }
    // An entry stays null when the parameter is missing; refresh then counts that operator as on.
    for (int i = 0; i < 4; ++i)
        if (auto* parameter = tree.getParameter (ez::opParameterId (i, "on")))
        {
            onParams[static_cast<size_t> (i)] = parameter;
            parameter->addListener (this);
            listened.push_back (parameter);
        }

    for (int i = 0; i < 4; ++i)
    {
        cards[static_cast<size_t> (i)] = std::make_unique<Card> (*this, i);
        addAndMakeVisible (*cards[static_cast<size_t> (i)]);
    }
    addAndMakeVisible (strip);
    strip.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The view itself takes no clicks, but its cards and strip still do.
    setInterceptsMouseClicks (false, true);
}

// The order matters. Listeners go first so that no callback can trigger another update, then the
// pending one is cancelled. Open level and depth gestures are closed while the controller and the
// store can still be reached, and the look is detached before it is destroyed. The cards go while
// the view they refer to is still whole.
FmMatrixEz::~FmMatrixEz()
{
    for (auto* parameter : listened)
        parameter->removeListener (this);
    cancelPendingUpdate();
    controller.endLevelGesture();
    if (store != nullptr && railDrag)
        store->endAssignGesture();
    setLookAndFeel (nullptr);
    for (auto& card : cards)
        card.reset();
    onSelectOperator = nullptr;
    selectedOperator = nullptr;
    disconnectModStoreClient (*this);
}

//==============================================================================
void FmMatrixEz::resized()
{
    for (int k = 0; k < 4; ++k)
        cards[static_cast<size_t> (k)]->setBounds (cardArea (k));
    strip.setBounds (5, 214, 390, 44);
}

// Both the painted number well and the area pollLiveModulation repaints take their width from
// here, so they stay in step.
int FmMatrixEz::roleChipWidth()
{
    return static_cast<int> (std::ceil (cachedTextWidth (captionFont(), "CARRIER")));
}

int FmMatrixEz::outArrowWidth()
{
    const auto font = routeFont();
    return static_cast<int> (std::ceil (cachedTextWidth (font, "OUT") + cachedTextWidth (font, juce::String::fromUTF8 ("\xe2\x86\x92 "))));
}

// Candidates run from the longest to the shortest and the first that fits 230 pixels wins. That is
// the room paintAlgorithmLabel leaves at its leftmost position: 395 - 161 - 4. The shortest is
// returned even if it is too wide, and an unknown number gives an empty string.
juce::String FmMatrixEz::fitAlgorithmText (int n, const juce::String& suffix)
{
    const auto* row = ez::algorithmRow (n);
    if (row == nullptr)
        return {};
    const auto nn = juce::String (n).paddedLeft ('0', 2);
    const auto wiring = juce::String::fromUTF8 (row->wiring);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const juce::String candidates[] = { "ALG " + nn + dot + wiring + suffix, nn + dot + wiring + suffix, "ALG " + nn + suffix };
    const auto font = labelFont();
    for (const auto& c : candidates)
        if (cachedTextWidth (font, c) <= 230.0f)
            return c;
    return candidates[2];
}

//==============================================================================
void FmMatrixEz::refresh (bool rematch)
{
    // An inactive view keeps its old state, so it needs a refresh once it becomes active again.
    if (! active)
        return;

    // Negative when no level drag is running.
    const int g = controller.gestureOperator();
    // Matching in the middle of a drag or a routing rewrite could settle on another algorithm from
    // a half-changed routing, so the current number is kept until the edit is over.
    if (rematch && g < 0 && ! controller.isBusy())
        processor.ezCurrentAlgorithm.exchange (controller.matchAlgorithm (controller.readState()));

    const auto newRouting = controller.readState();
    const int a = processor.ezCurrentAlgorithm.load();

    // Starting from a copy lets the dragged card keep its role, send mask and heard flag, which
    // the loop below skips for it. Otherwise pulling a level down to silence could change the
    // card's role under the mouse.
    std::array<CardState, 4> next = cardStates;
    int offMask = 0, silentMask = 0, modes = 0;
    std::array<float, 4> levels {};
    for (int k = 0; k < 4; ++k)
    {
        auto& s = next[static_cast<size_t> (k)];
        auto* onParam = onParams[static_cast<size_t> (k)];
        s.on = onParam == nullptr || onParam->getValue() > 0.5f;
        if (k != g)
        {
            const auto role = ez::opRole (a, newRouting, k);
            s.heard = role.heard;
            s.sendMask = role.sendMask;
            s.role = ez::cardRole (a, newRouting, k);
            s.inactive = ! s.heard && s.sendMask == 0;
        }
        // A card shows one level for several parameters: the largest of its output, if heard, and
        // its active sends. An output of 0.5 with a send of 0.7 shows 0.7.
        float level = s.heard ? newRouting.out[k] : 0.0f;
        for (int t = 0; t < 4; ++t)
            if ((s.sendMask >> t) & 1)
                level = std::max (level, newRouting.amount[k][t]);
        s.level = level;
        s.livePercent = -1; // set below from the new routing
        levels[static_cast<size_t> (k)] = level;
        if (! s.on)
            offMask |= 1 << k;
        if (level <= silent)
            silentMask |= 1 << k;
        // Two bits per card: 0 normal, 1 switched off, 2 inactive, with off taking precedence. If
        // card 2 alone is off, the packed value is 1 << 4, or 16. paintChrome unpacks it.
        const int mode = ! s.on ? 1 : (s.inactive ? 2 : 0);
        modes |= mode << (2 * k);
    }

    // computeLivePercent reads the routing member, so it has to be replaced before the percentages
    // are worked out.
    routing = newRouting;
    for (int k = 0; k < 4; ++k)
        next[static_cast<size_t> (k)].livePercent = computeLivePercent (k, next[static_cast<size_t> (k)]);

    const bool extra = selectedSourceOnSilentLink (newRouting);
    if (a != displayedAlgorithm || extra != extraModulation)
        repaint (labelArea());

    // The first refresh repaints all cards, since the initial states may happen to equal the new
    // ones.
    for (int k = 0; k < 4; ++k)
        if (! refreshedOnce || ! (next[static_cast<size_t> (k)] == cardStates[static_cast<size_t> (k)]))
            cards[static_cast<size_t> (k)]->repaint();

    cardStates = next;
    displayedAlgorithm = a;
    extraModulation = extra;
    refreshedOnce = true;

    for (auto& card : cards)
        card->sync (g);

    if (offMask != strip.offMask)
    {
        strip.offMask = offMask;
        strip.repaint();
    }
    // With the algorithm unchanged, its own glyph alone depends on levels and silence. On a change
    // both the old and the new glyph need repainting, so this must run before displayed is
    // overwritten. For 0, meaning custom, the area is empty and nothing is repainted.
    if (a == strip.displayed)
    {
        if (silentMask != strip.silentMask || levels != strip.levels)
            strip.repaint (strip.glyphRepaintArea (a));
    }
    else
    {
        strip.repaint (strip.glyphRepaintArea (strip.displayed));
        strip.repaint (strip.glyphRepaintArea (a));
    }
    strip.displayed = a;
    strip.silentMask = silentMask;
    strip.levels = levels;

    // The chrome may be held in a cache and depends on the card modes, so it is invalidated when a
    // mode changes and not on each level move.
    if (modes != chipModes)
    {
        chipModes = modes;
        invalidateChrome (*this);
    }
}

// Each base value is clamped to 0..1 together with its live offset before the largest is taken. An
// output of 0.6 with offset 0.25 gives 85, while a send of 0.3 with offset 0.9 is capped and gives
// 100. An inactive card gives -1, meaning no number.
int FmMatrixEz::computeLivePercent (int op, const CardState& s) const
{
    if (s.inactive)
        return -1;
    float m = 0.0f;
    if (s.heard)
        m = std::max (m, juce::jlimit (0.0f, 1.0f, routing.out[op] + liveModulation[static_cast<size_t> (16 + op)]));
    for (int t = 0; t < 4; ++t)
        if ((s.sendMask >> t) & 1)
            m = std::max (m, juce::jlimit (0.0f, 1.0f, routing.amount[op][t] + liveModulation[static_cast<size_t> (4 * op + t)]));
    return roundHalfAway (100.0 * m);
}

void FmMatrixEz::pollLiveModulation()
{
    if (! visibleWithParents (*this) || ! active)
        return;
    // The number can change without any call into this view, for example when undo stores it
    // directly. A full refresh then replaces this poll; live offsets are read again on the next
    // one.
    if (processor.ezCurrentAlgorithm.load() != displayedAlgorithm && controller.gestureOperator() < 0)
    {
        refresh (true);
        return;
    }

    const auto live = readLiveOffsets (processor, destinations);
    bool same = true;
    for (size_t i = 0; i < live.size(); ++i)
        if (! (live[i] == liveModulation[i]))
            same = false;
    if (same)
        return;
    liveModulation = live;
    for (int k = 0; k < 4; ++k)
    {
        auto& s = cardStates[static_cast<size_t> (k)];
        const int percent = computeLivePercent (k, s);
        // Offsets often move by less than one percent, so the comparison is made on the rounded
        // number and just the area around the number well is repainted.
        if (percent != s.livePercent)
        {
            s.livePercent = percent;
            cards[static_cast<size_t> (k)]->repaint (3, 21, roleChipWidth() + 6, 24);
        }
    }
}

//==============================================================================
juce::StringArray FmMatrixEz::cardTargets (int op) const
{
    juce::StringArray targets;
    const auto& s = getCardState (op);
    if (s.inactive)
        return targets;
    if (s.heard)
        targets.add (outId (op));
    for (int t = 0; t < 4; ++t)
        if ((s.sendMask >> t) & 1)
            targets.add (amountId (op, t));
    return targets;
}

// Unlike cardTargets this ignores the algorithm: the output and all three sends belong to the
// card, so rows on links the current wiring leaves unused are still found.
bool FmMatrixEz::isCardParameter (int op, const juce::String& id)
{
    if (id == outId (op))
        return true;
    for (int t = 0; t < 4; ++t)
        if (t != op && id == amountId (op, t))
            return true;
    return false;
}

// Includes muted rows and rows of every source, in store order. The indices hold only until the
// store's rows change.
std::vector<int> FmMatrixEz::rowsOfCard (int op) const
{
    std::vector<int> result;
    if (store == nullptr)
        return result;
    const auto& rows = store->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (isCardParameter (op, rows[i].target))
            result.push_back (static_cast<int> (i));
    return result;
}

// Unmuted rows of the selected source, in store order. The rail exists while this is non-empty and
// shows the first entry.
std::vector<int> FmMatrixEz::selectedRowsOfCard (int op) const
{
    std::vector<int> result;
    if (store == nullptr || store->selectedSource < 0)
        return result;
    const auto& rows = store->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].modIdx == store->selectedSource && ! rows[i].mute && isCardParameter (op, rows[i].target))
            result.push_back (static_cast<int> (i));
    return result;
}

// True when the selected source modulates an operator link whose base amount is silent, which the
// algorithm drawing alone would not reveal. It drives the +MOD suffix of the label. Output levels
// are not considered.
bool FmMatrixEz::selectedSourceOnSilentLink (const ez::FmState& state) const
{
    if (store == nullptr || store->selectedSource < 0)
        return false;
    for (const auto& row : store->getRows())
    {
        if (row.mute || row.modIdx != store->selectedSource)
            continue;
        for (int m = 0; m < 4; ++m)
            for (int t = 0; t < 4; ++t)
                if (m != t && row.target == ids[static_cast<size_t> (4 * m + t)] && state.amount[m][t] <= silent)
                    return true;
    }
    return false;
}

// Finds a row again by source and target, because indices shift when rows are removed. With
// duplicates the first match wins, and -1 means the row is gone or there is no store.
int FmMatrixEz::findRow (const RowKey& key) const
{
    if (store == nullptr)
        return -1;
    const auto& rows = store->getRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].modIdx == key.first && rows[i].target == key.second)
            return static_cast<int> (i);
    return -1;
}

// The caller must have a store and a valid index; neither is checked here.
FmMatrixEz::RowKey FmMatrixEz::keyOfRow (int index) const
{
    const auto& row = store->getRows()[static_cast<size_t> (index)];
    return { row.modIdx, row.target };
}

void FmMatrixEz::syncRails()
{
    // A store change during a depth drag could otherwise destroy the rail that is handling the
    // mouse. endDepthDrag calls this again once the drag is over.
    if (railDrag)
        return;
    for (int k = 0; k < 4; ++k)
    {
        auto& card = *cards[static_cast<size_t> (k)];
        if (selectedRowsOfCard (k).empty())
            card.rail.reset();
        else if (card.rail == nullptr)
        {
            card.rail = std::make_unique<Rail> (*this, k);
            card.addAndMakeVisible (*card.rail);
            card.rail->setBounds (55, 10, 4, 168);
        }
        if (card.rail != nullptr)
            card.rail->repaint();
    }
}

//==============================================================================
void FmMatrixEz::parentHierarchyChanged()
{
    // The store is reached through the parents, so the lookup is repeated whenever they change.
    // Rails depend on the store and are brought up to date straight after.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
    {
        store = linkedStore();
        syncRails();
    }
}

// Hosts may change parameters on the audio thread, so nothing here may touch the interface. The
// trigger moves the work to the message thread and merges a burst of changes into one refresh.
void FmMatrixEz::parameterValueChanged (int, float) { triggerAsyncUpdate(); }

void FmMatrixEz::handleAsyncUpdate() { refresh (true); }

void FmMatrixEz::changeListenerCallback (juce::ChangeBroadcaster*)
{
    syncRails();
    for (auto& card : cards)
        card->repaint();
    // Before the first refresh the cached routing holds nothing meaningful to test the rows
    // against.
    if (active && refreshedOnce)
    {
        const bool extra = selectedSourceOnSilentLink (routing);
        if (extra != extraModulation)
        {
            extraModulation = extra;
            repaint (labelArea());
        }
    }
}

//==============================================================================
void FmMatrixEz::paintChrome (juce::Graphics& g)
{
    const int w = roleChipWidth();
    for (int k = 0; k < 4; ++k)
    {
        const float x = 5.0f + 100.0f * (float) k;
        paintDarkSlab (g, { x, 4.0f, 90.0f, 186.0f }, 2.0f);
        // Takes back the two bits refresh packed for this card.
        const int mode = (chipModes >> (2 * k)) & 3;
        const juce::Rectangle<float> numberWell { x + 6.0f, 28.0f, (float) w, 18.0f };
        // The number well is handled by mode: a switched-off card draws it inside the faded layer,
        // an inactive one at full strength outside it. The fader track and ticks are faded in both
        // cases.
        if (mode != 1)
            paintWell (g, numberWell, lcdTop, glass);
        if (mode != 0)
        {
            g.beginTransparencyLayer (mode == 1 ? 0.45f : 0.4f);
            if (mode == 1)
                paintWell (g, numberWell, lcdTop, glass);
        }
        const float xf = x + 70.0f;
        g.setColour (juce::Colour (0x21ffecd6));
        g.fillRect (xf, 182.0f, 6.0f, 1.0f);
        const juce::Rectangle<float> track { xf, 14.0f, 6.0f, 168.0f };
        g.setColour (lcdTop);
        g.fillRect (track);
        paintInnerShadow (g, track, 2.0f, 3.0f, 1.0f);
        g.setColour (black.withAlpha ((juce::uint8) 0x99));
        g.drawRect (track, 1.0f);
        g.setColour (mutedText);
        // Eleven ticks from y 182 at zero up to y 14 at full, the longer ones at 0, 50 and 100
        // percent. For i = 3 the position is 0.7 * 168 + 14 = 131.6, drawn at 132 to stay on whole
        // pixels.
        for (int i = 0; i <= 10; ++i)
        {
            const float y = (float) roundHalfAway ((1.0 - i / 10.0) * 168.0 + 14.0);
            const float from = (i % 5 == 0) ? xf - 10.0f : xf - 8.0f;
            g.fillRect (from, y, xf - 4.0f - from, 1.0f);
        }
        // Must use the same condition as the begin above, or the layers become unbalanced.
        if (mode != 0)
            g.endTransparencyLayer();
    }

    drawEmbossedText (g, "ALGORITHMS", { 51.0f, 199.0f, 66.0f, 10.0f }, juce::Justification::centredLeft, dimText,
                      cachedFont (1, 8.0f, true, 0.14f));

    const juce::Rectangle<float> wellBox { 5.0f, 214.0f, 390.0f, 44.0f };
    paintWell (g, wellBox, glass, glass);
    g.setColour (black);
    g.drawRect (wellBox, 1.0f);
}

void FmMatrixEz::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    paintAlgorithmLabel (g);
}

// A hovered glyph takes precedence as a preview, then the custom notice, then the active
// algorithm. Either output pointer may be null when the caller needs only the text.
juce::String FmMatrixEz::labelText (juce::Colour* colour, bool* dot) const
{
    auto set = [&] (juce::Colour c, bool d)
    {
        if (colour != nullptr)
            *colour = c;
        if (dot != nullptr)
            *dot = d;
    };
    if (strip.hovered >= 1 && strip.hovered <= ez::numAlgorithms)
    {
        set (ink, false);
        return fitAlgorithmText (strip.hovered, {});
    }
    if (displayedAlgorithm == 0)
    {
        set (softText, true);
        return juce::String::fromUTF8 ("CUSTOM \xc2\xb7 PICK TO RESET");
    }
    set (dimText, false);
    return fitAlgorithmText (displayedAlgorithm, extraModulation ? " +MOD" : "");
}

void FmMatrixEz::paintAlgorithmLabel (juce::Graphics& g)
{
    juce::Colour colour;
    bool dot = false;
    const auto text = labelText (&colour, &dot);
    const auto font = labelFont();
    const int w = static_cast<int> (std::ceil (cachedTextWidth (font, text)));
    // The text is right-aligned to x 395 and the etched line fills the space to its left. For a
    // width of 150, e is 244 and gx 240, so the line runs from 121 to 240. The limits keep the
    // line between 40 and 141 pixels long, and the dot reserves 9 more pixels.
    const int e = 395 - (w + 1);
    const int d = dot ? 9 : 0;
    const int gx = juce::jlimit (161, 262, e - d - 4);
    drawEtchedLine (g, 121.0f, 204.0f, (float) (gx - 121), true);
    if (dot)
    {
        const juce::Rectangle<float> square { (float) e - 9.0f, 201.5f, 5.0f, 5.0f };
        paintGlowAround (g, square, 4.0f, 0.4f, amber);
        g.setColour (amber);
        g.fillRect (square);
    }
    g.setColour (colour);
    g.setFont (fontForText (font, text));
    g.drawText (text, juce::Rectangle<float> ((float) gx + 4.0f, 199.0f, (float) (395 - gx - 4), 10.0f),
                juce::Justification::centredRight, false);
}

// Drawn after the children because the cards would otherwise cover the frame.
void FmMatrixEz::paintOverChildren (juce::Graphics& g)
{
    if (dropCard >= 0)
    {
        g.setColour (amber.withAlpha ((juce::uint8) 0xe6));
        g.drawRect (cardArea (dropCard).toFloat(), 1.5f);
    }
}

void FmMatrixEz::visitTipRegions (const tips::Regions::Visitor& visit)
{
    const auto sep = tipSeparator();
    visit ({ 51, 199, 66, 10 }, "ALGORITHMS",
           "ALGORITHMS" + sep + "pick one of the 11 glyphs below to rewire the FM matrix (levels are kept)");
    // The tip follows the active algorithm, even while the label previews a hovered glyph.
    if (displayedAlgorithm >= 1 && displayedAlgorithm <= ez::numAlgorithms)
        visit ({ 121, 196, 274, 16 }, "ALG",
               "ALG " + juce::String (displayedAlgorithm).paddedLeft ('0', 2) + sep
                   + "the active algorithm (+MOD = extra modulation on top) \xc2\xb7 hover a glyph to preview its wiring");
    else
        visit ({ 121, 196, 274, 16 }, "CUSTOM",
               "CUSTOM" + sep + "the matrix matches no algorithm: pick a glyph to reset the wiring (ADV shows it)");
}

//==============================================================================
int FmMatrixEz::cardAt (juce::Point<int> p)
{
    // Edges are half-open and the gaps between cards belong to none: x 94 is card 0, x 95 to 104
    // gives -1 and x 105 is card 1.
    if (p.y < 4 || p.y >= 190)
        return -1;
    for (int k = 0; k < 4; ++k)
        if (p.x >= 5 + 100 * k && p.x < 95 + 100 * k)
            return k;
    return -1;
}

bool FmMatrixEz::isInterestedInDragSource (const SourceDetails& details)
{
    return active && details.description.toString().startsWith ("mod:");
}

void FmMatrixEz::itemDragMove (const SourceDetails& details)
{
    int k = cardAt (details.localPosition);
    // An inactive card has no parameters to modulate, so it is not offered as a target.
    if (k >= 0 && getCardState (k).inactive)
        k = -1;
    if (k != dropCard)
    {
        if (dropCard >= 0)
            repaint (dropFrameArea (dropCard));
        if (k >= 0)
            repaint (dropFrameArea (k));
        dropCard = k;
    }
}

void FmMatrixEz::itemDragExit (const SourceDetails&)
{
    if (dropCard >= 0)
        repaint (dropFrameArea (dropCard));
    dropCard = -1;
}

void FmMatrixEz::itemDropped (const SourceDetails& details)
{
    const int source = sourceOfDescription (details.description.toString());
    const int k = cardAt (details.localPosition);
    if (k >= 0 && store != nullptr)
    {
        // The operator is selected even when the drop adds no row, as on an inactive card.
        if (onSelectOperator)
            onSelectOperator (k);
        const auto targets = cardTargets (k);
        // A source outside the 32 would become a row the engine cannot play.
        if (! targets.isEmpty() && source >= 0 && source < numModSources)
            store->addRowsForSource (source, targets);
    }
    // A drop ends the drag without a separate exit here, so the frame is cleared the same way.
    itemDragExit (details);
}

//==============================================================================
bool FmMatrixEz::applyTypedLevel (int op, const juce::String& text)
{
    // Refused for an inactive card, while another level drag is open, or when no value can be read
    // from the text.
    if (getCardState (op).inactive || controller.gestureOperator() >= 0 || ! palix::parseValueText (text).found)
        return false;
    // Units and blanks are dropped and the rest is read as percent: "75 %" gives 0.75, and "250"
    // is limited to 1.
    const auto digits = text.retainCharacters ("0123456789.");
    const float value = juce::jlimit (0.0f, 1.0f, (float) (digits.getDoubleValue() / 100.0));
    // A complete begin, set and end makes the typed value one undo step, like a drag.
    if (! controller.beginLevelGesture (op))
        return false;
    controller.setLevel (value);
    controller.endLevelGesture();
    refresh (true);
    return true;
}

// Carriers default to 0.8 so that they stay audible; operators in any other role default to
// silence.
float FmMatrixEz::defaultLevel (int op) const
{
    return ez::cardRole (displayedAlgorithm, routing, op) == ez::cardCarrier ? 0.8f : 0.0f;
}

//==============================================================================
// The level fader
FmMatrixEz::Fader::~Fader() = default;

void FmMatrixEz::Fader::mouseDown (const juce::MouseEvent& e)
{
    // The popup click is not passed on to the slider, so it cannot start a level drag.
    if (e.mods.isPopupMenu())
    {
        if (onRightClick)
            onRightClick();
        return;
    }
    AttachedSlider::mouseDown (e);
}

juce::String FmMatrixEz::Fader::getTooltip()
{
    auto tip = AttachedSlider::getTooltip();
    if (extraTip)
        if (const auto extra = extraTip(); extra.isNotEmpty())
            tip += juce::String::fromUTF8 (" \xc2\xb7 ") + extra;
    return tip;
}

juce::Slider::SliderLayout FmMatrixEz::FaderLnf::getSliderLayout (juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    // The same 6 by 168 size as the track drawn in paintChrome; the two must agree for thumb and
    // ticks to line up.
    layout.sliderBounds = { 12, 10, 6, 168 };
    return layout;
}

void FmMatrixEz::FaderLnf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const int op = static_cast<int> (slider.getProperties()["op"]);
    // Wraps any stored number into 0..3, negative ones included: -1 becomes 3.
    const auto colour = operatorColour (((op % 4) + 4) % 4);
    const bool lit = static_cast<bool> (slider.getProperties()["lit"]);
    const float bottom = (float) (y + height);
    const float t = juce::jlimit ((float) y, bottom, sliderPos);
    // The fill runs from the thumb to one pixel above the bottom. With y 10, height 168 and the
    // thumb at 94 it is 83 pixels high. Near zero it is skipped, which also avoids a gradient
    // without length.
    const float f = bottom - 1.0f - t;
    if (lit && f > 0.5f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x33));
        g.fillRect ((float) x - 0.5f, t, (float) width + 1.0f, f);
        g.setGradientFill (juce::ColourGradient::vertical (colour, t, colour.withAlpha ((juce::uint8) 0x4c), t + f));
        g.fillRect ((float) x + 1.0f, t, (float) width - 2.0f, f);
    }
    // Only the thumb is rounded to whole pixels, to keep its edges sharp; the fill follows the
    // exact position.
    const float tr = std::round (t);
    paintFaderThumb (g, { (float) x + (float) width / 2.0f - 9.0f, tr - 6.0f, 18.0f, 12.0f }, colour, lit);
}

//==============================================================================
// The rail
FmMatrixEz::Rail::Rail (FmMatrixEz& v, int o) : view (v), op (o) {}
FmMatrixEz::Rail::~Rail() = default;

void FmMatrixEz::Rail::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (black.withAlpha ((juce::uint8) 0x8c));
    g.fillRect (0.0f, 0.0f, w, h);
    auto* modStore = view.getStore();
    const auto rows = view.selectedRowsOfCard (op);
    if (modStore == nullptr || rows.empty())
        return;
    // One bar stands for all selected rows of the card, showing the depth of the first.
    const auto& row = modStore->getRows()[static_cast<size_t> (rows.front())];
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillRect (0.0f, h / 2.0f - 0.5f, w, 1.0f);
    // The bar grows from the centre: up for positive depth, down for negative, both ways if
    // bipolar. At height 168 a depth of 0.5 gives 82 * 0.5 = 41 pixels, so it spans 43 to 84, or
    // 43 to 125 when bipolar. Zero depth still shows 1.5 pixels.
    const float a = juce::jlimit (-1.0f, 1.0f, row.depth);
    const float m = (h / 2.0f - 2.0f) * std::abs (a);
    const float top = (row.depth > 0.0f || row.bipolar) ? h / 2.0f - m : h / 2.0f;
    const float bottomY = (row.depth < 0.0f || row.bipolar) ? h / 2.0f + m : h / 2.0f;
    g.setColour (modSourceColour (row.modIdx).withAlpha ((juce::uint8) 0xe6));
    g.fillRect (0.5f, top, w - 1.0f, std::max (bottomY - top, 1.5f));
}

juce::String FmMatrixEz::Rail::getTooltip()
{
    juce::String name;
    const auto rows = view.selectedRowsOfCard (op);
    if (view.getStore() != nullptr && ! rows.empty())
        name = modSourceName (view.getStore()->getRows()[static_cast<size_t> (rows.front())].modIdx) + " ";
    return joinWithTipSeparator (name + "MOD DEPTH",
                                 juce::String::fromUTF8 ("drag \xe2\x86\x95 to set how far it moves this level \xc2\xb7 right-click = remove"));
}

void FmMatrixEz::Rail::mouseDown (const juce::MouseEvent& e)
{
    // A depth drag whose release never arrived (the window lost the mouse) ends first.
    if (! dragRows.empty())
        endDepthDrag();
    if (e.mods.isPopupMenu())
    {
        view.showRemoveMenu (op);
        return;
    }
    dragRows.clear();
    auto* modStore = view.getStore();
    const auto rows = view.selectedRowsOfCard (op);
    if (modStore == nullptr || rows.empty())
        return;
    const auto& first = modStore->getRows()[static_cast<size_t> (rows.front())];
    // The rows to move are fixed at the press. During the drag they all receive the same depth,
    // counted from that of the first row.
    for (int r : rows)
        if (modStore->getRows()[static_cast<size_t> (r)].modIdx == first.modIdx)
            dragRows.push_back (r);
    startDepth = first.depth;
    startY = e.position.y;
    // Set before the store is touched, so that a change message cannot make syncRails remove this
    // rail.
    view.railDrag = true;
    modStore->beginAssignGesture ("Mod depth");
    dragWatch.arm (*this);
}

void FmMatrixEz::Rail::mouseDrag (const juce::MouseEvent& e)
{
    auto* modStore = view.getStore();
    if (dragRows.empty() || modStore == nullptr)
        return;
    // Depth is computed from the press position, not step by step, so rounding does not add up.
    // Fifty pixels up from 0.2 gives 0.7, or 0.3 with shift held.
    const float scale = e.mods.isShiftDown() ? 0.002f : 0.01f;
    const float depth = juce::jlimit (-1.0f, 1.0f, (startY - e.position.y) * scale + startDepth);
    // setDepth commits each row (inside the gesture the store throttles its pushes); rows
    // removed meanwhile are skipped by the index check.
    for (int r : dragRows)
        if (r >= 0 && r < modStore->size())
            modStore->setDepth (r, depth);
    repaint();
}

void FmMatrixEz::Rail::mouseUp (const juce::MouseEvent&) { endDepthDrag(); }

// Also runs when no drag was open, for instance on the release after a right-click; the store
// gesture is closed only if rows were being dragged.
void FmMatrixEz::Rail::endDepthDrag()
{
    dragWatch.disarm();
    if (! dragRows.empty() && view.getStore() != nullptr)
        view.getStore()->endAssignGesture();
    dragRows.clear();
    // Must be cleared before syncRails, which returns at once while it is set. That call comes
    // last because it may delete this very rail if no selected rows remain, so no member may be
    // used after it.
    view.railDrag = false;
    view.syncRails();
}

//==============================================================================
// The strip
FmMatrixEz::Strip::Strip (FmMatrixEz& v) : view (v) {}
FmMatrixEz::Strip::~Strip() = default;

int FmMatrixEz::Strip::glyphWidth (int n)
{
    // Clamping the number keeps the row lookup within the table. Four columns give 3 * 10 + 20 =
    // 50 pixels, one column gives 20.
    const auto* row = ez::algorithmRow (juce::jlimit (1, ez::numAlgorithms, n));
    return (row->columns - 1) * 10 + 7 + 13;
}

// Sums the widths of the glyphs before n with one pixel between neighbours. If the first has one
// column, the second starts at 5 + 20 + 1 = 26.
int FmMatrixEz::Strip::glyphX (int n)
{
    n = juce::jlimit (1, ez::numAlgorithms, n);
    int x = 5;
    for (int i = 1; i < n; ++i)
        x += glyphWidth (i) + 1;
    return x;
}

juce::Rectangle<float> FmMatrixEz::Strip::glyphBounds (int n) const
{
    return { (float) glyphX (n), 0.0f, (float) glyphWidth (n), (float) getHeight() };
}

int FmMatrixEz::Strip::algorithmAt (juce::Point<float> p) const
{
    if (p.y < 0.0f || p.y >= (float) getHeight())
        return 0;
    for (int n = 1; n <= ez::numAlgorithms; ++n)
    {
        const float x = (float) glyphX (n);
        // Half a pixel on each side closes the one-pixel gap between glyphs, so moving along the
        // strip does not make the hover flicker to none.
        if (x - 0.5f <= p.x && p.x < x + (float) glyphWidth (n) + 0.5f)
            return n;
    }
    return 0;
}

// Includes the same 3 pixel margin that paint tests against the clip region. Zero, used for no
// glyph, gives an empty area.
juce::Rectangle<int> FmMatrixEz::Strip::glyphRepaintArea (int n) const
{
    if (n < 1 || n > ez::numAlgorithms)
        return {};
    return glyphBounds (n).expanded (3.0f).getSmallestIntegerContainer();
}

void FmMatrixEz::Strip::setHover (int n)
{
    if (n == hovered)
        return;
    repaint (glyphRepaintArea (hovered));
    hovered = n;
    repaint (glyphRepaintArea (hovered));
    // The label belongs to the view and previews the hovered glyph, so it has to follow.
    view.repaint (labelArea());
}

void FmMatrixEz::Strip::mouseMove (const juce::MouseEvent& e) { setHover (algorithmAt (e.position)); }
void FmMatrixEz::Strip::mouseEnter (const juce::MouseEvent& e) { setHover (algorithmAt (e.position)); }
void FmMatrixEz::Strip::mouseDrag (const juce::MouseEvent& e) { setHover (algorithmAt (e.position)); }
void FmMatrixEz::Strip::mouseExit (const juce::MouseEvent&) { setHover (0); }

void FmMatrixEz::Strip::mouseDown (const juce::MouseEvent& e)
{
    // The pressed glyph stays unset, so the matching release selects nothing.
    if (e.mods.isPopupMenu())
        return;
    pressed = algorithmAt (e.position);
    repaint (glyphRepaintArea (pressed));
}

void FmMatrixEz::Strip::mouseUp (const juce::MouseEvent& e)
{
    const int a = pressed;
    pressed = 0;
    repaint (glyphRepaintArea (a));
    // Acts like a button: releasing over another glyph or outside the strip cancels the pick.
    if (a > 0 && algorithmAt (e.position) == a)
    {
        view.controller.selectAlgorithm (a);
        // Updates the cards and the strip at once instead of waiting for the asynchronous
        // parameter callback.
        view.refresh (true);
    }
}

void FmMatrixEz::Strip::paint (juce::Graphics& g)
{
    for (int n = 1; n <= ez::numAlgorithms; ++n)
    {
        const auto b = glyphBounds (n);
        const auto area = juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (b.getX() - 3.0f), (int) std::floor (b.getY() - 3.0f),
                                                                    (int) std::ceil (b.getRight() + 3.0f),
                                                                    (int) std::ceil (b.getBottom() + 3.0f));
        if (! g.clipRegionIntersects (area))
            continue;
        AlgorithmDiagramStyle style;
        style.detailed = (n == displayed || n == pressed);
        style.selected = (n == hovered);
        style.dimmedMask = (unsigned) offMask;
        // Real levels and silent operators are shown on the active glyph alone; the others are
        // drawn at full level as plain wiring previews. Switched-off operators are dimmed in all
        // of them.
        if (n == displayed)
        {
            style.mutedMask = (unsigned) silentMask;
            style.levels = levels;
        }
        else
        {
            style.mutedMask = 0;
            style.levels = { 1.0f, 1.0f, 1.0f, 1.0f };
        }
        paintAlgorithmDiagram (g, b, n, style);
    }
}

void FmMatrixEz::Strip::visitRegions (const Visitor& visit)
{
    const bool custom = displayed < 1 || displayed > ez::numAlgorithms;
    for (int n = 1; n <= ez::numAlgorithms; ++n)
    {
        const auto b = glyphBounds (n);
        visit ({ juce::roundToInt (b.getX()), juce::roundToInt (b.getY()), juce::roundToInt (b.getWidth()),
                 juce::roundToInt (b.getHeight()) },
               "ALG " + juce::String (n), ez::algorithmLabel (n, custom));
    }
}
} // namespace varn

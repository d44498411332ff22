/*
 * Lays out and drives the voicing controls: the on key, the ANALOG knob, seed box, slot board,
 * lane tabs and six amount knobs. Controls write to parameters, and parameter attachments bring
 * changes back, whether they came from a click, the host or an undo. Those callbacks meet in
 * syncToParameters, which dims the controls and resets the readout when the active state flips.
 * The readout is a single text that setReadout replaces, an empty one standing for the default.
 * The panel paints the ANALOG value and the readout itself and handles the mouse on the ANALOG
 * plate, while paintChrome draws the fixed background.
 */
#include "ui/harmonics/VoicingPanel.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/ValueEntry.h"

#include <cmath>

namespace varn
{
namespace
{
// Needed for texts with bytes above 127, such as the middle dot \xc2\xb7: juce::String's plain
// char constructor expects ASCII.
juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
const juce::String usageHint = u8 ("double-click = type a value \xc2\xb7 alt-click = reset to default");

juce::Font barlow (float height, float kerning) { return cachedFont (1, height, true, kerning); }
juce::Font tabular (float height) { return cachedFont (2, height, true, 0.0f); }

// Alpha as the panel stores it: a byte, touched only when it changes.
void setAlphaByte (juce::Component& c, float alpha)
{
    // Compared as bytes because the component keeps its alpha as one. 0.55 gives 140.25, so 140 is
    // stored and reads back as about 0.549; comparing floats would see a change at each call and
    // repaint for nothing.
    const int target = juce::roundToInt (alpha * 255.0f);
    if (juce::roundToInt (c.getAlpha() * 255.0f) != target)
        c.setAlpha ((float) target / 255.0f);
}

constexpr const char* seedIdText = "voicing.seed";
} // namespace

// Panel coordinates, used for hit tests, repaints and tooltip regions. paintChrome and paint draw
// the same places from their own numbers, so moving a plate means changing both.
const juce::Rectangle<int> VoicingPanel::analogPlate { 110, 0, 66, 28 };
const juce::Rectangle<int> VoicingPanel::readoutArea { 164, 34, 132, 14 };
const juce::Rectangle<int> VoicingPanel::voicePlate { 300, 34, 84, 14 };
const juce::Rectangle<int> VoicingPanel::readoutTextBox { 170, 36, 121, 11 };

float VoicingPanel::readoutScale (const juce::Font& font, const juce::String& text)
{
    // Squeezed down to 0.6 as a rule; a longer text (a slot's whole character) is squeezed
    // as far as it takes to show all of it rather than lose its end.
    const float width = cachedTextWidth (font, text);
    // A text 242 wide in the 121 wide box gives 0.5, so the scale allowed is just under that. One
    // 150 wide would fit at about 0.8, and the usual 0.6 stands. The factor 0.999 stays a hair
    // below the exact fit so that rounding does not cut the end; an empty text skips the division.
    const float fit = width > 0.0f ? (float) readoutTextBox.getWidth() / width : 1.0f;
    return std::min (0.6f, fit * 0.999f);
}

//==============================================================================
VoicingPanel::OnKey::OnKey (juce::AudioProcessorValueTreeState& state) : juce::Button ("voicing")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    if (auto* parameter = state.getParameter ("voicing.on"))
    {
        // The toggle state follows the parameter, never the click itself. It is set without a
        // notification because JUCE would send one as a click, and onClick writes the parameter
        // again.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
        {
            if ((v > 0.5f) != getToggleState())
            {
                setToggleState (v > 0.5f, juce::dontSendNotification);
                if (onChangeHook)
                    onChangeHook();
                repaint();
            }
        });
        // onChangeHook is still empty here, so this first update sets the key without reaching the
        // panel, which is still being built.
        attachment->sendInitialUpdate();
    }
}

VoicingPanel::OnKey::~OnKey()
{
    // The attachment goes first: its callback uses this key and the hook, so it must not fire
    // while they are being taken down.
    attachment.reset();
    onChangeHook = nullptr;
}

void VoicingPanel::OnKey::toggleParameter()
{
    // Writes the opposite of the shown state and leaves the key alone; the attachment's callback
    // then turns it. As a complete gesture, the host sees one finished edit. Without the parameter
    // a click does nothing.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (getToggleState() ? 0.0f : 1.0f);
}

void VoicingPanel::OnKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const auto r = getLocalBounds().toFloat();
    paintKeyCap (g, r, on || down, highlighted);
    paintLed (g, { 13.0f, r.getHeight() / 2.0f }, 7.0f, on, 1.5f);
    drawEmbossedText (g, "VOICING", { 22.0f, 0.0f, r.getWidth() - 24.0f, r.getHeight() },
                      juce::Justification::centredLeft, on ? ink : softText, barlow (8.0f, 0.08f));
}

//==============================================================================
VoicingPanel::TextKey::TextKey (const juce::String& caption) : juce::Button (caption)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VoicingPanel::TextKey::~TextKey() = default;

void VoicingPanel::TextKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat();
    paintKeyCap (g, r, down, highlighted);
    drawEmbossedText (g, getName(), { 0.0f, down ? 1.0f : 0.0f, r.getWidth(), r.getHeight() },
                      juce::Justification::centred, highlighted || down ? ink : offCaption, barlow (8.0f, 0.08f));
}

//==============================================================================
VoicingPanel::LaneTab::LaneTab (int laneIndex) : lane (laneIndex & 3)
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

VoicingPanel::LaneTab::~LaneTab() = default;

// Lane C is lane 2, so its text is "mod:30". The drag image, name and colour use the same 28 +
// lane and have to stay in step with it.
juce::String VoicingPanel::LaneTab::dragText() const { return "mod:" + juce::String (28 + lane); }

void VoicingPanel::LaneTab::mouseEnter (const juce::MouseEvent&) { repaint(); }
void VoicingPanel::LaneTab::mouseExit (const juce::MouseEvent&) { repaint(); }

void VoicingPanel::LaneTab::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep arriving during a drag, so `dragging` stops a second startDragging; mouseUp
    // clears it for the next gesture.
    if (dragging || e.mods.isRightButtonDown())
        return;
    // Up to 6 pixels of movement still counts as a click, so a shaky press does not start a drag.
    if (juce::roundToInt (e.getDistanceFromDragStart()) <= 6)
        return;
    dragging = true;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (dragText(), this, makeSourceDragImage (modSourceName (28 + lane), modSourceColour (28 + lane)),
                                  false);
    repaint();
}

void VoicingPanel::LaneTab::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void VoicingPanel::LaneTab::paint (juce::Graphics& g)
{
    const auto c = modSourceColour (28 + lane);
    const bool hover = isMouseOver (true);
    const auto r = getLocalBounds().toFloat();
    const float w = r.getWidth(), h = r.getHeight();
    if (dragging)
        paintGlowAround (g, { 1.0f, 1.0f, w - 2.0f, h - 2.0f }, 3.0f, 0.5f, c);
    paintKeyCap (g, r, dragging, hover);
    g.setColour (withAlphaByte (c, hover || dragging ? 255 : 204));
    g.drawRect (r, 1.0f);
    g.setColour (hover || dragging ? c : juce::Colour (0xff6a625a));
    // Three grip dots centred on the height: from the first top to the last bottom they span 2 *
    // 3.8 + 1.6 = 9.2, and 4.6 is half of that. The letter's area starts at 6, to the right of
    // them.
    for (int i = 0; i < 3; ++i)
        g.fillRect (3.0f, h / 2.0f - 4.6f + 3.8f * (float) i, 1.6f, 1.6f);
    drawEmbossedText (g, juce::String::charToString ((juce::juce_wchar) ('A' + lane)), { 6.0f, 0.0f, w - 6.0f, h },
                      juce::Justification::centred, legibleOnPalette (operatorColour (lane)), barlow (9.0f, 0.0f));
}

//==============================================================================
VoicingPanel::SeedBox::SeedBox (juce::AudioProcessorValueTreeState& t) : tree (t)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The pointer is borrowed from the tree, which must outlive this box. It may be null, and the
    // methods that write the seed check for that.
    parameter = tree.getParameter (seedIdText);
    if (parameter != nullptr)
    {
        // The seed is shown as a whole number, so the box repaints only when the rounded value
        // changes.
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
        {
            const int seed = juce::roundToInt (v);
            if (seed != shownSeed)
            {
                shownSeed = seed;
                repaint();
            }
        });
        attachment->sendInitialUpdate();
    }
}

VoicingPanel::SeedBox::~SeedBox() { attachment.reset(); }

juce::String VoicingPanel::SeedBox::seedText() const
{
    // Seed 42 shows as "0042"; the clamp keeps the text at four digits.
    return juce::String (juce::jlimit (0, 9999, shownSeed)).paddedLeft ('0', 4);
}

void VoicingPanel::SeedBox::resetSeed()
{
    if (parameter != nullptr)
        setParameterWithUndoStep (*this, parameter, parameter->getDefaultValue());
}

// A menu closed without a choice reports 0, which matches neither branch.
void VoicingPanel::SeedBox::handleMenuResult (int item)
{
    if (item == 1)
        openSeedEntry();
    else if (item == 2)
        resetSeed();
}

void VoicingPanel::SeedBox::showSeedMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel()); // the nearest parent's, else the default
    menu.addItem (1, "TYPE VALUE");
    menu.addItem (2, "RESET TO DEFAULT");
    // The menu answers later, when the editor may already be closed and this box deleted; the safe
    // pointer is then null and the answer is dropped.
    juce::Component::SafePointer<SeedBox> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int item)
    {
        if (safe != nullptr)
            safe->handleMenuResult (item);
    });
}

bool VoicingPanel::SeedBox::commitSeedText (const juce::String& text)
{
    if (parameter == nullptr)
        return false;
    return parseTypedValue (*this, parameter, text);
}

void VoicingPanel::SeedBox::openSeedEntry()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    // The entry is centred on the seed box, then pushed back inside the parent. With the box at
    // 348, 36 wide, the centre is 366 and the entry would start at 342; in a panel 384 wide it
    // moves to 336. The inner jmax keeps the upper limit from falling below 0 in a parent smaller
    // than the entry.
    const int w = juce::jmin (48, parent->getWidth()), h = juce::jmin (17, parent->getHeight());
    auto box = juce::Rectangle<int> (w, h).withCentre (getBounds().getCentre());
    box.setPosition (juce::jlimit (0, juce::jmax (0, parent->getWidth() - 48), box.getX()),
                     juce::jlimit (0, juce::jmax (0, parent->getHeight() - 17), box.getY()));
    juce::Component::SafePointer<SeedBox> safe (this);
    // The field opens with the plain number, "42" rather than "0042". The callback may run after
    // this box is gone and then returns false.
    openValueEntry (*parent, box, juce::String (juce::jlimit (0, 9999, shownSeed)), [safe] (const juce::String& text)
    {
        return safe != nullptr && safe->commitSeedText (text);
    }, {}, 4, "0123456789");
}

void VoicingPanel::SeedBox::mouseDown (const juce::MouseEvent& e)
{
    // An alt press only arms the reset; mouseUp carries it out if the pointer has not moved, so an
    // alt-drag changes nothing. Alt is tested before the right button, so both together arm the
    // reset and open no menu.
    motion.press();
    armedReset = false;
    if (e.mods.isAltDown() && parameter != nullptr)
        armedReset = true;
    else if (e.mods.isRightButtonDown())
        showSeedMenu();
}

void VoicingPanel::SeedBox::mouseDrag (const juce::MouseEvent& e) { motion.drag (e); }

void VoicingPanel::SeedBox::mouseUp (const juce::MouseEvent& e)
{
    if (! armedReset)
        return;
    armedReset = false;
    if (! motion.moved (e))
        resetSeed();
}

void VoicingPanel::SeedBox::mouseDoubleClick (const juce::MouseEvent&) { openSeedEntry(); }

void VoicingPanel::SeedBox::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    paintWell (g, getLocalBounds().toFloat(), lcdTop, glass);
    drawEmbossedText (g, "SEED", { 0.0f, 2.0f, w, 9.0f }, juce::Justification::centred, dimText, barlow (8.0f, 0.08f));
    drawSoftBoldText (g, seedText(), { 0.0f, 11.0f, w, 14.0f }, juce::Justification::centred, accent, tabular (9.0f));
}

//==============================================================================
VoicingPanel::VoicingPanel (PALIXAudioProcessor& p) : processor (p), tree (p.parameters)
{
    onKey = std::make_unique<OnKey> (tree);
    seedBox = std::make_unique<SeedBox> (tree);
    board = std::make_unique<SlotBoard> (*this, processor);
    board->getProperties().set ("dragHint",
                                u8 ("SHIFT = FINE  \xc2\xb7  DBL-CLICK = TYPE A VALUE  \xc2\xb7  ALT-CLICK = RESET TO DEFAULT"));
    randomiseKey = std::make_unique<TextKey> ("RANDOMISE GRID");
    reseedKey = std::make_unique<TextKey> ("RE-SEED");
    // The board is added before the lane tabs. Later children lie on top, and the tabs sit over
    // the board's left edge, so the other order would hide them and give the board their mouse
    // events.
    for (juce::Component* c : { (juce::Component*) board.get(), (juce::Component*) onKey.get(),
                                (juce::Component*) seedBox.get(), (juce::Component*) randomiseKey.get(),
                                (juce::Component*) reseedKey.get() })
        addAndMakeVisible (c);

    for (int l = 0; l < 4; ++l)
    {
        laneTabs[(size_t) l] = std::make_unique<LaneTab> (l);
        addAndMakeVisible (*laneTabs[(size_t) l]);
    }

    // The cell covers the knob alone. Its value text stands on the plate beside it and is drawn by
    // the panel's own paint, so a change has to repaint both.
    analogCell = std::make_unique<VarnKnobCell> (tree, "voicing.analog", "ANALOG");
    analogCell->getKnob().onValueChange = [this]
    {
        analogCell->repaint();
        repaint (analogPlate);
        syncToParameters();
    };
    addAndMakeVisible (*analogCell);

    // Ids and captions are matched by index, and resized places the cells in the same order, three
    // to a row. A knob added here needs an entry in both lists and a place there.
    static const char* const ids[] = { "voicing.detune", "voicing.cutoff", "voicing.env",
                                       "voicing.fm",     "voicing.glide",  "voicing.drift" };
    static const char* const captions[] = { "DETUNE", "CUTOFF", "ENV", "FM", "GLIDE", "DRIFT" };
    for (size_t i = 0; i < knobCells.size(); ++i)
    {
        auto cell = std::make_unique<VarnKnobCell> (tree, ids[i], captions[i]);
        cell->showCaption = true;
        cell->captionHeight = 8.0f;
        cell->captionGap = -1.0f;
        cell->captionKerning = 0.08f;
        cell->getKnob().getProperties().set ("valueInside", true);
        addAndMakeVisible (*cell);
        knobCells[i] = std::move (cell);
    }

    // Gives null for an unknown id, so a missing parameter just means no updates. With `initial`
    // set the callback runs before this returns, so whatever it touches has to exist by then.
    const auto attach = [this] (const char* id, std::function<void (float)> fn, bool initial)
    {
        std::unique_ptr<juce::ParameterAttachment> a;
        if (auto* parameter = tree.getParameter (id))
        {
            a = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (fn));
            if (initial)
                a->sendInitialUpdate();
        }
        return a;
    };
    // Made after the child components because the first updates run syncToParameters at once, and
    // that reaches into the tabs, cells and board. Mode and count affect nothing but the default
    // readout, which these updates have already set, so they wait for a real change.
    onAttachment = attach ("voicing.on", [this] (float) { syncToParameters(); }, true);
    analogAttachment = attach ("voicing.analog", [this] (float) { syncToParameters(); }, true);
    modeAttachment = attach ("voice.mode", [this] (float) { resetReadoutUnlessBoardBusy(); }, false);
    countAttachment = attach ("voice.count", [this] (float) { resetReadoutUnlessBoardBusy(); }, false);

    const auto& sep = tipSeparator();
    onKey->setTooltip (tooltipForParameter ("voicing.on", &tree) + "\nclick to switch it on / off");
    randomiseKey->setTooltip ("RANDOMISE GRID" + sep
                              + "fills the DETUNE GRID (the four rows, so the VOICE A..D lanes too) with a fresh random "
                                "set (one undo step); the other knobs stay as they are");
    reseedKey->setTooltip ("RE-SEED" + sep
                           + "draws a new SEED: every slot's CUTOFF / ENV / FM / GLIDE character and the drift change "
                             "(one undo step); the DETUNE GRID stays");
    seedBox->setTooltip (tooltipForParameter (seedIdText, &tree) + "\n" + usageHint);
    for (int l = 0; l < 4; ++l)
    {
        const juce::String L = juce::String::charToString ((juce::juce_wchar) ('A' + l));
        laneTabs[(size_t) l]->setTooltip ("VOICE " + L + sep + "VOICE " + L + ": per voice slot value (grid row " + L
                                          + "), drag onto any knob or a MATRIX row"
                                          + u8 (" \xc2\xb7 each voice reads its own slot's cell, so a chord spreads \xc2\xb7 "
                                                "centre = no change, the row also detunes osc ")
                                          + L + " by DETUNE (DETUNE 0 = a pure mod lane)" + u8 (" \xc2\xb7 live while VOICING is on"));
    }

    onKey->onClick = [this] { onKey->toggleParameter(); };
    // The display is refreshed only when the processor reports that it did something. The same
    // holds for RE-SEED below.
    randomiseKey->onClick = [this]
    {
        if (processor.randomiseVoicingWithUndo())
            refreshDisplay();
    };
    reseedKey->onClick = [this]
    {
        if (processor.reseedVoicingWithUndo())
            refreshDisplay();
    };
    // One switch of the key can call syncToParameters twice, through this hook and through
    // onAttachment. That does no harm, as it acts only on differences from the last state.
    onKey->onChangeHook = [this] { syncToParameters(); };
    syncToParameters();
}

VoicingPanel::~VoicingPanel()
{
    // The hook and the value callback point into the panel: drop them before the children go.
    if (onKey != nullptr)
        onKey->onChangeHook = nullptr;
    if (analogCell != nullptr)
        analogCell->getKnob().onValueChange = nullptr;
}

void VoicingPanel::resetReadoutUnlessBoardBusy()
{
    // While a cell is hovered or dragged the readout shows that cell's text, which a change of
    // mode or voice count must not wipe out.
    if (board->getHovered().kind == 0 && ! board->isDragRunning())
        setReadout ({});
}

void VoicingPanel::refreshDisplay()
{
    board->repaint();
    repaint();
    setReadout ({});
}

// Gives the value in the parameter's own units, snapped to its legal steps; getValue itself is
// 0..1. An unknown id gives 0, so a missing "voicing.on" reads as off.
float VoicingPanel::parameterValue (const juce::String& id) const
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

// Two conditions are kept apart. The lane tabs and the ANALOG knob follow the switch alone, while
// the six knobs and the readout also need ANALOG above 0. With the switch on and ANALOG at 0 the
// tabs are at full strength and the knobs at half.
void VoicingPanel::syncToParameters()
{
    const bool on = parameterValue ("voicing.on") > 0.5f;
    const bool nowActive = on && parameterValue ("voicing.analog") > 0.0f;
    for (auto& tab : laneTabs)
        setAlphaByte (*tab, on ? 1.0f : 0.55f);
    if (analogCell != nullptr)
        setAlphaByte (*analogCell, on ? 1.0f : 0.5f);

    // `initialised` forces the first pass, when `active` may already equal the new state although
    // no knob has been dimmed yet. `active` is set before setReadout because defaultReadout reads
    // it.
    if (nowActive != active || ! initialised)
    {
        initialised = true;
        active = nowActive;
        for (auto& cell : knobCells)
            if (cell != nullptr)
                setAlphaByte (*cell, active ? 1.0f : 0.5f);
        board->repaint();
        repaint (analogPlate);
        repaint (readoutArea);
        setReadout ({});
    }
}

// Built from the current parameters at each call. A mode below 0.5 is mono and names slot 01;
// otherwise a count of 8 gives "ROUND-ROBIN 8 SLOTS" after the prefix, and a count of 1 the
// singular.
juce::String VoicingPanel::defaultReadout() const
{
    if (! active)
        return "VOICING OFF";
    const juce::String prefix = "ANALOG" + u8 (" \xc2\xb7 ");
    if (parameterValue ("voice.mode") < 0.5f)
        return prefix + "MONO PLAYS SLOT 01";
    const int n = juce::jlimit (1, 16, juce::roundToInt (parameterValue ("voice.count")));
    return prefix + "ROUND-ROBIN " + juce::String (n) + (n == 1 ? " SLOT" : " SLOTS");
}

void VoicingPanel::setReadout (const juce::String& text)
{
    // The default is resolved here and stored as text, so a default that has changed, say with the
    // voice count, shows only after another call with an empty text.
    const auto next = text.isEmpty() ? defaultReadout() : text;
    if (next != readout)
    {
        readout = next;
        repaint (readoutArea);
    }
}

void VoicingPanel::resized()
{
    onKey->setBounds (0, 0, 72, 28);
    analogCell->setBounds (80, 0, 28, 28);
    analogCell->getKnob().setBounds (analogCell->getLocalBounds());
    randomiseKey->setBounds (194, 0, 84, 28);
    reseedKey->setBounds (282, 0, 62, 28);
    seedBox->setBounds (348, 0, 36, 28);
    board->setBounds (0, 50, 244, juce::jmax (0, getHeight() - 50));
    // The tabs hang on the board's corner, one per 18 pixel row: lane 2 lies at y = 50 + 14 + 36 =
    // 100. They move with the board but not with a change of its row height.
    for (int l = 0; l < 4; ++l)
        laneTabs[(size_t) l]->setBounds (board->getX() + 2, board->getY() + 14 + 18 * l, 15, 17);
    // Column is i % 3 and row is i / 3, so GLIDE, index 4, goes to x = 250 + 44 = 294 and y = 51 +
    // 45 = 96.
    for (int i = 0; i < 6; ++i)
        knobCells[(size_t) i]->setBounds (250 + 44 * (i % 3), 51 + 45 * (i / 3), 44, 44);
}

// Draws the still background relative to `bounds`, so it can be painted at an offset, while paint
// works in the panel's own coordinates. A plate is two wells, a frame and an inset glass.
void VoicingPanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const float x = bounds.getX(), y = bounds.getY(), h = bounds.getHeight();
    const auto chamferedWell = [&g] (juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
    {
        paintChamferedWellFill (g, r, chamferSize (r, 7.0f), top, bottom);
    };
    chamferedWell ({ x + 110, y, 66, 28 }, cellTop, cellBot);
    chamferedWell ({ x + 112, y + 2, 62, 24 }, lcdTop, glass);
    drawEmbossedText (g, "ANALOG", { x + 112, y + 3, 62, 9 }, juce::Justification::centred, softText, barlow (8.0f, 0.08f));
    chamferedWell ({ x + 164, y + 34, 132, 14 }, cellTop, cellBot);
    chamferedWell ({ x + 165.5f, y + 35.5f, 129, 11 }, lcdTop, glass);
    paintWell (g, { x, y + 50, 244, h - 50 }, cellTop, cellBot);
    chamferedWell ({ x + 300, y + 34, 84, 14 }, cellTop, cellBot);
    chamferedWell ({ x + 301.5f, y + 35.5f, 81, 11 }, lcdTop, glass);
    drawEmbossedText (g, "DRAG A-D ONTO ANY KNOB", { x + 300 + 3, y + 34, 78, 14 }, juce::Justification::centred, softText,
                      barlow (8.0f, 0.0f));
    drawEmbossedText (g, "SLOT", { x + 1, y + 51, 17, 10 }, juce::Justification::centred, dimText, barlow (8.0f, 0.02f));
    paintWell (g, { x + 250, y + 50, 134, h - 50 }, cellTop, cellBot);
}

void VoicingPanel::paint (juce::Graphics& g)
{
    const bool on = parameterValue ("voicing.on") > 0.5f;
    // The knob's current value goes through the cell's own formatting, so the plate reads like the
    // rest of that control.
    const auto analogText = analogCell->textForValue (analogCell->getKnob().getValue());
    drawSoftBoldText (g, analogText, { 112, 12, 62, 14 }, juce::Justification::centred, on ? accent : dimText,
                      tabular (9.0f), true);

    const auto font = fontForText (barlow (8.0f, 0.06f), readout);
    g.setFont (font);
    // No flag tells a hover text from the resting one; comparing with the default decides between
    // the bright and the dim colour.
    g.setColour (readout != defaultReadout() ? ink : dimText);
    g.drawFittedText (readout, readoutTextBox, juce::Justification::centredLeft, 1, readoutScale (font, readout));
}

void VoicingPanel::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (analogPlate.contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                           : juce::MouseCursor::NormalCursor);
}

void VoicingPanel::mouseDown (const juce::MouseEvent& e)
{
    motion.press();
    // The plate is painted rather than a child component, so its clicks arrive here. The reset is
    // only armed, and mouseUp cancels it if the pointer has moved.
    analogResetArmed = analogPlate.contains (e.getPosition()) && e.mods.isAltDown() && ! e.mods.isRightButtonDown();
}

void VoicingPanel::mouseDrag (const juce::MouseEvent& e) { motion.drag (e); }

void VoicingPanel::mouseUp (const juce::MouseEvent& e)
{
    if (analogResetArmed && ! motion.moved (e))
        analogCell->resetToDefault();
    analogResetArmed = false;
}

void VoicingPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Alt is left out because an alt-click resets the value; two quick ones would otherwise open
    // the entry field as well.
    if (analogPlate.contains (e.getPosition()) && ! e.mods.isAltDown())
        analogCell->openValueEntry();
}

// Reports the three painted areas with their tooltips, which they cannot hold themselves as they
// are not components. Only the ANALOG plate is given a name; the other two pass an empty one.
void VoicingPanel::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    visit (analogPlate, "ANALOG", tooltipForParameter ("voicing.analog", &tree) + "\n" + usageHint);
    visit (readoutArea, {}, "VOICING READOUT" + sep + "hover a cell: its slot, osc and value (and what it is worth in cents)");
    visit (voicePlate, {},
           "VOICE A-D" + sep
               + u8 ("drag a row's tab (A, B, C or D) onto any knob to assign that row as a mod source, or pick "
                     "VOICE A..D in a MATRIX row \xc2\xb7 each voice reads its own slot's value of the row (centre = no "
                     "change), so chords spread"));
}
} // namespace varn

// The harmonic section as a component: its children and their wiring, the layout, the static
// chrome, what it paints over its children, its tooltips and help regions, and the ZOOM box.
#include "ui/harmonics/HarmonicSection.h"

#include "params/ParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/base/DrawKit.h"
#include "ui/base/ModDropSlider.h"
#include "ui/base/OutsideNames.h"
#include "ui/harmonics/UserWaveFiles.h"
#include "ui/osc/SourcePanelHost.h"

#include <cmath>

namespace varn
{
namespace
{
    // Source texts hold UTF-8 characters such as · and ↕. juce::String's plain char constructor
    // expects ASCII, so a literal with such characters has to pass through here to read correctly.
    juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }

    const juce::Colour dimCaption { 0xffa59e98 };

    // The first string of a pair is the key that tipFor looks up. For the tabs and the ALL / EVEN
    // / ODD keys the button text itself is that key, so renaming a button without its entry here
    // leaves it without a tooltip.
    const std::pair<const char*, const char*> controlTips[] = {
        { "WAVE",
          "the selected osc's wavetable · click: presets (BASIC, CHARACTER, HARMONICS, FORMANT), USER waves, SPECIAL "
          "(SAMPLE, GRANULAR, WAVETABLE, FORMANT, PLUCK, NOISE, AUDIO IN), IMPORT / EXPORT WAV, COPY WAVE / SAVE AS "
          "SHAPE (for the LFOs) · drag the waveform glyph out to export · drop a WAV here to import · on a wave the "
          "glyph also shows where a note starts: white line = START, shaded = the RND spread, yellow = where the last "
          "note really started (the special sources show their own icon)" },
        { "PREVIOUS WAVE",
          "step to the previous entry of the wave menu (presets, USER waves, then the SPECIAL sources SAMPLE, "
          "GRANULAR, WAVETABLE, FORMANT, PLUCK, NOISE, AUDIO IN; wraps)" },
        { "NEXT WAVE",
          "step to the next entry of the wave menu (presets, USER waves, then the SPECIAL sources SAMPLE, GRANULAR, "
          "WAVETABLE, FORMANT, PLUCK, NOISE, AUDIO IN; wraps)" },
        { "SAVE WAVE", "save these partials as a USER wave (.varnwt)" },
        { "ZOOM",
          "how many partials the bars show: 16 / 32 / 64 / 128 / 256 · drag ↕ or wheel to change · double-click = "
          "type a value · alt-click = reset to default" },
        { "AMP", "the bars edit each partial's amplitude" },
        { "PHASE", "the bars edit each partial's phase (the other set shows as a ghost)" },
        { "VOICING",
          "analog character: every voice SLOT is slightly different (a detune grid per osc, a cutoff / envelope / FM "
          "/ glide variance, drift), the VOICE A..D mod sources (the grid rows, one value per slot), and round-robin "
          "allocation — chords and repeated notes never sound identical · saved with the preset, off by default" },
        { "SOUND SETTINGS",
          "this source's SETTINGS: the osc's SYNC / RING pickers + RING MIX, its UNISON WIDTH and, for FORMANT, the "
          "start PHASE + random RND · click again or press Esc to go back to the sound controls" },
        { "ALL", "drawing touches every partial" },
        { "EVEN", "drawing touches only even partials (2, 4, 6…)" },
        { "ODD", "drawing touches only odd partials (1, 3, 5…)" },
    };
} // namespace

juce::String HarmonicSection::tipFor (const juce::String& title)
{
    // A linear search with an exact, case-sensitive match. The title is put in front of the help
    // text, so the key is also what the user reads.
    for (const auto& [name, help] : controlTips)
        if (title == name)
            return joinWithTipSeparator (title, u8 (help));
    // An unlisted title gives an empty string, which JUCE takes as no tooltip.
    return {};
}

//==============================================================================
HarmonicSection::HarmonicSection (PALIXAudioProcessor& p) : processor (p), tree (p.parameters)
{
    getProperties().set ("dragHint", u8 ("DRAG ACROSS THE BARS TO PAINT  ·  RIGHT-CLICK = SHAPES"));
    // The children inherit this look from the section. It is a member, so the destructor has to
    // detach it before it goes.
    setLookAndFeel (&lnf);

    // Item ids equal the factory wave ids 1 to 33, so onChange can hand the selected id straight
    // to loadFactoryWave. They start at 1 because a ComboBox reserves 0 for "nothing selected",
    // and they stay clear of the user wave ids from 2000 up.
    for (int id = 1; id <= 33; ++id)
        waveCombo.addItem (factoryWaveName (id), id);
    waveCombo.setTextWhenNothingSelected ("CUSTOM");
    waveCombo.setColour (juce::ComboBox::textColourId, juce::Colours::white);

    waveCombo.onShowFolder = []
    {
        // An empty path means there is no folder to show. Otherwise it is created first, so a
        // folder deleted while the editor was open can still be revealed.
        const auto folder = wavetablesFolder();
        if (folder.getFullPathName().isEmpty())
            return;
        folder.createDirectory();
        folder.revealToUser();
    };
    waveCombo.listUserWaves = [] { return userwave::listWaves (wavetablesFolder()); };
    waveCombo.countLeftOutUserWaves = [] { return outsidenames::leftOutNamesIn (wavetablesFolder()); };
    // The listed file itself, while it is still one the listing takes.
    waveCombo.onUserWave = [this] (const juce::File& file, const juce::String& name)
    {
        // The menu may have been built a while ago, so the file is checked again before loading.
        // It is remembered as this osc's user wave after a successful load, which leaves the old
        // entry in place on failure. The mask keeps the index inside the four-element array.
        if (userwave::isListedWaveFile (wavetablesFolder(), file) && loadUserWave (file, name))
            userWaveFile[(size_t) (osc & 3)] = file;
    };
    waveCombo.onImportWav = [this] { chooseWaveImport(); };
    waveCombo.onExportWav = [this] { chooseWavExport(); };
    waveCombo.makeDragFile = [this] { return exportWaveForDrag(); };
    waveCombo.extendMenu = [this] (juce::PopupMenu& menu) { addShapeItems (menu); };
    waveCombo.onExtraItem = [this] (int id) { performShapeItem (id); };
    // The source numbers used throughout this class: 0 WAVE, 1 NOISE, 2 AUDIO IN, 3 PLUCK, 4
    // FORMANT, 5 SAMPLE, 6 GRANULAR, 7 WAVETABLE. The tests here, the setSource calls below,
    // fillPreview and sourceIconPath have to agree on them.
    waveCombo.isNoiseSource = [this] { return sourceType() == 1; };
    waveCombo.isAudioInSource = [this] { return sourceType() == 2; };
    waveCombo.isPluckSource = [this] { return sourceType() == 3; };
    waveCombo.isFormantSource = [this] { return sourceType() == 4; };
    waveCombo.isSampleSource = [this] { return sourceType() == 5; };
    waveCombo.isGranularSource = [this] { return sourceType() == 6; };
    waveCombo.isWavetableSource = [this] { return sourceType() == 7; };
    waveCombo.onNoise = [this] { setSource (1); };
    waveCombo.onAudioIn = [this] { setSource (2); };
    waveCombo.onPluck = [this] { setSource (3); };
    waveCombo.onFormant = [this] { setSource (4); };
    waveCombo.onSample = [this] { setSource (5); };
    waveCombo.onGranular = [this] { setSource (6); };
    waveCombo.onWavetable = [this] { setSource (7); };
    waveCombo.onReselect = [this]
    {
        // Does something just on an osc that plays a special source, and once the source
        // attachment exists.
        if (isSpecialSource() && srcListener != nullptr)
        {
            pushFirst();
            // Puts the source parameter back to 0, which is WAVE. The complete gesture wraps the
            // change in a begin and an end, so a host sees one finished edit.
            srcListener->setValueAsCompleteGesture (0.0f);
        }
    };
    waveCombo.onChange = [this] { loadFactoryWave (waveCombo.getSelectedId()); };

    // The broadcasters belong to the processor and keep a raw pointer to this section, so the
    // destructor has to take both registrations back.
    processor.sampleChangeBroadcaster.addChangeListener (this);
    processor.wavetableChangeBroadcaster.addChangeListener (this);
    if (const auto folder = wavetablesFolder(); folder.getFullPathName().isNotEmpty())
        folder.createDirectory();

    waveCombo.setTooltip (tipFor ("WAVE"));
    prevArrow.setTooltip (tipFor ("PREVIOUS WAVE"));
    nextArrow.setTooltip (tipFor ("NEXT WAVE"));
    saveChip.setTooltip (tipFor ("SAVE WAVE"));
    addAndMakeVisible (waveCombo);
    addAndMakeVisible (prevArrow);
    addAndMakeVisible (nextArrow);
    addAndMakeVisible (saveChip);
    prevArrow.direction = -1;
    nextArrow.direction = 1;
    saveChip.onClick = [this] { saveUserWave(); };
    prevArrow.onClick = [this] { stepWave (-1); };
    nextArrow.onClick = [this] { stepWave (1); };

    zoomBox.compact = true;
    zoomBox.getText = [this] { return juce::String (zoom); };
    // The box reports a number of steps, not of partials: from 32, a delta of 1 gives 64.
    zoomBox.onStep = [this] (int delta) { stepZoom (delta); };
    zoomBox.getColour = [this] { return legibleOnPalette (oscColour()); };
    zoomBox.onTypedValue = [this] (const juce::String& text) { return typeZoom (text); };
    zoomBox.onAltClick = [this] (const juce::MouseEvent&) { setZoom (16); };
    zoomBox.setTooltip (tipFor ("ZOOM"));
    addAndMakeVisible (zoomBox);

    // The order is that of the View enum. The loop compares the index with viewVoicing, and the
    // click handlers below address the tabs by position, so a reordering has to touch all three
    // places.
    const char* tabNames[] = { "AMP", "PHASE", "SETTINGS", "VOICING" };
    for (int i = 0; i < 4; ++i)
    {
        auto& tab = viewTabs[(size_t) i];
        tab.setButtonText (tabNames[i]);
        tab.setTooltip (tipFor (tabNames[i]));
        if (i != viewVoicing)
            tab.litColour = [this] { return oscColour(); };
    }
    viewTabs[0].onClick = [this] { view = viewSound; refreshViewTabs(); };
    // A special source has no partial bars and so no phase bars. Its PHASE click falls back to the
    // sound view.
    viewTabs[1].onClick = [this] { view = isSpecialSource() ? viewSound : viewPhase; refreshViewTabs(); };
    viewTabs[2].onClick = [this] { view = viewSettings; refreshViewTabs(); };
    viewTabs[3].onClick = [this] { view = viewVoicing; refreshViewTabs(); };

    // The panel's bounds start at the header and also cover the tab row. It is added before the
    // tabs so that they lie in front of it and stay clickable, while the selector, arrows and save
    // chip, added earlier, lie behind it.
    voicingPanel = std::make_unique<VoicingPanel> (processor);
    addChildComponent (*voicingPanel);
    for (auto& tab : viewTabs)
        addAndMakeVisible (tab);
    cog.setTooltip (tipFor ("SOUND SETTINGS"));
    cog.litColour = [this] { return oscColour(); };
    // The cog toggles: a second click returns to the sound view, whatever view was open before
    // SETTINGS.
    cog.onClick = [this] { setView (view == viewSettings ? viewSound : viewSettings); };
    addAndMakeVisible (cog);

    // The index of a key is the draw mode it sets: 0 ALL, 1 EVEN, 2 ODD.
    const char* keyNames[] = { "ALL", "EVEN", "ODD" };
    for (int i = 0; i < 3; ++i)
    {
        auto& key = drawKeys[(size_t) i];
        key.setButtonText (keyNames[i]);
        key.setTooltip (tipFor (keyNames[i]));
        key.litColour = [this] { return oscColour(); };
        key.onClick = [this, i] { setDrawMode (i); };
        addAndMakeVisible (key);
    }
    drawKeys[0].setToggleState (true, juce::dontSendNotification);
    drawMode = 0;
    view = viewSound;

    refreshViewTabs();
    zoom = 16;
    repaint();
    invalidateChrome (*this);
    rebuildSettingsView();
    attachSourceParameters();
    pullHarmonics();
    // 33 ms makes about 30 ticks a second. This also paces the spectrum hand-overs while the mouse
    // draws.
    startTimer (33);
}

HarmonicSection::~HarmonicSection()
{
    // Unregistering comes first, so that no change message can reach a half-dismantled section.
    processor.sampleChangeBroadcaster.removeChangeListener (this);
    processor.wavetableChangeBroadcaster.removeChangeListener (this);
    closeBoxes();
    // A spectrum still waiting for a tick would be lost with the timer, so it is forced out now.
    if (pushPending)
        pushSpectrum (true);
    // A stroke or a depth drag cut short by the editor closing ends as its release would: the
    // depth gesture closes and the stroke is its undo step.
    finishStroke();
    // JUCE requires a look to be detached before it is destroyed, and lnf is destroyed as a member
    // right after this body.
    setLookAndFeel (nullptr);
    sourcePanel.reset();
    linkPanel.reset();
    phaseCell.reset();
    rndCell.reset();
    widthCell.reset();
    disconnectModStoreClient (*this);
    stopTimer();
}

void HarmonicSection::parentHierarchyChanged()
{
    // JUCE calls this whenever the section or one of its parents is moved in the hierarchy, so it
    // can run several times. The modulation flags are read again when the connection returns a
    // store.
    if (connectModStoreClient (*this, *this, *this) != nullptr)
        refreshHarmModFlag();
}

juce::Colour HarmonicSection::oscColour() const { return operatorColour (osc); }

//==============================================================================
juce::Rectangle<int> HarmonicSection::panelArea() const
{
    // In the bar views a special source's panel takes over the row at y 42; otherwise that row
    // holds tabs or a caption and the panel starts below it. Both end 7 px above the bottom edge:
    // at a height of 300 the panel is 251 px high from 42, or 235 px from 58.
    const int top = isSpecialSource() && (view == viewSound || view == viewPhase) ? 42 : 58;
    return { 8, top, 384, juce::jmax (getHeight() - top - 7, 60) };
}

// Ends at the same bottom margin as panelArea: at a height of 300 it is 232 px high and stops at
// 293.
juce::Rectangle<int> HarmonicSection::barArea() const { return { 8, 61, 384, barHeight() }; }

void HarmonicSection::resized()
{
    // The layout is fixed across a 384 px column from x 8 to 392; just the heights follow the
    // component. The wells in paintChrome repeat these coordinates as plain numbers, so moving a
    // control here means moving its well there.
    saveChip.setBounds (8, 8, 30, 28);
    waveCombo.setBounds (46, 8, 274, 28);
    prevArrow.setBounds (327, 8, 30, 28);
    nextArrow.setBounds (362, 8, 30, 28);
    layoutViewTabs();
    for (int i = 0; i < 3; ++i)
        drawKeys[(size_t) i].setBounds (288 + 24 * i, 42, 22, 14);
    zoomBox.setBounds (366, 42, 26, 14);
    // The pointers are tested because the panels and cells exist only at times, and JUCE may call
    // resized at any of them.
    if (linkPanel != nullptr)
        linkPanel->setBounds (panelArea());
    // The same rectangle is passed to VoicingPanel::paintChrome, so the two have to change
    // together.
    if (voicingPanel != nullptr)
        voicingPanel->setBounds (8, 8, 384, juce::jmax (getHeight() - 15, 120));
    placeCells (panelArea().getY());
    if (sourcePanel != nullptr)
        sourcePanel->setBounds (panelArea());
}

void HarmonicSection::placeCells (int top)
{
    // The positions are relative to the panel's top: with the SETTINGS panel at 58, PHASE and RND
    // sit at y 112 and WIDTH at 130.
    if (phaseCell != nullptr)
        phaseCell->setBounds (244, top + 54, 41, 14);
    if (rndCell != nullptr)
        rndCell->setBounds (316, top + 54, 34, 14);
    if (widthCell != nullptr)
        widthCell->setBounds (272, top + 72, 41, 14);
}

//==============================================================================
void HarmonicSection::paintChrome (juce::Graphics& g)
{
    // This picture may be held in a cache. Whatever it depends on, such as the view, the source,
    // the osc letter or the zoom, needs an invalidateChrome when it changes, as setZoom does; a
    // repaint alone could show the old picture.
    const bool special = isSpecialSource();
    const auto wellIn = [&g] (juce::Rectangle<float> r) { paintWell (g, r, slot, slot); };
    if (view == viewVoicing)
    {
        wellIn (special ? juce::Rectangle<float> (8, 42, 130, 14) : juce::Rectangle<float> (8, 42, 155, 14));
        VoicingPanel::paintChrome (g, { 8.0f, 8.0f, 384.0f, (float) juce::jmax (getHeight() - 15, 120) });
        return;
    }
    // A special source in the sound view gets no well, because its panel starts at y 42 and fills
    // this row.
    if (! special)
        wellIn ({ 8, 42, 155, 14 });
    else if (view == viewSettings)
        wellIn ({ 318, 42, 50, 14 });

    if (view == viewSettings)
    {
        // The caption moves left for a special source, whose row has no tab well there.
        // visitRegions repeats both rectangles for the help text and has to match them.
        drawEmbossedText (g, "SELECTED OSC " + letter() + u8 (" · SETTINGS"),
                          special ? juce::Rectangle<float> (10, 42, 158, 14) : juce::Rectangle<float> (170, 42, 158, 14),
                          juce::Justification::centredLeft, dimCaption, cachedFont (fontKind::barlow, 8.0f, true, 0.08f));
        LinkPanel::paintChrome (g, panelArea(), startPhaseApplies() ? 3 : 2);
        return;
    }
    if (special)
    {
        // The panel draws only its live parts; its static face is part of the section's chrome.
        if (sourcePanel != nullptr)
            paintSourcePanelChrome (sourceType(), g, panelArea().toFloat());
        return;
    }

    // Frames the three draw keys, which span x 288 to 358, with 2 px to spare on either side.
    wellIn ({ 286, 42, 74, 14 });
    const float barH = (float) barHeight();
    // Up to 64 partials get a well apiece. At 128 the pitch would be 3 px and at 256 just 1.5 px,
    // too narrow for separate wells, so one bed serves them.
    if (zoom <= 64)
    {
        const int gap = zoom <= 32 ? 2 : 1;
        // The extra gap in the width lets the last bar end exactly at the right edge. At zoom 16
        // the gap is 2 and the pitch 386 / 16 = 24.125: bar 0 covers 0 to 22, and bar 15 runs from
        // 362 to 384. Rounding both edges from the same product keeps errors from adding up.
        const double p = (384.0 + gap) / zoom;
        for (int i = 0; i < zoom; ++i)
        {
            const int x0 = (int) std::round (i * p), x1 = (int) std::round ((i + 1) * p);
            paintWell (g, { 8.0f + (float) x0, 61.0f, (float) juce::jmax (x1 - gap - x0, 1), barH }, glass, bedBot);
        }
    }
    else
        paintWell (g, { 8.0f, 61.0f, 384.0f, barH }, glass, bedBot);
}

void HarmonicSection::paint (juce::Graphics& g)
{
    paintChromeUnlessCached (g);
    // The bars change with each stroke, so they are painted live over the chrome and not as part
    // of it.
    if (! isSpecialSource() && (view == viewSound || view == viewPhase))
        paintBars (g);
}

void HarmonicSection::paintOverChildren (juce::Graphics& g)
{
    // This paints after the children, which is why the glyph can lie on the selector and the
    // preview on the link panel. The VOICING panel covers the header, so the glyph must not appear
    // there.
    if (view == viewVoicing)
        return;
    WavePreview preview;
    const bool hasPreview = fillPreview (preview);
    if (view == viewSettings)
        paintSettingsPreview (g, hasPreview ? &preview : nullptr);

    const auto combo = waveCombo.getBounds();
    // The 26 px glyph and the 14 px icon share the centre x + 13. Both stay inside the strip that
    // WaveCombo::isOnHandle takes as the drag-out handle.
    const float x = (float) combo.getX() + 10.0f;
    const float cy = (float) combo.getCentreY();
    // The source is tested before the preview, since FORMANT and WAVETABLE have a preview too but
    // show their icon here.
    if (isSpecialSource())
        paintSourceIcon (g, sourceType(), { x + 6.0f, cy - 7.0f, 14.0f, 14.0f }, oscColour(), true);
    else if (hasPreview)
        paintStartGlyph (g, { x, cy - 6.0f, 26.0f, 12.0f }, preview, startMarks(), oscColour());

    if (dropOverlay)
        paintDropOverlay (g);
}

bool HarmonicSection::fillPreview (WavePreview& preview) const
{
    const int type = sourceType();
    if (type == 0)
    {
        // Copies the lowest 32 of the 256 partials, so a wave with content just above them
        // previews as a flat line.
        std::copy (amplitudes, amplitudes + 32, preview.amplitude);
        std::copy (phases, phases + 32, preview.phase);
        preview.mode = 0;
    }
    else if (type == 4 || type == 7)
        preview.mode = 1;
    else
        return false;
    // Has to come after the copies, because it computes the samples and their peak from them.
    preview.fill();
    return true;
}

void HarmonicSection::paintSettingsPreview (juce::Graphics& g, const WavePreview* preview)
{
    const float top = (float) panelArea().getY();
    juce::Graphics::ScopedSaveState save (g);
    // The clip lies 1 px inside the frame drawn below, so curves and handles cannot run over the
    // surroundings. The saved state lifts it again on each way out.
    g.reduceClipRegion (211, (int) top + 7, 174, 40);
    if (preview != nullptr)
    {
        const juce::Rectangle<float> screen (215.0f, top + 11.0f, 166.0f, 32.0f);
        paintStartScreen (g, { 210.0f, top + 6.0f, 176.0f, 42.0f }, screen, *preview, startMarks(), oscColour(), {});
        paintLinkOverlay (g, screen, *preview);
        return;
    }
    const auto icon = sourceIconPath ({ 221.0f, top + 11.0f, 154.0f, 32.0f });
    // The outline is stroked twice: a wide, faint line as a glow, then a thin one at full strength
    // on top.
    g.setColour (withAlphaByte (oscColour(), 56));
    g.strokePath (icon, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (oscColour());
    g.strokePath (icon, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void HarmonicSection::paintLinkOverlay (juce::Graphics& g, juce::Rectangle<float> screen, const WavePreview& preview)
{
    if (sourceType() == 4 || linkPanel == nullptr)
        return;
    // A negative pick means no sync source; otherwise it is the index of the osc, whose colour
    // marks the lines.
    const int syncFrom = linkPanel->getSyncPicker().getPicked();
    if (syncFrom >= 0)
    {
        g.setColour (withAlphaByte (operatorColour (syncFrom), 0xcc));
        for (int k = 1; k <= 2; ++k)
        {
            // The screen shows two cycles, so the lines mark the middle and the end. The second is
            // pulled in by a further 0.8 px to keep its 1 px width inside the screen: with a right
            // edge of 381 it covers 379.7 to 380.7.
            const float x = screen.getX() + screen.getWidth() * (float) k / 2.0f - 0.5f - (k == 2 ? 0.8f : 0.0f);
            for (float y = screen.getY(); y < screen.getBottom(); y += 4.0f)
                g.fillRect (x, y, 1.0f, 2.0f);
        }
    }
    const int ringFrom = linkPanel->getRingPicker().getPicked();
    if (ringFrom >= 0)
    {
        const float mix = (float) linkPanel->getMixFader().getValue();
        juce::Path ringCurve;
        const float half = screen.getHeight() / 2.0f - 1.0f;
        for (int i = 0; i < 128; ++i)
        {
            const float x = screen.getX() + (float) i * screen.getWidth() / 127.0f;
            // The wave, scaled to its peak, times a cosine that makes one and a half turns over
            // the screen. The cosine's rate is fixed, so the curve indicates ring modulation and
            // does not follow the other osc's pitch.
            const float y = screen.getCentreY()
                            - std::cos (1.5f * juce::MathConstants<float>::pi * 2.0f * (float) i / 127.0f)
                                  * (preview.sample[i] / preview.peak) * half;
            if (i == 0)
                ringCurve.startNewSubPath (x, y);
            else
                ringCurve.lineTo (x, y);
        }
        // A mix of 0 still leaves an opacity of 0.18, so the chosen ring source stays visible; a
        // mix of 1 gives 0.68.
        g.setColour (operatorColour (ringFrom).withAlpha (juce::jlimit (0.0f, 1.0f, 0.5f * mix + 0.18f)));
        g.strokePath (ringCurve, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

juce::Path HarmonicSection::sourceIconPath (juce::Rectangle<float> area) const
{
    const int type = sourceType();
    if (type == 7)
    {
        juce::Path path;
        for (int line = 0; line < 3; ++line)
        {
            const float y0 = area.getY() + area.getHeight() * (0.3f + 0.2f * (float) line);
            for (int i = 0; i <= 48; ++i)
            {
                const float t = (float) i / 48.0f;
                const auto pt = juce::Point<float> (area.getX() + t * area.getWidth(),
                                                    y0 - std::sin (t * juce::MathConstants<float>::twoPi) * area.getHeight() * 0.15f);
                if (i == 0)
                    path.startNewSubPath (pt);
                else
                    path.lineTo (pt);
            }
        }
        return path;
    }
    if (type < 1 || type > 6)
        return {};
    // The stroke part of the source's icon in its unit square, fitted to the area.
    auto path = sourceIconPaths (type).first;
    // Keeps the icon's proportions: in the 154 x 32 area of the settings preview it becomes a 32
    // px square in the middle.
    path.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                             .getTransformToFit ({ 0.0f, 0.0f, 1.0f, 1.0f }, area));
    return path;
}

//==============================================================================
void HarmonicSection::visitRegions (const Visitor& visit)
{
    // No regions are reported here in this view, since the bars and the caption are not on show.
    if (view == viewVoicing)
        return;
    const bool special = isSpecialSource();
    if (view == viewSettings)
    {
        const auto caption = special ? juce::Rectangle<int> (10, 42, 158, 14) : juce::Rectangle<int> (170, 42, 158, 14);
        visit (caption, "SELECTED OSC",
               joinWithTipSeparator ("SELECTED OSC " + letter() + u8 (" · SETTINGS"),
                                     "SYNC / RING / PHASE of the selected osc (click an osc cap on the FM matrix to switch)"));
        return;
    }
    if (special)
        return;
    visit (barArea(), {},
           joinWithTipSeparator (phaseShowing ? "PHASE BARS" : "PARTIAL BARS",
                                 u8 ("drag to draw · drop a MOD chip on a bar to modulate it · right-click = EDIT (clear / "
                                     "generate / randomise; CLEAR LEFT / RIGHT OF and CLEAR the partial under the mouse; on "
                                     "PHASE the same rows reset / set phases) + SHAPES (copy / paste with the mod curves), on "
                                     "a modulated bar also REMOVE")));
}

//==============================================================================
int HarmonicSection::zoomIndexOf (int z) noexcept
{
    // Rounds down to a step: 100 gives index 2, which is 64, and values below 16 or above 256 land
    // on the first or last step. The limits repeat zoomSteps, so a changed step needs a changed
    // limit.
    if (z < 32)
        return 0;
    if (z < 64)
        return 1;
    if (z < 128)
        return 2;
    if (z < 256)
        return 3;
    return 4;
}

int HarmonicSection::zoomForTyped (int number) noexcept
{
    // Picks the nearest step, unlike zoomIndexOf: 100 becomes 128. The strict comparison over
    // rising steps leaves a tie with the smaller one, so 24 becomes 16.
    int best = zoomSteps[0];
    for (const int z : zoomSteps)
        if (std::abs (z - number) < std::abs (best - number))
            best = z;
    return best;
}

void HarmonicSection::setZoom (int z)
{
    // A value between two steps snaps down, so zoom is one of zoomSteps afterwards. The wells
    // depend on it, hence the new chrome.
    zoom = zoomSteps[zoomIndexOf (z)];
    repaint();
    invalidateChrome (*this);
}

void HarmonicSection::stepZoom (int delta) { setZoom (zoomSteps[juce::jlimit (0, 4, zoomIndexOf (zoom) + delta)]); }

bool HarmonicSection::typeZoom (const juce::String& text)
{
    // Signs, spaces and decimal points are refused along with empty text, and the zoom stays as it
    // was.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return false;
    // Nine digits fit an int, so a longer entry cannot overflow. It is cut short and still ends up
    // at 256, unless it starts with zeros.
    setZoom (zoomForTyped (text.substring (0, 9).getIntValue()));
    return true;
}

void HarmonicSection::setDrawMode (int mode)
{
    drawMode = juce::jlimit (0, 2, mode);
    // Setting the three keys together makes them act as a radio group. Without
    // dontSendNotification a toggle would count as a click and call back into this method.
    for (int i = 0; i < 3; ++i)
        drawKeys[(size_t) i].setToggleState (i == drawMode, juce::dontSendNotification);
    repaint();
}

juce::StringArray HarmonicSection::userWaveNames() const { return userwave::listNames (wavetablesFolder()); }

//==============================================================================
float WavePreview::valueAt (float x) const noexcept
{
    // A rising ramp from -1 to just under 1 that restarts at each whole cycle; floor makes it hold
    // for negative x as well.
    if (mode == 1)
        return 2.0f * (x - std::floor (x)) - 1.0f;
    float sum = 0.0f;
    // Partials under 0.003 are skipped to save their sine, as they would hardly show. Phases are
    // in cycles, so 0.25 shifts a partial by a quarter turn.
    for (int k = 1; k <= 32; ++k)
        if (amplitude[k - 1] >= 0.003f)
            sum += amplitude[k - 1] * std::sin (juce::MathConstants<float>::twoPi * ((float) k * x + phase[k - 1]));
    return sum;
}

void WavePreview::fill() noexcept
{
    // The small floor lets painters divide by the peak even when the wave is silent. The ramp's
    // peak is known to be 1.
    peak = mode == 1 ? 1.0f : 1.0e-6f;
    for (int i = 0; i < 128; ++i)
    {
        // Dividing by 127 makes the last sample fall exactly on x = 2, the end of the second
        // cycle.
        sample[i] = valueAt (2.0f * (float) i / 127.0f);
        if (mode == 0)
            peak = juce::jmax (peak, std::abs (sample[i]));
    }
}
} // namespace varn

/*
 * Shows one table of waveform frames as a large wave view and a strip of thumbnails, lets the user
 * pick a frame, hear it, and import it alone or together with its table. Every way of choosing a
 * frame ends in selectFrame, which clamps the index, turns the frame into 256 amplitudes and
 * phases through analyse, sends them to the audition callbacks and repaints what changed. Sound
 * has two independent states: previewHeld, for a held button or SPACE, and auditionOn, which lasts
 * while the picker is open. openWaveFramePicker wires the callbacks, shows the picker in a
 * call-out and starts the audition last. Importing and cancelling end both states before the box
 * is dismissed.
 */
#include "ui/osc/WaveFramePicker.h"

#include "params/ParameterHelp.h"
#include "platform/KeyState.h"
#include "processor/PluginProcessor.h"
#include "ui/base/CallOut.h"
#include "ui/editor/ImportAlert.h"
#include "ui/harmonics/WaveImport.h"
#include "ui/base/Fonts.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <cmath>

namespace varn
{
namespace
{
// Upper limit on thumbnails in the strip. stripFrame divides by 31.0, which is this value less
// one, so the two have to change together.
constexpr int maxCells = 32;
// Width shared out among the cells: the 304 pixel strip less a 3 pixel margin at either end.
// Painting and hit testing add or subtract that 3 themselves.
constexpr float stripSpan = 298.0f;

// Fonts come from the shared cache, since paint asks for them on every repaint.
juce::Font barlowBold (float height, float kerning) { return cachedFont (fontKind::barlow, height, true, kerning); }
} // namespace

// An action of 1 falls back to 0 when there is no table import, so RETURN and the orange key have
// something to act on. The test reads the member, because the parameter has been moved from by
// then; onImportTable must therefore be declared before defaultAction.
WaveFramePicker::WaveFramePicker (TablePtr t, int initialFrame, FrameImport frameImport, std::function<void()> tableImport,
                                  int action)
    : spaceKeyDown ([] { return palix::platform::isSpaceKeyDown(); }),
      table (std::move (t)), onImportFrame (std::move (frameImport)), onImportTable (std::move (tableImport)),
      defaultAction (action == 1 && onImportTable == nullptr ? 0 : action)
{
    setSize (304, 240);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    // The thumbnails are built once here, as the table does not change afterwards. The selection
    // that follows does no repaint because nothing is on screen yet.
    buildStripPaths();
    selectFrame (std::max (0, initialFrame), false);
}

// Sound is stopped first, while the handlers still exist; clearing them earlier would leave the
// preview or the listen mode switched on in the player.
WaveFramePicker::~WaveFramePicker()
{
    stopPreview();
    auditionOff();
    onPlay = nullptr;
    onHold = nullptr;
    onAuditionMode = nullptr;
    onImportFrame = nullptr;
    onImportTable = nullptr;
}

// Has to run before beginAudition, which returns without doing anything while onAuditionMode is
// empty.
void WaveFramePicker::setAuditionHandlers (std::function<void (const float*, const float*)> play,
                                           std::function<void (bool)> hold, std::function<void (bool)> auditionMode)
{
    onPlay = std::move (play);
    onHold = std::move (hold);
    onAuditionMode = std::move (auditionMode);
}

// Loads the current frame before switching the mode on, so the first key played already sounds the
// selected frame. A second call does nothing until auditionOff has run.
void WaveFramePicker::beginAudition()
{
    if (auditionOn || ! onAuditionMode)
        return;
    auditionOn = true;
    if (onPlay)
    {
        // Static storage keeps these zeros alive after the call returns. A silent frame is sent as
        // zeros so that no earlier wave stays loaded.
        static const std::array<float, 256> zeros {};
        onPlay (silent ? zeros.data() : amps.data(), silent ? zeros.data() : phases.data());
    }
    onAuditionMode (true);
}

// The flag makes repeated calls harmless: closing can reach this from importSelected,
// parentHierarchyChanged and the destructor, yet the handler hears one switch-off for each
// switch-on.
void WaveFramePicker::auditionOff()
{
    if (! auditionOn)
        return;
    auditionOn = false;
    if (onAuditionMode)
        onAuditionMode (false);
}

//==============================================================================
float WaveFramePicker::cellLeft (int i) const noexcept
{
    // Divides by the number of cells, so stripPaths must already have its final size. Edges are
    // rounded to whole pixels: with 32 cells, cell 5 runs from 46.56, rounded to 47, to 55.88,
    // rounded to 56.
    return std::round ((float) i * stripSpan / (float) stripPaths.size());
}

float WaveFramePicker::cellRight (int i) const noexcept
{
    // Same expression as cellLeft of the next cell, so neighbours share an edge with no gap or
    // overlap.
    return std::round ((float) (i + 1) * stripSpan / (float) stripPaths.size());
}

// Maps a cell to the frame drawn in it. Up to 32 frames it is one to one; beyond that the cells
// are spread evenly from first to last frame. With 64 frames, cell 1 gives 63 / 31 = 2.03, so
// frame 2, and cell 31 gives frame 63.
int WaveFramePicker::stripFrame (int cell) const noexcept
{
    const int N = frameCount();
    if (N <= maxCells)
        return cell;
    return juce::jlimit (0, N - 1, (int) std::nearbyint ((double) (N - 1) * cell / 31.0));
}

// Reduces a frame to 25 points by cutting it into 25 slices and keeping the sample furthest from
// zero in each, sign included, so narrow peaks survive. An empty or missing table leaves no paths,
// which the callers test for.
void WaveFramePicker::buildStripPaths()
{
    stripPaths.clear();
    const int N = frameCount();
    const int n = table != nullptr ? table->frameSize : 0;
    if (N <= 0 || n <= 0)
        return;
    const int cells = std::min (N, maxCells);
    // Resized before the loop because cellLeft and cellRight read the size.
    stripPaths.resize ((size_t) cells);
    for (int i = 0; i < cells; ++i)
    {
        const float L = cellLeft (i), R = cellRight (i);
        const float* frame = table->samples.data() + (size_t) stripFrame (i) * (size_t) n;
        // Each thumbnail is scaled to its own peak, so quiet frames stay readable but heights
        // cannot be compared between cells. The tiny starting value prevents a division by zero on
        // an all-zero frame.
        float e = 1.0e-9f;
        for (int j = 0; j < n; ++j)
            e = std::max (e, std::abs (frame[j]));
        auto& path = stripPaths[(size_t) i];
        for (int k = 0; k <= 24; ++k)
        {
            const int m = (int) std::floor ((double) k * n / 25.0);
            // A slice holds at least one sample even when the frame has fewer than 25. With 2048
            // samples, slice 0 covers samples 0 to 80 and slice 1 starts at 81.
            const int t = std::min (n, std::max (m + 1, (int) std::floor ((double) (k + 1) * n / 25.0)));
            float u = 0.0f;
            for (int j = m; j < t; ++j)
                if (std::abs (frame[j]) > std::abs (u))
                    u = frame[j];
            const juce::Point<float> pt { L + 4.5f + std::max (0.0f, R - L - 4.0f) * (float) k / 24.0f, 146.0f - 7.0f * u / e };
            if (k == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
    }
}

// Rebuilds the harmonics and both view paths for currentFrame. A missing table or a frame without
// usable harmonics counts as silent: the arrays are zeroed, so no values from the previous frame
// remain, and the wave becomes a flat line.
void WaveFramePicker::analyse()
{
    silent = table == nullptr || ! table->harmonicsOfFrame (currentFrame, amps.data(), phases.data());
    wavePath.clear();
    fillPath.clear();
    if (silent)
    {
        amps.fill (0.0f);
        phases.fill (0.0f);
        wavePath.startNewSubPath (10.0f, 71.0f);
        wavePath.lineTo (294.0f, 71.0f);
        return;
    }
    // The view draws the wave resynthesised from the 256 partials, not the table's own samples, so
    // the user sees what an import would carry over.
    const auto v = wtio::harmonicsToFrame (amps.data(), phases.data(), 512);
    fillPath.startNewSubPath (10.0f, 71.0f);
    for (int i = 0; i <= 512; ++i)
    {
        // Value 0 lies at y = 71 and 1.0 at y = 37. Index 512 wraps to sample 0, which closes the
        // cycle at the right edge, x = 294.
        const juce::Point<float> pt { 10.0f + 284.0f * (float) i / 512.0f, 71.0f - 34.0f * v[(size_t) (i % 512)] };
        if (i == 0)
            wavePath.startNewSubPath (pt);
        else
            wavePath.lineTo (pt);
        fillPath.lineTo (pt);
    }
    fillPath.lineTo (294.0f, 71.0f);
    fillPath.closeSubPath();
}

// Out-of-range indexes are clamped, so callers may pass currentFrame - 1 at frame 0 or
// frameCount() - 1 on an empty table.
void WaveFramePicker::selectFrame (int index, bool repaintNow)
{
    const int N = frameCount();
    const int c = juce::jlimit (0, std::max (0, N - 1), index);
    // The empty-path test lets the constructor's first call through even when the index already
    // matches; otherwise the first frame would not be analysed.
    if (c == currentFrame && ! wavePath.isEmpty())
        return;
    const int old = currentFrame;
    currentFrame = c;
    analyse();

    // A sounding preview or an open audition follows the selection at once. In audition mode a
    // silent frame sends zeros, so the keys do not go on playing the frame before it.
    if (previewHeld || auditionOn)
    {
        static const std::array<float, 256> zeros {};
        if (! silent && onPlay)
            onPlay (amps.data(), phases.data());
        else if (silent && auditionOn && onPlay)
            onPlay (zeros.data(), zeros.data());
    }
    if (! repaintNow)
        return;
    repaint (-2, 15, 308, 112);
    repaint (23, 166, 84, 26);
    const int cells = (int) stripPaths.size();
    // Both the cell left behind and the new one need redrawing. The formulas must match those in
    // paint or traces of the old marker remain. With 64 frames, frame 10 lies in cell 5 with its
    // marker at 52.5, and the area starts at x = 44 and is 18 wide.
    for (const int frame : { old, c })
        if (frame >= 0 && cells > 0 && N > 0)
        {
            const int cell = juce::jlimit (0, cells - 1, (int) std::floor ((double) cells * frame / N));
            const float marker = std::round (((float) frame + 0.5f) * stripSpan / (float) N + 3.0f) + 0.5f;
            const float left = std::min (cellLeft (cell), marker - 2.0f), right = std::max (cellRight (cell) + 3.0f, marker + 2.0f);
            repaint (juce::Rectangle<float> (left - 3.0f, 129.0f, right - left + 6.0f, 34.0f).getSmallestIntegerContainer());
        }
    // The frame import key is redrawn too, because it is shown disabled on a silent frame.
    repaint (-4, 192, 158, 32);
}

//==============================================================================
void WaveFramePicker::startPreview()
{
    // Without this guard a mouse press during a SPACE hold would start the preview a second time.
    if (silent || previewHeld || ! onPlay || ! onHold)
        return;
    previewHeld = true;
    // The wave is handed over before the hold begins, so the hold starts on the selected frame.
    onPlay (amps.data(), phases.data());
    onHold (true);
    repaint (130, 164, 30, 30);
}

void WaveFramePicker::stopPreview()
{
    if (! previewHeld)
        return;
    previewHeld = false;
    if (onHold)
        onHold (false);
    repaint (130, 164, 30, 30);
}

void WaveFramePicker::dismissBox()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// Takes 0 for the frame and 1 for the whole table; a request that is not available is ignored and
// the picker stays open. Sound is ended before the import callback runs.
void WaveFramePicker::importSelected (int which)
{
    if ((which == 1 && ! onImportTable) || (which == 0 && (silent || ! onImportFrame)) || (which != 0 && which != 1))
        return;
    // The callback may lead to this picker being deleted, so no member is touched afterwards until
    // this reference has been checked.
    juce::WeakReference<WaveFramePicker> self (this);
    stopPreview();
    auditionOff();
    if (which == 1)
    {
        // A local copy keeps the function object alive while it runs, even if the picker holding
        // the member is destroyed. The frame branch copies its harmonic arrays for the same
        // reason.
        auto callback = onImportTable;
        callback();
    }
    else
    {
        auto callback = onImportFrame;
        const auto a = amps, p = phases;
        callback (currentFrame, a.data(), p.data());
    }
    if (self == nullptr)
        return;
    stopPreview();
    auditionOff();
    dismissBox();
}

void WaveFramePicker::cancel()
{
    stopPreview();
    auditionOff();
    dismissBox();
}

//==============================================================================
juce::Rectangle<float> WaveFramePicker::targetRect (int target) noexcept
{
    switch (target)
    {
        case viewTarget: return { 0.0f, 17.0f, 304.0f, 108.0f };
        case stripTarget: return { 0.0f, 132.0f, 304.0f, 28.0f };
        case previousTarget: return { 0.0f, 168.0f, 22.0f, 22.0f };
        case nextTarget: return { 108.0f, 168.0f, 22.0f, 22.0f };
        case previewTarget: return { 134.0f, 168.0f, 22.0f, 22.0f };
        case cancelTarget: return { 234.0f, 168.0f, 70.0f, 22.0f };
        case importFrameTarget: return { 0.0f, 196.0f, 150.0f, 24.0f };
        case importTableTarget: return { 154.0f, 196.0f, 150.0f, 24.0f };
        default: return {};
    }
}

int WaveFramePicker::targetAt (juce::Point<float> p) noexcept
{
    // The rectangles do not overlap, so the order of the tests does not affect the result. A point
    // in a gap between them gives noTarget.
    for (const int t : { 3, 4, 5, 6, 7, 8, 2, 1 })
        if (targetRect (t).contains (p))
            return t;
    return noTarget;
}

int WaveFramePicker::stripFrameAt (float x) const noexcept
{
    const int N = frameCount();
    // Undoes the marker's placement: take off the 3 pixel margin, then scale to frames. With 64
    // frames, x = 152 gives 149 / 298 * 64 = 32. Positions beyond the ends are clamped, so a drag
    // may leave the strip.
    return juce::jlimit (0, std::max (0, N - 1), (int) ((x - 3.0f) / stripSpan * (float) N));
}

void WaveFramePicker::repaintTarget (int target)
{
    // Relies on the button targets being numbered from previousTarget upwards. The view, the strip
    // and noTarget have no pressed or hovered look to refresh.
    if (target >= previousTarget)
        repaint (targetRect (target).expanded (4.0f).getSmallestIntegerContainer());
}

void WaveFramePicker::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    dragTarget = noTarget;
    pressTarget = targetAt (p);
    switch (pressTarget)
    {
        case viewTarget:
            // The view is dragged relative to this starting point, whereas the strip jumps
            // straight to the frame under the pointer.
            pressFrame = currentFrame;
            pressX = p.x;
            break;
        case stripTarget: selectFrame (stripFrameAt (p.x), true); break;
        case previousTarget: selectFrame (currentFrame - 1, true); break;
        case nextTarget: selectFrame (currentFrame + 1, true); break;
        case previewTarget: startPreview(); break;
        default: break;
    }
    dragTarget = pressTarget;
    repaintTarget (pressTarget);
}

void WaveFramePicker::mouseDrag (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    if (dragTarget == stripTarget)
        selectFrame (stripFrameAt (x), true);
    else if (dragTarget == viewTarget)
    {
        // One frame per 1/N of the width, but at least 6 pixels: 16 frames need 19 pixels each,
        // 256 frames need 6. Measuring from the press, not from the last event, keeps rounding
        // errors from adding up.
        const float step = std::max (6.0f, 304.0f / (float) std::max (1, frameCount()));
        selectFrame (pressFrame + (int) std::nearbyint ((x - pressX) / step), true);
    }
}

void WaveFramePicker::mouseUp (const juce::MouseEvent& e)
{
    const int pressed = pressTarget;
    // Releasing the button ends the preview wherever the pointer is, unless SPACE is still holding
    // it.
    if (pressed == previewTarget && ! spaceHeld)
        stopPreview();
    pressTarget = dragTarget = noTarget;
    repaintTarget (pressed);
    // A key acts only if the release lands on the target that was pressed, so sliding off it
    // cancels the click. The import comes last because it may delete the picker.
    if (targetAt (e.position) != pressed)
        return;
    if (pressed == importFrameTarget)
        importSelected (0);
    else if (pressed == importTableTarget)
        importSelected (1);
    else if (pressed == cancelTarget)
        cancel();
}

void WaveFramePicker::mouseMove (const juce::MouseEvent& e)
{
    const int t = targetAt (e.position);
    if (t != hoverTarget)
    {
        repaintTarget (hoverTarget);
        repaintTarget (t);
        hoverTarget = t;
    }
    setMouseCursor (t == viewTarget || t == stripTarget ? juce::MouseCursor::LeftRightResizeCursor
                                                        : juce::MouseCursor::NormalCursor);
}

void WaveFramePicker::mouseExit (const juce::MouseEvent& e)
{
    // A point outside all targets clears the hover state and restores the normal cursor.
    mouseMove (e.withNewPosition (juce::Point<float> (-10.0f, -10.0f)));
}

void WaveFramePicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The larger axis wins; horizontal movement is negated before use.
    const float b = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (wheel.isSmooth)
    {
        // Smooth devices send many small deltas, so fractions are saved up. Three deltas of 0.04
        // add up to 1.2, which moves one frame and keeps 0.2. Other wheels move one frame per
        // event.
        wheelAccumulator += 10.0f * b;
        const int s = (int) wheelAccumulator;
        if (s != 0)
        {
            wheelAccumulator -= (float) s;
            selectFrame (currentFrame + s, true);
        }
    }
    else if (b > 0.0f)
        selectFrame (currentFrame + 1, true);
    else if (b < 0.0f)
        selectFrame (currentFrame - 1, true);
}

bool WaveFramePicker::keyPressed (const juce::KeyPress& key)
{
    const int step = key.getModifiers().isShiftDown() ? 8 : 1;
    const int code = key.getKeyCode();
    // RETURN is consumed even when its import is unavailable. No member is read after the call, as
    // the picker may be gone by then.
    if (code == juce::KeyPress::returnKey)
        importSelected (defaultAction);
    else if (code == juce::KeyPress::escapeKey)
        cancel();
    else if (code == juce::KeyPress::spaceKey)
    {
        // Key repeat delivers SPACE again and again while it is held; the flag lets the first one
        // through.
        if (! spaceHeld)
        {
            spaceHeld = true;
            startPreview();
        }
    }
    else if (code == juce::KeyPress::homeKey)
        selectFrame (0, true);
    else if (code == juce::KeyPress::endKey)
        selectFrame (frameCount() - 1, true);
    else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        selectFrame (currentFrame - step, true);
    else if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
        selectFrame (currentFrame + step, true);
    else
        return false;
    return true;
}

// Finds the release of SPACE by polling spaceKeyDown; with no poll function, any key state change
// counts as the release. A preview also held by the mouse continues until mouseUp.
bool WaveFramePicker::keyStateChanged (bool)
{
    if (! spaceHeld)
        return false;
    if (spaceKeyDown && spaceKeyDown())
        return false;
    spaceHeld = false;
    if (pressTarget != previewTarget)
        stopPreview();
    return true;
}

void WaveFramePicker::focusLost (FocusChangeType)
{
    // A mouse hold survives loss of focus because mouseUp will end it. A SPACE hold is ended here,
    // since the release may no longer reach this component.
    if (pressTarget == previewTarget)
        return;
    spaceHeld = false;
    stopPreview();
}

void WaveFramePicker::parentHierarchyChanged()
{
    // Covers closings that do not pass through cancel, such as a click outside the box.
    if (! isShowing())
    {
        stopPreview();
        auditionOff();
    }
}

//==============================================================================
void WaveFramePicker::paint (juce::Graphics& g)
{
    const int N = frameCount();
    drawEmbossedText (g, "IMPORT WAVETABLE", { 0.0f, 1.0f, 170.0f, 11.0f }, juce::Justification::centredLeft, softText,
                      barlowBold (8.0f, 0.14f));
    drawTabularText (g, juce::String (N) + juce::String::fromUTF8 (" \xc3\x97 ") + juce::String (table != nullptr ? table->frameSize : 0),
                     { 150.0f, 1.0f, 154.0f, 11.0f }, juce::Justification::centredRight, 8.0f, dimText, 0.06f);

    // The frame view.
    const juce::Rectangle<float> view { 0.0f, 17.0f, 304.0f, 108.0f };
    paintGlass (g, view);
    g.setColour (juce::Colour (0x0dffecd6));
    // Lines at x = 81, 152 and 223 mark the quarters of the cycle, which spans 284 pixels from x =
    // 10.
    for (int i = 1; i <= 3; ++i)
        g.fillRect (std::round (10.0f + 71.0f * (float) i), 18.0f, 1.0f, 106.0f);
    drawWarmLine (g, 71.0f, 1.0f, 303.0f, false, 0.1f);
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (1, 18, 302, 106);
        if (silent)
            strokePathWithHalo (g, wavePath, 0.35f, 1.5f, accent);
        else
        {
            // The gradient runs from full scale up to full scale down, y = 37 to 105, and is
            // faintest on the zero line at y = 71.
            juce::ColourGradient fade (withAlphaByte (accent, 41), 0.0f, 37.0f, withAlphaByte (accent, 41), 0.0f, 105.0f, false);
            fade.addColour (0.5, withAlphaByte (accent, 5));
            g.setGradientFill (fade);
            g.fillPath (fillPath);
            strokePathWithHalo (g, wavePath, 1.0f, 1.8f, accent);
        }
    }
    if (silent)
        drawTabularText (g, "SILENT FRAME", { 0.0f, 77.0f, 304.0f, 12.0f }, juce::Justification::centred, 8.0f, dimText, 0.1f);
    drawTabularText (g, "F" + juce::String (currentFrame + 1), { 7.0f, 22.0f, 60.0f, 10.0f }, juce::Justification::centredLeft,
                     8.0f, withAlphaByte (accentText, 217), 0.06f);
    drawTabularText (g, "256 PARTIALS", { 207.0f, 22.0f, 90.0f, 10.0f }, juce::Justification::centredRight, 8.0f, dimText,
                     0.06f);
    paintCornerSheen (g, view);

    // The frame strip.
    paintWell (g, { 0.0f, 132.0f, 304.0f, 28.0f }, slot, slot);
    const int cells = (int) stripPaths.size();
    if (N > 0 && cells > 0)
    {
        // Several frames can share a highlighted cell, so the thin marker drawn below shows the
        // exact position among them.
        const int s = juce::jlimit (0, cells - 1, (int) std::floor ((double) cells * currentFrame / N));
        const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (int i = 0; i < cells; ++i)
        {
            if (i == s)
            {
                const juce::Rectangle<float> cell { cellLeft (i) + 3.0f, 135.0f, cellRight (i) - cellLeft (i) - 1.0f, 22.0f };
                g.setColour (withAlphaByte (accent, 0x1a));
                g.fillRect (cell);
                g.setColour (withAlphaByte (accent, 0x8c));
                g.drawRect (cell, 1.0f);
                g.setColour (accentText);
            }
            else
                g.setColour (withAlphaByte (dimText, 0xe6));
            g.strokePath (stripPaths[(size_t) i], stroke);
        }
        const float b = std::round (((float) currentFrame + 0.5f) * stripSpan / (float) N + 3.0f) + 0.5f;
        g.setColour (withAlphaByte (accent, 0x40));
        g.fillRect (b - 2.0f, 133.0f, 4.0f, 26.0f);
        g.setColour (accent);
        g.fillRect (b - 0.5f, 133.0f, 1.0f, 26.0f);
    }

    paintArrowButton (g, { 0.0f, 168.0f, 22.0f, 22.0f }, false, pressTarget == previousTarget);
    paintArrowButton (g, { 108.0f, 168.0f, 22.0f, 22.0f }, true, pressTarget == nextTarget);

    // The FRAME counter, its three parts centred as one group on x = 65.
    paintWell (g, { 25.0f, 168.0f, 80.0f, 22.0f }, lcdTop, glass);
    const auto counterFont = cachedFont (fontKind::tabular, 9.0f, true, 0.04f);
    const juce::String parts[] { "FRAME ", juce::String (currentFrame + 1), " / " + juce::String (N) };
    float widths[3], total = 0.0f;
    // The parts differ in colour and are drawn separately, so their widths are measured first. A
    // total of 60 would start the group at x = 35. The width of the first part includes its
    // trailing space, which sets the gap.
    for (int i = 0; i < 3; ++i)
        total += (widths[i] = cachedTextWidth (counterFont, parts[i]));
    float x = 65.0f - total / 2.0f;
    drawTabularText (g, "FRAME", { x, 168.0f, widths[0], 22.0f }, juce::Justification::centredLeft, 9.0f, dimText, 0.04f);
    x += widths[0];
    drawSoftBoldText (g, parts[1], { x, 168.0f, widths[1] + 1.0f, 22.0f }, juce::Justification::centredLeft, accent, counterFont);
    x += widths[1];
    g.setFont (fontForText (counterFont, parts[2]));
    g.setColour (softText);
    g.drawText (parts[2], juce::Rectangle<float> (x, 168.0f, widths[2] + 1.0f, 22.0f), juce::Justification::centredLeft, false);

    // PREVIEW.
    const bool down = previewHeld || pressTarget == previewTarget;
    paintKeyCap (g, { 135.0f, 169.0f, 20.0f, 20.0f }, down, hoverTarget == previewTarget);
    juce::Path play;
    play.addTriangle (142.0f, 174.5f, 142.0f, 183.5f, 149.5f, 179.0f);
    if (down)
        play.applyTransform (juce::AffineTransform::translation (0.5f, 1.0f));
    g.setColour (silent ? mutedText : (previewHeld ? accent : offCaption));
    g.fillPath (play);

    // CANCEL.
    const bool cancelDown = pressTarget == cancelTarget;
    paintKeyCap (g, { 235.0f, 169.0f, 68.0f, 20.0f }, cancelDown, hoverTarget == cancelTarget);
    drawEmbossedText (g, "CANCEL", { 234.0f, cancelDown ? 169.0f : 168.0f, 70.0f, 22.0f }, juce::Justification::centred,
                      offCaption, barlowBold (9.0f, 0.12f));

    paintImportButton (g, 0);
    paintImportButton (g, 1);

    drawTabularText (g, juce::String::fromUTF8 ("DRAG \xc2\xb7 \xe2\x86\x90 \xe2\x86\x92 PICK \xc2\xb7 PLAY OR KEYS TO HEAR \xc2\xb7 RETURN = ORANGE KEY"),
                     { 0.0f, 226.0f, 304.0f, 11.0f }, juce::Justification::centred, 8.0f, dimText);
}

// The index a is 0 for the frame key and 1 for the table key. It is added to importFrameTarget, so
// the two targets must have consecutive values. The disabled look takes precedence over the orange
// of the default action.
void WaveFramePicker::paintImportButton (juce::Graphics& g, int a) const
{
    const juce::Rectangle<float> r { 1.0f + 154.0f * (float) a, 197.0f, 148.0f, 22.0f };
    const bool enabled = a == 0 ? ! silent : onImportTable != nullptr;
    const bool pressed = pressTarget == importFrameTarget + a, hovered = hoverTarget == importFrameTarget + a;
    const juce::String text (a == 0 ? "IMPORT FRAME AS OSC" : "IMPORT AS WAVETABLE");
    const auto font = barlowBold (9.0f, 0.06f);
    const auto textArea = pressed && enabled ? r.translated (0.0f, 1.0f) : r;
    if (! enabled)
    {
        paintKeyCap (g, r, false, false);
        g.setFont (fontForText (font, text));
        g.setColour (mutedText);
        g.drawText (text, r, juce::Justification::centred, false);
        g.drawLine (r.getX() + 2.0f, 217.0f, r.getX() + 146.0f, 199.0f, 1.0f);
    }
    else if (a == defaultAction)
    {
        paintAccentChip (g, r, pressed, hovered, false);
        g.setFont (fontForText (font, text));
        g.setColour (onAccentText);
        g.drawText (text, textArea, juce::Justification::centred, false);
    }
    else
    {
        paintKeyCap (g, r, pressed, hovered);
        drawEmbossedText (g, text, textArea, juce::Justification::centred, offCaption, font);
    }
}

// Tip areas are taken from targetRect, so they stay in step with the hit areas when the layout
// changes.
void WaveFramePicker::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    visit (targetRect (previewTarget).toNearestInt(), {},
           "PREVIEW" + sep
               + "hold to hear the selected frame (or hold SPACE). While this window is open the keys (piano roll, MIDI "
                 "keyboard, on-screen keyboard) play the frame too, not the preset. Nothing changes until IMPORT.");
    visit (targetRect (importFrameTarget).toNearestInt(), {},
           "IMPORT FRAME AS OSC" + sep
               + "the selected frame becomes this osc's single-cycle wave (its harmonics); a WAVETABLE osc switches back "
                 "to the plain wave. One undo step. Orange = what RETURN does.");
    visit (targetRect (importTableTarget).toNearestInt(), {},
           "IMPORT AS WAVETABLE" + sep
               + "every frame (up to 64) becomes this osc's USER table and the osc plays the WAVETABLE source (scan it "
                 "with POS). One undo step. Orange = what RETURN does.");
    visit (targetRect (cancelTarget).toNearestInt(), {},
           "CANCEL" + sep + "close without importing (or ESC / click outside). Nothing changes.");
}

//==============================================================================
WaveFramePicker* openWaveFramePicker (PALIXAudioProcessor& processor, juce::Component& target, juce::Rectangle<int> area,
                                      WaveFramePicker::TablePtr table, int osc, waveimport::WaveApplier apply,
                                      std::function<void()> importTable)
{
    if (table == nullptr || table->frameCount < 2)
        return nullptr;
    const int op = juce::jlimit (0, 3, osc);
    auto* p = &processor;
    juce::Component::SafePointer<juce::Component> owner (&target);
    const auto tableName = table->name;
    auto frameImport = [p, op, tableName, apply = std::move (apply)] (int frame, const float* a, const float* ph) {
        // The harmonics are copied into a wave of their own, 256 values each, so the import does
        // not depend on the picker's arrays.
        userwave::Wave wave;
        std::copy (a, a + 256, wave.amps.begin());
        std::copy (ph, ph + 256, wave.phases.begin());
        waveimport::importPickedFrame (*p, op, tableName, frame, wave, apply);
    };
    std::function<void()> tableImport = std::move (importTable);
    // Used when the caller supplies no table import. It keeps its own copy of the table pointer,
    // and checks that the owner still exists before showing an alert on it.
    if (tableImport == nullptr)
        tableImport = [p, op, table, owner] {
            const auto outcome = waveimport::importAsWavetable (*p, op, *table);
            if (outcome.message.title.isNotEmpty() && owner != nullptr)
                showImportAlert (*owner, outcome.message.title, outcome.message.text);
        };
    // An oscillator already playing a wavetable gets the table import as its default, others the
    // single frame.
    const int defaultAction = waveimport::sourceOf (processor, op) == waveimport::sourceWavetable ? 1 : 0;
    auto picker = std::make_unique<WaveFramePicker> (table, 0, std::move (frameImport), std::move (tableImport), defaultAction);
    picker->setAuditionHandlers ([p] (const float* a, const float* ph) { p->playAuditionWave (a, ph); },
                                 [p] (bool on) { p->getAuditionPlayer().setPreview (on); },
                                 [p] (bool on) { p->getAuditionPlayer().setListen (on); });
    // Ownership passes to the call-out below, so this weak reference is what tells whether the
    // picker still exists.
    juce::WeakReference<WaveFramePicker> made (picker.get());
    auto* root = target.getTopLevelComponent();
    auto* keys = root != nullptr ? findDescendantById (*root, "varnAuditionKeys") : nullptr;
    if (showCallOutInEditor (std::move (picker), target, area, keys) == nullptr || made == nullptr)
        return nullptr;
    // Started after the box is up: parentHierarchyChanged switches the audition off whenever the
    // picker is not showing, so an earlier start could be undone while it is being attached.
    made->beginAudition();
    if (made->isShowing())
        made->grabKeyboardFocus();
    return made.get();
}
} // namespace varn

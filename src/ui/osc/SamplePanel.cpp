/*
 * Lets the user load an audio file for one oscillator and edit how it plays, either as a looped
 * sample or as a cloud of grains. Mirrors of the parameters drive the drawing, while a second set
 * of attachments carries the edits made by dragging. Loading, clearing and embedding go to the
 * processor; the panel picks up the outcome in reloadSample, which runs when the processor
 * broadcasts a sample change. Mouse presses are sorted first by zone, then by handle, and a handle
 * drag is one parameter gesture from mouseDown to endHandleDrag. Layout, hit tests and painting
 * share the same rectangles.
 */
#include "ui/osc/SamplePanel.h"

#include "engine/voice/SamplePlayback.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "params/ValueFormats.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "platform/TextRules.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "ui/base/Fonts.h"
#include "ui/base/ModAssignStore.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/editor/ImportAlert.h"
#include "ui/harmonics/WaveImport.h"

#include <cmath>

namespace varn
{
namespace
{
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
const char* const loopTexts[] { "OFF", "FWD", "PING" };
constexpr const char* sampleWildcard = "*.wav;*.aif;*.aiff;*.flac";
// The files in the menu take the ids 100 to 159, clear of the fixed commands, which use single
// digits.
constexpr int maxListedFiles = 60;

juce::Font stripFont (float kerning = 0.06f) { return cachedFont (fontKind::barlow, 8.0f, true, kerning); }

// The file name of a stored path, whichever separator it was written with.
juce::String fileNameOf (const juce::String& path)
{
    // Cuts at the last backslash, then at the last slash, so mixed paths work too: "a\b/c.wav"
    // becomes "b/c.wav" and then "c.wav". A text without either separator comes back whole.
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

juce::String letterOf (int osc) { return juce::String::charToString ((juce::juce_wchar) ('A' + osc)); }
} // namespace

// Collects matching files in the order of the walk, which is bounded in depth and in entries;
// buildSampleMenu does the sorting. The count of names left out is passed back through the
// pointer.
juce::Array<juce::File> listSampleFiles (const juce::File& folder, int* leftOutNames)
{
    juce::Array<juce::File> files;
    outsidenames::walkFolder (folder, maxSampleFolderDepth, maxSampleScanEntries, true,
                              [&files] (const juce::File& parent, const palix::platform::FolderEntry& entry)
                              {
                                  if (entry.kind == palix::platform::FolderEntry::Kind::file
                                      && outsidenames::hasExtension (entry.name, waveimport::sampleExtensions))
                                      files.add (palix::platform::childOf (parent, entry.name));
                              },
                              leftOutNames);
    return files;
}

//==============================================================================
juce::String formatGrainDensity (double v)
{
    // Rounds to tenths before choosing the format, so 9.96 becomes "10/s" and not "10.0/s", while
    // 9.94 becomes "9.9/s".
    const double r = std::round (10.0 * v) / 10.0;
    return (r < 10.0 ? juce::String (r, 1) : juce::String ((int) std::round (v))) + "/s";
}

juce::String formatMegabytes (double bytes)
{
    // Counts 1048576 bytes to the megabyte and shows one decimal below ten of them: 5242880 bytes
    // read "5.0 MB" and 21168000 read "20 MB".
    const double mb = bytes / 1048576.0;
    return (bytes < 10485760.0 ? juce::String (mb, 1) : juce::String ((juce::int64) std::llround (mb))) + " MB";
}

juce::String firstSampleFile (const juce::StringArray& paths)
{
    return waveimport::firstSampleFile (paths);
}

// Draws the window from the engine's own table, so the picture has the shape that table holds. The
// shape index is clamped to 0..2. A closed path is for filling, an open one for stroking.
juce::Path grainWindowPath (juce::Rectangle<float> r, int shape, bool closed)
{
    juce::Path path;
    const auto& table = palix::grainWindows().shape[juce::jlimit (0, 2, shape)];
    // One segment for every two pixels, but at least 8 so that small icons stay round: a width of
    // 13.44 would ask for 7 and gets 8.
    const int n = std::max (8, (int) std::ceil (r.getWidth() / 2.0f));
    for (int k = 0; k <= n; ++k)
    {
        const float t = (float) k / (float) n;
        const float pos = t * 512.0f;
        const int i = juce::jlimit (0, 512, (int) pos);
        const float frac = pos - (float) i;
        // Interpolates between neighbouring table points. At the right edge i is 512, and the
        // clamp on i + 1 stops the read at the table's last point.
        const float w = table[i] + (table[std::min (i + 1, palix::GrainWindowTables::kPoints - 1)] - table[i]) * frac;
        const juce::Point<float> p { r.getX() + t * r.getWidth(), r.getBottom() - w * r.getHeight() };
        if (k == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    if (closed)
        path.closeSubPath();
    return path;
}

//==============================================================================
SamplePanel::SamplePanel (PALIXAudioProcessor& p, int index, bool isGranular)
    : processor (p), tree (p.parameters), osc (clampOscIndex (index)), granular (isGranular), prefix (operatorPrefix (osc)),
      poll (&p, osc, this, isGranular ? granularMask : sampleMask, [this] (int bits) { onLiveModulation (bits); })
{
    grainPx.fill (-1);
    showAlert = [this] (const juce::String& title, const juce::String& message) { showImportAlert (*this, title, message); };

    // One row per mirrored parameter. The whole flag marks the choices that also light something
    // outside the view (loop mode, grain shape, reverse) and so need a full repaint.
    struct Mirror
    {
        const char* suffix;
        float* field;
        bool whole;
    };
    const Mirror mirrors[] { { "sstart", &sStart, false }, { "slstart", &sLoopStart, false }, { "slend", &sLoopEnd, false },
                             { "sloop", &sLoopMode, true }, { "gpos", &gPos, false },        { "gspray", &gSpray, false },
                             { "gshape", &gShape, true },   { "gsize", &gSize, false },       { "gdensity", &gDensity, false },
                             { "srev", &sReverse, true } };
    for (const auto& m : mirrors)
    {
        // Copied out of the row because the table is local to the constructor, while the callback
        // runs long after it.
        auto* field = m.field;
        const bool whole = m.whole;
        if (auto a = attachIfPresent (tree, prefix + m.suffix, [this, field, whole] (float v) {
                // An unchanged value costs no repaint. That also covers a first update equal to
                // the field's default.
                if (juce::exactlyEqual (v, *field))
                    return;
                *field = v;
                if (whole)
                    repaint();
                else
                    repaintView();
            }))
            valueListeners.push_back (std::move (a));
    }
    for (auto& a : valueListeners)
        a->sendInitialUpdate();

    // These attachments only write, hence the empty callbacks; the listeners above do the reading.
    // The list has to follow the order of the edit constants, which index it. A missing parameter
    // leaves a null entry, which the mouse code tests before editing.
    const char* editIds[editCount] { "sstart", "slstart", "slend", "gpos", "gsize", "gspray", "sloop", "gshape", "srev" };
    for (int i = 0; i < editCount; ++i)
        edits[(size_t) i] = attachIfPresent (tree, prefix + editIds[i], [] (float) {});

    struct Cell
    {
        const char* caption;
        const char* suffix;
        std::function<juce::String (double)> text;
    };
    // Root comes first in both modes. Grains add five cells to make two rows of three, a plain
    // sample adds two to make one row of three, and resized() places them by this order.
    std::vector<Cell> made { { "Root", "sroot", palix::formatNoteName } };
    if (granular)
    {
        made.push_back ({ "Pos", "gpos", palix::formatPercentInt });
        made.push_back ({ "Spray", "gspray", palix::formatPercentInt });
        // The parameter is in seconds and the cell shows milliseconds without a unit: 0.05 reads
        // "50".
        made.push_back ({ "Size", "gsize", [] (double v) { return juce::String ((int) std::round (v * 1000.0)); } });
        made.push_back ({ "Dens", "gdensity", formatGrainDensity });
        made.push_back ({ "Jit", "gjitter", [] (double v) { return juce::String ((int) std::round (v)); } });
    }
    else
    {
        made.push_back ({ "Start", "sstart", palix::formatPercentInt });
        made.push_back ({ "Xfade", "sxfade",
                          [] (double v) { return v < 0.0005 ? juce::String ("OFF") : palix::formatSecondsAsTime (v); } });
    }
    for (auto& c : made)
    {
        auto cell = makeSourceKnob (*this, tree, prefix + c.suffix, c.caption, std::move (c.text));
        cell->captionKerning = 0.06f; // this panel keeps the cell's own kerning
        // cellOrder holds plain pointers for layout and lookup, while cells owns the objects. The
        // pointer is taken before the move empties the local owner.
        cellOrder.push_back (cell.get());
        cells.push_back (std::move (cell));
    }

    // The listener hears later changes only, so the sample already loaded is fetched by hand.
    processor.sampleChangeBroadcaster.addChangeListener (this);
    reloadSample();
}

SamplePanel::~SamplePanel()
{
    // Ends everything that could still call back into the panel (broadcaster, alerts, chooser,
    // timers) while the members are intact. The drag comes last and still needs its attachment to
    // close the gesture.
    processor.sampleChangeBroadcaster.removeChangeListener (this);
    dismissAlertsOwnedBy (*this);
    chooser.reset();
    stopTimer();
    poll.stopTimer();
    endHandleDrag(); // a handle drag cut short by closing still ends its gesture
}

// Takes over the processor's present sample and works out whether an absent one was refused or
// just not found. The refusal text is cleared first, so an old reason cannot outlive the file it
// belonged to; fileLabel and the tooltip depend on it being empty otherwise.
void SamplePanel::reloadSample()
{
    sample = processor.getOperatorSample (osc);
    refusal.clear();
    if (sample == nullptr && processor.isOperatorSampleMissing (osc))
    {
        const auto reason = processor.getOperatorSampleRefusal (osc);
        // Refused embedded data is told as a refused file is, whether or not its file is there.
        if (processor.isOperatorSampleRefusalEmbedded (osc)
            || refusalTrouble.get (processor.getOperatorSampleRef (osc).path, reason) == AudioTrouble::refused)
            refusal = reasonAsTail (reason);
    }
    // Drops the cached waveform, which belongs to the previous sample.
    waveform = {};
    repaint();
}

void SamplePanel::changeListenerCallback (juce::ChangeBroadcaster*) { reloadSample(); }

//==============================================================================
float SamplePanel::normToX (float v) const noexcept
{
    // Keeps a margin of 4 pixels on either side. In a view 236 wide, 0 maps to 4, 0.5 to 118 and 1
    // to 232; values outside 0..1 stick to the ends.
    return 4.0f + (viewWidth() - 8.0f) * juce::jlimit (0.0f, 1.0f, v);
}

float SamplePanel::xToNorm (float x) const noexcept
{
    // The inverse of normToX. Clicks in the margins give exactly 0 or 1, and the divisor is kept
    // at 1 or more for very narrow views.
    return juce::jlimit (0.0f, 1.0f, (x - 4.0f) / std::max (viewWidth() - 8.0f, 1.0f));
}

// Grain shapes stack in a column with a pitch of 18 pixels; loop modes sit side by side in the top
// strip. Both stay 1.5 pixels inside the wells that paintChrome draws.
juce::Rectangle<float> SamplePanel::segmentRect (int i) const noexcept
{
    if (granular)
        return { 359.5f, 41.5f + 18.0f * (float) i, 21.0f, 17.0f };
    return { 243.5f + 29.333334f * (float) i, 1.5f, 28.333334f, 11.0f };
}

juce::Rectangle<float> SamplePanel::revWell() const noexcept
{
    return granular ? juce::Rectangle<float> { 358.0f, 23.0f, 24.0f, 14.0f } : juce::Rectangle<float> { 335.0f, 0.0f, 27.0f, 14.0f };
}

// The result is 1 for LOAD, 2 for the file box, 3 to 5 for the three segments, 6 for REV and 0 for
// none. mouseDown subtracts 3 to get the choice, and the hover painting compares against the same
// numbers.
int SamplePanel::zoneAt (juce::Point<float> p) const noexcept
{
    if (juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 14.0f).contains (p))
        return 1;
    if (fileBox().contains (p))
        return 2;
    for (int i = 0; i < 3; ++i)
        if (segmentRect (i).contains (p))
            return 3 + i;
    return revWell().contains (p) ? 6 : 0;
}

float SamplePanel::sampleDuration() const noexcept
{
    // Written as a negated comparison so that a NaN rate also ends here. The results, 1 s here and
    // at least 0.05 s below, keep grainBox from dividing by zero.
    if (sample == nullptr || ! (sample->sampleRate > 0.0))
        return 1.0f;
    return std::max (0.05f, (float) ((double) sample->length / sample->sampleRate));
}

// The grain's width is its share of the file's length, centred on the position. For a 2 s file and
// a span of 180 pixels, 0.1 s is 9 pixels wide. Six pixels is the minimum, so that a tiny grain
// can still be seen and grabbed. Near the ends the box may reach past the view.
juce::Rectangle<float> SamplePanel::grainBox (float pos, float size) const noexcept
{
    const float span = viewWidth() - 8.0f;
    float g = size / sampleDuration() * span;
    g = g < 6.0f ? 6.0f : std::min (g, span);
    return { 4.0f + span * juce::jlimit (0.0f, 1.0f, pos) - g * 0.5f, 35.0f, g, waveHeight() - 6.0f };
}

juce::Rectangle<float> SamplePanel::sizeHandleRect() const noexcept
{
    const auto box = grainBox (gPos, gSize);
    return { box.getRight() - 2.5f, 39.0f - 2.5f, 5.0f, 5.0f };
}

juce::Rectangle<float> SamplePanel::sprayHandleRect() const noexcept
{
    // The handle sits at the right edge of the spray band, half the spray away from the position:
    // position 0.5 with spray 0.4 puts it at 0.7. handleValueFromX doubles the distance to undo
    // this.
    return juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ normToX (gPos + gSpray * 0.5f), 32.0f + waveHeight() - 4.0f });
}

// Gives the handle's x, or -1 when it does not exist at present: no sample, the other mode, or
// loop handles while the loop is off. handleAt skips negative results, so hidden handles cannot be
// grabbed.
float SamplePanel::handleX (int h) const noexcept
{
    if (sample == nullptr)
        return -1.0f;
    switch (h)
    {
        case startHandle: return granular ? -1.0f : normToX (sStart);
        case loopStartHandle:
        case loopEndHandle:
            if (granular || std::lround (sLoopMode) == 0)
                return -1.0f;
            return normToX (h == loopStartHandle ? sLoopStart : sLoopEnd);
        case positionHandle: return granular ? normToX (gPos) : -1.0f;
        case sizeHandle: return granular ? grainBox (gPos, gSize).getRight() : -1.0f;
        case sprayHandle: return granular ? normToX (gPos + gSpray * 0.5f) : -1.0f;
        default: return -1.0f;
    }
}

int SamplePanel::handleAt (float x, float y) const noexcept
{
    // The two small knobs are tested first, in both directions. The lines below match on x alone
    // and would otherwise take clicks meant for a knob beside them.
    if (granular && sample != nullptr)
    {
        const auto box = grainBox (gPos, gSize);
        if (juce::Rectangle<float> (box.getRight() - 5.5f, 33.5f, 11.0f, 11.0f).contains (x, y))
            return sizeHandle;
        if (sprayHandleRect().expanded (3.0f).contains (x, y))
            return sprayHandle;
    }
    int best = none;
    float bestDistance = 6.0f;
    // The nearest line closer than 6 pixels wins. On a tie the earlier one in this list stays, so
    // where START and LOOP START coincide the loop handle is picked.
    for (const int h : { loopStartHandle, loopEndHandle, startHandle, positionHandle })
    {
        const float hx = handleX (h);
        if (hx < 0.0f)
            continue;
        const float d = std::abs (x - hx);
        if (d < bestDistance)
        {
            best = h;
            bestDistance = d;
        }
    }
    return best;
}

float SamplePanel::handleValueFromX (int h, float x) const noexcept
{
    // Distance from the position line as a fraction of the view. Anything left of the line counts
    // as 0, so size falls to its minimum and spray to 0.
    const float d = std::max (x - normToX (gPos), 0.0f) / std::max (viewWidth() - 8.0f, 1.0f);
    if (h == sprayHandle)
        return juce::jlimit (0.0f, 1.0f, 2.0f * d);
    // These limits serve when the size parameter is absent; otherwise its own range applies. With
    // a span of 180, a handle 9 pixels from the line gives 2 × 0.05 = 0.1 of the file, which is
    // 0.2 s in a 2 s file.
    float lo = 0.005f, hi = 0.5f;
    if (auto* p = tree.getParameter (prefix + "gsize"))
    {
        lo = p->getNormalisableRange().start;
        hi = p->getNormalisableRange().end;
    }
    return juce::jlimit (lo, hi, 2.0f * d * sampleDuration());
}

// Names the parameter a modulation dropped at this point would go to, or returns an empty text for
// no target. The areas for size and spray repeat those in handleAt, so both must change together.
juce::String SamplePanel::modTargetAt (juce::Point<float> p) const
{
    if (sample == nullptr || ! juce::Rectangle<float> (0.0f, 20.0f, viewWidth(), viewHeight()).contains (p))
        return {};
    if (! granular)
        return prefix + "sstart";
    const auto box = grainBox (gPos, gSize);
    if (juce::Rectangle<float> (box.getRight() - 5.5f, 33.5f, 11.0f, 11.0f).contains (p))
        return prefix + "gsize";
    if (sprayHandleRect().expanded (3.0f).contains (p))
        return prefix + "gspray";
    return prefix + "gpos";
}

juce::ParameterAttachment* SamplePanel::editAttachment (int h) const noexcept
{
    // Indexed by handle number, so the order must follow the handle constants. A handle outside
    // 0..5 or an absent parameter gives null, and the callers treat that as nothing to edit.
    static constexpr int byHandle[] { editStart, editLoopStart, editLoopEnd, editPos, editSize, editSpray };
    return h >= 0 && h < 6 ? edits[(size_t) byHandle[h]].get() : nullptr;
}

float SamplePanel::mirroredValue (int h) const noexcept
{
    switch (h)
    {
        case startHandle: return sStart;
        case loopStartHandle: return sLoopStart;
        case loopEndHandle: return sLoopEnd;
        case positionHandle: return gPos;
        // Size and spray end up here because their drags work from pixels and do not ask for a
        // start value.
        default: return 0.0f;
    }
}

//==============================================================================
void SamplePanel::onLiveModulation (int bits)
{
    // The cells that show one of the polled entries.
    const std::pair<int, const char*> entries[] { { liveEntry::sstart, "sstart" }, { liveEntry::gpos, "gpos" },
                                                  { liveEntry::gspray, "gspray" }, { liveEntry::gsize, "gsize" },
                                                  { liveEntry::gdensity, "gdensity" }, { liveEntry::gjitter, "gjitter" } };
    // Cells are found by parameter id because the two modes have different ones; an entry without
    // a cell in this mode is passed over. The view is repainted in any case, as it draws live
    // values too.
    for (const auto& [k, suffix] : entries)
    {
        if ((bits & liveEntry::bit (k)) == 0)
            continue;
        for (auto* cell : cellOrder)
            if (cell->getParameterId() == prefix + suffix)
                cell->setLiveValue (poll.value (k));
    }
    repaintView();
}

void SamplePanel::repaintView()
{
    // Covers 3 pixels more than the view on each side, for marks that overlap its edge.
    repaint (juce::Rectangle<float> (-3.0f, 17.0f, viewWidth() + 6.0f, viewHeight() + 6.0f).toNearestInt());
}

void SamplePanel::setHoverZone (int zone)
{
    // Mouse moves arrive constantly, so staying within a zone causes no repaint.
    if (zone == hoverZone)
        return;
    hoverZone = zone;
    repaint (topStrip().toNearestInt());
    // In granular mode the shapes and REV stand in a column to the right of the view, outside the
    // top strip.
    if (granular)
        repaint (356, 21, 28, 77);
    setMouseCursor (zone != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void SamplePanel::mouseMove (const juce::MouseEvent& e) { setHoverZone (zoneAt (e.position)); }
void SamplePanel::mouseExit (const juce::MouseEvent&) { setHoverZone (0); }

void SamplePanel::mouseDown (const juce::MouseEvent& e)
{
    // A handle drag whose release never arrived (the window lost the mouse) ends first.
    endHandleDrag();
    const auto p = e.position;
    const int zone = zoneAt (p);
    if (zone == 1)
        return openFileChooser();
    if (zone == 2)
        return showSampleMenu();
    if (zone >= 3 && zone <= 5)
    {
        // The attachment is tested here only to learn whether the parameter exists; the change
        // itself goes through the tree as one step.
        if (edits[(size_t) (granular ? editShape : editLoopMode)] != nullptr)
            setChoiceAsOneStep (*this, tree, prefix + (granular ? "gshape" : "sloop"), (float) (zone - 3));
        return;
    }
    if (zone == 6)
    {
        if (edits[editReverse] != nullptr)
            setChoiceAsOneStep (*this, tree, prefix + "srev", sReverse > 0.5f ? 0.0f : 1.0f);
        return;
    }
    if (! (p.x >= 0.0f && p.x < viewWidth() && p.y >= 20.0f && p.y < 20.0f + viewHeight()))
        return;

    // Without audio the view acts as a button: a file that is referenced but absent opens the
    // menu, where it can be replaced or cleared, and an empty slot goes straight to the chooser.
    if (sample == nullptr)
    {
        if (processor.isOperatorSampleMissing (osc))
            showSampleMenu();
        else
            openFileChooser();
        return;
    }

    const bool shift = e.mods.isShiftDown();
    int h = handleAt (p.x, p.y);
    // Size and spray begin a gesture without changing the value. The anchor is the handle's own x
    // rather than the mouse's, so grabbing it slightly off centre does not make it jump.
    if (h == sizeHandle || h == sprayHandle)
    {
        auto* a = editAttachment (h);
        if (a == nullptr)
            return;
        dragHandle = h;
        a->beginGesture();
        dragWatch.arm (*this);
        handleAnchorPx = handlePx = handleX (h);
        dragAnchorX = p.x;
        dragFine = shift;
        return;
    }
    const bool onHandle = h != none;
    // A press away from every handle moves the main line, position or start, to the mouse and goes
    // on as a drag of it.
    if (! onHandle)
        h = granular ? positionHandle : startHandle;
    auto* a = editAttachment (h);
    if (a == nullptr)
        return;
    // dragHandle is set before the gesture begins, because endHandleDrag uses it to find the
    // attachment whose gesture it must close.
    dragHandle = h;
    a->beginGesture();
    dragWatch.arm (*this);
    dragAnchorX = p.x;
    // Shift on a handle starts from the present value, so a fine drag begins without a jump. Any
    // other press takes the value under the mouse.
    const float value = shift && onHandle ? mirroredValue (h) : xToNorm (p.x);
    dragAnchorValue = dragValue = value;
    dragFine = shift;
    a->setValueAsPartOfGesture (value);
}

void SamplePanel::mouseDrag (const juce::MouseEvent& e)
{
    auto* a = editAttachment (dragHandle);
    if (a == nullptr)
        return;
    const bool shift = e.mods.isShiftDown();
    const float x = e.position.x;
    if (dragHandle == sizeHandle || dragHandle == sprayHandle)
    {
        // Pressing or releasing shift in mid-drag sets a new anchor at the present place.
        // Otherwise the changed scale would apply to the whole distance so far and the handle
        // would leap.
        if (shift != dragFine)
        {
            dragFine = shift;
            dragAnchorX = x;
            handleAnchorPx = handlePx;
        }
        // The pixel place is kept unclamped and only the resulting value is limited, so after
        // overshooting an end the mouse has to come back the same distance first.
        handlePx = handleAnchorPx + (x - dragAnchorX) * (shift ? 0.1f : 1.0f);
        a->setValueAsPartOfGesture (handleValueFromX (dragHandle, handlePx));
        return;
    }
    if (shift != dragFine)
    {
        dragFine = shift;
        dragAnchorX = x;
        dragAnchorValue = dragValue;
    }
    // With shift, the move counts for a tenth: 18 pixels over a span of 180 change the value by
    // 0.01. Without shift the line sits at the mouse itself.
    const float value = shift ? juce::jlimit (0.0f, 1.0f, dragAnchorValue + (x - dragAnchorX) * 0.1f / std::max (viewWidth() - 8.0f, 1.0f))
                              : xToNorm (x);
    dragValue = value;
    a->setValueAsPartOfGesture (value);
}

void SamplePanel::mouseUp (const juce::MouseEvent&) { endHandleDrag(); }

// Closes the gesture of a drag, if there is one. It can be called at any time: mouseUp, the next
// mouseDown and the destructor all do so, and a second call changes nothing further.
void SamplePanel::endHandleDrag()
{
    dragWatch.disarm();
    if (dragHandle == none)
        return;
    if (auto* a = editAttachment (dragHandle))
        a->endGesture();
    dragHandle = none;
    repaintView();
}

void SamplePanel::visibilityChanged() { poll.syncToVisibility(); }
void SamplePanel::parentHierarchyChanged() { poll.syncToVisibility(); }

void SamplePanel::resized()
{
    const int H = getHeight();
    // Grain cells fill a grid three wide, so cell 4 lands at x = 249, y = 54. Sample cells form
    // one row centred near half height, at x = 245, 291 and 337.
    for (size_t i = 0; i < cellOrder.size(); ++i)
    {
        const int n = (int) i;
        if (granular)
            cellOrder[i]->setBounds (196 + 53 * (n % 3), 54 * (n / 3), 52, 53);
        else
            cellOrder[i]->setBounds (245 + 46 * n, (int) std::lround (H / 2.0) - 22, 46, 58);
    }
    // The cached waveform was made for the old size.
    waveform = {};
}

//==============================================================================
bool SamplePanel::blockedByModal() const { return isCurrentlyBlockedByAnotherModalComponent(); }
bool SamplePanel::refusesDrops() const { return blockedByModal() || (refuseFileDrops && refuseFileDrops()); }

void SamplePanel::setFileDragOver (bool over)
{
    if (over == fileDragOver)
        return;
    fileDragOver = over;
    repaint (juce::Rectangle<float> (-2.0f, 18.0f, viewWidth() + 4.0f, viewHeight() + 4.0f).toNearestInt());
}

bool SamplePanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A sample whose name is not UTF-8 is taken too, to be refused with the reason.
    return ! refusesDrops() && firstSampleFile (files).isNotEmpty();
}

void SamplePanel::fileDragEnter (const juce::StringArray&, int, int) { setFileDragOver (true); }

void SamplePanel::fileDragMove (const juce::StringArray&, int, int)
{
    // A dialog can open while the drag is already over the panel, so the highlight is withdrawn
    // here as well.
    if (blockedByModal())
        setFileDragOver (false);
}

void SamplePanel::fileDragExit (const juce::StringArray&) { setFileDragOver (false); }

void SamplePanel::filesDropped (const juce::StringArray& files, int, int)
{
    setFileDragOver (false);
    // Asked again at the drop, since the answer may have changed since the drag was accepted.
    if (refusesDrops())
        return;
    const auto first = firstSampleFile (files);
    if (first.isEmpty())
        return;
    // The name is checked before it is turned into a file, so that the alert can give the bad name
    // as the reason.
    if (! palix::platform::isOutsideTextUtf8 (first))
    {
        refuseName (first);
        return;
    }
    juce::String why;
    // An empty file means that the path could not be used, and why then says so. loadSampleFile
    // reports its own failures, so each drop shows at most one alert from here.
    if (const auto file = palix::platform::fileFromOutsidePath (first, &why); file != juce::File())
        loadSampleFile (file);
    else if (showAlert)
        showAlert ("CAN'T LOAD SAMPLE", sampleLoadFailure (first, why));
}

void SamplePanel::refuseName (const juce::String& path)
{
    if (showAlert)
        showAlert ("CAN'T LOAD SAMPLE", outsidenames::refusedText (juce::StringArray (path), dot));
}

void SamplePanel::setModDropTarget (const juce::String& target)
{
    if (target == modDropTarget)
        return;
    modDropTarget = target;
    repaintView();
}

bool SamplePanel::isInterestedInDragSource (const SourceDetails& d)
{
    // A modulation drag is accepted just where modTargetAt names a parameter, so an empty view
    // takes none.
    return d.description.toString().startsWith ("mod:") && modTargetAt (d.localPosition.toFloat()).isNotEmpty();
}

void SamplePanel::itemDragEnter (const SourceDetails& d) { setModDropTarget (modTargetAt (d.localPosition.toFloat())); }
void SamplePanel::itemDragMove (const SourceDetails& d) { itemDragEnter (d); }
void SamplePanel::itemDragExit (const SourceDetails&) { setModDropTarget ({}); }

void SamplePanel::itemDropped (const SourceDetails& d)
{
    // The target is worked out again from the drop point, and the highlight is cleared before the
    // checks so that it goes away even when the drop is turned down.
    const auto target = modTargetAt (d.localPosition.toFloat());
    setModDropTarget ({});
    const int source = modSourceFromDragText (d.description.toString());
    if (target.isEmpty() || source < 0)
        return;
    if (auto* host = findModAssignHost (*this))
    {
        host->focusParameter (target);
        host->getModAssignStore().addRow (source, target);
    }
}

//==============================================================================
void SamplePanel::visitRegions (const Visitor& visit)
{
    const auto L = letterOf (osc);
    // The tip areas are the rectangles that zoneAt tests, so each tip describes what a click at
    // that spot does.
    visit ({ 0, 0, 40, 14 }, "LOAD",
           "LOAD SAMPLE" + dash + "pick an audio file for OSC " + L
               + " (WAV / AIFF / FLAC, mono or stereo, up to 60 s)" + dot + "or drop a file anywhere on this panel");
    visit (fileBox().toNearestInt(), "FILE",
           "SAMPLE FILE" + dash
               + toPlatformWording ("the file OSC " + L + " plays" + dot + "click: the files in "
                                    + palix::samplesFolder().getFullPathName() + ", LOAD" + juce::String::fromUTF8 ("\xe2\x80\xa6")
                                    + ", SHOW FOLDER, CLEAR, EMBED IN PRESET" + dot
                                    + "presets store a reference (MISSING = the file was not found, REFUSED = "
                                      "it was found but not loaded, the view says why: silence; CUT = longer than "
                                      "60 s, the first minute plays; SHORT = the file ends before the length its "
                                      "header states, what it holds plays)"
                                    + dash
                                    + "with EMBED they carry the audio too"));
    const auto segmentTip = helpEntryTip (prefix + (granular ? "gshape" : "sloop"));
    for (int i = 0; i < 3; ++i)
        visit (segmentRect (i).toNearestInt(), {}, segmentTip);
    visit (revWell().toNearestInt(), "REV", tooltipForParameter (prefix + "srev", &tree));
    juce::String viewTip = granular
                               ? "GRAIN CLOUD" + dash + "the file (mirrored under REV)" + dot
                                     + "drag the POSITION line (or click)" + dot
                                     + "the band = SPRAY (drag its bottom knob)" + dot
                                     + "the window = one grain: SIZE (drag its top knob) in the SHAPE you chose, the ticks = DENSITY"
                                     + dot + "dots = live grains of the newest note" + dot + "shift-drag = fine" + dot
                                     + "drop a MOD on a handle (SIZE / SPRAY) or anywhere else (POSITION)"
                               : "SAMPLE" + dash + "the file (mirrored under REV)" + dot
                                     + "drag START (solid) and the LOOP START / END brackets" + dot + "shift-drag = fine"
                                     + dot + "the thin line = the newest note's playhead" + dot
                                     + "drop a MOD here = START (read at each note-on)";
    // The view's tip grows with the state: how to load when there is no sample, and the reason
    // when the file was refused.
    if (sample == nullptr)
        viewTip << dot << "empty: click to load";
    if (refusal.isNotEmpty())
        viewTip << dot << "the file was refused: " << refusal;
    visit (juce::Rectangle<float> (0.0f, 20.0f, viewWidth(), viewHeight()).toNearestInt(), {}, viewTip);
}

//==============================================================================
void SamplePanel::paintChrome (juce::Graphics& g, juce::Rectangle<float> area, bool isGranular)
{
    // Static, so it has no panel to ask: the mode comes in as an argument, and the widths and
    // wells are repeated as numbers. They must stay in step with segmentRect and revWell.
    const float x = area.getX(), y = area.getY();
    const float W = isGranular ? 188.0f : 236.0f;
    const float viewH = std::max (area.getHeight() - 20.0f, 40.0f);
    const auto flat = [&] (juce::Rectangle<float> r) { paintWell (g, r.translated (x, y), slot, slot); };
    flat ({ 0.0f, 0.0f, 40.0f, 14.0f });
    flat ({ 44.0f, 0.0f, W - 44.0f, 14.0f });
    flat (isGranular ? juce::Rectangle<float> { 358.0f, 40.0f, 24.0f, 56.0f } : juce::Rectangle<float> { 242.0f, 0.0f, 90.0f, 14.0f });
    flat (isGranular ? juce::Rectangle<float> { 358.0f, 23.0f, 24.0f, 14.0f } : juce::Rectangle<float> { 335.0f, 0.0f, 27.0f, 14.0f });
    paintWell (g, { x, y + 20.0f, W, viewH }, glass, bedBot);
    drawWarmLine (g, y + 20.0f + viewH / 2.0f, x + 4.0f, x + W - 4.0f, false, 0.06f);
}

void SamplePanel::paint (juce::Graphics& g)
{
    const auto c = operatorColour (osc);
    paintTopStrip (g, c);
    paintViews (g, c);
}

void SamplePanel::paintTopStrip (juce::Graphics& g, juce::Colour c) const
{
    const auto F = stripFont();
    const juce::Rectangle<float> load { 1.5f, 1.5f, 37.0f, 11.0f };
    if (hoverZone == 1)
    {
        g.setColour (withAlphaByte (warm, 13));
        g.fillRect (load);
    }
    const auto loadText = juce::String::fromUTF8 ("LOAD\xe2\x80\xa6");
    g.setFont (fontForText (F, loadText));
    g.setColour (hoverZone == 1 ? softText : dimText);
    g.drawText (loadText, load, juce::Justification::centred, false);

    paintFileBox (g, c);

    // The parameter arrives as a float, so it is rounded to find the lit segment.
    const int s = (int) std::lround (granular ? gShape : sLoopMode);
    const auto L = legibleOnPalette (c);
    for (int i = 0; i < 3; ++i)
    {
        const auto r = segmentRect (i);
        const bool lit = i == s, hover = ! lit && hoverZone == 3 + i;
        if (lit)
            paintSmallCap (g, r);
        else if (hover)
        {
            g.setColour (withAlphaByte (warm, 13));
            g.fillRect (r);
        }
        if (granular)
        {
            // Centred in its segment: both have their middle at x = 370, and for the first one at
            // y = 50.
            const juce::Rectangle<float> icon { 363.28f, 44.0f + 18.0f * (float) i, 13.44f, 12.0f };
            if (lit)
            {
                g.setColour (withAlphaByte (c, 0x29));
                g.fillPath (grainWindowPath (icon, i, true));
            }
            g.setColour (lit ? c : (hover ? softText : dimText));
            g.strokePath (grainWindowPath (icon, i, false), juce::PathStrokeType (lit ? 1.3f : 1.0f));
            continue;
        }
        g.setFont (fontForText (F, loopTexts[i]));
        if (lit)
        {
            // Two faint copies half a pixel to the left and right go under the lit text and make
            // it look heavier.
            g.setColour (withAlphaByte (L, 0x4c));
            g.drawText (loopTexts[i], r.translated (-0.5f, 0.0f), juce::Justification::centred, false);
            g.drawText (loopTexts[i], r.translated (0.5f, 0.0f), juce::Justification::centred, false);
            g.setColour (L);
        }
        else
            g.setColour (hover ? softText : dimText);
        g.drawText (loopTexts[i], r, juce::Justification::centred, false);
    }
    paintTextTab (g, revWell().reduced (1.5f), "REV", sReverse > 0.5f, F, hoverZone == 6, c);
}

//==============================================================================
// Loading
juce::String SamplePanel::fileLabel() const
{
    // A loaded sample is shown by its own name. Otherwise the label comes from the stored path,
    // with REFUSED if reloadSample found a reason and MISSING if not.
    if (sample != nullptr)
        return outsidenames::markControls (sample->name.toUpperCase());
    const auto path = processor.getOperatorSampleRef (osc).path;
    if (path.isNotEmpty())
    {
        const auto name = fileNameOf (path);
        // Removes the last extension only: "kick.v2.wav" becomes "kick.v2". A name without a dot
        // is kept whole.
        const auto stem = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
        return juce::String (refusal.isNotEmpty() ? "REFUSED" : "MISSING") + dot + outsidenames::markControls (stem.toUpperCase());
    }
    return "NO FILE";
}

juce::String SamplePanel::fileBoxText() const
{
    auto text = fileLabel();
    if (sample != nullptr && sample->sampleRate > 0.0)
    {
        const double seconds = (double) sample->length / sample->sampleRate;
        // Two decimals below 10 s and one from there on: 3.256 reads "3.26s" and 12.34 reads
        // "12.3s". CUT takes precedence, so a sample that is both cut and short shows just CUT.
        text << dot << juce::String (seconds, seconds < 10.0 ? 2 : 1) << "s";
        if (sample->channels == 2)
            text << " ST";
        if (sample->truncated)
            text << " CUT";
        else if (sample->endsEarly)
            text << " SHORT";
    }
    return text;
}

void SamplePanel::paintFileBox (juce::Graphics& g, juce::Colour c) const
{
    const float W = viewWidth();
    const bool hovered = hoverZone == 2;
    juce::Colour colour;
    // Tested first, so a file that could not be loaded stays amber even under the mouse.
    if (sample == nullptr && processor.isOperatorSampleMissing (osc))
        colour = amber;
    else if (sample != nullptr)
        colour = hovered ? ink : legibleOnPalette (c).interpolatedWith (ink, 0.35f);
    else
        colour = hovered ? softText : dimText;
    const auto text = fileBoxText();
    g.setFont (fontForText (stripFont (0.04f), text));
    g.setColour (colour);
    // The text runs from x = 49 to 13 pixels before the right edge, which leaves room for the
    // arrow. Long names are squeezed to 80 % at most before they are shortened.
    g.drawFittedText (text, juce::Rectangle<float> (49.0f, 0.0f, std::max (W - 62.0f, 0.0f), 14.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.8f);

    juce::Path arrow;
    arrow.addTriangle (W - 10.5f, 5.8f, W - 5.5f, 5.8f, W - 8.0f, 8.8f);
    g.setColour (dimText);
    g.strokePath (arrow, juce::PathStrokeType (1.0f));
}

// Asks the processor to load the file as an undoable step and shows an alert on failure. The
// panel's own state is not touched here; it changes in reloadSample when the processor reports the
// new sample.
bool SamplePanel::loadSampleFile (const juce::File& file)
{
    juce::String reason;
    if (processor.loadOperatorSampleWithUndo (osc, file.getFullPathName(), &reason))
        return true;
    if (showAlert)
        showAlert ("CAN'T LOAD SAMPLE", sampleLoadFailure (file.getFullPathName(), reason));
    return false;
}

void SamplePanel::openFileChooser()
{
    const auto stored = processor.getOperatorSampleRef (osc).path;
    auto start = palix::samplesFolder();
    // The stored path starts the chooser only when it is a plain full path.
    if (const auto storedFile = palix::platform::fileFromOutsidePath (stored);
        storedFile != juce::File() && storedFile.getParentDirectory().isDirectory())
        start = storedFile.getParentDirectory();
    // Kept in a member because the chooser must live until its callback has run. Opening another
    // one replaces it.
    chooser = std::make_unique<juce::FileChooser> ("Load sample (OSC " + letterOf (osc) + ")", start, sampleWildcard);
    juce::Component::SafePointer<SamplePanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc) {
                              // The panel may be deleted while the chooser is open, which the
                              // guarded pointer reveals. A cancelled chooser returns an empty
                              // file, and nothing is loaded.
                              if (safe == nullptr)
                                  return;
                              const auto result = fc.getResult();
                              if (! palix::platform::isOutsideTextUtf8 (result.getFullPathName()))
                                  safe->refuseName (result.getFullPathName());
                              else if (result.getFullPathName().isNotEmpty() && result.existsAsFile())
                                  safe->loadSampleFile (result);
                          });
}

// Fills the menu and also hands back the file list, because the item ids from 100 up are positions
// in that list. The list must not be reordered between this call and onSampleMenuResult.
void SamplePanel::buildSampleMenu (juce::PopupMenu& menu, juce::Array<juce::File>& files) const
{
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (juce::String (granular ? "GRANULAR" : "SAMPLE") + juce::String::fromUTF8 (" \xc2\xb7 OSC ")
                           + letterOf (osc));

    const auto folder = palix::samplesFolder();
    files.clear();
    int leftOut = 0;
    if (folder.isDirectory())
        files = listSampleFiles (folder, &leftOut);
    // Sorted before ids are given out, by full path, so files of one folder stay together.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });

    const auto ref = processor.getOperatorSampleRef (osc);
    // Only the first 60 files get an item; the file now in use carries the tick.
    for (int i = 0; i < std::min (files.size(), maxListedFiles); ++i)
        menu.addItem (100 + i, outsidenames::markControls (files[i].getFileNameWithoutExtension().toUpperCase()), true,
                      files[i].getFullPathName() == ref.path);
    if (files.isEmpty())
        menu.addItem (4, "NO FILES IN " + folder.getFullPathName(), false, false);
    // Files and folders whose names are not UTF-8 are not listed: how many, and why.
    if (leftOut > 0)
        menu.addItem (6, outsidenames::leftOutLine (leftOut), false, false);
    menu.addSeparator();
    menu.addItem (1, juce::String::fromUTF8 ("LOAD\xe2\x80\xa6"));
    menu.addItem (2, "SHOW FOLDER");
    menu.addItem (3, "CLEAR", ref.path.isNotEmpty(), false);
    menu.addSeparator();
    juce::String embed ("EMBED IN PRESET");
    // The size is an upper bound from 4 bytes per value: one second of mono at 48000 Hz is 192000
    // bytes and reads "0.2 MB".
    if (sample != nullptr)
        embed << juce::String::fromUTF8 ("  \xc2\xb7  \xe2\x89\xa4 ")
              << formatMegabytes ((double) sample->channels * (double) sample->length * 4.0);
    // Can be chosen only while a sample is loaded and a path is stored; the tick shows whether
    // embedding is on.
    menu.addItem (5, embed, sample != nullptr && ref.path.isNotEmpty(), ref.embed);
}

void SamplePanel::showSampleMenu()
{
    juce::PopupMenu menu;
    juce::Array<juce::File> files;
    buildSampleMenu (menu, files);
    juce::Component::SafePointer<SamplePanel> safe (this);
    // The menu returns at once and answers later. The file list is captured by value, so the
    // chosen id still means the file that was shown even if the folder has changed since. An id of
    // 0 means the menu was dismissed.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (fileBox().toNearestInt())),
                        [safe, files] (int id) {
                            if (safe != nullptr && id != 0)
                                safe->onSampleMenuResult (id, files);
                        });
}

void SamplePanel::onSampleMenuResult (int id, const juce::Array<juce::File>& files)
{
    switch (id)
    {
        case 1: openFileChooser(); break;
        case 2:
        {
            const auto folder = palix::samplesFolder();
            // The folder is created on demand, so that there is something to reveal.
            if (! folder.isDirectory())
                folder.createDirectory();
            folder.revealToUser();
            break;
        }
        case 3: processor.clearOperatorSampleWithUndo (osc); break;
        case 5: toggleEmbed(); break;
        default:
            // The range check also lets the ids of the two disabled information lines, 4 and 6,
            // fall through without effect.
            if (id >= 100 && id - 100 < files.size())
                loadSampleFile (files[id - 100]);
            break;
    }
}

void SamplePanel::toggleEmbed()
{
    const bool next = ! processor.getOperatorSampleRef (osc).embed;
    // Stops if the change failed, if embedding was just switched off, or if there is no audio to
    // measure. What follows is a notice after the fact; embedding is already on by then.
    if (! processor.setOperatorSampleEmbeddedWithUndo (osc, next) || ! next || sample == nullptr)
        return;
    // One minute of stereo at 48000 Hz is 2 × 2880000 × 4 = 23040000 bytes, which the notice gives
    // as "22 MB".
    const double bytes = (double) sample->channels * (double) sample->length * 4.0;
    if (bytes > largeEmbedBytes && showAlert)
    {
        const double seconds = sample->sampleRate > 0.0 ? (double) sample->length / sample->sampleRate : 0.0;
        showAlert ("LARGE EMBEDDED SAMPLE", sample->name + dot + juce::String (seconds, 1) + " s "
                                                + (sample->channels == 2 ? "stereo" : "mono") + " adds up to "
                                                + formatMegabytes (bytes)
                                                + " to every preset and host session save (FLAC, usually about half of that).");
    }
}
} // namespace varn

#pragma once

#include "state/Migration.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The state document's layout as functions over value trees and plain values: the root's version
// and per-instance attributes, and the sections that are written and read element by element.
// The processor gathers the values and applies what is read; nothing here touches it.
namespace palix
{
//==============================================================================
// Root attributes.

// "schema" 1 followed by the nineteen feature versions, in the order the document carries them.
void setStateVersionAttributes (juce::ValueTree& root);

// The per-instance settings a host document carries on its root. Values are taken as the
// processor's getters give them (the pane layout already normalised).
struct SessionAttributes
{
    int editorW = 0, editorH = 0, specMode = 0;
    int settingsCollapsed = 24, specFft = 2, specSpeed = 0;
    int paneL = 0, paneR = 0, paneFull = 0;
    bool paneMatFull = false;
    int midiCh = 0;
    bool mpeOn = false;
    int mpeRange = 48;
    int tipDelay = 0;
    int fxVisuals = 0;
    int randMask = 0, defaultRandMask = 0;   // the default mask is built from the category table
    int randAmount = 100, randFxCount = 0;
    bool randTuneTypes = false;
    int abActive = 0;
    bool abOtherFilled = false;
    juce::MemoryBlock abBlob;                // the inactive slot's patch chunk
    juce::String abName, abFile, abRel;     // abRel: the slot's file relative to the patches folder
    bool abDirty = false;
    bool ezView = false;
    int ezAlg = 0;
    juce::String patchName, patchRel;
    bool dirty = false;
};

// Writes the host-document attributes in their order, each only under its condition.
void setSessionAttributes (juce::ValueTree& root, const SessionAttributes& s);

//==============================================================================
// Routing-graph node positions ("routeNodes"): ten "x,y" pairs in four-place text.
using RouteNodePositions = std::array<juce::Point<float>, 10>;

juce::String formatRouteNodes (const RouteNodePositions& nodes);

// The ten positions clamped to 0..1, or nothing (automatic layout) when fewer than ten pairs are
// good. A coordinate that is not a finite number makes its pair bad.
std::optional<RouteNodePositions> parseRouteNodes (const juce::String& text);

//==============================================================================
// "Harmonics" / "Op".
constexpr int stateMaxPartials = 256;

juce::ValueTree makeHarmonicsOp (int op, int numPartials, const float* amps, const float* phases,
                                 const juce::String& waveName);

struct HarmonicsOpRead
{
    int op = -1;
    int numPartials = 16;
    std::array<float, stateMaxPartials> amps {}, phases {};
    int highestPartial = 0;   // 1 + index of the last non-zero amplitude, 0 when none
    juce::String name;        // trimmed
};

// False (and nothing to apply) when "id" is not 0..3.
bool readHarmonicsOp (const juce::ValueTree& op, HarmonicsOpRead& out);

//==============================================================================
// "ModCurves" / "Source".
constexpr int stateModCurveCount = 7;
constexpr int stateMaxCurvePoints = 16;

struct StateCurvePoint
{
    float x = 0, y = 0, bend = 0;
};

// parkedMode is written for curves 0..3 only, and only when it is 0 or more.
juce::ValueTree makeModCurveSource (int idx, const std::vector<StateCurvePoint>& points, int parkedMode);

struct ModCurveRead
{
    int idx = -1;
    std::vector<StateCurvePoint> points;   // at most 16; items with fewer than three numbers are skipped
    int parkedMode = -1;                 // -1 unset, else 0..2
};

bool readModCurveSource (const juce::ValueTree& source, ModCurveRead& out);

//==============================================================================
// "ModAssignments" / "A".
juce::ValueTree makeModAssignment (const StateModRow& row);

// The destination comes from destinationOf (-1 when it is null); depth non-finite gives 0, else
// clamped to -16..16.
StateModRow readModAssignment (const juce::ValueTree& a, const std::function<int (const juce::String&)>& destinationOf);

//==============================================================================
// "MacroNames": "m1" .. "m8"; invalid when no macro has a name.
juce::ValueTree makeMacroNames (const juce::StringArray& names);
juce::StringArray readMacroNames (const juce::ValueTree& root);   // always eight entries

//==============================================================================
// "Voicing" grid: 64 values as round(value x 1000), separated by one blank.
constexpr int stateVoicingValues = 64;
juce::String formatVoicingGrid (const float* values);

//==============================================================================
// "OpWavetables" / "W" data: Base64 of nf x 512 signed 16-bit little-endian samples.
constexpr int stateWavetableFrameSize = 512;
juce::String encodeWavetableData (const float* samples, int numFrames);
juce::ValueTree makeWavetableEntry (int op, const juce::String& name, const float* samples, int numFrames);

//==============================================================================
// "FxIrs" / "IR" and "OpSamples" / "S": invalid when the path is empty.
juce::ValueTree makeIrEntry (int slot, const juce::String& path, const juce::String& rel);

struct StateSampleEntry
{
    int op = 0;
    juce::String path, rel;
    juce::int64 size = 0;
    bool embed = false;
    double rate = 0;            // with flac, written only when embed is set and flac is not empty
    juce::String flac;
};

juce::ValueTree makeSampleEntry (const StateSampleEntry& e);

//==============================================================================
// "FxVisuals": one "V" per slot whose override mode (0 = follow the global mode) is not 0.
constexpr int stateFxSlotCount = 30;
juce::ValueTree makeFxVisuals (const std::array<int, stateFxSlotCount>& overrideModes);

//==============================================================================
// "MidiMap": for each controller with a learned parameter, its "M" and one "M" with "fan" per set
// extra target; a controller without a primary parameter writes nothing.
struct StateMidiMapEntry
{
    juce::String param;
    std::array<juce::String, 3> extras;
};

juce::ValueTree makeMidiMap (const std::array<StateMidiMapEntry, 128>& table);
} // namespace palix

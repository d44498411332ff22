/*
 * Reads the scale parameters into a ScaleState, turns a note toggle or a chosen mask back into
 * parameter writes, and keeps the user's scales as JSON files. Both edits take the same path: read
 * the state, work out a 12-bit mask, then let writeCustomScale set the switches within one named
 * undo step. File reading goes through readScale, whether for one parsed object or for the whole
 * folder. Matching and naming work on a state and a scale list passed in by the caller, so they
 * touch neither the parameters nor the disk.
 */
#include "ui/keys/ScaleLibrary.h"

#include "engine/voice/ScaleLock.h"
#include "params/ChoiceNames.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/UserLibraryFiles.h"
#include "ui/keys/ChordLibrary.h"
#include "ui/keys/ParameterSteps.h"

namespace varn
{
namespace
{
// The header states these two numbers itself, while the masks and type names come from the engine.
// If the two sides drifted apart, the CUSTOM index and the size of the mask table would no longer
// fit.
static_assert (numScaleTypes == palix::numScaleTypes && customScaleType == palix::customScaleType);

constexpr std::uint16_t allNotes = 0xFFF;

juce::String noteSwitchId (int i)
{
    return "scale.n" + juce::String (i);
}

// Stops before CUSTOM, which has no fixed mask: its notes come from the switches.
std::array<std::uint16_t, customScaleType> engineMasks()
{
    std::array<std::uint16_t, customScaleType> masks {};

    for (int t = 0; t < customScaleType; ++t)
        masks[(size_t) t] = (std::uint16_t) palix::scaleTypeMask (t);

    return masks;
}

// The reading rules of a scale file; empty when `out` was filled, else why not.
juce::String readScale (const juce::var& json, UserScale& out)
{
    if (! json.isObject() || json.getDynamicObject() == nullptr)
        return "not a JSON object";

    const auto& list = json["degrees"];

    if (! list.isArray() || list.size() == 0)
        return "no degrees";

    std::uint16_t mask = 0;

    // Elements that fail the test are passed over and do not refuse the file, and a repeated
    // degree sets the same bit again. The list [0, 4, 7, 12] gives bits 0, 4 and 7, mask 0x091.
    for (const auto& element : *list.getArray())
    {
        double d = 0.0;

        if (userlib::wholeNumber (element, d) && d >= 0.0 && d <= 11.0)
            mask = (std::uint16_t) (mask | (1u << (int) d));
    }

    if (mask == 0)
        return "no acceptable degree";

    // Written only after the last refusal, which is what leaves `out` untouched on failure.
    out.mask = mask;
    out.name = json.hasProperty ("name") ? json["name"].toString().trim() : juce::String();
    return {};
}

// Sets the twelve note switches from the mask and, unless it is already, the type to CUSTOM, each
// inside its own gesture and only where the value differs.
void writeCustomScale (juce::AudioProcessorValueTreeState& tree, std::uint16_t mask, bool typeIsCustom)
{
    // The switches go before the type. While a fixed type is still set, readScaleState keeps
    // giving that type's mask, so CUSTOM does not become active with half-written notes.
    for (int i = 0; i < 12; ++i)
        palix::setParameterPlain (tree, noteSwitchId (i), ((mask >> i) & 1) != 0 ? 1.0f : 0.0f);

    if (! typeIsCustom)
        palix::setParameterPlain (tree, "scale.type", (float) customScaleType);
}
} // namespace

// Filled during static initialisation, so no static initialiser in another source file may rely on
// it.
const std::array<std::uint16_t, customScaleType> scaleTypeMasks = engineMasks();

ScaleParameters::ScaleParameters (const juce::AudioProcessorValueTreeState& tree)
    : on (tree, "scale.on"), mode (tree, "scale.mode"), root (tree, "scale.root"), type (tree, "scale.type")
{
    for (int i = 0; i < 12; ++i)
        notes[(size_t) i] = ParameterRef (tree, noteSwitchId (i));
}

ScaleState readScaleState (const juce::AudioProcessorValueTreeState& tree)
{
    return readScaleState (ScaleParameters (tree));
}

ScaleState readScaleState (const ScaleParameters& parameters)
{
    ScaleState s;
    s.on = parameters.on.raw() >= 0.5f;
    s.mode = juce::jlimit (0, 2, readIntParameter (parameters.mode));
    s.drop = s.mode == palix::scaleModeDrop;
    s.root = juce::jlimit (0, 11, readIntParameter (parameters.root));
    // The clamp also guards the table look-up below: 14 takes the switches, and 0..13 are valid
    // places in scaleTypeMasks.
    s.type = juce::jlimit (0, numScaleTypes - 1, readIntParameter (parameters.type));

    // The record starts with the notes 0x0AB5, and the loop only adds bits, so they must be
    // cleared first.
    s.switches = 0;

    // The switches count by their normalised value, which for a switch is its plain value.
    for (int i = 0; i < 12; ++i)
        if (auto* p = parameters.notes[(size_t) i].parameter; p != nullptr && p->getValue() >= 0.5f)
            s.switches = (std::uint16_t) (s.switches | (1u << i));

    s.activeMask = s.type == customScaleType ? (std::uint16_t) (s.switches & allNotes) : scaleTypeMasks[(size_t) s.type];
    return s;
}

bool toggleScaleNote (PALIXAudioProcessor& processor, int note)
{
    auto& tree = processor.parameters;
    const auto state = readScaleState (tree);
    const bool custom = state.type == customScaleType;
    // The remainder of a negative number is negative in C++, hence the second one. Note 0 with
    // root 7 gives -7, then 5: C lies 5 semitones above G.
    const int degree = ((note - state.root) % 12 + 12) % 12;

    std::uint16_t start = custom && state.switches != 0 ? state.switches : state.activeMask;

    // Happens for CUSTOM with no switch on, for instance after its last note was toggled off. The
    // next toggle then removes its note from all twelve: degree 5 leaves 0xFDF.
    if ((start & allNotes) == 0)
        start = allNotes;

    // Flips one bit: 0x0AB5 with degree 4 becomes 0x0AA5 (removed), with degree 3 it becomes
    // 0x0ABD (added).
    const auto mask = (std::uint16_t) ((start ^ (1u << degree)) & allNotes);
    const bool added = ((mask >> degree) & 1) != 0;
    const auto noteName = palix::noteNamesSharp[(state.root + degree) % 12];
    const auto sign = added ? juce::String ("+") : juce::String::charToString (0x2212);

    runNamedParameterStep (tree, "Scale: " + sign + " " + noteName, [&] { writeCustomScale (tree, mask, custom); });
    return true;
}

//==============================================================================
juce::File scalesFolder()
{
    return userlib::folderNamed ("Scales");
}

juce::File userScaleFile (const juce::String& name)
{
    return userlib::fileForTypedName (scalesFolder(), name);
}

bool parseUserScale (const juce::var& json, UserScale& out)
{
    return readScale (json, out).isEmpty();
}

std::vector<UserScale> loadUserScales (juce::StringArray* skipped)
{
    // readScale is handed over as the reader, so the text it returns is the reason listed in
    // `skipped`.
    return userlib::loadLibrary<UserScale> (scalesFolder(), userlib::maxListedEntries, readScale, skipped);
}

juce::File fileForScaleName (const juce::String& name, const std::vector<UserScale>& userScales)
{
    const auto trimmed = name.trim();
    return userlib::fileForName (trimmed, safeFileName (trimmed), userScales, scalesFolder());
}

bool saveUserScale (const juce::String& name, std::uint16_t mask, const std::vector<UserScale>& userScales)
{
    const auto file = fileForScaleName (name, userScales);

    if (file.getFullPathName().isEmpty() || (mask & allNotes) == 0)
        return false;

    juce::Array<juce::var> degrees;

    for (int i = 0; i < 12; ++i)
        if (((mask >> i) & 1) != 0)
            degrees.add (i);

    auto* object = new juce::DynamicObject();
    // The var takes a counted reference to the new object and frees it at the end. The raw pointer
    // is good for as long as `json` lives.
    const juce::var json (object);
    object->setProperty ("name", name.trim());
    object->setProperty ("degrees", degrees);
    return userlib::writeJsonObject (file, json);
}

juce::String nextScaleName (const std::vector<UserScale>& userScales)
{
    return userlib::firstFreeName ("Scale ", userScales, userScaleFile);
}

int matchUserScale (const ScaleState& state, const std::vector<UserScale>& userScales,
                    const juce::String& preferredName)
{
    if (state.type != customScaleType)
        return -1;

    // Several scales may share a mask. The first is remembered while the search goes on, since a
    // later one may carry the preferred name.
    int first = -1;

    for (size_t i = 0; i < userScales.size(); ++i)
    {
        if (userScales[i].mask != state.switches)
            continue;

        if (preferredName.isNotEmpty() && userScales[i].name.equalsIgnoreCase (preferredName))
            return (int) i;

        if (first < 0)
            first = (int) i;
    }

    return first;
}

juce::String scaleDisplayName (const ScaleState& state, const std::vector<UserScale>& userScales,
                               const juce::String& preferredName)
{
    const int match = matchUserScale (state, userScales, preferredName);

    if (match < 0)
        return palix::scaleTypeNames[juce::jlimit (0, numScaleTypes - 1, state.type)];

    const auto name = outsidenames::markControls (userScales[(size_t) match].name.toUpperCase());

    if (name.length() <= 10)
        return name;

    // Nine characters and the ellipsis make ten at most. "HARMONIC MINOR" is cut to "HARMONIC "
    // and shown as "HARMONIC…".
    return name.substring (0, 9).trimEnd() + juce::String::charToString (0x2026);
}

bool applyUserScale (PALIXAudioProcessor& processor, std::uint16_t mask, const juce::String& name)
{
    auto& tree = processor.parameters;
    const auto state = readScaleState (tree);
    const bool custom = state.type == customScaleType;
    // The switches never hold bits above 11, so stray high bits would make the comparison below
    // fail for an equal scale.
    mask = (std::uint16_t) (mask & allNotes);

    // Both parts are needed: a fixed type with the same notes still gets a step, because the type
    // has to move to CUSTOM.
    if (custom && state.switches == mask)
        return false;

    runNamedParameterStep (tree, "Scale: " + name, [&] { writeCustomScale (tree, mask, custom); });
    return true;
}
} // namespace varn

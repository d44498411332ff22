/*
 * Decides whether a parameter can follow the played key, switches that link on and off, and offers
 * the ready-made FM matrix rows. keyTrackMappingOf finds the scaling for an id, keyModState
 * combines it with the current rows into a state from 0 to 6, and toggleKeyMod turns that state
 * into a new row list under one named transaction. Nothing is remembered between calls, so a state
 * is out of date once rows or FX settings change. Quick assign is separate and works through the
 * ModAssignStore it is given.
 */
#include "ui/osc/KeyMod.h"

#include "engine/fx/FxSlot.h"
#include "engine/voice/ModMatrix.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/ModAssignStore.h"

#include <cmath>

namespace varn
{
namespace
{
// Gives the value in the parameter's own units, not 0..1. An unknown id reads as 0, which the
// callers take as type 0, sync off or key track off.
float rawValue (PALIXAudioProcessor& processor, const juce::String& id)
{
    if (auto* v = processor.parameters.getRawParameterValue (id))
        return v->load();
    return 0.0f;
}

// The filter cut-off destinations (filter 0 and 1).
constexpr int cutoffDestination0 = 61, cutoffDestination1 = 62;
} // namespace

palix::KeyTrackMapping keyTrackMappingOf (PALIXAudioProcessor& processor, const juce::String& id, bool ignoreSync)
{
    int slot = 0, index = 0;
    const auto utf8 = id.toStdString();
    if (palix::parseFxParamId (utf8, slot, index))
    {
        // Index 0 is turned away here because the lane passed on below is index - 1, which would
        // become -1.
        if (index == 0)
            return {};
        const auto prefix = "fx." + juce::String (slot) + ".";
        const int type = (int) std::lround (rawValue (processor, prefix + "type"));
        // The p4 value can make a unit play as another type. Such an alias cannot follow the key,
        // except type 20 played as 13, which is scaled as 13.
        const int played = palix::resolveFxAliasType (type, rawValue (processor, prefix + "p4"));
        if (played != type && ! (type == 20 && played == 13))
            return {};
        const bool synced = ! ignoreSync && rawValue (processor, prefix + "sync") > 0.5f;
        double rate = processor.getSampleRate();
        if (rate <= 0.0)
            rate = 44100.0;
        // Just entry 5 is filled in and the other nine stay 0; a scaling that needs another
        // setting must get it here.
        std::array<float, 10> context {};
        context[5] = rawValue (processor, prefix + "p5");
        return palix::fx::fxParamModSpec (played, index - 1, synced, (float) rate, context.data());
    }
    return palix::destModSpec (palix::modDestinationOf (id));
}

float keyTrackUnitDepth (const palix::KeyTrackMapping& mapping, const juce::RangedAudioParameter* parameter)
{
    const float v = parameter != nullptr ? parameter->getValue() : 0.0f;
    switch (mapping.kind)
    {
        case palix::ModScaleSpec::octaveRange:
            // Ten octaves over the full range give 0.1 for one octave; zero octaves give 0 instead
            // of a division by zero.
            return mapping.octaves > 0.0f ? 1.0f / mapping.octaves : 0.0f;
        case palix::ModScaleSpec::squaredLog:
            return std::max (0.0f, palix::fx::modShiftSquaredLog (v, 12.0f) - v);
        case palix::ModScaleSpec::operatorFreq:
        {
            if (parameter == nullptr)
                return 0.0f;
            // An octave is a doubling of the real value, held inside the range. With a range
            // ending at 100, a value of 80 aims for 100 and not 160, and a value of 100 gives
            // depth 0.
            const auto& range = parameter->getNormalisableRange();
            const float doubled = 2.0f * range.convertFrom0to1 (v);
            const float t = doubled < range.start ? range.start : std::min (range.end, doubled);
            return std::max (0.0f, range.convertTo0to1 (t) - v);
        }
        case palix::ModScaleSpec::crunch:
            return 1.0f / std::log2 (220.5f);
        case palix::ModScaleSpec::frequencyShift:
            return 0.5f;
        case palix::ModScaleSpec::mappingFunction:
            return std::max (std::abs (palix::fx::modShiftByMapping (mapping, v, -12.0f) - v),
                             std::abs (palix::fx::modShiftByMapping (mapping, v, 12.0f) - v));
        default:
            return 0.0f;
    }
}

bool isKeyRowFor (const juce::var& row, const juce::String& id)
{
    return (int) row.getProperty ("modIdx", -1) == keySource && row.getProperty ("target", {}).toString() == id;
}

int keyModState (PALIXAudioProcessor& processor, const juce::String& id)
{
    const auto spec = keyTrackMappingOf (processor, id, false);
    // Kind none is not enough to refuse: a synced parameter must get past this test to be reported
    // as 5 or 6.
    if (spec.kind == palix::ModScaleSpec::none && spec.tempoSynced == 0)
        return 0;
    const auto rows = processor.modAssignmentsToVar();
    bool any = false, unmuted = false;
    if (auto* list = rows.getArray())
        for (const auto& row : *list)
            if (isKeyRowFor (row, id))
            {
                any = true;
                unmuted = unmuted || ! (bool) row.getProperty ("mute", false);
            }
    // The order of the tests decides the state. Sync hides the mute state, and one unmuted row
    // among muted ones counts as on.
    if (spec.tempoSynced != 0)
        return any ? 6 : 5;
    if (unmuted)
        return 2;
    if (any)
        return 3;
    // Room matters just when there is no KEY row yet, since removing or unmuting one does not
    // lengthen the list.
    const int count = rows.getArray() != nullptr ? rows.getArray()->size() : 0;
    return count >= ModAssignStore::maxRows ? 4 : 1;
}

int toggleKeyMod (PALIXAudioProcessor& processor, const juce::String& id, const juce::String& label,
                  const juce::String& undoName)
{
    const int state = keyModState (processor, id);
    if (state == 0)
        return 4;
    if (state == 5 || state == 6)
        return 5;
    if (state == 4)
        return 3;

    const auto caption = label.isNotEmpty() ? label : id;
    juce::Array<juce::var> before;
    const auto current = processor.modAssignmentsToVar();
    if (auto* list = current.getArray())
        before = *list;

    const int destination = palix::modDestinationOf (id);
    const bool onCutoff = destination == cutoffDestination0 || destination == cutoffDestination1;
    const juce::String cutoffId = onCutoff ? "filter." + juce::String (destination - cutoffDestination0) + ".cutoff"
                                           : juce::String();
    // Unmuting counts as adding, because the KEY row starts to act again just as a new one does.
    const bool adding = state == 1 || state == 3;

    juce::Array<juce::var> after;
    for (const auto& row : before)
    {
        if (isKeyRowFor (row, id))
        {
            // Switching off drops all KEY rows of the id, muted duplicates included. NOTE rows
            // removed by an earlier switch-on are not put back.
            if (state == 2)
                continue;
            // Copies of a juce::var share one object, so the before list points at this same row.
            // Setting mute on a clone keeps the undo snapshot as it was.
            auto* copy = new juce::DynamicObject (*row.getDynamicObject());
            copy->setProperty ("mute", false);
            after.add (juce::var (copy));
            continue;
        }
        // The KEY row takes the place of the cut-off's bipolar NOTE rows (muted ones too), so the
        // filter never follows the key twice.
        if (adding && onCutoff && (int) row.getProperty ("modIdx", -1) == 10 && (bool) row.getProperty ("bipolar", false)
            && palix::modDestinationOf (row.getProperty ("target", {}).toString()) == palix::modDestinationOf (cutoffId))
            continue;
        after.add (row);
    }
    if (state == 1)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("modIdx", keySource);
        row->setProperty ("target", id);
        row->setProperty ("depth", 1.0);
        row->setProperty ("bipolar", true);
        row->setProperty ("mute", false);
        after.add (juce::var (row));
    }

    // The row change and the key-track reset below both run between the named and the unnamed
    // transaction; moved outside, they would no longer belong to the named step.
    palix::commitParameterStep (processor.parameters);
    const auto name = undoName.isNotEmpty() ? undoName
                      : state == 2          ? "KEY MOD off: " + caption
                      : state == 3          ? "KEY MOD unmute: " + caption
                                            : "KEY MOD on: " + caption;
    processor.undoManager.beginNamedTransaction (name);
    processor.undoManager.perform (new AssignListAction (processor, before, after));
    if (adding && onCutoff)
    {
        // The filter's own key track would add to the KEY row, so a positive amount is set to 0.
        // setValueNotifyingHost takes 0..1, hence the conversion, and the gesture calls mark the
        // change for the host.
        const auto trackId = "filter." + juce::String (destination - cutoffDestination0) + ".keytrack";
        if (auto* track = processor.parameters.getParameter (trackId); track != nullptr && rawValue (processor, trackId) > 0.0f)
        {
            track->beginChangeGesture();
            track->setValueNotifyingHost (track->convertTo0to1 (0.0f));
            track->endChangeGesture();
        }
    }
    palix::commitParameterStep (processor.parameters);
    processor.undoManager.beginUnnamedTransaction();
    return state == 2 ? 1 : state == 3 ? 2 : 0;
}

juce::String keyModLabel (float depth, bool isPitchLane, bool underSync)
{
    // Sync is tested first, so its caption wins even on a lane that is not a pitch.
    if (underSync)
        return "KEY (OFF UNDER SYNC)";
    if (! isPitchLane)
        return "KEY (NOT A PITCH ON THIS LANE)";
    return "KEY " + juce::String ((int) std::nearbyint (depth * 100.0f)) + "% · " + juce::String (depth, 2) + " ST/ST";
}

int fmTargetKind (const juce::String& id)
{
    auto isOp = [] (juce::juce_wchar c) { return c >= 'A' && c <= 'D'; };
    // The length is tested before the characters are indexed. The letters must be upper-case A to
    // D, so "out.E" gives 0, and so does "mod.B.B" because its two operators are the same.
    if (id.length() == 5 && id.startsWith ("out.") && isOp (id[4]))
        return 1;
    if (id.length() == 7 && id.startsWith ("mod.") && isOp (id[4]) && id[5] == '.' && isOp (id[6]) && id[4] != id[6])
        return 2;
    return 0;
}

// The order matters: entry i becomes menu item 400 + i and is what preset index i selects in
// applyQuickAssign. KEY and KEY FALL share source 10 and differ in the sign of the depth.
const std::array<QuickAssignPreset, 5> quickAssignPresets { {
    { 9, 0.5f, false, "VELOCITY" },
    { 10, 0.3f, true, "KEY" },
    { 10, -0.3f, true, "KEY FALL" },
    { 11, 0.5f, false, "AFTERTOUCH" },
    { 4, 0.5f, false, "MOD WHEEL" },
} };

void addQuickAssignItems (juce::PopupMenu& menu, const ModAssignStore& store, const juce::StringArray& targets, int kind, int)
{
    if (kind == 0 || targets.isEmpty())
        return;
    menu.addSeparator();
    menu.addSectionHeader ("QUICK ASSIGN");
    const juce::String what = kind == 2 ? "FM AMOUNT" : kind == 3 ? "LEVEL + FM AMOUNT" : "LEVEL";
    for (int i = 0; i < (int) quickAssignPresets.size(); ++i)
    {
        const auto& preset = quickAssignPresets[(size_t) i];
        // A muted row does not count towards the tick, and the row's depth may differ from the
        // preset's. For source 10 the sign must agree: a row at -0.1 ticks KEY FALL, not KEY.
        bool all = true;
        for (const auto& target : targets)
        {
            bool has = false;
            for (const auto& row : store.getRows())
                if (row.modIdx == preset.source && row.target == target && ! row.mute
                    && (preset.source != 10 || (preset.depth < 0.0f) == (row.depth < 0.0f)))
                    has = true;
            all = all && has;
        }
        menu.addItem (400 + i, juce::String (preset.caption) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + what, true, all);
    }
}

int applyQuickAssign (ModAssignStore& store, const juce::StringArray& targets, int preset, const juce::String& label,
                      const juce::Component* origin)
{
    // An index outside the table is pulled to the nearest entry, so 7 acts as 4.
    const auto& p = quickAssignPresets[(size_t) juce::jlimit (0, 4, preset)];
    const juce::String caption (p.caption);
    const int result = store.toggleSourceOnTargets (p.source, targets, p.depth, p.bipolar, "Add " + caption + " > " + label,
                                                    "Remove " + caption + " > " + label);
    if (result == 3 && origin != nullptr)
        showToast (*origin, "MOD MATRIX FULL: REMOVE A ROW FIRST");
    return result;
}
} // namespace varn

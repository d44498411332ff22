/*
 * Captures one operator's sound as a plain record and writes it back onto another operator as one
 * undo step. Parameter values are stored by position, so copy and paste both walk the list built
 * by oscCopyIdList and have to agree on its order. Pasting and envelope copying open a named
 * transaction, write what differs, then commit the pending parameter changes into that step. The
 * menu functions sit on top: one builds the items, the other maps a chosen id back to these
 * operations through the process-wide record.
 */
#include "ui/osc/OscClipboard.h"

#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

namespace varn
{
namespace
{
// Clamps first, so -1 gives "A" and 7 gives "D", and an id built from the letter names one of the
// four operators.
juce::String letterOf (int op)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, op)));
}

// The position in this table is the key that links a copied value to its parameter, so copy and
// paste rely on the same order. Suffixes left out, such as sync and ring, stay untouched on the
// target.
const std::array<const char*, 51> soundSuffixes {
    "coarse",  "fine",   "width",  "tune",     "oct",     "semi",    "semifine", "freq",    "multi",
    "fb",      "uni",    "det",    "keytrack", "level",   "pan",     "phase",    "phaserand", "src",
    "ncolour", "crunch", "tilt",   "ingain",   "follow",  "ringmix", "pexcite",  "pdecay",  "pbright",
    "ppick",   "vowel",  "fshift", "fres",     "breath",  "sroot",   "sstart",   "sloop",   "slstart",
    "slend",   "sxfade", "srev",   "gpos",     "gspray",  "gsize",   "gdensity", "gjitter", "gshape",
    "pstretch", "wtpos", "wtwarp", "wtspread", "wtmode",  "wttable"
};

// Anything that is not an array, including a missing property, gives an empty vector.
std::vector<float> floatsOf (const juce::var& list)
{
    std::vector<float> out;
    if (const auto* a = list.getArray())
    {
        out.reserve ((size_t) a->size());
        for (const auto& v : *a)
            out.push_back ((float) (double) v);
    }
    return out;
}

// Sets one parameter inside its own gesture, only when its value really changes.
void setIfDifferent (juce::RangedAudioParameter* p, float normalised)
{
    // The comparison is exact on normalised values. Skipping equal ones keeps unchanged parameters
    // out of the undo step and spares the host an empty gesture.
    if (p == nullptr || p->getValue() == normalised)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

// Callers end the step with another commitParameterStep, so that the changes made in between are
// recorded under this name.
void beginStep (PALIXAudioProcessor& processor, const juce::String& name)
{
    // Values still pending belong to the step before this one, not to the named step.
    palix::commitParameterStep (processor.parameters);
    processor.undoManager.beginNamedTransaction (name);
}
} // namespace

OscClipboard& OscClipboard::instance()
{
    static OscClipboard clipboard;
    return clipboard;
}

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file.
const std::array<const char*, 7> ampEnvSuffixes { "attack", "decay", "sustain", "release", "acurve", "dcurve", "rcurve" };

juce::StringArray oscCopyIdList (int op)
{
    const auto x = letterOf (op);
    juce::StringArray ids;
    ids.ensureStorageAllocated ((int) (soundSuffixes.size() + ampEnvSuffixes.size()));
    // For op 1 the list starts with "op.B.coarse", and index 51 is "env.B.amp.attack".
    for (const char* s : soundSuffixes)
        ids.add ("op." + x + "." + s);
    for (const char* s : ampEnvSuffixes)
        ids.add ("env." + x + ".amp." + s);
    return ids;
}

void readOscSpectrum (const PALIXAudioProcessor& processor, int op, std::vector<float>& amps, std::vector<float>& phases)
{
    const auto spectrum = processor.operatorSpectrumToVar (op);
    amps = floatsOf (spectrum["amps"]);
    phases = floatsOf (spectrum["phases"]);
}

OscClipboard copyOsc (PALIXAudioProcessor& processor, int op)
{
    // Clamping before the index is stored means the returned record has a source of 0..3 and so
    // does not count as empty.
    op = juce::jlimit (0, 3, op);
    OscClipboard clip;
    clip.sourceOsc = op;
    for (const auto& id : oscCopyIdList (op))
    {
        const auto* p = processor.parameters.getParameter (id);
        // A missing parameter still takes a slot; skipping it would shift each later value onto
        // the wrong id.
        clip.values.push_back (p != nullptr ? p->getValue() : 0.0f);
    }
    readOscSpectrum (processor, op, clip.amps, clip.phases);
    clip.waveName = processor.getOperatorWaveName (op);
    clip.sampleRef = processor.getOperatorSampleRef (op);
    clip.sampleMissing = processor.isOperatorSampleMissing (op);
    clip.sampleData = processor.getOperatorSample (op);
    return clip;
}

void pasteOsc (PALIXAudioProcessor& processor, int target, const OscClipboard& clip)
{
    // Leaves before beginStep, so an empty record opens no transaction.
    if (clip.isEmpty())
        return;
    target = juce::jlimit (0, 3, target);
    beginStep (processor, "Paste OSC " + letterOf (target));

    const auto ids = oscCopyIdList (target);
    // Bounds the loop by the shorter list, in case a record holds fewer values than there are ids.
    const int n = juce::jmin (ids.size(), (int) clip.values.size());
    for (int i = 0; i < n; ++i)
        setIfDifferent (processor.parameters.getParameter (ids[i]), clip.values[(size_t) i]);

    // The target's present state is read before it is replaced, because the action needs both the
    // old and the new side to undo and redo.
    std::vector<float> amps, phases;
    readOscSpectrum (processor, target, amps, phases);
    const auto name = processor.getOperatorWaveName (target);
    // The comparison comes before the moves, which empty the local vectors. Equal spectrum and
    // name add no action.
    if (amps != clip.amps || phases != clip.phases || name != clip.waveName)
        processor.undoManager.perform (new HarmonicsAction (processor, target, std::move (amps), std::move (phases),
                                                            clip.amps, clip.phases, name, clip.waveName, false));

    const auto ref = processor.getOperatorSampleRef (target);
    auto data = processor.getOperatorSample (target);
    if (ref != clip.sampleRef || data != clip.sampleData)
        processor.undoManager.perform (new OpSampleAction (processor, target, ref, clip.sampleRef, std::move (data),
                                                           clip.sampleData));

    palix::commitParameterStep (processor.parameters);
}

std::vector<int> copyAmpEnvelope (PALIXAudioProcessor& processor, int source, const std::vector<int>& targets)
{
    std::vector<int> used;
    // Drops invalid, repeated and self targets but keeps their order: source 1 with { 3, 1, 0, 3,
    // 9 } leaves { 3, 0 }.
    for (int t : targets)
        if (t >= 0 && t <= 3 && t != source && std::find (used.begin(), used.end(), t) == used.end())
            used.push_back (t);
    if (used.empty())
        return used;

    const auto from = letterOf (source);
    juce::String name = "Copy ENV " + from + " to";
    for (int t : used)
        name << " " << letterOf (t);
    beginStep (processor, name);

    for (int t : used)
        for (const char* s : ampEnvSuffixes)
        {
            // A missing source parameter is skipped here, a missing target by the null check in
            // setIfDifferent.
            const auto* src = processor.parameters.getParameter ("env." + from + ".amp." + s);
            if (src == nullptr)
                continue;
            setIfDifferent (processor.parameters.getParameter ("env." + letterOf (t) + ".amp." + s), src->getValue());
        }

    palix::commitParameterStep (processor.parameters);
    return used;
}

void oscContextMenu (juce::PopupMenu& menu, juce::LookAndFeel* lookAndFeel, int op)
{
    const auto& clip = OscClipboard::instance();
    menu.addSectionHeader ("OSC " + letterOf (op));
    menu.addItem (oscitem::copy, "COPY OSC");
    // With an empty record the item stays visible but is disabled.
    menu.addItem (oscitem::paste,
                  clip.isEmpty() ? juce::String ("PASTE OSC (SOUND, NOT ROUTING)")
                                 : "PASTE OSC " + letterOf (clip.sourceOsc) + " (SOUND, NOT ROUTING)",
                  ! clip.isEmpty());
    juce::PopupMenu env;
    env.setLookAndFeel (lookAndFeel);
    // The item id carries the target index and the operator itself is left out: op 1 offers 30010,
    // 30012 and 30013.
    for (int i = 0; i < 4; ++i)
        if (i != op)
            env.addItem (oscitem::envToFirst + i, letterOf (i));
    env.addSeparator();
    env.addItem (oscitem::envToAll, "ALL");
    // The submenu is passed by value, so its items have to be in place by now.
    menu.addSubMenu ("COPY ENV TO", env);
}

bool performOscMenuItem (PALIXAudioProcessor& processor, int op, int itemId)
{
    switch (itemId)
    {
        case oscitem::copy:
            OscClipboard::instance() = copyOsc (processor, op);
            return true;
        case oscitem::paste:
            pasteOsc (processor, op, OscClipboard::instance());
            return true;
        case oscitem::envToAll:
            // The list may include op itself, since copyAmpEnvelope filters the source out.
            copyAmpEnvelope (processor, op, { 0, 1, 2, 3 });
            return true;
        default:
            break;
    }
    // Turns the id back into a target: 30012 - 30010 = 2, operator C.
    if (itemId >= oscitem::envToFirst && itemId < oscitem::envToFirst + 4)
    {
        copyAmpEnvelope (processor, op, { itemId - oscitem::envToFirst });
        return true;
    }
    return false;
}
} // namespace varn

// Model edits with undo: the custom arpeggiator pattern, the voicing table, the EQ band
// sets, operator samples and user wavetables. Each is one named step, and an edit that
// would change nothing makes none. Message thread.
#include "processor/PluginProcessor.h"
#include "processor/ModelFiles.h"
#include "platform/FileAccess.h"
#include "engine/voice/BuiltInWavetables.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"

#include <cmath>
#include <cstring>

namespace
{
    const char* const opLetters[4] = { "A", "B", "C", "D" };
    const juce::String middleDot = juce::String::fromUTF8 (" \xc2\xb7 ");
    constexpr float wavetableSourceValue = 7.0f;
    // The user-pattern mode follows the 18 built-in modes.
    constexpr int userArpMode = 18;

    int plainValueOf (juce::RangedAudioParameter* parameter)
    {
        return juce::roundToInt (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
    }

    void setPlainValue (juce::RangedAudioParameter* parameter, int value)
    {
        if (parameter == nullptr || plainValueOf (parameter) == value)
            return;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        parameter->endChangeGesture();
    }

// Two decoded samples an operator plays alike: the same audio, rate, name and marks.
bool playsTheSame (const palix::smp::SampleData* a, const palix::smp::SampleData* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length || a->channels != b->channels
        || a->sampleRate != b->sampleRate || a->truncated != b->truncated || a->endsEarly != b->endsEarly
        || a->name != b->name)
        return false;
    for (int c = 0; c < a->channels; ++c)
        if (std::memcmp (a->channelData (c), b->channelData (c), sizeof (float) * a->length) != 0)
            return false;
    return true;
}
} // namespace

bool PALIXAudioProcessor::setArpPatternWithUndo (const palix::arp::Pattern& pattern, const juce::String& name,
                                                 const juce::String& stepName, bool selectPattern)
{
    const auto current = getArpPattern();
    const auto currentName = getArpPatternName();
    auto* mode = parameters.getParameter ("arp.mode");
    auto* on = parameters.getParameter ("arp.on");

    if (palix::arp::patternEquals (current, pattern) && currentName == name)
    {
        if (! selectPattern)
            return false;

        const bool modeChanges = mode != nullptr && plainValueOf (mode) != userArpMode;
        const bool onChanges = on != nullptr && plainValueOf (on) != 1;
        if (! modeChanges && ! onChanges)
            return false;
    }

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    undoManager.perform (new varn::ArpPatternAction (*this, current, currentName, pattern, name));

    if (selectPattern)
    {
        setPlainValue (mode, userArpMode);
        setPlainValue (on, 1);
    }

    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::setVoicingTableWithUndo (const std::array<float, palix::voicingTableSize>& current,
                                                   const std::array<float, palix::voicingTableSize>& next,
                                                   const juce::String& stepName)
{
    // Compared by value, so a NaN on either side always counts as a change.
    bool same = true;
    for (size_t i = 0; i < current.size(); ++i)
        same = same && current[i] == next[i];
    if (same)
        return false;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);
    undoManager.perform (new varn::VoicingTableAction (*this, current, next));
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::randomiseVoicingWithUndo()
{
    juce::Random random (juce::Random::getSystemRandom().nextInt64());
    std::array<float, palix::voicingTableSize> next {};
    for (auto& value : next)
        value = std::round ((random.nextFloat() * 2.0f - 1.0f) * 1000.0f) * 0.001f;

    std::array<float, palix::voicingTableSize> current {};
    getVoicingTable (current.data());
    return setVoicingTableWithUndo (current, next, "VOICING: RANDOMISE");
}

bool PALIXAudioProcessor::setEqBandsWithUndo (int slot, const palix::EqBands& startedFrom, palix::EqBands next,
                                              const juce::String& stepName)
{
    if (slot < 0 || slot >= numFxSlots)
        return false;

    next.sanitise();
    if (palix::EqBands::equals (startedFrom, next))
        return false;

    const auto before = getFxEqBands (slot);
    const auto& band = next.bands[(size_t) juce::jlimit (0, palix::EqBands::numBands - 1, (int) next.selected)];
    const float values[3] { band.frequency, band.gain, band.q };

    palix::FxEditScope scope (*this);
    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (stepName);

    // The slot's FREQ, GAIN and Q parameters follow the selected band.
    for (int k = 0; k < 3; ++k)
    {
        auto* parameter = parameters.getParameter ("fx." + juce::String (slot) + ".p" + juce::String (k));
        if (parameter != nullptr && std::abs (parameter->getValue() - values[k]) > 0.000001f)
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (values[k]);
            parameter->endChangeGesture();
        }
    }

    undoManager.perform (new varn::FxEqBandsAction (*this, slot, before, next));
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
    scope.close();
    return true;
}

//==============================================================================
bool PALIXAudioProcessor::loadOperatorSampleWithUndo (int op, const juce::String& path, juce::String* reason)
{
    const auto refuse = [reason] (const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (op < 0 || op > 3)
        return refuse ("no such operator");
    // Only a full path in its plain form names a file; a relative one would depend on the
    // working folder, and "~user/x" on who the user is.
    juce::String notFull;
    const auto file = palix::platform::fileFromOutsidePath (path, &notFull);
    if (file == juce::File())
        return refuse (notFull == palix::platform::pathRefusal::notUtf8 ? notFull : "sample file not found: " + path);

    if (! file.existsAsFile())
        return refuse ("sample file not found: " + file.getFullPathName());

    juce::String error;
    auto data = sharedOperatorSample (file);
    if (data == nullptr)
        data = palix::smp::loadSampleFile (file, &error, sampleStore.roomBesides (op));
    if (data == nullptr)
        return refuse (error.isNotEmpty() ? error : "the sample could not be loaded: " + file.getFullPathName());

    const auto beforeRef = getOperatorSampleRef (op);
    const auto beforeData = sampleStore.getSlot (op);

    OperatorSampleRef afterRef;
    afterRef.path = file.getFullPathName();
    afterRef.rel = palix::relativeSamplePath (afterRef.path);
    afterRef.size = file.getSize();
    afterRef.embed = beforeRef.embed;

    // The same file again: decoded, but no step, whether the operator shares it with the file or
    // plays its own copy (one a sound brought back embedded) of the same audio. The relative path
    // of a file inside the samples folder is taken afresh whenever the sound is saved.
    const auto keptRel = [] (const OperatorSampleRef& r)
    {
        const auto fresh = palix::relativeSamplePath (r.path);
        return fresh.isNotEmpty() ? fresh : r.rel;
    };
    if (beforeRef.path == afterRef.path && beforeRef.size == afterRef.size && beforeRef.embed == afterRef.embed
        && keptRel (beforeRef) == keptRel (afterRef) && playsTheSame (beforeData.get(), data.get()))
        return true;

    // The name after the last separator of either kind, so a path written on any system
    // shows its file name.
    const auto fileName = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (juce::String ("Load sample: OSC ") + opLetters[op] + middleDot + fileName);
    undoManager.perform (new varn::OpSampleAction (*this, op, beforeRef, afterRef, beforeData, std::move (data)));
    undoManager.beginUnnamedTransaction();
    return true;
}

bool PALIXAudioProcessor::setOperatorSampleEmbeddedWithUndo (int op, bool embed)
{
    if (op < 0 || op > 3)
        return false;

    const auto beforeRef = getOperatorSampleRef (op);
    if (beforeRef.path.isEmpty() || beforeRef.embed == embed)
        return false;

    auto afterRef = beforeRef;
    afterRef.embed = embed;
    const auto data = sampleStore.getSlot (op);

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (juce::String ("Embed sample: OSC ") + opLetters[op] + (embed ? " ON" : " OFF"));
    undoManager.perform (new varn::OpSampleAction (*this, op, beforeRef, afterRef, data, data));
    undoManager.beginUnnamedTransaction();
    return true;
}

void PALIXAudioProcessor::clearOperatorSampleWithUndo (int op)
{
    if (op < 0 || op > 3)
        return;

    const auto beforeRef = getOperatorSampleRef (op);
    if (beforeRef.path.isEmpty())
        return;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (juce::String ("Clear sample: OSC ") + opLetters[op]);
    undoManager.perform (new varn::OpSampleAction (*this, op, beforeRef, {}, sampleStore.getSlot (op), nullptr));
    undoManager.beginUnnamedTransaction();
}

void PALIXAudioProcessor::importWavetableWithUndo (int op, std::shared_ptr<const varn::wttab::WtUser> table,
                                                   const juce::String& stepName)
{
    // The setter stores an invalid table as none: importing one would only clear the operator.
    if (op < 0 || op > 3 || table == nullptr || ! table->isValid())
        return;

    const juce::String prefix = juce::String ("op.") + opLetters[op] + ".";
    auto* source = parameters.getParameter (prefix + "src");
    auto* entry = parameters.getParameter (prefix + "wttable");
    const auto before = getOperatorWavetable (op);

    // Already playing this very table as its own user table: nothing to record.
    const auto isAt = [] (juce::RangedAudioParameter* p, float plain)
    { return p == nullptr || p->getValue() == p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain)); };
    if (before == table && isAt (source, wavetableSourceValue) && isAt (entry, (float) palix::wt::kUserBank))
        return;

    const auto name = stepName.isNotEmpty()
                          ? stepName
                          : juce::String ("Import wavetable: OSC ") + opLetters[op] + middleDot + table->name;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction (name);
    // The operator plays a wavetable, and of the wavetables its own user table.
    palix::setParameterPlain (parameters, prefix + "src", wavetableSourceValue);
    palix::setParameterPlain (parameters, prefix + "wttable", (float) palix::wt::kUserBank);
    if (before != table)
        undoManager.perform (new varn::OpWavetableAction (*this, op, before, std::move (table)));
    parameters.copyState();
    undoManager.beginUnnamedTransaction();
}

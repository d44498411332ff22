// An Operator preset (".adv", ".adg"), plain XML or gzip'd, read by parseOperatorPreset; a
// preset that is read is then imported into the processor as the import command does it.
//
// Checks: a refusal is one of the reader's texts (or the gate's, for a declaration or an
// instruction); every value read lies in its range and the name follows the name rule; a plain
// text and the same text gzip'd read alike; an imported preset renders finite audio.
#include "kit/FuzzKit.h"
#include "processor/PluginProcessor.h"
#include "state/OperatorImport.h"
#include "state/OperatorPreset.h"
#include "state/XmlGuard.h"
#include "state/operator/PresetText.h"

#include <cmath>

namespace
{
// The compressor sits in its own scope so that it is finished and destroyed before the bytes are
// taken from out. Moving getMemoryBlock() inside that scope would risk a copy that lacks the end
// of the stream.
juce::MemoryBlock gzipped (const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    {
        // windowBitsGZIP asks for the gzip wrapper, which starts with 1f 8b, in place of the bare
        // zlib one. The target below tells packed input from plain by those two bytes.
        juce::GZIPCompressorOutputStream zip (out, 6, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        zip.write (data, size);
        zip.flush();
    }
    return out.getMemoryBlock();
}

// Compares whole texts, so the subject "the file" must be worded exactly as the reader words it. A
// text that merely contains a known refusal does not pass.
bool isRefusal (const juce::String& error)
{
    // A declaration or an instruction is refused for what it is.
    for (const auto problem : { palix::xmlguard::Problem::declaration, palix::xmlguard::Problem::instruction })
        if (error == palix::xmlguard::describe (problem, "the file"))
            return true;
    namespace r = varn::operatorRefusal;
    // A refusal text added to the reader has to be added here too, or the target reports it as
    // unknown.
    for (const char* text : { r::missing, r::empty, r::tooLarge, r::unreadable, r::inflatesTooLarge, r::notInflated, r::notText,
                              r::noXml, r::tooDeep, r::damaged, r::noDevice })
        if (error == text)
            return true;
    return false;
}

// Every value of the record written out, each with whether it lies in its range.
struct Dump
{
    // Holds each value with nine decimals, and two dumps are compared as plain strings. A
    // difference too small to show in nine decimals goes unnoticed.
    juce::String text;
    // Stays empty while every ranged value is in range. Entries carry the bare label, such as
    // "al=2", without the oscillator or envelope they came from; text, being in reading order,
    // shows which.
    juce::String outOfRange;

    // NaN needs the isfinite test, since it compares false with both bounds. The bounds pass
    // through float because the nearest float to 1.995 lies slightly above the double 1.995: a
    // field holding exactly 1.995f would otherwise be reported as too large.
    void add (const char* what, double v, double lo, double hi)
    {
        text << what << "=" << juce::String (v, 9) << " ";
        // The bounds as the reader's own float constants.
        if (! std::isfinite (v) || v < (double) (float) lo || v > (double) (float) hi)
            outOfRange << what << "=" << juce::String (v) << " ";
    }
    // A flag has no range, so it counts only in the comparison of two dumps.
    void add (const char* what, bool v) { text << what << "=" << (v ? "1 " : "0 "); }

    // lo and hi bound the four levels alone, because the unit of a level depends on the envelope:
    // -48 to 48 for pitch, 0 to 1 for the filter, operatorMinGain to 1 for the oscillators and the
    // LFO. Times, slopes, loop mode and velocity scale have the same range in all of them.
    void envelope (const char* what, const varn::OperatorEnvelope& e, double lo, double hi)
    {
        text << what << ":";
        add ("a", e.attackTime, 0.1, 20000);
        add ("d", e.decayTime, 1, 60000);
        add ("r", e.releaseTime, 1, 60000);
        add ("loop", e.loopTime, 0.2, 20000);
        add ("al", e.attackLevel, lo, hi);
        add ("dl", e.decayLevel, lo, hi);
        add ("sl", e.sustainLevel, lo, hi);
        add ("rl", e.releaseLevel, lo, hi);
        add ("as", e.attackSlope, -1, 1);
        add ("ds", e.decaySlope, -1, 1);
        add ("rs", e.releaseSlope, -1, 1);
        add ("mode", e.loopMode, 0, 4);
        add ("repeat", e.repeatTime, 0, 14);
        add ("tvs", e.timeVelScale, -100, 100);
    }

    void connection (const varn::OperatorModConnection& c)
    {
        add ("conn", c.connection, 0, 23);
        add ("amt", c.amount, -100, 100);
    }
};

// A field left out here is neither range-checked nor compared between the plain and the gzip'd
// reading, so a new field of the record needs a line. The order of the lines is free, as both
// dumps come from this function.
Dump dumpOf (const varn::OperatorPreset& p)
{
    Dump d;
    // These strings take part in the comparison only; the name's own rule is checked by
    // nameProblem.
    d.text << p.name << "|" << p.creator << "|" << p.notes.joinIntoString ("/") << "|";
    for (const auto& o : p.osc)
    {
        d.add ("on", o.isOn);
        d.add ("vol", o.volume, varn::operatorMinGain, 1);
        d.add ("wave", o.waveForm, 0, 22);
        d.add ("coarse", o.coarse, 0, 48);
        d.add ("fine", o.fine, 0, 1000);
        d.add ("fixed", o.fixedOn);
        d.add ("freq", o.fixedFrequency, 10, 2000);
        d.add ("mult", o.fixedMultiplier, 0, 5);
        d.add ("vcs", o.velCoarseScale, -100, 100);
        d.add ("fb", o.feedback, 0, 100);
        d.add ("phase", o.phase, 0, 100);
        d.add ("retrig", o.retrigger);
        d.add ("vel", o.velScale, -100, 100);
        d.add ("key", o.keyScale, -100, 100);
        d.add ("lfo", o.lfoOn);
        d.add ("penv", o.pitchEnvOn);
        d.add ("nh", o.numHarmonics, 0, 2);
        d.add ("norm", o.normalize);
        // Every stored harmonic is checked, whatever numHarmonics says.
        for (float h : o.harmonics)
            d.add ("h", h, 0, 1);
        d.envelope ("env", o.envelope, varn::operatorMinGain, 1);
    }
    d.add ("alg", p.algorithm, 0, 10);
    d.add ("voices", p.numVoices, 0, 13);
    d.add ("retrigMode", p.retriggerMode);
    d.add ("transpose", p.transpose, -48, 48);
    d.add ("bend", p.pitchBendRange, 0, 24);
    d.add ("volume", p.volume, varn::operatorMinGain, 1.995);
    d.add ("pan", p.panorama, -1, 1);
    d.add ("panKey", p.panoramaKeyScale, 0, 100);
    d.add ("panRnd", p.panoramaRndScale, 0, 100);
    d.add ("tone", p.tone, 0, 1);
    d.add ("spread", p.spreadAmount, 0, 100);
    d.add ("porta", p.portamentoOn);
    d.add ("portaTime", p.portamentoTime, 0.1, 10000);
    d.add ("envTime", p.envTime, -100, 100);
    d.add ("envTimeKey", p.envTimeKeyScale, -100, 100);
    d.add ("legacy", p.legacyMode);
    d.add ("lfoOn", p.lfoOn);
    d.add ("lfoType", p.lfoType, 0, 6);
    d.add ("lfoRange", p.lfoRange, 0, 2);
    d.add ("lfoRate", p.lfoRate, 0, 127);
    d.add ("lfoSync", p.lfoRateSynced, 0, 14);
    d.add ("lfoKey", p.lfoRateKeyScale, 0, 1);
    d.add ("lfoRetrig", p.lfoRetrigger);
    d.add ("lfoAmount", p.lfoAmount, 0, 1);
    d.add ("lfoAmountA", p.lfoAmountA, -100, 100);
    d.add ("lfoVel", p.lfoAmountVelScale, -1, 1);
    d.envelope ("lfoEnv", p.lfoEnvelope, varn::operatorMinGain, 1);
    d.add ("lfoPenv", p.lfoPitchEnvOn);
    d.connection (p.lfoDestB);
    d.add ("penvOn", p.pitchEnvOn);
    d.envelope ("penv", p.pitchEnvelope, -48, 48);
    d.add ("penvAmount", p.pitchEnvAmount, -1, 1);
    d.add ("penvAmountA", p.pitchEnvAmountA, -100, 100);
    d.connection (p.pitchEnvDestB);
    d.add ("filterOn", p.filterOn);
    d.add ("filterType", p.filterType, 0, 4);
    d.add ("filterLegacy", p.filterLegacyType, -1, 15);
    d.add ("morph", p.filterMorph, 0, 1);
    d.add ("circuit", p.filterCircuitLpHp, 0, 4);
    d.add ("circuitBp", p.filterCircuitBpNoMo, 0, 1);
    d.add ("slope", p.filterSlope);
    d.add ("freq", p.filterFrequency, 30, 18500);
    d.add ("res", p.filterResonance, 0, 1.25);
    d.add ("drive", p.filterDrive, 0, 24);
    d.add ("fkey", p.filterKeyScale, -200, 200);
    d.add ("fvel", p.filterVelScale, -100, 100);
    d.add ("fenv", p.filterEnvAmount, -100, 100);
    d.envelope ("filterEnv", p.filterEnvelope, 0, 1);
    d.add ("flfo", p.filterLfoOn);
    d.add ("shaper", p.shaperType, 0, 4);
    d.add ("shaperDrive", p.shaperDrive, -12, 12);
    d.add ("shaperWet", p.shaperDryWet, 0, 100);
    // Pointers in a braced list avoid copying the records, and require all five to be of one type.
    for (const auto* pair : { &p.velDest, &p.keyDest, &p.ctrlDest[0], &p.ctrlDest[1], &p.ctrlDest[2] })
        for (const auto& c : *pair)
            d.connection (c);
    return d;
}

// Returns the reason, or an empty string for a good name. A name that differs from its trimmed
// self has outer white space, and two spaces in a row mean that inner space was not collapsed.
juce::String nameProblem (const juce::String& name)
{
    if (name.isEmpty() || name.length() > varn::operatorLimits::maxNameLength || name != name.trim() || name.contains ("  "))
        return "not trimmed, collapsed and cut to 40: [" + name + "]";
    // Codes 32 to 126 pass, so a tab (9) or "é" (233) is reported.
    for (auto c : name)
        if (c < 32 || c > 126)
            return "holds a character outside printable ASCII";
    return {};
}
} // namespace

VARN_FUZZ_WARM_UP (operator_preset)
{
    varn::fuzz::sharedProcessor();
}

VARN_FUZZ_TARGET (operator_preset)
{
    // The second reading below gets the same name argument, because the dumps include the name.
    const auto result = varn::parseOperatorPreset (data, size, "Fuzzed Preset");
    if (! result.ok)
    {
        // Being refused is a normal outcome for fuzzed bytes; only an unknown text is a failure,
        // and nothing is imported.
        VARN_FUZZ_CHECK (isRefusal (result.error), "a refusal that is none of the reader's texts: " + result.error);
        return 0;
    }

    const auto dump = dumpOf (result.preset);
    VARN_FUZZ_CHECK (dump.outOfRange.isEmpty(), "values outside their range: " + dump.outOfRange);
    VARN_FUZZ_CHECK (nameProblem (result.preset.name).isEmpty(), "the name " + nameProblem (result.preset.name));
    VARN_FUZZ_CHECK (result.preset.notes.size() <= 1, "more than the one reader note");

    // The same text gzip'd reads alike (a plain text larger than the inflated limit is refused
    // once compressed, on purpose).
    if (! (size >= 2 && data[0] == 0x1f && data[1] == 0x8b) && size <= varn::operatorLimits::maxInflatedBytes)
    {
        // Input that already starts with 1f 8b does not get here. The size test comes first in
        // that condition, so data[1] is read only when two bytes exist.
        const auto zipped = gzipped (data, size);
        const auto again = varn::parseOperatorPreset (zipped.getData(), zipped.getSize(), "Fuzzed Preset");
        VARN_FUZZ_CHECK (again.ok, "read plain but refused gzip'd: " + again.error);
        VARN_FUZZ_CHECK (dumpOf (again.preset).text == dump.text, "read gzip'd, the preset differs");
    }

    auto& p = varn::fuzz::sharedProcessor();
    // The processor is shared with the other inputs, so undo steps left by an earlier one are
    // dropped before this import.
    p.undoManager.clearUndoHistory();
    const auto file = varn::fuzz::freshFolder ("operator").getChildFile ("Fuzzed.adv");
    // A failed write says nothing about the reader, so the run ends without a report.
    if (! varn::fuzz::writeFile (file, data, size))
        return 0;
    const auto imported = varn::importOperatorPreset (p, file);
    // Work that the import left for the message thread is run before the block is rendered.
    varn::fuzz::deliverPendingMessages();
    VARN_FUZZ_CHECK (imported.ok, "a preset the reader reads is not imported: " + imported.error);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 110), 0);
    // Released at sample 128, so the buffer asks for both an attack and a release.
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 128);
    VARN_FUZZ_CHECK (varn::fuzz::renderBlock (p, midi), "an imported preset renders samples that are not finite");
    return 0;
}

VARN_FUZZ_SEEDS (operator_preset)
{
    varn::test::PresetText rich ("Fuzz Seed Bell");
    // The numbers fit the ranges in dumpOf, for instance wave form 21 in 0 to 22 and 9 voices in 0
    // to 13, so mutations start from values that are in range.
    rich.set ("Globals/Algorithm", "7")
        .set ("Globals/NumVoices", "9")
        .set ("Globals/Transpose", "-12")
        .set ("Globals/PortamentoOn", "true")
        .set ("Operator.0/Tune/Coarse", "3")
        .set ("Operator.0/Tune/Fine", "500")
        .set ("Operator.0/WaveForm", "21")
        .set ("Operator.0/UserHarmonics/NumHarmonics", "1")
        .set ("Operator.0/UserHarmonics/Harmonics.0", "0.8")
        .set ("Operator.0/UserHarmonics/Harmonics.3", "0.25")
        .set ("Operator.1/Volume", "0.3")
        .set ("Operator.1/Envelope/DecayLevel", "1")
        .set ("Operator.1/Envelope/LoopMode", "2")
        .set ("Operator.2/IsOn", "false")
        .set ("Operator.3/Tune/IsFixed", "true")
        .set ("Lfo/LfoOn", "true")
        .set ("Lfo/LfoType", "3")
        .set ("Lfo/ModDst/Connection", "5")
        .set ("Filter/Frequency", "800")
        .set ("Filter/Slope", "false")
        .set ("PitchEnv/PitchEnvOn", "true")
        .set ("PitchEnv/PitchEnv/EnvelopeAmount", "0.5")
        .set ("MidiCtrl/VelDst/ModConnections.0/Connection", "2")
        .set ("MidiCtrl/VelDst/ModConnections.0/Amount", "40")
        .raw ("Globals/Volume", "<ArrangerAutomation><Events><FloatEvent Time=\"-63072000\" Value=\"0.5\"/>"
                                "<FloatEvent Time=\"4\" Value=\"0.9\"/></Events></ArrangerAutomation>");
    varn::test::PresetText legacy ("Legacy Filter");
    // 7 lies above filterType's 0 to 4 but within filterLegacyType's -1 to 15.
    legacy.attr ("Filter/Type", "7").inside ({ "GroupDevicePreset", "Device" });

    // Copies by length, so zero bytes in the gzip'd text are kept and the temporary string may
    // end.
    const auto block = [] (const std::string& s) { return juce::MemoryBlock (s.data(), s.size()); };
    // The rich text is given both ways because only the plain one reaches the gzip comparison.
    return { { "rich-gzip", block (rich.gzipped()) }, { "rich-plain", block (rich.bytes()) }, { "legacy-rack", block (legacy.gzipped()) } };
}

/*
 * Collects a sound as plain lists of edits and later plays those lists into a processor in one
 * fixed order. The builder calls mostly reduce to a few appends (values, captions, routes, curves)
 * and never touch a processor, so a recipe can be put together anywhere and applied more than
 * once. Because the applier goes list by list, the order of builder calls matters only within one
 * list: a caption takes effect after every plain value, wherever it stood in the chain. Several
 * later steps read values back from the processor instead of the recipe, so they see what was
 * really stored after clamping.
 */
#include "state/PatchRecipe.h"

#include "engine/voice/BuiltInWavetables.h"
#include "engine/voice/ModMatrix.h"
#include "processor/PluginProcessor.h"
#include "ui/harmonics/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace palix
{
juce::String opParamId (char letter, const juce::String& suffix)
{
    // The letter is turned into a String first, because adding a char to a string literal would
    // move the pointer instead of joining text.
    return "op." + juce::String::charToString ((juce::juce_wchar) letter) + "." + suffix;
}

namespace
{
juce::String letterText (char letter) { return juce::String::charToString ((juce::juce_wchar) letter); }

// Equality of two plain envelope values: identical when either is not finite, else within the
// smallest normal float or a float epsilon of the larger magnitude.
bool envelopeValuesEqual (float a, float b) noexcept
{
    // Two equal infinities must count as equal, but their difference is not a number and would
    // fail the tests below. A value that is not a number equals nothing, itself included.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return juce::exactlyEqual (a, b);
    const float diff = std::abs (a - b);
    // The first test covers values near 0, where the relative tolerance shrinks to nothing; the
    // second grows with the values, allowing about 0.00012 at 1000.
    return diff <= std::numeric_limits<float>::min()
           || diff <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}

// Reads the live value in plain units, so a value written earlier by the applier comes back as the
// parameter stored it. The fallback is used only when the id is unknown.
float plainValueOf (PALIXAudioProcessor& processor, const juce::String& id, float fallback)
{
    if (auto* p = processor.parameters.getParameter (id))
        return p->convertFrom0to1 (p->getValue());
    return fallback;
}

// The result is the number handed to varn::lfoShapePoints. An unlisted name falls through to 1
// while the recipe is being built, so a misspelt shape adds no message when the recipe is applied.
int shapeNumber (const juce::String& name)
{
    if (name == "triangle") return 2;
    if (name == "sawUp")    return 3;
    if (name == "sawDown")  return 4;
    if (name == "square")   return 5;
    if (name == "sh")       return 6;
    return 1;
}
} // namespace

//==============================================================================
PatchRecipe::PatchRecipe (juce::String n, juce::String c, const juce::String& tagText, int midiNote)
    : name (std::move (n)), category (std::move (c)), note (midiNote)
{
    // Split at every space; the empty pieces of repeated spaces are not tags.
    tags.addTokens (tagText, " ", {});
    tags.removeEmptyStrings();
}

PatchRecipe& PatchRecipe::wave (int op, const juce::String& presetName)
{
    // The applier tells the two kinds of wave apart by whether the preset text is empty. An empty
    // name is therefore read as an amplitude list with no entries, which gives a silent spectrum
    // and no message.
    waveOps.push_back ({ op, presetName, {} });
    return *this;
}

PatchRecipe& PatchRecipe::waveAmps (int op, std::vector<float> amplitudes)
{
    waveOps.push_back ({ op, {}, std::move (amplitudes) });
    return *this;
}

PatchRecipe& PatchRecipe::param (const juce::String& id, float value)
{
    // Repeated ids are not merged. The entries are written in call order, so the later value
    // replaces the earlier one.
    params.push_back ({ id, value });
    return *this;
}

PatchRecipe& PatchRecipe::choice (const juce::String& id, const juce::String& caption)
{
    choices.push_back ({ id, caption });
    return *this;
}

PatchRecipe& PatchRecipe::volume (float value) { return param ("master.vol", value); }

PatchRecipe& PatchRecipe::level (char letter, float value) { return param ("out." + letterText (letter), value); }

PatchRecipe& PatchRecipe::ratio (char letter, int coarse, float fine)
{
    param (opParamId (letter, "coarse"), (float) coarse);
    if (! juce::exactlyEqual (fine, 0.0f))
        param (opParamId (letter, "fine"), fine);
    return *this;
}

PatchRecipe& PatchRecipe::semis (char letter, int octaves, int semitones)
{
    // This caption is applied after the octave and semitone values, although it is recorded before
    // them.
    choice (opParamId (letter, "tune"), "SEMI");
    // A zero is left out, not recorded as a reset: semis ('B', 1) followed by semis ('B') still
    // ends with octave 1, and an octave already in the processor stays.
    if (octaves != 0)
        param (opParamId (letter, "oct"), (float) octaves);
    if (semitones != 0)
        param (opParamId (letter, "semi"), (float) semitones);
    return *this;
}

PatchRecipe& PatchRecipe::unison (char letter, int voices, float detune)
{
    // More than one voice also makes the applier set this operator's "phaserand" to 1, unless the
    // recipe gives that parameter itself.
    param (opParamId (letter, "uni"), (float) voices);
    return param (opParamId (letter, "det"), detune);
}

PatchRecipe& PatchRecipe::pan (char letter, float value) { return param (opParamId (letter, "pan"), value); }

PatchRecipe& PatchRecipe::fm (char modulator, char carrier, float amount)
{
    // The modulator comes first in the id: fm ('B', 'A', 0.5f) writes 0.5 to "mod.B.A".
    return param ("mod." + letterText (modulator) + "." + letterText (carrier), amount);
}

PatchRecipe& PatchRecipe::feedback (char letter, float value) { return param (opParamId (letter, "fb"), value); }

PatchRecipe& PatchRecipe::source (char letter, const juce::String& sourceCaption)
{
    return choice (opParamId (letter, "src"), sourceCaption);
}

PatchRecipe& PatchRecipe::sync (char target, char sourceLetter)
{
    return choice (opParamId (target, "sync"), "OSC " + letterText (sourceLetter));
}

PatchRecipe& PatchRecipe::ring (char target, char sourceLetter, float mix)
{
    choice (opParamId (target, "ring"), "OSC " + letterText (sourceLetter));
    return param (opParamId (target, "ringmix"), mix);
}

PatchRecipe& PatchRecipe::ampEnv (const juce::String& letters, float attack, float decay, float sustain, float release,
                                  float attackCurve, float decayCurve, float releaseCurve)
{
    // Each character gets its own full copy of the envelope. With "ABCD" all four end up equal,
    // which makes the applier switch the envelope links on.
    for (auto ch : letters)
    {
        const auto prefix = "env." + juce::String::charToString (ch) + ".amp.";
        param (prefix + "attack", attack);
        param (prefix + "decay", decay);
        param (prefix + "sustain", sustain);
        param (prefix + "release", release);
        if (! juce::exactlyEqual (attackCurve, 0.0f))
            param (prefix + "acurve", attackCurve);
        if (! juce::exactlyEqual (decayCurve, 0.0f))
            param (prefix + "dcurve", decayCurve);
        if (! juce::exactlyEqual (releaseCurve, 0.0f))
            param (prefix + "rcurve", releaseCurve);
    }
    return *this;
}

PatchRecipe& PatchRecipe::modEnv (int n, float attack, float decay, float sustain, float release, float decayCurve)
{
    const auto prefix = "menv." + juce::String (n) + ".";
    param (prefix + "attack", attack);
    param (prefix + "decay", decay);
    param (prefix + "sustain", sustain);
    param (prefix + "release", release);
    if (! juce::exactlyEqual (decayCurve, 0.0f))
        param (prefix + "dcurve", decayCurve);
    return *this;
}

PatchRecipe& PatchRecipe::mono (float glide)
{
    choice ("voice.mode", "MONO");
    // A glide of 0 or less leaves the current glide time alone, while retrigger is written on
    // every call.
    if (glide > 0.0f)
        param ("voice.glide", glide);
    return param ("voice.retrigger", 0.0f);
}

PatchRecipe& PatchRecipe::filter (int n, const juce::String& type, float cutoff, float resonance, float drive,
                                  const juce::String& slope, float keytrack)
{
    const auto prefix = "filter." + juce::String (n) + ".";
    param (prefix + "on", 1.0f);
    choice (prefix + "type", type);
    param (prefix + "cutoff", cutoff);
    param (prefix + "res", resonance);
    if (! juce::exactlyEqual (drive, 0.0f))
        param (prefix + "drive", drive);
    if (slope.isNotEmpty())
        choice (prefix + "slope", slope);
    // Zero is a usable key tracking amount, so a negative number stands for "not given" here;
    // drive treats 0 itself as not given.
    if (keytrack >= 0.0f)
        param (prefix + "keytrack", keytrack);
    return *this;
}

PatchRecipe& PatchRecipe::route (int sourceIndex, const juce::String& target, float depth, bool bipolar)
{
    routes.push_back ({ sourceIndex, target, depth, bipolar });
    return *this;
}

PatchRecipe& PatchRecipe::lfo (int n, const juce::String& shapeName, float rate)
{
    return lfoPoints (n, varn::lfoShapePoints (shapeNumber (shapeName)), rate);
}

PatchRecipe& PatchRecipe::lfoPoints (int n, std::vector<float> points, float rate)
{
    // The curve and the "modparam" ids use the same n. The points reach the processor after the
    // mode and rate, because curves are applied in a later step.
    curves.push_back ({ n, std::move (points) });
    const auto prefix = "modparam." + juce::String (n) + ".";
    choice (prefix + "mode", "LOOP");
    return param (prefix + "rate", rate);
}

PatchRecipe& PatchRecipe::oneShotCurve (std::vector<float> points, float rate)
{
    // The generator is fixed at 1, so this shares its curve, mode and rate with lfo (1, ...) and
    // lfoPoints (1, ...); the later call wins.
    curves.push_back ({ 1, std::move (points) });
    choice ("modparam.1.mode", "1SHOT");
    return param ("modparam.1.rate", rate);
}

PatchRecipe& PatchRecipe::macro (int n, const juce::String& macroName, float value)
{
    // The arrays hold macros 1 to 8; any other number would write past them.
    if (n < 1 || n > 8)
        return *this;
    const auto j = (size_t) (n - 1);
    macroNames[j] = macroName;
    macroValues[j] = value;
    // The flag tells a macro deliberately set to 0 with an empty name from one the recipe never
    // mentions, which the applier must leave alone.
    macroSet[j] = true;
    return *this;
}

PatchRecipe& PatchRecipe::macroRoute (int n, const juce::String& target, float depth, bool bipolar)
{
    // A macro that does not exist gives a row from no source, which the applier reports.
    return route (n >= 1 && n <= 8 ? n + 15 : -1, target, depth, bipolar);
}

PatchRecipe& PatchRecipe::fx (int slot, const juce::String& type, float mix, const std::vector<float>& values)
{
    const auto prefix = "fx." + juce::String (slot) + ".";
    choice (prefix + "type", type);
    param (prefix + "on", 1.0f);
    param (prefix + "mix", mix);
    // The position in the list is the parameter number: { 0.2f, 0.7f } in slot 1 writes "fx.1.p0"
    // and "fx.1.p1". An entry with no matching parameter is reported when applied.
    for (size_t i = 0; i < values.size(); ++i)
        param (prefix + "p" + juce::String ((int) i), values[i]);
    // Taking the maximum lets slots be filled in any order. Slot 2 alone gives a count of 3, even
    // though slots 0 and 1 were not written.
    fxSlotCount = std::max (fxSlotCount, slot + 1);
    return *this;
}

//==============================================================================
int wavePresetNumber (const juce::String& presetName)
{
    // Preset numbers start at 1 and include kNumWavePresets, which leaves 0 free to mean "not
    // found".
    for (int i = 1; i <= kNumWavePresets; ++i)
        if (wavePresetName (i).equalsIgnoreCase (presetName))
            return i;
    return 0;
}

juce::String setRecipeParam (PALIXAudioProcessor& processor, const juce::String& id, float value)
{
    auto* param = processor.parameters.getParameter (id);
    if (param == nullptr)
        return "unknown parameter " + id;

    const auto& range = param->getNormalisableRange();
    const float start = range.start, end = range.end;

    // A value that is not a number has no nearest end: it is reported and nothing is written.
    if (std::isnan (value))
        return "value " + juce::String (value) + " out of range for " + id;

    juce::String problem;
    // The margin absorbs rounding: with a range of 0 to 1, 1.00005 is clamped without a message,
    // while 1.2 is reported and then written as 1.
    if (value < start - 0.0001f || value > end + 0.0001f)
        problem = "value " + juce::String (value) + " out of range for " + id;

    processor.setParameterPlain (id, juce::jlimit (start, end, value));
    return problem;
}

// The steps depend on their order: the unison and link steps read back what the value step wrote,
// and the links must be off before the values go in.
juce::StringArray applyPatchRecipe (PALIXAudioProcessor& processor, const PatchRecipe& recipe)
{
    juce::StringArray errors;
    const auto report = [&] (const juce::String& message)
    {
        // Empty text means success, so the result of setRecipeParam can be passed straight in.
        if (message.isNotEmpty())
            errors.add (recipe.name + ": " + message);
    };
    const auto set = [&] (const juce::String& id, float value) { report (setRecipeParam (processor, id, value)); };
    static constexpr char letters[4] = { 'A', 'B', 'C', 'D' };

    // 1. Waves.
    for (const auto& w : recipe.waveOps)
    {
        if (w.op < 0 || w.op > 3)
        {
            report ("bad wave op");
            continue;
        }

        // Fresh zeros for every wave: a short amplitude list is padded with silence, entries past
        // 256 are ignored, and given amplitudes keep all phases at 0.
        std::vector<float> amps (256, 0.0f), phases (256, 0.0f);
        if (w.preset.isNotEmpty())
        {
            const int preset = wavePresetNumber (w.preset);
            if (preset == 0)
            {
                report ("unknown wave preset " + w.preset);
                // The operator keeps the wave it had, since nothing has been written to it yet.
                continue;
            }
            fillWavePreset (preset, amps.data(), phases.data());
        }
        else
        {
            for (size_t k = 0; k < amps.size() && k < w.amplitudes.size(); ++k)
            {
                // A value that is not a number has no nearest end and is played as silence.
                const float a = w.amplitudes[k];
                amps[k] = std::isnan (a) ? 0.0f : juce::jlimit (0.0f, 1.0f, a);
            }
        }

        // Blocking: the table must not be lost to a buffer the audio thread still plays.
        processor.setOperatorSpectrum (w.op, amps, phases, true);
        processor.refreshOperatorWaveName (w.op);
    }

    // 2. Envelope links off while the values go in.
    for (auto l : letters)
        set ("env." + letterText (l) + ".amp.link", 0.0f);

    // 3. Values.
    for (const auto& p : recipe.params)
        set (p.id, p.value);

    // 4. Unison voices start at random phases unless the recipe says otherwise.
    for (auto l : letters)
    {
        const auto id = opParamId (l, "phaserand");
        const bool given = std::any_of (recipe.params.begin(), recipe.params.end(),
                                        [&] (const PatchRecipe::ParamValue& p) { return p.id == id; });
        // The voice count is read from the processor, so unison that was already set counts too.
        // The limit of 1.5 separates 1 from 2 in a whole number held as a float. An explicit
        // "phaserand" wins, even when it is 0.
        if (! given && plainValueOf (processor, opParamId (l, "uni"), 1.0f) > 1.5f)
            set (id, 1.0f);
    }

    // 5. Choices by caption.
    for (const auto& c : recipe.choices)
    {
        // The cast also gives null for a parameter that exists but is not a choice, so both cases
        // get the same message.
        auto* choiceParam = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (c.id));
        if (choiceParam == nullptr)
        {
            report ("unknown choice parameter " + c.id);
            continue;
        }

        // Captions match without regard to case. A choice parameter's plain value is its index, so
        // the result goes through the same path as any other value.
        const int index = choiceParam->choices.indexOf (c.text, true);
        if (index < 0)
            report ("no choice '" + c.text + "' in " + c.id);
        else
            set (c.id, (float) index);
    }

    // 6. Envelope links on when B, C and D share A's amplitude envelope.
    {
        // Compares live values, including envelopes the recipe did not touch. One differing field
        // in B, C or D is enough to leave all four links off, as step 2 set them.
        bool allEqual = true;
        for (const auto* field : { "attack", "decay", "sustain", "release", "acurve", "dcurve", "rcurve" })
        {
            const float a = plainValueOf (processor, "env.A.amp." + juce::String (field), 0.0f);
            for (auto l : { 'B', 'C', 'D' })
                allEqual = allEqual && envelopeValuesEqual (plainValueOf (processor, "env." + letterText (l) + ".amp." + field, 0.0f), a);
        }
        if (allEqual)
            for (auto l : letters)
                set ("env." + letterText (l) + ".amp.link", 1.0f);
    }

    // 7. FX stack bounds follow the number of slots used.
    if (recipe.fxSlotCount > 0)
    {
        // The bounds are slot indices: 5 slots give 2 and 4, 4 slots give 1 and 3, and a single
        // slot gives 0 and 0. A recipe without effects leaves both bounds as they were.
        const int n = recipe.fxSlotCount;
        set ("fx.stackBound0", (float) ((n - 1) / 2));
        set ("fx.stackBound1", (float) (n - 1));
    }

    // 8. Curves.
    for (const auto& c : recipe.curves)
        processor.setModCurvePoints (c.index, c.points, false);

    // 9. Modulation rows: the list replaces the matrix, also when it is empty.
    juce::Array<juce::var> rows;
    for (const auto& r : recipe.routes)
    {
        if (modDestinationOf (r.target) < 0)
        {
            report ("bad mod target " + r.target);
            continue;
        }
        // The source -1 that macroRoute records for a macro outside 1 to 8 is caught here. The
        // target is checked first, so a route with both wrong reports only its target.
        if (r.source < 0 || r.source >= modsrc::count)
        {
            report ("bad mod source for " + r.target);
            continue;
        }

        // The object is reference counted, and the var made from it below takes over its
        // ownership.
        auto* row = new juce::DynamicObject();
        row->setProperty ("modIdx", r.source);
        row->setProperty ("target", r.target);
        row->setProperty ("depth", (double) r.depth);
        row->setProperty ("bipolar", r.bipolar);
        rows.add (juce::var (row));
    }
    processor.setModAssignmentsFromVar (juce::var (rows));

    // 10. Macros the recipe sets; the others keep their names and values.
    for (int j = 0; j < 8; ++j)
    {
        if (! recipe.macroSet[(size_t) j])
            continue;
        // Parameter ids count macros from 1 but setMacroName counts from 0, so j = 0 writes
        // "macro.1" and names macro 0.
        set ("macro." + juce::String (j + 1), recipe.macroValues[(size_t) j]);
        processor.setMacroName (j, recipe.macroNames[(size_t) j]);
    }

    // An empty list does not mean every number was stored unchanged: amplitudes limited to 0 to 1
    // in step 1 and values within the 0.0001 margin leave no message.
    return errors;
}
} // namespace palix

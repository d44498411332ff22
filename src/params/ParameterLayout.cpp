/*
 * Builds the complete, fixed-order list of parameters the plug-in shows its host.
 * createParameterLayout runs one add function per family, and each appends through a Builder, so
 * the call order alone decides every parameter's index. Some texts and names depend on the values
 * of other parameters. Their closures hold a shared context record whose raw pointers are filled
 * in as the parameters it refers to are appended, so they tolerate or avoid a pointer that is
 * still null. The list owns the parameters until it is handed over to the returned layout.
 */
#include "params/ParameterLayout.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "params/SyncDivisions.h"
#include "params/ValueFormats.h"

#include <cmath>
#include <limits>
#include <optional>

namespace palix
{
namespace
{
    using ParamList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    // Says whether the host may automate a parameter. The add functions default to yes, so a call
    // has to name Auto::no to keep a parameter out of automation.
    enum class Auto { yes, no };

    // Indexed by operator number 0 to 3. The letters become part of the parameter ids, so changing
    // one renames every id built from it and not only the name on display.
    const char* const operatorLetters[] = { "A", "B", "C", "D" };

    // Every float and int parameter is built through these, which attach the text pair of
    // its value format (the family tables name one format per parameter).
    juce::AudioParameterFloatAttributes withValueFormat (const ValueFormat& format,
                                                         juce::AudioParameterFloatAttributes attributes)
    {
        return withFloatFormat (format, std::move (attributes));
    }

    // Overloads the float version on the attribute type, so addFloat and addInt can make the same
    // call and still get the text pair that fits their parameter class.
    juce::AudioParameterIntAttributes withValueFormat (const ValueFormat& format,
                                                       juce::AudioParameterIntAttributes attributes)
    {
        return withIntFormat (format, std::move (attributes));
    }

    // The current index of a choice read from a context record: its value rounded to the
    // nearest integer, `unlinked` while the pointer is still null.
    int currentIndexOf (const juce::RangedAudioParameter* choice, int unlinked)
    {
        // Closures may ask before the parameter they depend on has been appended. The caller picks
        // the answer for that time: 0 for a generator's feel, -1 for a filter type.
        if (choice == nullptr)
            return unlinked;
        // getValue is normalised to 0..1, so it is first scaled back to an index. Rounding matters
        // because a stored float can land just below a whole number: 1.9999 must give 2, where a
        // cast would give 1.
        return juce::roundToInt (choice->convertFrom0to1 (choice->getValue()));
    }

    // A modulation generator's rate: context->first is its feel, context->second its sync.
    juce::AudioParameterFloatAttributes withGeneratorRateText (std::shared_ptr<ContextRef> context,
                                                               juce::NormalisableRange<float> range,
                                                               juce::AudioParameterFloatAttributes attributes)
    {
        // Both closures read their parameter afresh on each call, so the rate's text changes as
        // soon as sync or feel does. A switch counts as on from 0.5 upwards. While unlinked, sync
        // reads as off and feel as index 0, and jmax keeps the feel index from going negative.
        return withModRateText ([context] { return context->second != nullptr && context->second->getValue() >= 0.5f; },
                                [context] { return juce::jmax (0, currentIndexOf (context->first, 0)); },
                                std::move (range), std::move (attributes));
    }

    // A section filter's texts that follow its type: context->first is the type choice.
    auto filterTypeReader (std::shared_ptr<ContextRef> context)
    {
        // The closure shares ownership of the record, so it can outlive the loop pass that made
        // it. It gives -1, which is no valid index, as long as the type is not linked.
        return [context] { return currentIndexOf (context->first, -1); };
    }

    // Attribute sets for automatable and non-automatable parameters: the latter copy one
    // prototype per attribute type whose automatable flag was cleared once.
    struct AttributeSets
    {
        // These four prototypes are made once per Builder and handed out as copies, so text
        // functions attached for one parameter do not reach the next.
        juce::AudioParameterFloatAttributes floatFixed = juce::AudioParameterFloatAttributes().withAutomatable (false);
        juce::AudioParameterIntAttributes intFixed = juce::AudioParameterIntAttributes().withAutomatable (false);
        juce::AudioParameterBoolAttributes boolFixed = juce::AudioParameterBoolAttributes().withAutomatable (false);
        juce::AudioParameterChoiceAttributes choiceFixed = juce::AudioParameterChoiceAttributes().withAutomatable (false);

        // Both arms have the same type, so `auto` resolves to a plain value. The automatable case
        // starts from fresh default attributes instead of a prototype.
        auto forFloat (Auto a) const { return a == Auto::yes ? juce::AudioParameterFloatAttributes() : floatFixed; }
        auto forInt (Auto a) const { return a == Auto::yes ? juce::AudioParameterIntAttributes() : intFixed; }
        auto forBool (Auto a) const { return a == Auto::yes ? juce::AudioParameterBoolAttributes() : boolFixed; }
        auto forChoice (Auto a) const { return a == Auto::yes ? juce::AudioParameterChoiceAttributes() : choiceFixed; }
    };

    // Appends parameters to the list in host order.
    // The finite-valued class made for a parameter class (the live-named ones already are).
    template <typename P> struct Finite { using type = P; };
    // Maps a stock JUCE class to its FiniteValue wrapper. A class with no specialisation here,
    // such as LiveFloat, falls through to the primary template and is built as itself, so a new
    // stock class needs its own line to be wrapped.
    template <> struct Finite<juce::AudioParameterFloat> { using type = FiniteValue<juce::AudioParameterFloat>; };
    template <> struct Finite<juce::AudioParameterInt> { using type = FiniteValue<juce::AudioParameterInt>; };
    template <> struct Finite<juce::AudioParameterBool> { using type = FiniteValue<juce::AudioParameterBool>; };
    template <> struct Finite<juce::AudioParameterChoice> { using type = FiniteValue<juce::AudioParameterChoice>; };

    class Builder
    {
    public:
        explicit Builder (ParamList& target) : list (target) {}

        // Every parameter is made finite-valued (FiniteValue), so no host value that is not a
        // number is ever stored.
        template <typename Parameter, typename... Args>
        Parameter* append (Args&&... args)
        {
            auto parameter = std::make_unique<typename Finite<Parameter>::type> (std::forward<Args> (args)...);
            // Taken before the move, since the unique_ptr is empty afterwards. The pointer stays
            // good when the vector grows, because only the owning pointers are moved and the
            // parameter object keeps its address. Context records rely on this.
            auto* raw = parameter.get();
            list.push_back (std::move (parameter));
            return raw;
        }

        juce::AudioParameterFloat* addFloat (const juce::String& id, int hint, const juce::String& name,
                                             juce::NormalisableRange<float> range, float defaultValue,
                                             const ValueFormat& format, Auto a = Auto::yes)
        {
            // The automation choice is applied first and the format's text pair is added on top,
            // so one ValueFormat serves automatable and fixed parameters alike.
            return append<juce::AudioParameterFloat> (juce::ParameterID { id, hint }, name, range, defaultValue,
                                                      withValueFormat (format, sets.forFloat (a)));
        }

        // Both bounds are inclusive: the voice count's 1 and 16 allow sixteen settings.
        juce::AudioParameterInt* addInt (const juce::String& id, int hint, const juce::String& name, int minimum,
                                         int maximum, int defaultValue, const ValueFormat& format, Auto a = Auto::yes)
        {
            return append<juce::AudioParameterInt> (juce::ParameterID { id, hint }, name, minimum, maximum,
                                                    defaultValue, withValueFormat (format, sets.forInt (a)));
        }

        juce::AudioParameterBool* addBool (const juce::String& id, int hint, const juce::String& name,
                                           bool defaultValue, Auto a = Auto::yes)
        {
            return append<juce::AudioParameterBool> (juce::ParameterID { id, hint }, name, defaultValue,
                                                     withOnOffText (sets.forBool (a)));
        }

        // `aliases` comes before the automation flag, so a choice that is not automatable and has
        // no aliases must pass an empty list first, as filter.routing does.
        juce::AudioParameterChoice* addChoice (const juce::String& id, int hint, const juce::String& name,
                                               const juce::StringArray& items, int defaultIndex,
                                               const juce::StringArray& aliases = {}, Auto a = Auto::yes)
        {
            return append<juce::AudioParameterChoice> (juce::ParameterID { id, hint }, name, items, defaultIndex,
                                                       withChoiceText (items, aliases, sets.forChoice (a)));
        }

        // Public because some families call append directly with their own text functions and
        // still have to start from the right attribute set.
        const AttributeSets sets;

    private:
        // Not owned. Several Builders may work on one list, as the FX slots do, because each one
        // only appends at the current end.
        ParamList& list;
    };

    // No step and no skew: values are continuous and the middle of the control is the middle of
    // the range.
    juce::NormalisableRange<float> linear (float start, float end) { return { start, end }; }

    //==========================================================================
    void addSingles (Builder& b)
    {
        // Everything from here to rand.matrix takes indexes 0 to 23 in exactly this order. An
        // entry inserted here would shift every later parameter, which is why newer settings of
        // the same kind, such as the bend split, are appended further down.
        b.addChoice ("voice.mode", 1, "Voice Mode", voiceModeNames, 1);
        b.addInt ("voice.count", 1, "Voice Count", 1, 16, 16, formats::integer);
        // The centre 0.1 sits at 5 % of the span 0..2, which gives a skew of about 0.23. Half the
        // knob's travel therefore covers 0 to 0.1, and zero itself can still be reached.
        b.addFloat ("voice.glide", 1, "Glide", rangeWithCentre (0.0f, 2.0f, 0.1f), 0.0f, formats::glide);
        b.addFloat ("voice.glideCurve", 1, "Glide Curve", linear (-1.0f, 1.0f), 0.0f, formats::curve);
        b.addBool ("voice.retrigger", 1, "Retrigger", false);
        b.addInt ("global.bendRange", 1, "Bend Range", 1, 24, 2, formats::integer);
        b.addFloat ("global.a4Hz", 1, "A4 Tuning", linear (420.0f, 460.0f), 440.0f, formats::hzFine);
        b.addInt ("global.masterOct", 1, "Master Octave", -4, 4, 0, formats::signedInt);
        b.addInt ("global.masterSemi", 1, "Master Semitones", -12, 12, 0, formats::signedInt);
        b.addFloat ("global.velSens", 1, "Velocity Sens", linear (0.0f, 1.0f), 1.0f, formats::pct);
        b.addFloat ("global.velCurve", 1, "Velocity Curve", linear (-1.0f, 1.0f), 0.0f, formats::curveWords);
        b.addChoice ("global.stealRule", 1, "Steal Rule", stealRuleNames, 0);
        b.addBool ("global.modWheelRoute", 1, "Mod Wheel Routing", true);
        b.addBool ("global.hqMode", 1, "HQ Mode", false, Auto::no);
        b.addBool ("global.tooltips", 1, "Show Tooltips", true, Auto::no);
        b.addFloat ("master.vol", 1, "Master Volume", linear (0.0f, 1.0f), 0.8f, formats::gainDb);
        b.addFloat ("wheel.pitch", 1, "Pitch Wheel", linear (-1.0f, 1.0f), 0.0f, formats::pct);
        b.addFloat ("wheel.mod", 1, "Mod Wheel", linear (0.0f, 1.0f), 0.0f, formats::pct);
        b.addChoice ("filter.routing", 1, "Filter Routing", filterRoutingNames, 0, {}, Auto::no);
        b.addChoice ("rand.harm", 1, "Randomise Harmonics", harmonicRandomiseNames, 1, {}, Auto::no);
        b.addBool ("rand.phase", 1, "Randomise Bin Phases", false, Auto::no);
        b.addBool ("rand.tune", 1, "Randomise Tuning", true, Auto::no);
        b.addBool ("rand.uni", 1, "Randomise Unison", true, Auto::no);
        b.addBool ("rand.matrix", 1, "Randomise Matrix", true, Auto::no);
    }

    // opId (1, "coarse") gives "op.B.coarse", while opName (1, "Coarse") gives "OSC B Coarse". The
    // id is what the rest of the program looks up, so it must stay stable even if the label
    // changes.
    juce::String opId (int op, const char* suffix) { return juce::String ("op.") + operatorLetters[op] + "." + suffix; }
    juce::String opName (int op, const char* label) { return juce::String ("OSC ") + operatorLetters[op] + " " + label; }

    void addOperatorBase (Builder& b)
    {
        // One default per operator, so the four do not start on the same fixed frequency. The
        // array must have an entry for each pass of the loop below.
        const float fixedFreq[] = { 110.0f, 220.0f, 440.0f, 660.0f };
        for (int op = 0; op < 4; ++op)
        {
            // Each operator takes 18 consecutive indexes starting at 24, so a parameter's index is
            // 24 + 18 * op + its place in this block. Feedback is the tenth entry, so op.C.fb is
            // 24 + 36 + 9 = 69.
            b.addInt (opId (op, "coarse"), 1, opName (op, "Coarse"), -2, 24, 1, formats::coarse);
            b.addFloat (opId (op, "fine"), 1, opName (op, "Fine"), linear (0.0f, 1.0f), 0.0f, formats::pctSigned);
            b.addFloat (opId (op, "width"), 1, opName (op, "Stereo Width"), linear (0.0f, 1.0f), 1.0f, formats::pct);
            b.addChoice (opId (op, "tune"), 1, opName (op, "Tune Mode"), tuneModeNames, 0,
                         juce::StringArray { "ratio", "semi", "fixed" });
            b.addInt (opId (op, "oct"), 1, opName (op, "Octave"), -4, 4, 0, formats::signedInt);
            b.addInt (opId (op, "semi"), 1, opName (op, "Semitones"), -12, 12, 0, formats::signedInt);
            b.addFloat (opId (op, "semifine"), 1, opName (op, "Semi Fine"), linear (-1.0f, 1.0f), 0.0f, formats::cents);
            b.addFloat (opId (op, "freq"), 1, opName (op, "Fixed Freq"), rangeWithCentre (10.0f, 2000.0f, 220.0f),
                        fixedFreq[op], formats::hz);
            b.addChoice (opId (op, "multi"), 1, opName (op, "Fixed Multi"), fixedMultiplierNames, 4);
            b.addFloat (opId (op, "fb"), 1, opName (op, "Feedback"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addInt (opId (op, "uni"), 1, opName (op, "Unison"), 1, 8, 1, formats::integer);
            b.addFloat (opId (op, "det"), 1, opName (op, "Detune"), rangeWithCentre (0.0f, 1.0f, 0.125f), 0.0f, formats::pct);
            b.addFloat (opId (op, "velocity"), 1, opName (op, "Velocity Sens"), linear (0.0f, 1.0f), 0.0f, formats::pct,
                        Auto::no);
            b.addFloat (opId (op, "keytrack"), 1, opName (op, "Key Track"), linear (-1.0f, 1.0f), 0.0f, formats::pct);
            b.addFloat (opId (op, "level"), 1, opName (op, "Level"), linear (0.0f, 1.0f), 0.8f, formats::pct);
            b.addFloat (opId (op, "pan"), 1, opName (op, "Pan"), linear (-1.0f, 1.0f), 0.0f, formats::pan);
            b.addBool (opId (op, "on"), 1, opName (op, "On"), true);
            b.addBool (opId (op, "solo"), 1, opName (op, "Solo"), false, Auto::no);
        }
    }

    void addFmAmountsAndOutputs (Builder& b)
    {
        // The source runs in the outer loop and the destination in the inner one, giving A to B, A
        // to C, A to D, then B to A at index 99. Skipping equal letters leaves 12 of the 16 pairs;
        // an operator's path to itself is its own "fb" parameter.
        for (int s = 0; s < 4; ++s)
            for (int d = 0; d < 4; ++d)
                if (s != d)
                    b.addFloat (juce::String ("mod.") + operatorLetters[s] + "." + operatorLetters[d], 1,
                                juce::String ("FM ") + operatorLetters[s] + " -> " + operatorLetters[d],
                                linear (0.0f, 1.0f), 0.0f, formats::pct);

        // Only operator A has an output level above zero by default, so the other three are not
        // sent to the output until their level is raised or they are used as FM sources.
        for (int op = 0; op < 4; ++op)
            b.addFloat (juce::String ("out.") + operatorLetters[op], 1, juce::String ("OUT ") + operatorLetters[op],
                        linear (0.0f, 1.0f), op == 0 ? 0.8f : 0.0f, formats::pct);
    }

    // Attack, decay, sustain and release defaults shared by the amp and modulation envelopes.
    constexpr float adsrDefaults[] = { 0.002f, 0.5f, 1.0f, 0.02f };
    const char* const envelopeKinds[] = { "amp", "pitch", "filter" };

    void addAmpEnvelopes (Builder& b)
    {
        const juce::String kind (envelopeKinds[0]);
        for (int op = 0; op < 4; ++op)
        {
            const auto L = juce::String (operatorLetters[op]);
            // For operator A this gives "env.A.amp.attack". The helpers capture by reference,
            // which is fine because they are used only inside this pass of the loop and return
            // finished strings.
            const auto id = [&] (const char* suffix) { return "env." + L + "." + kind + "." + suffix; };
            const auto name = [&] (const char* label) { return "OSC " + L + " " + kind.toUpperCase() + " " + label; };
            // Leaves out the envelope kind and adds no space of its own, so the labels passed to
            // it start with one: " Atk Curve" becomes "OSC A Atk Curve".
            const auto curveName = [&] (const char* label) { return "OSC " + L + label; };

            b.addFloat (id ("attack"), 1, name ("Attack"), rangeWithCentre (0.001f, 2.0f, 0.1f), adsrDefaults[0], formats::time);
            b.addFloat (id ("decay"), 1, name ("Decay"), rangeWithCentre (0.001f, 3.0f, 0.3f), adsrDefaults[1], formats::time);
            b.addFloat (id ("sustain"), 1, name ("Sustain"), linear (0.0f, 1.0f), adsrDefaults[2], formats::pct);
            b.addFloat (id ("release"), 1, name ("Release"), rangeWithCentre (0.001f, 4.0f, 0.3f), adsrDefaults[3], formats::time);
            b.addBool (id ("loop"), 1, name ("Loop"), false, Auto::no);
            b.addBool (id ("link"), 1, name ("Link"), true);
            b.addFloat (id ("acurve"), 1, curveName (" Atk Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
            b.addFloat (id ("dcurve"), 1, curveName (" Dec Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
            b.addFloat (id ("rcurve"), 1, curveName (" Rel Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
            // On this range 1.0 is both the centre and the default, so the speed control starts at
            // the middle of its travel.
            b.addFloat (id ("speed"), 1, name ("Speed"), rangeWithCentre (0.1f, 4.0f, 1.0f), 1.0f, formats::number, Auto::no);
        }
    }

    // Ids count generators from 0 and names from 1: generator 0 has the id "modparam.0.rate" and
    // the name "MOD01 Rate".
    juce::String genId (int i, const char* suffix) { return "modparam." + juce::String (i) + "." + suffix; }
    juce::String genName (int i, const char* label) { return "MOD0" + juce::String (i + 1) + " " + label; }

    using GeneratorContexts = std::array<std::shared_ptr<ContextRef>, 4>;

    void addGeneratorBase (Builder& b, GeneratorContexts& contexts)
    {
        const float rateDefaults[] = { 1.0f, 1.0f, 1.0f, 0.5f };
        const float smoothDefaults[] = { 0.0f, 0.0f, 0.1f, 0.0f };
        for (int i = 0; i < 4; ++i)
        {
            // The record must exist before the rate is built, because the rate's closures copy
            // this shared pointer. If it were created later they would keep an empty pointer and
            // dereference it when asked for text.
            contexts[(size_t) i] = std::make_shared<ContextRef>();
            b.addChoice (genId (i, "mode"), 1, genName (i, "Mode"), modModeNames, 1,
                         juce::StringArray { "one-shot", "loop", "free" });
            // The rate's text follows the generator's sync switch and feel, read through
            // contexts[i] (the feel is linked much later, in the feel block).
            const auto rateRange = rangeWithCentre (0.0f, 100.0f, 6.0f);
            // Goes through append instead of addFloat because its text comes from the generator's
            // context and not from a fixed ValueFormat. The same range is given to the parameter
            // and to the text functions, so both convert values alike.
            b.append<juce::AudioParameterFloat> (juce::ParameterID { genId (i, "rate"), 1 }, genName (i, "Rate"),
                                                 rateRange, rateDefaults[i],
                                                 withGeneratorRateText (contexts[(size_t) i], rateRange,
                                                                        b.sets.forFloat (Auto::yes)));
            b.addFloat (genId (i, "depth"), 1, genName (i, "Depth"), linear (0.0f, 1.0f), 1.0f, formats::pct, Auto::no);
            b.addFloat (genId (i, "smooth"), 1, genName (i, "Smooth"), linear (0.0f, 1.0f), smoothDefaults[i], formats::pct,
                        Auto::no);
            // The rate has a lower index than its sync switch, so the link can only be made here,
            // after the rate exists. Until then the rate's text treats sync as off.
            contexts[(size_t) i]->second = b.addBool (genId (i, "sync"), 1, genName (i, "Sync"), false);
            b.addBool (genId (i, "bipolar"), 1, genName (i, "Bipolar"), false, Auto::no);
        }
    }

    void addFilters (Builder& b)
    {
        struct FilterDefaults
        {
            bool on;
            int type, slope;
            float cutoff, resonance, keyTrack;
        };
        // The first filter starts switched on with its cutoff fully up. The second starts off,
        // with another type and a low cutoff. Type and slope are indexes into the name lists used
        // below.
        const FilterDefaults defaults[] = { { true, 0, 1, 1.0f, 0.0f, 0.0f }, { false, 1, 0, 0.16f, 0.15f, 0.0f } };

        for (int i = 0; i < 2; ++i)
        {
            const auto& d = defaults[i];
            const auto number = juce::String (i + 1);
            // A new record for each filter, so the slope and special texts of one filter never
            // read the type of the other.
            auto context = std::make_shared<ContextRef>();
            const auto id = [&] (const char* suffix) { return juce::ParameterID { "filter." + juce::String (i) + "." + suffix, 1 }; };
            const auto names = [&] (const char* label) { return makeFilterParameterNames (number, label); };
            // The returned closure is stored inside the parameter and called long after this loop,
            // so it holds its own copy of the names. The helpers around it capture by reference
            // and must not be stored.
            const auto nameFn = [] (ParameterNames n) { return [n] (int maximumLength) { return filterLiveName (n, maximumLength); }; };
            const auto fa = [&] (Auto a, const ValueFormat& format) { return withValueFormat (format, b.sets.forFloat (a)); };

            const auto addLiveFloat = [&] (const char* suffix, const char* label, juce::NormalisableRange<float> range,
                                           float defaultValue, const ValueFormat& format, Auto a = Auto::yes)
            {
                const auto n = names (label);
                return b.append<LiveFloat> (nameFn (n), id (suffix), n.full, range, defaultValue, fa (a, format));
            };
            // When `texts` is given it replaces the default choice text entirely and `a` is not
            // read, so the caller must put the automation choice into `texts` itself, as the slope
            // does.
            const auto addLiveChoice = [&] (const char* suffix, const char* label, const juce::StringArray& items,
                                            int defaultIndex, Auto a = Auto::yes,
                                            std::optional<juce::AudioParameterChoiceAttributes> texts = {})
            {
                const auto n = names (label);
                return b.append<LiveChoice> (nameFn (n), id (suffix), n.full, items, defaultIndex,
                                             texts.has_value() ? *texts
                                                               : withChoiceText (items, {}, b.sets.forChoice (a)));
            };

            {
                const auto n = names ("On");
                b.append<LiveBool> (nameFn (n), id ("on"), n.full, d.on, withOnOffText (b.sets.forBool (Auto::yes)));
            }
            // Linked before the slope and special parameters are appended, so their type reader
            // finds a real type from the start.
            context->first = addLiveChoice ("type", "Type", filterTypeNames, d.type);
            // The slope's options and the special value's text follow the filter type.
            addLiveChoice ("slope", "Slope", filterSlopeNames, d.slope, Auto::yes,
                           withFilterSlopeText (filterTypeReader (context), b.sets.forChoice (Auto::yes)));
            addLiveFloat ("cutoff", "Cutoff", linear (0.0f, 1.0f), d.cutoff, formats::cutoff);
            addLiveFloat ("res", "Resonance", linear (0.0f, 1.0f), d.resonance, formats::pct);
            addLiveFloat ("drive", "Drive", linear (0.0f, 1.0f), 0.0f, formats::pct);
            addLiveFloat ("mix", "Mix", linear (0.0f, 1.0f), 1.0f, formats::pct);
            addLiveFloat ("keytrack", "Key Track", linear (0.0f, 1.0f), d.keyTrack, formats::pct);
            addLiveChoice ("vowel", "Vowel", filterVowelNames, 0, Auto::no);
            addLiveChoice ("stages", "Stages", filterStageNames, 2, Auto::no);
            {
                const auto n = names ("Special");
                // Built directly because addLiveFloat can only attach a fixed ValueFormat, while
                // this text depends on the type that is current when it is requested.
                b.append<LiveFloat> (nameFn (n), id ("special"), n.full, linear (0.0f, 1.0f), 0.0f,
                                     withFilterSpecialText (filterTypeReader (context), b.sets.forFloat (Auto::yes)));
            }
            addLiveFloat ("pan", "Pan", linear (-1.0f, 1.0f), 0.0f, formats::pan);
        }
    }

    void addStackBoundsAndRouting (Builder& b)
    {
        // The upper limit 30 equals the number of FX slots in the layout, 15 in each of the two
        // groups. Both bounds start at 0.
        b.addInt ("fx.stackBound0", 1, "FX Stack Bound 1", 0, 30, 0, formats::integer, Auto::no);
        b.addInt ("fx.stackBound1", 1, "FX Stack Bound 2", 0, 30, 0, formats::integer, Auto::no);

        for (int s = 0; s < numRouteSources; ++s)
            for (int d = 0; d < numRouteDestinations; ++d)
            {
                // Sources 0 to 3 start connected to destination 0, and each later source to the
                // one three below its own number: source 5 to destination 2, since 5 = 2 + 3. No
                // source has more than one route on by default.
                const bool on = (s <= 3 && d == 0) || (s > 3 && s == d + 3);
                // The two indexes are written side by side without a separator, so source 4 and
                // destination 1 give "fx.g41". The ids stay unambiguous as long as both indexes
                // have a single digit.
                b.addBool ("fx.g" + juce::String (s) + juce::String (d), 1,
                           juce::String ("Route ") + routeSourceNames[s] + " -> " + routeDestinationNames[d], on,
                           Auto::no);
            }
    }

    void addChord (Builder& b)
    {
        b.addBool ("chord.on", 1, "Chord On", false);
        // Ids run from chord.iv0 to chord.iv5 while the names show 1 to 6. All intervals default
        // to 0.
        for (int k = 0; k < 6; ++k)
            b.addInt ("chord.iv" + juce::String (k), 1, "Chord Interval " + juce::String (k + 1), -24, 24, 0, formats::chordIv);
    }

    void addModEnvelopes (Builder& b)
    {
        // The number in the id is the one shown: "menv.2.attack" is "ENV2 Attack". It starts at 2,
        // so code that loops over these envelopes from 0 has to add 2.
        for (int e = 2; e <= 4; ++e)
        {
            const auto id = [&] (const char* suffix) { return "menv." + juce::String (e) + "." + suffix; };
            const auto name = [&] (const char* label) { return "ENV" + juce::String (e) + " " + label; };
            b.addFloat (id ("attack"), 1, name ("Attack"), rangeWithCentre (0.001f, 2.0f, 0.1f), adsrDefaults[0], formats::time);
            b.addFloat (id ("decay"), 1, name ("Decay"), rangeWithCentre (0.001f, 3.0f, 0.3f), adsrDefaults[1], formats::time);
            b.addFloat (id ("sustain"), 1, name ("Sustain"), linear (0.0f, 1.0f), adsrDefaults[2], formats::pct);
            b.addFloat (id ("release"), 1, name ("Release"), rangeWithCentre (0.001f, 4.0f, 0.3f), adsrDefaults[3], formats::time);
            b.addFloat (id ("acurve"), 1, name ("Attack Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
            b.addFloat (id ("dcurve"), 1, name ("Decay Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
            b.addFloat (id ("rcurve"), 1, name ("Release Curve"), linear (-1.0f, 1.0f), 0.0f, formats::curve);
        }
    }

    void addOperatorPhase (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            // The third value is a step of 1, so the phase snaps to whole degrees. Both 0 and 360
            // are legal values.
            b.addFloat (opId (op, "phase"), 1, opName (op, "Phase"), { 0.0f, 360.0f, 1.0f }, 0.0f, formats::degrees);
            b.addFloat (opId (op, "phaserand"), 1, opName (op, "Phase Random"), linear (0.0f, 1.0f), 0.0f, formats::pct);
        }
    }

    void addMacros (Builder& b)
    {
        // Macro ids count from 1, unlike the zero-based ids of slots, filters and generators: the
        // first is "macro.1".
        for (int m = 1; m <= 8; ++m)
            b.addFloat ("macro." + juce::String (m), 1, "Macro " + juce::String (m), linear (0.0f, 1.0f), 0.0f, formats::pct);
    }

    void addScale (Builder& b)
    {
        b.addBool ("scale.on", 1, "Scale On", false);
        b.addChoice ("scale.root", 1, "Scale Root", noteNamesSharp, 0, noteNamesFlat);
        b.addChoice ("scale.type", 1, "Scale Type", scaleTypeNames, 0, scaleTypeLongNames);
        b.addChoice ("scale.mode", 1, "Scale Mode", scaleModeNames, 0);

        // Bit k stands for semitone k above the root. 0xAB5 has bits 0, 2, 4, 5, 7, 9 and 11 set,
        // the steps of a major scale, so scale.n0 and scale.n2 default to on and scale.n1 to off.
        constexpr int majorScaleMask = 2741; // 0xAB5
        for (int k = 0; k < 12; ++k)
            b.addBool ("scale.n" + juce::String (k), 1, "Scale Custom " + scaleDegreeNames[k],
                       ((majorScaleMask >> k) & 1) != 0);
    }

    // The members are start, end and centre in that order, so the middle value of the range is
    // written last. Two smoothing times share it and thus keep the same knob feel.
    constexpr CentredRange smoothingRange { 0.0f, 0.5f, 0.08f };

    void addSourceSettings (Builder& b)
    {
        b.addFloat ("src.vel.min", 1, "Vel Source Min", linear (0.0f, 1.0f), 0.0f, formats::pct);
        b.addFloat ("src.vel.max", 1, "Vel Source Max", linear (0.0f, 1.0f), 1.0f, formats::pct);
        b.addInt ("src.note.centre", 1, "Note Source Centre", 0, 127, 60, formats::noteName);
        b.addInt ("src.note.range", 1, "Note Source Range", 1, 10, 10, formats::octaves);
        b.addFloat ("src.at.smooth", 1, "AT Source Smooth", rangeWithCentre (smoothingRange), 0.0f, formats::time);
        b.addChoice ("src.rnd.dist", 1, "Rnd Source Distribution", randomDistributionNames, 0);
        b.addChoice ("src.rnd.when", 1, "Rnd Source Draw", randomDrawNames, 0,
                     juce::StringArray { "PER NOTE", "PER RETRIGGER" });
        b.addFloat ("src.rnd.smooth", 1, "Rnd Source Smooth", rangeWithCentre (smoothingRange), 0.0f, formats::time);
    }

    void addOperatorSourceAndNoise (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addChoice (opId (op, "src"), 1, opName (op, "Source"), operatorSourceNames, 0);
            b.addChoice (opId (op, "ncolour"), 1, opName (op, "Noise Colour"), noiseColourNames, 0,
                         juce::StringArray { "", "", "RED", "" });
            b.addFloat (opId (op, "crunch"), 1, opName (op, "Noise Crunch"), linear (0.0f, 1.0f), 0.0f, formats::crunch);
            b.addFloat (opId (op, "tilt"), 1, opName (op, "Noise Tilt"), linear (-1.0f, 1.0f), 0.0f, formats::tilt);
        }
    }

    void addOperatorAudioIn (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addFloat (opId (op, "ingain"), 1, opName (op, "Input Gain"), linear (-24.0f, 24.0f), 0.0f, formats::dB);
            b.addFloat (opId (op, "follow"), 1, opName (op, "Input Follow"), linear (0.0f, 1.0f), 0.0f, formats::pct);
        }
    }

    void addOperatorLinks (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addChoice (opId (op, "sync"), 1, opName (op, "Sync"), linkSourceNames, 0,
                         juce::StringArray { "", "A", "B", "C", "D" });
            b.addChoice (opId (op, "ring"), 1, opName (op, "Ring"), linkSourceNames, 0,
                         juce::StringArray { "", "A", "B", "C", "D" });
            b.addFloat (opId (op, "ringmix"), 1, opName (op, "Ring Mix"), linear (0.0f, 1.0f), 1.0f, formats::pct);
        }
    }

    // Centred ranges of the pluck and grain members.
    constexpr CentredRange pluckDecayRange { 0.05f, 20.0f, 1.5f };
    constexpr CentredRange grainSizeRange { 0.005f, 0.5f, 0.08f };
    constexpr CentredRange grainDensityRange { 1.0f, 200.0f, 20.0f };
    constexpr CentredRange grainJitterRange { 0.0f, 1200.0f, 50.0f };

    void addOperatorPluckAndFormant (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addChoice (opId (op, "pexcite"), 1, opName (op, "Pluck Excite"), pluckExciteNames, 0);
            // The default 1.5 equals the centre of pluckDecayRange, so the knob starts halfway.
            // The grain size and density defaults match their centres in the same way; changing a
            // centre alone would move the knob's starting position.
            b.addFloat (opId (op, "pdecay"), 1, opName (op, "Pluck Decay"), rangeWithCentre (pluckDecayRange), 1.5f, formats::time);
            b.addFloat (opId (op, "pbright"), 1, opName (op, "Pluck Bright"), linear (0.0f, 1.0f), 0.5f, formats::pct);
            b.addFloat (opId (op, "ppick"), 1, opName (op, "Pluck Pick"), linear (0.0f, 1.0f), 0.25f, formats::pick);
            // Continuous from 0 to 4, so it can rest between two whole positions, unlike the
            // filters' vowel, which is a choice.
            b.addFloat (opId (op, "vowel"), 1, opName (op, "Formant Vowel"), linear (0.0f, 4.0f), 0.0f, formats::vowel);
            b.addFloat (opId (op, "fshift"), 1, opName (op, "Formant Shift"), linear (-12.0f, 12.0f), 0.0f, formats::semisFine);
            b.addFloat (opId (op, "fres"), 1, opName (op, "Formant Res"), linear (0.0f, 1.0f), 1.0f / 3.0f, formats::pct);
            b.addFloat (opId (op, "breath"), 1, opName (op, "Formant Breath"), linear (0.0f, 1.0f), 0.0f, formats::pct);
        }
    }

    void addOperatorSampleAndGrain (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addInt (opId (op, "sroot"), 1, opName (op, "Sample Root"), 0, 127, 60, formats::noteName);
            b.addFloat (opId (op, "sstart"), 1, opName (op, "Sample Start"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addChoice (opId (op, "sloop"), 1, opName (op, "Sample Loop"), sampleLoopNames, 0);
            b.addFloat (opId (op, "slstart"), 1, opName (op, "Loop Start"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addFloat (opId (op, "slend"), 1, opName (op, "Loop End"), linear (0.0f, 1.0f), 1.0f, formats::pct);
            b.addFloat (opId (op, "sxfade"), 1, opName (op, "Sample Xfade"), rangeWithCentre (0.0f, 0.5f, 0.01f), 0.01f,
                        formats::time);
            b.addBool (opId (op, "srev"), 1, opName (op, "Sample Reverse"), false);
            b.addFloat (opId (op, "gpos"), 1, opName (op, "Grain Position"), linear (0.0f, 1.0f), 0.25f, formats::pct);
            b.addFloat (opId (op, "gspray"), 1, opName (op, "Grain Spray"), linear (0.0f, 1.0f), 0.05f, formats::pct);
            b.addFloat (opId (op, "gsize"), 1, opName (op, "Grain Size"), rangeWithCentre (grainSizeRange), 0.08f, formats::time);
            b.addFloat (opId (op, "gdensity"), 1, opName (op, "Grain Density"), rangeWithCentre (grainDensityRange),
                        20.0f, formats::perSecond);
            b.addFloat (opId (op, "gjitter"), 1, opName (op, "Grain Jitter"), rangeWithCentre (grainJitterRange), 0.0f,
                        formats::centsAbs);
            b.addChoice (opId (op, "gshape"), 1, opName (op, "Grain Shape"), grainShapeNames, 0);
        }
    }

    // Kept apart from the other pluck parameters because of its place in the order: it follows the
    // sample and grain block at 656 to 659. Moving it into the pluck loop would shift everything
    // from index 580 on.
    void addPluckStretch (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
            b.addFloat (opId (op, "pstretch"), 1, opName (op, "Pluck Stretch"), linear (0.0f, 1.0f), 0.0f, formats::stretch);
    }

    void addBendAndSustain (Builder& b)
    {
        // From here on the version hint is above 1. JUCE uses the hint to order Audio Unit
        // parameters, lower hints first, so a later addition needs a hint no lower than those
        // before it. Along this layout the hints never decrease.
        b.addBool ("global.bendSplit", 2, "Bend Split", false);
        b.addInt ("global.bendUp", 2, "Bend Up", 0, 24, 2, formats::integer);
        b.addInt ("global.bendDown", 2, "Bend Down", 0, 24, 2, formats::integer);
        b.addChoice ("global.sustainMode", 2, "Sustain Pedal Mode", sustainModeNames, 0);
    }

    void addGeneratorFeels (Builder& b, GeneratorContexts& contexts)
    {
        // Completes the records started by addGeneratorBase, which must have run first, because
        // this line dereferences pointers that are created there. Once it is set, the rate's text
        // follows the real feel instead of the fallback 0.
        for (int i = 0; i < 4; ++i)
            contexts[(size_t) i]->first = b.addChoice (genId (i, "feel"), 4, genName (i, "Feel"), feelNames, 0,
                                                       juce::StringArray { "STR", "DOT", "TRI" });
    }

    void addOperatorWavetable (Builder& b)
    {
        for (int op = 0; op < 4; ++op)
        {
            b.addFloat (opId (op, "wtpos"), 5, opName (op, "WT Position"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addFloat (opId (op, "wtwarp"), 5, opName (op, "WT Warp"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addFloat (opId (op, "wtspread"), 5, opName (op, "WT Spread"), linear (0.0f, 1.0f), 0.0f, formats::pct);
            b.addChoice (opId (op, "wtmode"), 5, opName (op, "WT Mode"), wavetableModeNames, 0);
            b.addChoice (opId (op, "wttable"), 5, opName (op, "WT Table"), wavetableNames, 0);
        }
    }

    void addArpeggiator (Builder& b)
    {
        b.addBool ("arp.on", 7, "Arp On", false);
        b.addChoice ("arp.mode", 7, "Arp Mode", arpModeNames, 0);
        // The value is an index into the sync divisions, so the highest one is their count minus
        // 1. Adding divisions widens the range and changes which normalised value stands for a
        // given index.
        b.addInt ("arp.rate", 7, "Arp Rate", 0, numSyncDivisions - 1, defaultSyncDivisionIndex(), formats::arpRate);
        b.addInt ("arp.octaves", 7, "Arp Octaves", 1, 4, 1, formats::integer);
        b.addFloat ("arp.gate", 7, "Arp Gate", linear (0.0f, 1.0f), 0.6f, formats::pct);
        b.addFloat ("arp.swing", 7, "Arp Swing", linear (0.0f, 1.0f), 0.0f, formats::pct);
        b.addBool ("arp.latch", 7, "Arp Latch", false);
        b.addBool ("arp.retrig", 7, "Arp Retrigger", false);
        b.addBool ("arp.syncBar", 7, "Arp Sync To Bar", false);
        b.addChoice ("arp.order", 7, "MIDI Chain Order", chainOrderNames, 0);
    }

    void addVoicing (Builder& b)
    {
        b.addBool ("voicing.on", 8, "Voicing On", false);
        b.addFloat ("voicing.analog", 8, "Voicing Analog", linear (0.0f, 1.0f), 0.5f, formats::pct);
        b.addFloat ("voicing.detune", 8, "Voicing Detune", linear (0.0f, 1.0f), 0.5f, formats::pct);
        b.addFloat ("voicing.cutoff", 8, "Voicing Cutoff", linear (0.0f, 1.0f), 0.25f, formats::pct);
        b.addFloat ("voicing.env", 8, "Voicing Envelope", linear (0.0f, 1.0f), 0.25f, formats::pct);
        b.addFloat ("voicing.fm", 8, "Voicing FM", linear (0.0f, 1.0f), 0.25f, formats::pct);
        b.addFloat ("voicing.glide", 8, "Voicing Glide", linear (0.0f, 1.0f), 0.25f, formats::pct);
        b.addFloat ("voicing.drift", 8, "Voicing Drift", linear (0.0f, 1.0f), 0.0f, formats::pct);
        // A whole number from 0 to 9999 that the host cannot automate, unlike the amounts above
        // it.
        b.addInt ("voicing.seed", 8, "Voicing Seed", 0, 9999, 0, formats::integer, Auto::no);
    }

    void addStackSwitches (Builder& b)
    {
        // The id counts from 0 and the name from 1: "fx.stack0.on" is shown as "FX Stack 1 On".
        // All three stacks start switched on.
        for (int k = 0; k < 3; ++k)
            b.addBool ("fx.stack" + juce::String (k) + ".on", 9, "FX Stack " + juce::String (k + 1) + " On", true);
    }

    void addGeneratorRandom (Builder& b)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Uses append so that it can attach its own switch text; addBool would attach the
            // plain on/off pair.
            b.append<juce::AudioParameterBool> (juce::ParameterID { genId (i, "random"), 10 }, genName (i, "Random"),
                                                false, withRandomSwitchText (b.sets.forBool (Auto::yes)));
            b.addChoice (genId (i, "rndstep"), 10, genName (i, "Random Law"), randomLawNames, 0);
            b.addFloat (genId (i, "rndsmooth"), 10, genName (i, "Random Smooth"), linear (0.0f, 1.0f), 1.0f, formats::pct);
        }
    }
} // namespace

//==============================================================================
ParameterNames makeFilterParameterNames (const juce::String& number, const juce::String& label)
{
    // Number "1" and label "Cutoff" give the full name "FILTER01 Cutoff" and the short one "F1
    // Cutoff". The full name also serves as the fixed name handed to the parameter.
    return { "FILTER0" + number + " " + label, "F" + number + " " + label };
}

// The centre must lie strictly between start and end. At the start the logarithm is taken of 0 and
// the skew collapses to 0; at the end it is taken of 1 and the division is by 0.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    // JUCE maps a position p to the fraction p^(1/skew) of the span, and this solves for the skew
    // that puts p = 0.5 on the centre. For 0..1 with centre 0.125 the skew is 1/3, and 0.5^3 =
    // 0.125.
    range.skew = (float) (std::log (0.5) / std::log ((double) (centre - start) / (double) (end - start)));
    return range;
}

juce::NormalisableRange<float> rangeWithCentre (const CentredRange& r)
{
    return rangeWithCentre (r.start, r.end, r.centre);
}

// Appends one slot's 14 parameters in the order on, type, sync, mix, p0 to p9. The slot number is
// zero-based in the ids and one-based in the names, so slot 0 gives "fx.0.type" and "FX 1 Type".
void addFxSlotParameters (const FxSlotContext& context, int slot, int versionHint)
{
    // Both pointers are required, as they are dereferenced at once. The assertion is active in
    // debug builds only.
    jassert (context.params != nullptr && context.tempo != nullptr);
    Builder b (*context.params);

    const auto idPrefix = "fx." + juce::String (slot) + ".";
    const auto namePrefix = "FX " + juce::String (slot + 1) + " ";
    const auto id = [&] (const juce::String& suffix) { return juce::ParameterID { idPrefix + suffix, versionHint }; };

    // One record for the whole slot, shared by the name and text closures of its parameters. It
    // lives as long as the last closure holding it, and its parameter pointers do not own
    // anything.
    auto refs = std::make_shared<FxSlotRefs>();
    refs->tempo = *context.tempo;

    const auto unitName = [slot, refs] (const char* label)
    {
        // `label` is kept as a bare pointer inside the stored closure, so it must be a string
        // literal or something else that lives as long as the parameter.
        return [slot, refs, label] (int maximumLength) { return fxUnitLiveName (slot, refs->currentType(), label, maximumLength); };
    };

    // This parameter comes before the type it is named after. That works because the name is put
    // together only when it is requested, through refs, which the next statement fills in.
    b.append<LiveBool> (unitName ("On"), id ("on"), namePrefix + "On", true, withOnOffText ({}));
    // Type and sync keep fixed names, since they are built as plain parameter classes and not as
    // live-named ones. Their pointers are stored for the closures of the slot's other parameters.
    refs->type = b.append<juce::AudioParameterChoice> (id ("type"), namePrefix + "Type", fxTypeNames, 0,
                                                       withChoiceText (fxTypeNames, {}, {}));
    refs->sync = b.append<juce::AudioParameterBool> (id ("sync"), namePrefix + "Sync", false, withOnOffText ({}));
    b.append<LiveFloat> (unitName ("Mix"), id ("mix"), namePrefix + "Mix", juce::NormalisableRange<float> (0.0f, 1.0f),
                         0.5f, withValueFormat (formats::pct, juce::AudioParameterFloatAttributes()));

    for (int k = 0; k < 10; ++k)
    {
        // Each knob's name depends on the slot's type, all its current values and its sync state,
        // so turning one knob or changing the unit can rename another.
        auto nameFn = [slot, refs, k] (int maximumLength)
        {
            const auto values = refs->currentValues();
            return fxParamLiveName (slot, refs->currentType(), values.data(), refs->isSynced(), k, maximumLength);
        };
        // The value text follows the slot's type, values, sync and tempo through `refs`; a
        // typed text the parameter cannot reach by itself reads its own current value.
        auto texts = withFxParamText ([refs] { return refs->displayContext(); }, k,
                                      [refs, k]
                                      {
                                          // The pointer is null until append has returned for this
                                          // knob, which is after these texts are made. NaN reports
                                          // that there is no current value yet, as it cannot be
                                          // mistaken for a real position in 0..1.
                                          auto* self = refs->params[(size_t) k];
                                          return self != nullptr ? self->get() : std::numeric_limits<float>::quiet_NaN();
                                      },
                                      juce::AudioParameterFloatAttributes());
        // Every knob spans 0..1 whatever the unit makes of it. p0 to p8 start at the middle and p9
        // at 0.
        refs->params[(size_t) k] = b.append<LiveFloat> (std::move (nameFn), id ("p" + juce::String (k)),
                                                        namePrefix + "Param " + juce::String (k + 1),
                                                        juce::NormalisableRange<float> (0.0f, 1.0f),
                                                        k == 9 ? 0.0f : 0.5f, std::move (texts));
    }
}

// The numbers beside the calls are the resulting host indexes and have to be kept in step with the
// code. New parameters belong at the end, since an insertion anywhere else renumbers all that
// follow.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (std::shared_ptr<std::atomic<float>> hostTempo)
{
    // The FX slot parameters' live names caption themselves by the FX display's rule.
    setFxCaptionRule (&fxParamCaption);

    ParamList list;
    // Saves regrowing while several hundred entries are appended. It only sets capacity; the final
    // size is checked at the end.
    list.reserve ((size_t) numHostParameters);
    Builder b (list);
    // Filled by addGeneratorBase and completed by addGeneratorFeels much later, so it has to live
    // across both calls. The closures share the records, which therefore remain after this array
    // is gone.
    GeneratorContexts generators;

    addSingles (b);                                // 0-23
    addOperatorBase (b);                           // 24-95
    addFmAmountsAndOutputs (b);                    // 96-111
    addAmpEnvelopes (b);                           // 112-151
    addGeneratorBase (b, generators);              // 152-175
    addFilters (b);                                // 176-199

    // Holds the addresses of a function argument and of a local, so it may be used only within
    // this function.
    const FxSlotContext fx { &hostTempo, &list };
    for (int slot = 0; slot < 15; ++slot)          // 200-409
        addFxSlotParameters (fx, slot, 1);

    addStackBoundsAndRouting (b);                  // 410-465
    // These two randomise switches stand apart from the others in addSingles because they hold
    // indexes 466 and 467.
    b.addBool ("rand.env", 1, "Randomise Envelopes", true, Auto::no);    // 466
    b.addBool ("rand.filter", 1, "Randomise Filter", true, Auto::no);    // 467
    addChord (b);                                  // 468-474
    addModEnvelopes (b);                           // 475-495
    addOperatorPhase (b);                          // 496-503
    addMacros (b);                                 // 504-511
    addScale (b);                                  // 512-527
    addSourceSettings (b);                         // 528-535
    addOperatorSourceAndNoise (b);                 // 536-551
    addOperatorAudioIn (b);                        // 552-559
    addOperatorLinks (b);                          // 560-571
    addOperatorPluckAndFormant (b);                // 572-603
    addOperatorSampleAndGrain (b);                 // 604-655
    addPluckStretch (b);                           // 656-659
    addBendAndSustain (b);                         // 660-663
    b.addBool ("src.note.glide", 3, "Note Source Glide", false);         // 664
    addGeneratorFeels (b, generators);             // 665-668
    addOperatorWavetable (b);                      // 669-688

    // The second half of the slots sits far from the first, so a slot's index has two formulas:
    // 200 + 14 * slot below 15, and 689 + 14 * (slot - 15) from there. Slot 2's p0 is 200 + 28 + 4
    // = 232; slot 16 starts at 703.
    for (int slot = 15; slot < 30; ++slot)         // 689-898
        addFxSlotParameters (fx, slot, 6);

    addArpeggiator (b);                            // 899-908
    addVoicing (b);                                // 909-917
    addStackSwitches (b);                          // 918-920
    addGeneratorRandom (b);                        // 921-932

    // Debug builds stop here when a family gains or loses a parameter without numHostParameters
    // being updated. Only the count is compared; the order rests on the calls above.
    jassert (list.size() == (size_t) numHostParameters);
    // Ownership passes to the layout while the objects stay at their addresses, so the raw
    // pointers in the context records remain usable after the list is gone.
    return { list.begin(), list.end() };
}
} // namespace palix

/*
 * Turns the bytes of an Operator preset, plain or gzipped XML, into an OperatorPreset, or into a
 * refusal with its reason. readOperatorPresetFile checks and loads the file, and
 * parseOperatorPreset inflates it, checks the text, parses it under limits and looks for the
 * device element. readDevice then fills the preset through one FieldReader, which limits numbers
 * to their ranges. A value that does not read never refuses the file: the field keeps the default
 * it was constructed with, and a single note reports it.
 */
#include "state/OperatorPreset.h"

#include "platform/FileAccess.h"
#include "platform/TextRules.h"
#include "state/XmlGuard.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace varn
{
const char* const operatorParseFailureNote = "some values were not numbers and were read as Operator's defaults";

//==============================================================================
OperatorEnvelope OperatorEnvelope::oscillatorA()
{
    OperatorEnvelope e;
    e.decayTime = 1000.0f;
    return e;
}

// Levels of the oscillator envelopes are linear gains, unlike those of the pitch envelope, which
// are semitones.
OperatorEnvelope OperatorEnvelope::oscillatorBtoD()
{
    OperatorEnvelope e;
    e.sustainLevel = 0.0630957f;   // -24 dB
    return e;
}

OperatorEnvelope OperatorEnvelope::lfo()
{
    OperatorEnvelope e;
    e.decayTime = 600.0f;
    e.releaseTime = 50.0f;
    return e;
}

// Starts at its peak of 12 semitones and falls to 0. These are the values a preset keeps for
// levels its file leaves out.
OperatorEnvelope OperatorEnvelope::pitch()
{
    OperatorEnvelope e;
    e.releaseTime = 50.0f;
    e.attackLevel = 12.0f;
    e.decayLevel = 12.0f;
    e.sustainLevel = 0.0f;
    e.releaseLevel = 0.0f;
    return e;
}

// Levels run from 0 to 1 here; how far the cutoff moves is kept apart in filterEnvAmount.
OperatorEnvelope OperatorEnvelope::filter()
{
    OperatorEnvelope e;
    e.decayTime = 600.0f;
    e.releaseTime = 50.0f;
    e.attackLevel = 0.0f;
    e.decayLevel = 1.0f;
    e.sustainLevel = 0.0f;
    e.releaseLevel = 0.0f;
    return e;
}

// Only the first oscillator is set apart here; the other three keep the defaults of their own
// type. The reader overwrites just what the file holds, so a first oscillator without a "Volume"
// stays at 1.0.
OperatorPreset::OperatorPreset()
{
    osc[0].volume = 1.0f;
    osc[0].envelope = OperatorEnvelope::oscillatorA();
}

//==============================================================================
namespace
{
// Takes the characters from a fixed list instead of std::isspace, which depends on the locale and
// is undefined for negative char values.
bool isAsciiSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A decimal number of 1 to 40 characters made only of signs, digits, points and exponent
// letters, consumed whole and finite. Read with "." as the decimal point whatever the locale.
std::optional<double> readNumber (const juce::String& raw)
{
    const auto text = raw.trim();
    const int n = text.length();
    // The character list also keeps out "inf" and "nan", which from_chars would accept as numbers,
    // and makes sure the text is ASCII.
    if (n < 1 || n > operatorLimits::maxNumberLength || ! text.containsOnly ("+-.0123456789Ee"))
        return std::nullopt;

    const auto utf8 = text.toStdString();   // ASCII by now
    const char* first = utf8.data();
    const char* last = first + utf8.size();

    // from_chars takes no leading plus; one is allowed before the digits (not before a sign).
    if (*first == '+')
    {
        // "+5" reads as 5, while "+" alone, "++5" and "+-5" are refused.
        ++first;
        if (first == last || *first == '+' || *first == '-')
            return std::nullopt;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    // Requiring end to equal last refuses text with a number only at its start: "1.2.3" would stop
    // after "1.2". A value such as "1e999" fails with a range error.
    if (error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// A null parent gives null, so lookups can be nested without a test in between. Tags match in
// either case, and the first match in document order wins.
const juce::XmlElement* childOf (const juce::XmlElement* parent, const char* tag)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

const juce::XmlElement* childOf (const juce::XmlElement* parent, const juce::String& tag)
{
    return childOf (parent, tag.toRawUTF8());
}

// The value text of a parameter element: the earliest automation event, else the "Manual"
// value, else the element's own "Value"; nothing when none of them is there.
std::optional<juce::String> valueTextOf (const juce::XmlElement& element)
{
    if (auto* events = childOf (childOf (&element, "ArrangerAutomation"), "Events"))
    {
        const juce::XmlElement* earliest = nullptr;
        double earliestTime = 0.0;

        for (auto* event : events->getChildIterator())
        {
            if (! event->hasAttribute ("Value") || ! event->hasAttribute ("Time"))
                continue;
            const auto time = readNumber (event->getStringAttribute ("Time"));
            if (! time.has_value())
                continue;
            // The strict comparison keeps the first event in the document when two share a time.
            // Negative times count too: of events at 4 and -1000, the one at -1000 wins.
            if (earliest == nullptr || *time < earliestTime)
            {
                earliest = event;
                earliestTime = *time;
            }
        }

        // The event's value is returned as it stands. If it turns out not to be a number, the
        // reader marks a failure and does not go on to "Manual".
        if (earliest != nullptr)
            return earliest->getStringAttribute ("Value");
    }

    if (auto* manual = childOf (&element, "Manual"); manual != nullptr && manual->hasAttribute ("Value"))
        return manual->getStringAttribute ("Value");

    if (element.hasAttribute ("Value"))
        return element.getStringAttribute ("Value");

    return std::nullopt;
}

// Reads the record's fields. A value that is present but does not read keeps the field's
// default and sets `failed`; an absent one keeps it silently.
class FieldReader
{
public:
    // Once set it stays set, so one reader used for a whole device tells whether any of its values
    // failed.
    bool failed = false;

    void real (const juce::XmlElement* parent, const char* tag, float& field, float lo, float hi)
    {
        if (const auto text = textOf (parent, tag))
        {
            // Limits are applied in double before the cast, so a number too large for a float,
            // such as 1e300, becomes hi.
            if (const auto x = readNumber (*text))
                field = (float) juce::jlimit ((double) lo, (double) hi, *x);
            else
                failed = true;
        }
    }

    void integer (const juce::XmlElement* parent, const char* tag, int& field, int max)
    {
        if (const auto text = textOf (parent, tag))
        {
            // Rounds halves up, so 2.5 becomes 3, and limits before the cast because converting a
            // double outside the int range is undefined. With max at 4, a value of 7 becomes 4 and
            // -2 becomes 0.
            if (const auto x = readNumber (*text))
                field = (int) juce::jlimit (0.0, (double) max, std::floor (*x + 0.5));
            else
                failed = true;
        }
    }

    void boolean (const juce::XmlElement* parent, const char* tag, bool& field)
    {
        if (const auto text = textOf (parent, tag))
        {
            // Only lower-case "true" and "false" are read; "1" or "True" keeps the default and
            // counts as a failure.
            const auto t = text->trim();
            if (t == "true")
                field = true;
            else if (t == "false")
                field = false;
            else
                failed = true;
        }
    }

    // The caller gives the range of the four levels because the unit depends on the envelope: gain
    // for the oscillators and the LFO, semitones for the pitch, 0 to 1 for the filter. A missing
    // element leaves env as it was, without a failure.
    void envelope (const juce::XmlElement* e, OperatorEnvelope& env, float levelLo, float levelHi)
    {
        if (e == nullptr)
            return;
        real (e, "AttackTime", env.attackTime, 0.1f, 20000.0f);
        real (e, "DecayTime", env.decayTime, 1.0f, 60000.0f);
        real (e, "ReleaseTime", env.releaseTime, 1.0f, 60000.0f);
        real (e, "LoopTime", env.loopTime, 0.2f, 20000.0f);
        real (e, "AttackLevel", env.attackLevel, levelLo, levelHi);
        real (e, "DecayLevel", env.decayLevel, levelLo, levelHi);
        real (e, "SustainLevel", env.sustainLevel, levelLo, levelHi);
        real (e, "ReleaseLevel", env.releaseLevel, levelLo, levelHi);
        real (e, "AttackSlope", env.attackSlope, -1.0f, 1.0f);
        real (e, "DecaySlope", env.decaySlope, -1.0f, 1.0f);
        real (e, "ReleaseSlope", env.releaseSlope, -1.0f, 1.0f);
        integer (e, "LoopMode", env.loopMode, 4);
        integer (e, "RepeatTime", env.repeatTime, 14);
        real (e, "TimeVelScale", env.timeVelScale, -100.0f, 100.0f);
    }

    void connection (const juce::XmlElement* e, OperatorModConnection& c)
    {
        if (e == nullptr)
            return;
        // The limit of 23 matches the range the converter uses to look up destinations.
        integer (e, "Connection", c.connection, 23);
        real (e, "Amount", c.amount, -100.0f, 100.0f);
    }

    void pair (const juce::XmlElement* e, OperatorModPair& p)
    {
        connection (childOf (e, "ModConnections.0"), p[0]);
        connection (childOf (e, "ModConnections.1"), p[1]);
    }

private:
    // Nothing comes back both for a missing element and for one without a value, so the readers
    // above treat the two alike and do not set failed.
    static std::optional<juce::String> textOf (const juce::XmlElement* parent, const char* tag)
    {
        if (auto* element = childOf (parent, tag))
            return valueTextOf (*element);
        return std::nullopt;
    }
};

void readOscillator (FieldReader& r, const juce::XmlElement& e, OperatorOsc& o)
{
    r.boolean (&e, "IsOn", o.isOn);
    r.real (&e, "Volume", o.volume, operatorMinGain, 1.0f);
    r.integer (&e, "WaveForm", o.waveForm, 22);

    // "Tune" and "UserHarmonics" may be missing; their fields then keep their defaults.
    if (auto* tune = childOf (&e, "Tune"))
    {
        r.integer (tune, "Coarse", o.coarse, 48);
        r.real (tune, "Fine", o.fine, 0.0f, 1000.0f);
        r.boolean (tune, "FixedFrequencyOn", o.fixedOn);
        r.real (tune, "FixedFrequency", o.fixedFrequency, 10.0f, 2000.0f);
        r.integer (tune, "FixedFrequencyMulti", o.fixedMultiplier, 5);
        r.real (tune, "VelCoarseScale", o.velCoarseScale, -100.0f, 100.0f);
    }

    r.real (&e, "Feedback", o.feedback, 0.0f, 100.0f);
    r.real (&e, "Phase", o.phase, 0.0f, 100.0f);
    r.boolean (&e, "Retrigger", o.retrigger);
    r.real (&e, "VelScale", o.velScale, -100.0f, 100.0f);
    r.real (&e, "KeyScale", o.keyScale, -100.0f, 100.0f);
    r.boolean (&e, "LfoOn", o.lfoOn);
    r.boolean (&e, "PitchEnvOn", o.pitchEnvOn);

    if (auto* user = childOf (&e, "UserHarmonics"))
    {
        r.integer (user, "NumHarmonics", o.numHarmonics, 2);
        r.boolean (user, "Normalize", o.normalize);
        // The temporary string lives until the call ends, which is long enough because the reader
        // uses the tag only during the call.
        for (int i = 0; i < 64; ++i)
            r.real (user, ("Harmonics." + juce::String (i)).toRawUTF8(), o.harmonics[(size_t) i], 0.0f, 1.0f);
    }

    r.envelope (childOf (&e, "Envelope"), o.envelope, operatorMinGain, 1.0f);
}

void readDevice (const juce::XmlElement& device, OperatorPreset& p)
{
    FieldReader r;

    // Oscillators are matched by the number in their tag, not by their place in the file, so a
    // missing one leaves the defaults of that oscillator alone.
    for (int n = 0; n < 4; ++n)
        if (auto* e = childOf (&device, "Operator." + juce::String (n)))
            readOscillator (r, *e, p.osc[(size_t) n]);

    if (auto* g = childOf (&device, "Globals"))
    {
        r.integer (g, "Algorithm", p.algorithm, 10);
        r.integer (g, "NumVoices", p.numVoices, 13);
        r.boolean (g, "RetriggerMode", p.retriggerMode);
        r.real (g, "Transpose", p.transpose, -48.0f, 48.0f);
        r.real (g, "PitchBendRange", p.pitchBendRange, 0.0f, 24.0f);
        r.real (g, "Volume", p.volume, operatorMinGain, 1.995f);
        r.real (g, "Panorama", p.panorama, -1.0f, 1.0f);
        r.real (g, "PanoramaKeyScale", p.panoramaKeyScale, 0.0f, 100.0f);
        r.real (g, "PanoramaRndScale", p.panoramaRndScale, 0.0f, 100.0f);
        r.real (g, "Tone", p.tone, 0.0f, 1.0f);
        r.real (g, "SpreadAmount", p.spreadAmount, 0.0f, 100.0f);
        r.boolean (g, "PortamentoOn", p.portamentoOn);
        r.real (g, "PortamentoTime", p.portamentoTime, 0.1f, 10000.0f);
        r.boolean (g, "LegacyMode", p.legacyMode);
    }

    if (auto* s = childOf (&device, "EnvScale"))
    {
        r.real (s, "EnvTime", p.envTime, -100.0f, 100.0f);
        r.real (s, "EnvTimeKeyScale", p.envTimeKeyScale, -100.0f, 100.0f);
    }

    if (auto* l = childOf (&device, "Lfo"))
    {
        r.boolean (l, "LfoOn", p.lfoOn);
        r.integer (l, "LfoType", p.lfoType, 6);
        r.integer (l, "LfoRange", p.lfoRange, 2);
        r.real (l, "LfoRate", p.lfoRate, 0.0f, 127.0f);
        r.integer (l, "LfoRateSynced", p.lfoRateSynced, 14);
        r.real (l, "LfoRateKeyScale", p.lfoRateKeyScale, 0.0f, 1.0f);
        r.boolean (l, "LfoRetrigger", p.lfoRetrigger);
        r.real (l, "LfoAmount", p.lfoAmount, 0.0f, 1.0f);
        r.real (l, "LfoAmountA", p.lfoAmountA, -100.0f, 100.0f);
        r.real (l, "LfoAmountVelScale", p.lfoAmountVelScale, -1.0f, 1.0f);
        r.envelope (childOf (l, "LfoEnv"), p.lfoEnvelope, operatorMinGain, 1.0f);
        r.boolean (l, "LfoPitchEnvOn", p.lfoPitchEnvOn);
        r.connection (childOf (l, "ModDst"), p.lfoDestB);
    }

    if (auto* pe = childOf (&device, "PitchEnv"))
    {
        r.boolean (pe, "PitchEnvOn", p.pitchEnvOn);
        // The section and the envelope inside it share the tag "PitchEnv". The envelope amount is
        // read from the inner element, the amount for destination A from the outer one.
        if (auto* env = childOf (pe, "PitchEnv"))
        {
            r.envelope (env, p.pitchEnvelope, -48.0f, 48.0f);
            r.real (env, "EnvelopeAmount", p.pitchEnvAmount, -1.0f, 1.0f);
        }
        r.real (pe, "PitchEnvAmountA", p.pitchEnvAmountA, -100.0f, 100.0f);
        r.connection (childOf (pe, "ModDst"), p.pitchEnvDestB);
    }

    if (auto* f = childOf (&device, "Filter"))
    {
        r.boolean (f, "OnOff", p.filterOn);

        // Older presets number type and slope together in "Type"; newer ones carry the slope,
        // the circuit or the morph beside it.
        const bool modern = childOf (f, "Slope") != nullptr || childOf (f, "CircuitLpHp") != nullptr
                            || childOf (f, "Morph") != nullptr || childOf (f, "Type") == nullptr;
        if (modern)
        {
            r.integer (f, "Type", p.filterType, 4);
        }
        else
        {
            // Set before reading, so that the preset counts as older numbering even if the value
            // is missing or does not read. The converter picks its legacy table whenever this is 0
            // or more.
            p.filterLegacyType = 0;
            r.integer (f, "Type", p.filterLegacyType, 15);
        }

        r.real (f, "Morph", p.filterMorph, 0.0f, 1.0f);
        r.integer (f, "CircuitLpHp", p.filterCircuitLpHp, 4);
        r.integer (f, "CircuitBpNoMo", p.filterCircuitBpNoMo, 1);
        r.boolean (f, "Slope", p.filterSlope);
        r.real (f, "Frequency", p.filterFrequency, 30.0f, 18500.0f);
        r.real (f, "Resonance", p.filterResonance, 0.0f, 1.25f);
        r.real (f, "Drive", p.filterDrive, 0.0f, 24.0f);
        r.real (f, "FrequencyKeyScale", p.filterKeyScale, -200.0f, 200.0f);
        r.real (f, "FrequencyVelScale", p.filterVelScale, -100.0f, 100.0f);
        r.real (f, "EnvelopeAmount", p.filterEnvAmount, -100.0f, 100.0f);
        r.envelope (childOf (f, "Envelope"), p.filterEnvelope, 0.0f, 1.0f);
        r.boolean (f, "LfoOn", p.filterLfoOn);
    }

    if (auto* s = childOf (&device, "Shaper"))
    {
        r.integer (s, "Type", p.shaperType, 4);
        r.real (s, "Drive", p.shaperDrive, -12.0f, 12.0f);
        r.real (s, "DryWet", p.shaperDryWet, 0.0f, 100.0f);
    }

    if (auto* m = childOf (&device, "MidiCtrl"))
    {
        r.pair (childOf (m, "VelDst"), p.velDest);
        r.pair (childOf (m, "KeyDst"), p.keyDest);
        for (int i = 0; i < 3; ++i)
            r.pair (childOf (m, "MidiCtrl." + juce::String (i)), p.ctrlDest[(size_t) i]);
    }

    // Added once after the whole device is read, however many values failed.
    if (r.failed)
        p.notes.add (operatorParseFailureNote);
}

// Depth-first, in document order: the first "Operator" element that holds the globals or the
// first oscillator. A rack (".adg") keeps its devices further down.
const juce::XmlElement* findDevice (const juce::XmlElement& e, int depth)
{
    // Bounds the recursion, with the root at depth 0. A device nested deeper than the limit is not
    // found.
    if (depth > operatorLimits::maxSearchDepth)
        return nullptr;
    // The tag alone is not enough: an "Operator" element without globals or a first oscillator is
    // passed over, though its children are still searched.
    if (e.getTagName().equalsIgnoreCase ("Operator")
        && (childOf (&e, "Globals") != nullptr || childOf (&e, "Operator.0") != nullptr))
        return &e;
    for (auto* child : e.getChildIterator())
        if (auto* found = findDevice (*child, depth + 1))
            return found;
    return nullptr;
}

OperatorReadResult refused (const juce::String& reason)
{
    OperatorReadResult r;
    r.error = reason;
    return r;
}

// Inflates a gzip stream into `out`, refusing (before writing) a chunk that would take the
// text past the bound. A stream that breaks off keeps what came before.
bool inflateBounded (const void* data, size_t size, juce::MemoryOutputStream& out)
{
    // The stream reads the caller's bytes without copying them, so data must stay valid for the
    // whole call. The decompressor is told not to delete source, which lives on the stack.
    juce::MemoryInputStream source (data, size, false);
    juce::GZIPDecompressorInputStream gzip (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    std::vector<char> chunk ((size_t) operatorLimits::inflateChunkBytes);
    size_t total = 0;

    for (;;)
    {
        const int got = gzip.read (chunk.data(), (int) chunk.size());
        // A count of 0 or less covers the normal end as well as a broken stream, so both return
        // true. The caller has to test for empty output itself.
        if (got <= 0)
            return true;
        // Tested before the write, so out never holds more than the bound.
        if (total + (size_t) got > operatorLimits::maxInflatedBytes)
            return false;
        out.write (chunk.data(), (size_t) got);
        total += (size_t) got;
    }
}
} // namespace

//==============================================================================
juce::String sanitiseOperatorName (const juce::String& name)
{
    // Characters outside printable ASCII become spaces and are not removed, which keeps words
    // apart: a tab between "A" and "B" gives "A B".
    juce::String printable;
    printable.preallocateBytes ((size_t) name.length());
    for (auto c : name)
        printable += (c >= 32 && c <= 126) ? c : (juce::juce_wchar) ' ';

    auto text = printable.trim();
    // One pass is not enough for longer runs: four spaces become two, and the next pass makes them
    // one.
    while (text.contains ("  "))
        text = text.replace ("  ", " ");
    // The cut can fall right after a space, hence the second trim.
    return text.substring (0, operatorLimits::maxNameLength).trim();
}

juce::String operatorPatchName (const juce::String& name)
{
    // Path separators and the colon become dashes, so "Bass/Lead" gives "Bass-Lead". The result is
    // never empty, because "Operator" stands in for a name with nothing printable left.
    auto text = sanitiseOperatorName (name).replaceCharacters ("/\\:", "---");
    return text.isEmpty() ? juce::String ("Operator") : text;
}

OperatorReadResult parseOperatorPreset (const void* data, size_t size, const juce::String& fallbackName)
{
    if (data == nullptr || size == 0)
        return refused (operatorRefusal::empty);
    if (size > (size_t) operatorLimits::maxFileBytes)
        return refused (operatorRefusal::tooLarge);

    const auto* bytes = static_cast<const unsigned char*> (data);
    juce::MemoryOutputStream inflated;
    const char* text = static_cast<const char*> (data);
    size_t length = size;

    // These two bytes open a gzip stream. Other input is taken as plain text and goes through the
    // same checks from here on.
    if (size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b)
    {
        if (! inflateBounded (data, size, inflated))
            return refused (operatorRefusal::inflatesTooLarge);
        // text now points into inflated, which therefore has to live until parsing is done.
        text = static_cast<const char*> (inflated.getData());
        length = inflated.getDataSize();
    }

    // Empty input was refused at the top, so a length of 0 here means that the gzip stream gave no
    // output.
    if (length == 0)
        return refused (operatorRefusal::notInflated);

    // Skips the UTF-8 byte order mark, which would otherwise fail the test for a leading "<"
    // below.
    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        length -= 3;
    }

    // Strict UTF-8 also refuses the 0 byte.
    if (! palix::platform::isOutsideTextUtf8 (text, length))
        return refused (operatorRefusal::notText);

    size_t first = 0;
    while (first < length && isAsciiSpace (text[first]))
        ++first;
    if (first >= length || text[first] != '<')
        return refused (operatorRefusal::noXml);

    // The guard refuses every declaration (DOCTYPE, ENTITY), every processing instruction but
    // the leading one, unbounded CDATA and malformed markup, and bounds depth and element count,
    // all before the parser runs.
    palix::xmlguard::Limits limits;
    limits.maxBytes = (size_t) operatorLimits::maxFileBytes;
    limits.maxDepth = operatorLimits::maxDepth;
    limits.maxElements = operatorLimits::maxElements;
    // The text's 2 MiB bound the nodes its attributes make (a few tens of MB at the densest), and
    // the reader refuses only what its own list of refusals names.
    limits.maxAttributesPerElement = std::numeric_limits<int>::max();
    limits.maxAttributes = std::numeric_limits<int>::max();

    using palix::xmlguard::Problem;
    const auto parsed = palix::xmlguard::parse (text, length, limits);
    // The particular problems are tested before the missing XML, which would otherwise report them
    // all as a damaged file.
    if (parsed.problem == Problem::tooDeep || parsed.problem == Problem::tooManyElements)
        return refused (operatorRefusal::tooDeep);
    // A preset never declares entities or carries instructions: such a file is refused for what
    // it holds rather than called damaged.
    if (parsed.problem == Problem::declaration || parsed.problem == Problem::instruction)
        return refused (palix::xmlguard::describe (parsed.problem, "the file"));
    if (parsed.xml == nullptr)
        return refused (operatorRefusal::damaged);

    // device points into parsed.xml, so parsed must outlive the reading below.
    const auto* device = findDevice (*parsed.xml, 0);
    if (device == nullptr)
        return refused (operatorRefusal::noDevice);

    OperatorReadResult result;
    auto& p = result.preset;

    // The name is read directly: automation does not apply to it.
    const auto* userName = childOf (device, "UserName");
    // Three sources in order: the preset's own name, the fallback given by the caller, then
    // "Operator". Both names are sanitised before the empty test, so one made only of spaces
    // counts as missing.
    p.name = userName != nullptr ? sanitiseOperatorName (userName->getStringAttribute ("Value")) : juce::String();
    if (p.name.isEmpty())
        p.name = sanitiseOperatorName (fallbackName);
    if (p.name.isEmpty())
        p.name = "Operator";

    p.creator = parsed.xml->getStringAttribute ("Creator").substring (0, operatorLimits::maxCreatorLength);

    // readDevice cannot refuse; values that do not read end up as a note in the preset, and the
    // result is still ok.
    readDevice (*device, p);
    result.ok = true;
    return result;
}

OperatorReadResult readOperatorPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return refused (operatorRefusal::missing);

    const auto size = file.getSize();
    // Refuses by size before any content is loaded. parseOperatorPreset repeats both checks
    // because it can also be called with bytes from elsewhere.
    if (size <= 0)
        return refused (operatorRefusal::empty);
    if (size > operatorLimits::maxFileBytes)
        return refused (operatorRefusal::tooLarge);

    // Opened only as a regular local file, and never read past the bound.
    juce::MemoryBlock bytes;
    // The bound is passed again because the file may have grown since its size was read.
    if (! palix::platform::readRegularFile (file, operatorLimits::maxFileBytes, bytes))
        return refused (operatorRefusal::unreadable);

    // The file name without its extension becomes the sound's name if the preset has none of its
    // own.
    return parseOperatorPreset (bytes.getData(), bytes.getSize(), file.getFileNameWithoutExtension());
}
} // namespace varn

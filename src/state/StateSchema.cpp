/*
 * Translates between the program's state values and the trees, properties and compact texts of the
 * state document. The writing functions build detached trees or strings for the caller to attach,
 * or set properties on a given root, and often leave out values that equal a default. The reading
 * functions expect damaged input: they clamp numbers, replace or skip what is not finite, and
 * reject a whole item only when its identity or completeness is lost. Lists are blank-separated,
 * and their readers share one item walker and one finite-number test. Nothing is kept between
 * calls.
 */
#include "state/StateSchema.h"

#include <cmath>

namespace palix
{
namespace
{
// Calls fn (item) for each blank-separated item of text, empty items skipped, until fn returns false.
template <typename Fn>
void forEachBlankItem (const juce::String& text, Fn&& fn)
{
    // Only the space character separates items; a tab stays part of its item. The callers write
    // into arrays or lists of limited size and rely on returning false to stop the walk when these
    // are full.
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        while (*p == ' ')
            ++p;

        // Blanks at the end of the text would otherwise produce one empty last item.
        if (p.isEmpty())
            return;

        auto start = p;

        while (! p.isEmpty() && *p != ' ')
            ++p;

        if (! fn (juce::String (start, p)))
            return;
    }
}

// Checks after narrowing to float, so a number that only a double can hold, such as 1e39, fails as
// well. The output is overwritten even on failure, so callers must go by the result.
bool finiteFloat (const juce::String& item, float& out)
{
    out = (float) numberOfText (item);
    return std::isfinite (out);
}

juce::String shortFloatList (const float* values, int count)
{
    juce::String s;

    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            s << ' ';

        s << juce::String (values[i]);
    }

    return s.trim();
}
} // namespace

//==============================================================================
void setStateVersionAttributes (juce::ValueTree& root)
{
    root.setProperty ("schema", 1, nullptr);

    // Relies on the StateFeature values running from 0 without gaps.
    for (int i = 0; i < numStateFeatures; ++i)
    {
        auto f = (StateFeature) i;
        root.setProperty (stateFeatureAttribute (f), stateFeatureCurrentValue (f), nullptr);
    }
}

// Attributes are only set, never removed: on a root that already carries one, a value back at its
// default would leave the old attribute standing. The constants tested here are what a missing
// attribute stands for, so changing one changes the meaning of documents already written.
void setSessionAttributes (juce::ValueTree& root, const SessionAttributes& s)
{
    auto set = [&root] (const char* name, const juce::var& v) { root.setProperty (name, v, nullptr); };

    set ("editorW", s.editorW);
    set ("editorH", s.editorH);
    set ("specMode", s.specMode);
    if (s.settingsCollapsed != 24) set ("settingsCollapsed", s.settingsCollapsed);
    if (s.specFft != 2)            set ("specFft", s.specFft);
    if (s.specSpeed != 0)          set ("specSpeed", s.specSpeed);

    // The two pane values go together: with paneR at 3 and the rest at 0, paneL is still written
    // as 0.
    if (s.paneL != 0 || s.paneR != 0 || s.paneFull != 0 || s.paneMatFull)
    {
        set ("paneL", s.paneL);
        set ("paneR", s.paneR);
        if (s.paneFull != 0) set ("paneFull", s.paneFull);
        if (s.paneMatFull)   set ("paneMatFull", true);
    }

    if (s.midiCh != 0)       set ("midiCh", s.midiCh);
    if (s.mpeOn)             set ("mpeOn", true);
    if (s.mpeRange != 48)    set ("mpeRange", s.mpeRange);
    set ("tipDelay", s.tipDelay);
    if (s.fxVisuals != 0)    set ("fxVisuals", s.fxVisuals);

    // Compared with the default carried in the attributes themselves, not with a constant as for
    // its neighbours.
    if (s.randMask != s.defaultRandMask) set ("randMask", s.randMask);
    if (s.randAmount != 100) set ("randAmount", s.randAmount);
    if (s.randFxCount != 0)  set ("randFxCount", s.randFxCount);
    if (s.randTuneTypes)     set ("randTuneTypes", true);

    // Written even at 0 when the other side is filled, so the stored side always comes with the
    // active one.
    if (s.abActive != 0 || s.abOtherFilled)
        set ("abActive", s.abActive);

    if (s.abOtherFilled)
    {
        // This is the memory block's own text form, with its size in front, and not the standard
        // base64 used for wavetable data. It has to be read back with the matching
        // fromBase64Encoding.
        set ("abBlob", s.abBlob.toBase64Encoding());
        set ("abName", s.abName);
        set ("abFile", s.abFile);
        if (s.abRel.isNotEmpty()) set ("abRel", s.abRel);
        set ("abDirty", s.abDirty);
    }

    set ("ezMode", s.ezView ? "ez" : "adv");
    set ("ezAlg", s.ezAlg);
    set ("patchName", s.patchName);
    if (s.patchRel.isNotEmpty()) set ("patchRel", s.patchRel);
    set ("dirty", s.dirty);
}

//==============================================================================
juce::String formatRouteNodes (const RouteNodePositions& nodes)
{
    // Gives one "x,y" pair per node with four decimals, such as "0.5000,0.2500"; the trim drops
    // the blank after the last pair.
    juce::String s;

    for (const auto& n : nodes)
        s << juce::String (n.x, 4) << ',' << juce::String (n.y, 4) << ' ';

    return s.trim();
}

// All or nothing: one bad pair or too few pairs gives nullopt, never a partly filled layout.
std::optional<RouteNodePositions> parseRouteNodes (const juce::String& text)
{
    RouteNodePositions nodes;
    int count = 0;
    bool good = true;

    forEachBlankItem (text, [&] (const juce::String& item)
    {
        auto comma = item.indexOfChar (',');
        float x = 0, y = 0;

        // The comma test must come first, as the substrings below are cut at its position. Text
        // after a second comma is ignored, so "0.1,0.2,9" reads as 0.1 and 0.2.
        if (comma < 0 || ! finiteFloat (item.substring (0, comma), x)
            || ! finiteFloat (item.substring (comma + 1).upToFirstOccurrenceOf (",", false, false), y))
        {
            good = false;
            return false;
        }

        // Positions outside the range are pulled in rather than refused: "1.5,-0.2" becomes 1 and
        // 0. The walk ends at the last node, so surplus items are not even checked.
        nodes[(size_t) count++] = { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
        return count < (int) nodes.size();
    });

    if (! good || count < (int) nodes.size())
        return std::nullopt;

    return nodes;
}

//==============================================================================
juce::ValueTree makeHarmonicsOp (int op, int numPartials, const float* amps, const float* phases,
                                 const juce::String& waveName)
{
    // Both arrays must hold at least this many values; a count of 0 or less still reads one from
    // each.
    const auto n = juce::jlimit (1, stateMaxPartials, numPartials);

    juce::ValueTree t ("Op");
    t.setProperty ("id", op, nullptr);
    t.setProperty ("numPartials", n, nullptr);
    t.setProperty ("amps", shortFloatList (amps, n), nullptr);
    t.setProperty ("phases", shortFloatList (phases, n), nullptr);
    t.setProperty ("name", waveName, nullptr);
    return t;
}

bool readHarmonicsOp (const juce::ValueTree& op, HarmonicsOpRead& out)
{
    // Clears results of an earlier read, so lists shorter than the partial count leave the reset
    // values behind. A missing id reads as -1 and is refused below.
    out = {};
    out.op = (int) op.getProperty ("id", -1);

    if (out.op < 0 || out.op > 3)
        return false;

    out.numPartials = juce::jlimit (1, stateMaxPartials, (int) op.getProperty ("numPartials", 16));

    auto fill = [n = out.numPartials] (const juce::String& text, std::array<float, stateMaxPartials>& values)
    {
        int i = 0;

        forEachBlankItem (text, [&] (const juce::String& item)
        {
            float v = 0;
            // A bad item becomes 0 but keeps its place, so the partials after it do not shift. The
            // index stays in bounds because the walk stops at n, which is at most the array's
            // size.
            values[(size_t) i] = finiteFloat (item, v) ? juce::jlimit (-1000.0f, 1000.0f, v) : 0.0f;
            return ++i < n;
        });
    };

    fill (op["amps"].toString(), out.amps);
    fill (op["phases"].toString(), out.phases);

    // Searches from the top for the last partial that sounds, counted from 1: amplitudes 1, 0,
    // 0.5, 0 give 3. When all are zero, the reset value stays.
    for (int i = out.numPartials; --i >= 0;)
    {
        if (out.amps[(size_t) i] != 0.0f)
        {
            out.highestPartial = i + 1;
            break;
        }
    }

    out.name = op["name"].toString().trim();
    return true;
}

//==============================================================================
juce::ValueTree makeModCurveSource (int idx, const std::vector<StateCurvePoint>& points, int parkedMode)
{
    juce::String text;

    // Points beyond the limit are dropped without notice. Each point is written as "x,y,bend".
    for (size_t i = 0; i < points.size() && i < (size_t) stateMaxCurvePoints; ++i)
        text << juce::String (points[i].x) << ',' << juce::String (points[i].y) << ','
             << juce::String (points[i].bend) << ' ';

    juce::ValueTree t ("Source");
    t.setProperty ("idx", idx, nullptr);
    t.setProperty ("points", text.trim(), nullptr);

    // Only sources 0 to 3 have a parked mode; a negative one means none and is left out, which
    // reads back as -1.
    if (idx >= 0 && idx <= 3 && parkedMode >= 0)
        t.setProperty ("otherMode", parkedMode, nullptr);

    return t;
}

bool readModCurveSource (const juce::ValueTree& source, ModCurveRead& out)
{
    out = {};
    out.idx = (int) source.getProperty ("idx", -1);

    if (out.idx < 0 || out.idx >= stateModCurveCount)
        return false;

    if (out.idx <= 3 && source.hasProperty ("otherMode"))
    {
        const double d = source["otherMode"];

        if (std::isfinite (d))
        {
            // Clamping before the conversion keeps huge numbers within int. 1.6 gives 2, 7 gives
            // 2, and -0.6 rounds to -1, which means none.
            const auto r = (int) std::round (juce::jlimit (-1.0, 2.0, d));
            out.parkedMode = r >= 0 ? r : -1;
        }
    }

    forEachBlankItem (source["points"].toString(), [&] (const juce::String& item)
    {
        juce::StringArray parts;
        // A fourth and later part is ignored; an item with fewer than three parts is skipped.
        parts.addTokens (item, ",", "");

        StateCurvePoint p;

        // A point whose numbers are not all finite is skipped like a short one: curves are
        // evaluated into tables, where a NaN would become an index.
        if (parts.size() >= 3 && finiteFloat (parts[0], p.x) && finiteFloat (parts[1], p.y) && finiteFloat (parts[2], p.bend))
            out.points.push_back (p);

        // Counts the points kept, not the items seen, so skipped ones do not use up the limit.
        return out.points.size() < (size_t) stateMaxCurvePoints;
    });

    return true;
}

//==============================================================================
juce::ValueTree makeModAssignment (const StateModRow& row)
{
    // The row's destination is not stored: readModAssignment works it out again from the target
    // text.
    juce::ValueTree a ("A");
    a.setProperty ("modIdx", row.source, nullptr);
    a.setProperty ("target", row.target, nullptr);
    a.setProperty ("depth", (double) row.depth, nullptr);
    a.setProperty ("bipolar", row.bipolar, nullptr);

    if (row.mute)
        a.setProperty ("mute", true, nullptr);

    return a;
}

StateModRow readModAssignment (const juce::ValueTree& a, const std::function<int (const juce::String&)>& destinationOf)
{
    StateModRow row;
    row.source = (int) a.getProperty ("modIdx", 0);
    row.target = a.getProperty ("target", juce::String()).toString();

    // A depth that is not finite becomes 0, while one out of range is clamped, so 20 becomes 16.
    const double depth = numberOf (a.getProperty ("depth"), 0.0);
    row.depth = std::isfinite (depth) ? (float) juce::jlimit (-16.0, 16.0, depth) : 0.0f;
    row.bipolar = (bool) a.getProperty ("bipolar", false);
    row.mute = (bool) a.getProperty ("mute", false);
    // Without a lookup function the row has no destination, shown as -1.
    row.destination = destinationOf != nullptr ? destinationOf (row.target) : -1;
    return row;
}

//==============================================================================
juce::ValueTree makeMacroNames (const juce::StringArray& names)
{
    juce::ValueTree t ("MacroNames");

    // Names past the end of a shorter array read as empty. Properties count from m1, so names[0]
    // is stored as "m1".
    for (int i = 0; i < 8; ++i)
        if (names[i].isNotEmpty())
            t.setProperty ("m" + juce::String (i + 1), names[i], nullptr);

    // With no name set the tree is invalid, so the caller must check it before appending.
    return t.getNumProperties() > 0 ? t : juce::ValueTree();
}

juce::StringArray readMacroNames (const juce::ValueTree& root)
{
    auto t = root.getChildWithName ("MacroNames");
    juce::StringArray names;

    // The result has eight entries even without a stored node, so callers can index it directly.
    for (int i = 0; i < 8; ++i)
        names.add (t.isValid() ? t["m" + juce::String (i + 1)].toString() : juce::String());

    return names;
}

//==============================================================================
juce::String formatVoicingGrid (const float* values)
{
    // Values are stored as whole thousandths: 0.25 becomes 250 and -0.5 becomes -500, and finer
    // steps are lost. The array must hold stateVoicingValues floats; one that is not finite is
    // written as 0.
    juce::String s;

    for (int i = 0; i < stateVoicingValues; ++i)
    {
        const auto v = std::isfinite (values[i]) ? values[i] : 0.0f;

        if (i > 0)
            s << ' ';

        s << (int) std::round ((double) v * 1000.0);
    }

    return s;
}

//==============================================================================
juce::String encodeWavetableData (const float* samples, int numFrames)
{
    if (samples == nullptr || numFrames <= 0)
        return {};

    // Both factors are widened first, so the product is not computed in int.
    const auto count = (size_t) numFrames * (size_t) stateWavetableFrameSize;
    juce::MemoryBlock bytes (count * 2);
    auto* out = static_cast<juce::uint8*> (bytes.getData());

    for (size_t i = 0; i < count; ++i)
    {
        const auto x = std::isfinite (samples[i]) ? (double) samples[i] : 0.0;
        // Full scale is 32767 both ways, so -32768 never occurs and louder samples are clipped.
        // The clamp comes before the cast, as a double too large for int has no defined
        // conversion.
        const auto v = (int) juce::jlimit (-32767.0, 32767.0, std::round (x * 32767.0));
        const auto u = (juce::uint16) (juce::int16) v;
        // Stores the low byte first by hand, so the text is the same on any machine: 1.0 gives ff
        // 7f and -1.0 gives 01 80.
        out[2 * i] = (juce::uint8) (u & 0xff);
        out[2 * i + 1] = (juce::uint8) (u >> 8);
    }

    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::ValueTree makeWavetableEntry (int op, const juce::String& name, const float* samples, int numFrames)
{
    // The same test as in encodeWavetableData, made here so that no entry is built without data.
    if (samples == nullptr || numFrames <= 0)
        return {};

    juce::ValueTree w ("W");
    w.setProperty ("op", op, nullptr);
    w.setProperty ("name", name, nullptr);
    w.setProperty ("nf", numFrames, nullptr);
    w.setProperty ("data", encodeWavetableData (samples, numFrames), nullptr);
    return w;
}

//==============================================================================
juce::ValueTree makeIrEntry (int slot, const juce::String& path, const juce::String& rel)
{
    // The path is what makes the entry usable; without one the caller gets an invalid tree.
    if (path.isEmpty())
        return {};

    juce::ValueTree t ("IR");
    t.setProperty ("slot", slot, nullptr);
    t.setProperty ("path", path, nullptr);

    if (rel.isNotEmpty())
        t.setProperty ("rel", rel, nullptr);

    return t;
}

juce::ValueTree makeSampleEntry (const StateSampleEntry& e)
{
    if (e.path.isEmpty())
        return {};

    juce::ValueTree t ("S");
    t.setProperty ("op", e.op, nullptr);
    t.setProperty ("path", e.path, nullptr);

    if (e.rel.isNotEmpty())
        t.setProperty ("rel", e.rel, nullptr);

    // Kept as decimal text, and left out when the size is zero or negative.
    if (e.size > 0)
        t.setProperty ("size", juce::String (e.size), nullptr);

    // The embed mark can stand without audio. The rate is written only beside the flac text, and
    // audio present without the mark is not written.
    if (e.embed)
    {
        t.setProperty ("embed", 1, nullptr);

        if (e.flac.isNotEmpty())
        {
            t.setProperty ("rate", e.rate, nullptr);
            t.setProperty ("flac", e.flac, nullptr);
        }
    }

    return t;
}

//==============================================================================
juce::ValueTree makeFxVisuals (const std::array<int, stateFxSlotCount>& overrideModes)
{
    juce::ValueTree t ("FxVisuals");

    for (int slot = 0; slot < stateFxSlotCount; ++slot)
    {
        // The table holds the mode plus one, so 0 can mean no override: 1 is stored as mode 0 and
        // 3 as mode 2.
        if (overrideModes[(size_t) slot] <= 0)
            continue;

        juce::ValueTree v ("V");
        v.setProperty ("slot", slot, nullptr);
        v.setProperty ("m", overrideModes[(size_t) slot] - 1, nullptr);
        t.appendChild (v, nullptr);
    }

    return t.getNumChildren() > 0 ? t : juce::ValueTree();
}

//==============================================================================
juce::ValueTree makeMidiMap (const std::array<StateMidiMapEntry, 128>& table)
{
    // Unlike the visuals above, an empty map is still returned as a valid tree.
    juce::ValueTree map ("MidiMap");

    auto add = [&map] (int cc, const juce::String& param, bool fan)
    {
        juce::ValueTree m ("M");
        m.setProperty ("cc", cc, nullptr);
        m.setProperty ("param", param, nullptr);

        if (fan)
            m.setProperty ("fan", 1, nullptr);

        map.appendChild (m, nullptr);
    };

    for (int cc = 0; cc < 128; ++cc)
    {
        const auto& e = table[(size_t) cc];

        // The main parameter decides: without it the controller's extras are not written either.
        if (e.param.isEmpty())
            continue;

        // The main parameter goes first and its extras follow with the fan mark. A controller with
        // one main parameter and two extras gives three entries with the same cc.
        add (cc, e.param, false);

        for (const auto& extra : e.extras)
            if (extra.isNotEmpty())
                add (cc, extra, true);
    }

    return map;
}
} // namespace palix

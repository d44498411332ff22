/*
 * Looks up the parameters by their text ids once and keeps the addresses of their live values, in
 * the numbered paramTable and in named members. The tables at the top pair slot numbers with ids
 * or pieces of ids, and cacheParameterPointers joins the pieces and asks the parameter tree. Other
 * slots point to values that the processor itself owns, so those must stay at the same address as
 * long as the table is used. The slot numbers are a fixed layout shared with the readers of the
 * table.
 */
#include "processor/PluginProcessor.h"

namespace
{
    const char* const opLetters[4] = { "A", "B", "C", "D" };

    // The operator groups of the table: first slot and the id's last piece.
    struct OperatorGroup
    {
        // Slot of operator A; B, C and D follow at base + 1 to base + 3.
        int base;
        const char* suffix;
    };

    // Each row takes four slots in a row, so bases must be at least 4 apart and clear of slots
    // filled elsewhere. { 73, "src" } covers 73 to 76, for op.A.src to op.D.src.
    constexpr OperatorGroup operatorGroups[] = {
        { 0, "coarse" },    { 4, "fine" },      { 8, "level" },     { 12, "pan" },       { 16, "keytrack" },
        { 20, "on" },       { 28, "tune" },     { 32, "oct" },      { 36, "semi" },      { 40, "semifine" },
        { 44, "width" },    { 48, "freq" },     { 52, "multi" },    { 56, "uni" },       { 60, "det" },
        { 64, "phase" },    { 68, "phaserand" }, { 73, "src" },     { 77, "ncolour" },   { 81, "crunch" },
        { 85, "tilt" },     { 89, "ingain" },   { 93, "follow" },   { 98, "sync" },      { 102, "ring" },
        { 106, "ringmix" }, { 110, "pdecay" },  { 114, "pbright" }, { 118, "pexcite" },  { 122, "ppick" },
        { 126, "pstretch" }, { 130, "vowel" },  { 134, "fshift" },  { 138, "fres" },     { 142, "breath" },
        { 146, "sroot" },   { 150, "sstart" },  { 154, "sloop" },   { 158, "slstart" },  { 162, "slend" },
        { 166, "sxfade" },  { 170, "srev" },    { 174, "gpos" },    { 178, "gspray" },   { 182, "gsize" },
        { 186, "gdensity" }, { 190, "gjitter" }, { 194, "gshape" }, { 199, "wtpos" },    { 203, "wtwarp" },
        { 207, "wtspread" }, { 211, "wtmode" }, { 225, "fb" },
    };

    // The position in this list decides the slot, so a changed order would send values to the
    // wrong readers. The same holds for filterSuffixes.
    constexpr const char* envSuffixes[7] = { "attack", "decay", "sustain", "release", "acurve", "dcurve", "rcurve" };

    struct NamedSlot
    {
        int index;
        const char* id;
    };

    // Parameters that exist once, each with its whole id. The gaps at 334 to 342 and at 352 belong
    // to the processor's own values and to slots that stay null.
    constexpr NamedSlot singleSlots[] = {
        { 322, "wheel.pitch" },       { 323, "global.bendRange" }, { 324, "global.bendSplit" },
        { 325, "global.bendUp" },     { 326, "global.bendDown" },  { 327, "global.a4Hz" },
        { 328, "global.masterOct" },  { 329, "global.masterSemi" }, { 330, "global.velSens" },
        { 331, "global.velCurve" },   { 332, "wheel.mod" },        { 333, "global.modWheelRoute" },
        { 343, "src.vel.min" },       { 344, "src.vel.max" },      { 345, "src.note.centre" },
        { 346, "src.note.range" },    { 347, "src.note.glide" },   { 348, "src.at.smooth" },
        { 349, "src.rnd.dist" },      { 350, "src.rnd.when" },     { 351, "src.rnd.smooth" },
        { 353, "voicing.on" },        { 354, "voicing.analog" },   { 355, "voicing.detune" },
        { 356, "voicing.cutoff" },    { 357, "voicing.env" },      { 358, "voicing.fm" },
        { 359, "voicing.glide" },     { 360, "voicing.drift" },    { 361, "voicing.seed" },
    };

    constexpr const char* filterSuffixes[10] = { "on", "type", "slope", "cutoff", "res", "drive", "mix", "keytrack", "special", "pan" };
} // namespace

void PALIXAudioProcessor::cacheParameterPointers()
{
    // Gives null for an id the tree does not know, so a mistyped id shows up as a null pointer and
    // not as an error here.
    auto raw = [this] (const juce::String& id) { return parameters.getRawParameterValue (id); };
    auto& t = paramTable;
    // Cleared first, so that a slot that nothing below fills is null.
    t.fill (nullptr);

    for (const auto& g : operatorGroups)
        for (int op = 0; op < 4; ++op)
            t[(size_t) (g.base + op)] = raw (juce::String ("op.") + opLetters[op] + "." + g.suffix);

    // Fills the gap between "on" (20 to 23) and "tune" (from 28). These ids begin with "out.", so
    // they cannot be a row of operatorGroups.
    for (int op = 0; op < 4; ++op)
        t[(size_t) (24 + op)] = raw (juce::String ("out.") + opLetters[op]);

    // An operator paired with itself has no "mod." id here, which leaves twelve look-ups out of
    // sixteen pairs.
    for (int s = 0; s < 4; ++s)
        for (int d = 0; d < 4; ++d)
            if (s != d)
                t[(size_t) palix::slot::fmAmount (s, d)] = raw (juce::String ("mod.") + opLetters[s] + "." + opLetters[d]);

    // Ordered by stage first and envelope second, four slots to a stage. The release (e = 3) of
    // operator C (op = 2) is in slot 245 + 12 + 2 = 259.
    for (int e = 0; e < 7; ++e)
    {
        for (int op = 0; op < 4; ++op)
            t[(size_t) (245 + 4 * e + op)] = raw (juce::String ("env.") + opLetters[op] + ".amp." + envSuffixes[e]);
        // Only three of the four places in each stage are used, for menv.2 to menv.4. The fourth
        // (276, 280 and so on up to 300) stays null.
        for (int j = 0; j < 3; ++j)
            t[(size_t) (273 + 4 * e + j)] = raw ("menv." + juce::String (j + 2) + "." + envSuffixes[e]);
    }

    // The two filters alternate: "cutoff" (k = 3) of filter 1 is in slot 302 + 6 + 1 = 309. The
    // last slot is 321, just before the single ones.
    for (int k = 0; k < 10; ++k)
        for (int f = 0; f < 2; ++f)
            t[(size_t) (302 + 2 * k + f)] = raw ("filter." + juce::String (f) + "." + filterSuffixes[k]);

    for (const auto& s : singleSlots)
        t[(size_t) s.index] = raw (s.id);

    // The processor's own values. Voicing table first, then its slot.
    float defaults[palix::voicingTableSize];
    // Runs on each call, so values put into voicingTable earlier go back to their defaults.
    palix::makeDefaultVoicingTable (defaults);
    for (int i = 0; i < palix::voicingTableSize; ++i)
        voicingTable[(size_t) i].store (defaults[i]);

    // The records of slots 72, 97, 198, 215, 336 and 352 (display records, sidechain capture,
    // sample and wavetable stores, note draw counter, response curves) are not float values:
    // the voices reach them through their links (initModulationDriving), and those slots stay
    // null.
    for (int m = 0; m < 8; ++m)
        t[(size_t) (216 + m)] = &macroValues[(size_t) m];
    t[224] = &bendPosition;
    t[301] = &modEnvDisplayFlag;
    t[334] = &channelPressureValue;
    // Slots 335, 338 to 340 and 362 hold the address of an array's first element, so a reader has
    // to index onwards from it; the slots around them hold a single value.
    t[335] = polyPressureValues.data();
    t[337] = &mpeActiveValue;
    t[338] = mpeBendValues.data();
    t[339] = mpePressureValues.data();
    t[340] = mpeSlideValues.data();
    t[341] = &hostPitchWheel;
    t[342] = &mpeRangeValue;
    t[362] = voicingTable.data();

    // Named members.
    for (int m = 0; m < 8; ++m)
        macroParams[m] = raw ("macro." + juce::String (m + 1));

    for (int n = 0; n < numFxSlots; ++n)
    {
        const auto prefix = "fx." + juce::String (n) + ".";
        fxOn[n] = raw (prefix + "on");
        // The same value as fxRackType, just as fxRackP4 is the same as fxRackParams[n][4]: two
        // pointers to one parameter, which cannot differ.
        fxType[n] = raw (prefix + "type");
        fxSync[n] = raw (prefix + "sync");
        fxRackType[n] = raw (prefix + "type");
        fxRackP4[n] = raw (prefix + "p4");
        fxRackMix[n] = raw (prefix + "mix");
        for (int p = 0; p < 10; ++p)
            fxRackParams[n][p] = raw (prefix + "p" + juce::String (p));
    }
    for (int b = 0; b < 2; ++b)
        fxStackBound[b] = raw ("fx.stackBound" + juce::String (b));
    for (int s = 0; s < 3; ++s)
        fxStackOn[s] = raw ("fx.stack" + juce::String (s) + ".on");
    // The two digits are joined without a separator: source 3 and target 5 give "fx.g35". That is
    // unambiguous only while both stay below 10.
    for (int src = 0; src < 9; ++src)
        for (int dst = 0; dst < 6; ++dst)
            fxRoute[src][dst] = raw ("fx.g" + juce::String (src) + juce::String (dst));

    // The same value as slot 332.
    learnWheelMod = raw ("wheel.mod");

    for (int i = 0; i < 4; ++i)
    {
        const auto prefix = "modparam." + juce::String (i) + ".";
        modMode[i] = raw (prefix + "mode");
        modRate[i] = raw (prefix + "rate");
        // Reads the same parameter as modRate.
        modRateB[i] = raw (prefix + "rate");
        modSync[i] = raw (prefix + "sync");
        modFeel[i] = raw (prefix + "feel");
        modRandom[i] = raw (prefix + "random");
        modRndStep[i] = raw (prefix + "rndstep");
        modRndSmooth[i] = raw (prefix + "rndsmooth");
    }

    // From here to the end the parameters are reached through members only and have no slot in
    // paramTable.
    masterVol = raw ("master.vol");
    voiceMode = raw ("voice.mode");
    voiceCount = raw ("voice.count");
    voiceGlide = raw ("voice.glide");
    voiceGlideCurve = raw ("voice.glideCurve");
    voiceRetrigger = raw ("voice.retrigger");
    stealRule = raw ("global.stealRule");
    sustainMode = raw ("global.sustainMode");

    chordOn = raw ("chord.on");
    for (int i = 0; i < 6; ++i)
        chordIv[i] = raw ("chord.iv" + juce::String (i));
    scaleOn = raw ("scale.on");
    scaleRoot = raw ("scale.root");
    scaleType = raw ("scale.type");
    scaleMode = raw ("scale.mode");
    // Counts from 0, "scale.n0" to "scale.n11", whereas the macro ids start at 1.
    for (int i = 0; i < 12; ++i)
        scaleNotes[i] = raw ("scale.n" + juce::String (i));

    arpOn = raw ("arp.on");
    arpMode = raw ("arp.mode");
    arpRate = raw ("arp.rate");
    arpOctaves = raw ("arp.octaves");
    arpGate = raw ("arp.gate");
    arpSwing = raw ("arp.swing");
    arpLatch = raw ("arp.latch");
    arpRetrig = raw ("arp.retrig");
    arpSyncBar = raw ("arp.syncBar");
    arpOrder = raw ("arp.order");
}

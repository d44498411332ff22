/*
 * Checks the help tips for the ten numbered parameters of an FX slot. Two tables list the unit
 * name, captions and notes expected for a slot state; the fixture puts one slot into that state,
 * then compares the resolved id and the finished tip cell by cell. A tip is a head of unit and
 * caption, then the help text, then optional notes in a set order. Other tests call the text
 * functions directly with a type and caption, spell out some tips in full, and pass in ids that do
 * not name a slot parameter.
 */
#include "HelpHost.h"
#include "params/FxParameterHelp.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"

namespace
{
// These pieces follow the help text in a fixed order: KEY MOD, its FREE remark, the right-click
// list, then SYNC TO TEMPO. They carry their own leading separators, so an expected tip is made by
// plain concatenation. The click switch text takes the place of the whole list.
const juce::String rightClick = "; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION";
const juce::String keyMod = "; right-click: KEY MOD (chromatic) makes it follow the played key";
const juce::String freeOnly = " (FREE only: off under SYNC)";
const juce::String syncToTempo = ", SYNC TO TEMPO";
const juce::String clickSwitch = "; click to switch it on / off (one undo step)";

// What the tip of one slot parameter holds: its caption ("" = no tip), and the notes it
// carries: K the KEY MOD note, F "FREE only", S "SYNC TO TEMPO", C a click switch
// (no right-click list), O the SYNC ONLY tip.
struct Cell
{
    const char* caption;
    // Letters can be combined in any order: "KFS" asks for three notes at once, and an empty
    // string says that none of those three may appear. O has to stand alone, because it is
    // compared with the whole string.
    const char* notes;
};

struct TypeRow
{
    // The number stored in the type parameter, which can differ from the unit that runs: 9 shows
    // the tips of REVERB and 14 those of COMPRESSION.
    int storedType;
    const char* unitName; // what the tip calls the unit the slot runs
    // The position is the parameter number, so cells[9] describes p9.
    Cell cells[10];
};

// A slot at its default values (p0..p8 at 0.5, p9 at 0, SYNC off) for every stored type.
const TypeRow defaultRows[] = {
    { 0, "", { { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 1, "DELAY", { { "TIME", "KFS" }, { "FEEDBACK", "" }, { "HI-CUT", "K" }, { "PING-PONG", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "PREDELAY", "K" } } },
    { 2, "REVERB", { { "SIZE", "" }, { "DECAY", "" }, { "DAMP", "" }, { "WIDTH", "" }, { "PREDELAY", "K" }, { "ALGO", "" }, { "INTERVAL", "" }, { "", "" }, { "", "" }, { "AMOUNT", "" } } },
    { 3, "CHORUS", { { "RATE", "KFS" }, { "DEPTH", "K" }, { "FEEDBACK", "" }, { "WIDTH", "" }, { "OFFSET", "K" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 4, "PHASER", { { "RATE", "KFS" }, { "DEPTH", "" }, { "FEEDBACK", "" }, { "STAGES", "" }, { "CENTER", "K" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 5, "FLANGER", { { "RATE", "KFS" }, { "DEPTH", "" }, { "FEEDBACK", "" }, { "DELAY", "K" }, { "MANUAL", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 6, "DISTORTION", { { "DRIVE", "" }, { "TONE", "" }, { "TYPE", "" }, { "OUT", "" }, { "PRE-FILT", "K" }, { "POST-FILT", "K" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 7, "COMPRESSION", { { "THRESH", "" }, { "RATIO", "" }, { "ATTACK", "K" }, { "RELEASE", "K" }, { "KNEE", "" }, { "GAIN", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 8, "DEGRADE", { { "BITS", "" }, { "RATE", "" }, { "AM FREQ", "K" }, { "AM DEPTH", "" }, { "NOISE", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    // CONVOLUTION plays on the REVERB unit.
    { 9, "REVERB", { { "SIZE", "" }, { "DECAY", "" }, { "DAMP", "" }, { "WIDTH", "" }, { "PREDELAY", "K" }, { "ALGO", "" }, { "INTERVAL", "" }, { "", "" }, { "", "" }, { "AMOUNT", "" } } },
    { 10, "FILTER", { { "TYPE", "" }, { "CUTOFF", "K" }, { "RESONANCE", "" }, { "DRIVE", "" }, { "SLOPE", "" }, { "KEYTRACK", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 11, "EQ", { { "FREQ", "K" }, { "GAIN", "" }, { "Q", "" }, { "OUT", "" }, { "SPECTRUM", "C" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    // RINGMOD plays as an empty slot.
    { 12, "", { { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 13, "PITCH", { { "SHIFT", "K" }, { "FINE", "K" }, { "FEEDBACK", "" }, { "STEREO", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    // LIMITER plays on the COMPRESSION unit.
    { 14, "COMPRESSION", { { "THRESH", "" }, { "RATIO", "" }, { "ATTACK", "K" }, { "RELEASE", "K" }, { "KNEE", "" }, { "GAIN", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 15, "UTILITY", { { "WIDTH", "" }, { "BASS MONO", "K" }, { "TILT", "" }, { "GAIN", "" }, { "PAN", "" }, { "PHASE L", "C" }, { "PHASE R", "C" }, { "SWAP L/R", "C" }, { "MONO", "C" }, { "DC BLOCK", "C" } } },
    { 16, "GATER", { { "RATE", "KFS" }, { "DEPTH", "" }, { "SHAPE", "" }, { "PHASE", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "TILT", "" }, { "", "" } } },
    { 17, "TRANSIENT", { { "ATTACK", "" }, { "SUSTAIN", "" }, { "OUT", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "SPEED", "K" }, { "", "" } } },
    { 18, "GATE", { { "THRESH", "" }, { "ATTACK", "K" }, { "HOLD", "K" }, { "RELEASE", "K" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    // SATURATOR plays on the DISTORTION unit.
    { 19, "DISTORTION", { { "DRIVE", "" }, { "TONE", "" }, { "TYPE", "" }, { "OUT", "" }, { "PRE-FILT", "K" }, { "POST-FILT", "K" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 20, "PITCH", { { "SEMITONES", "" }, { "FINE", "" }, { "WINDOW", "K" }, { "FEEDBACK", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { 21, "EXCITER", { { "AMOUNT", "" }, { "FREQ", "K" }, { "TONE", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "DRIVE", "" }, { "MODE", "" } } },
    { 22, "MULTIBAND", { { "DEPTH", "" }, { "TIME", "K" }, { "UPWARD", "" }, { "LOW", "" }, { "MID", "" }, { "HIGH", "" }, { "XOVER LOW", "K" }, { "XOVER HIGH", "K" }, { "", "" }, { "", "" } } },
    // Not synced: the free row, whose OFFSET and LENGTH only work under SYNC.
    { 23, "STUTTER", { { "REPEAT", "KFS" }, { "CHANCE", "" }, { "GATE", "" }, { "DECAY", "" }, { "PITCH", "" }, { "REVERSE", "" }, { "", "" }, { "REFRESH", "" }, { "OFFSET", "O" }, { "LENGTH", "O" } } },
    { 24, "DYNAMICS", { { "GATE", "" }, { "ATTACK", "K" }, { "RELEASE", "K" }, { "HOLD", "K" }, { "KNEE", "" }, { "INPUT", "" }, { "OUTPUT", "" }, { "THRESHOLD", "" }, { "RATIO", "" }, { "", "" } } },
    { 25, "RESONATOR", { { "DECAY", "" }, { "COLOUR", "" }, { "FILTER", "K" }, { "WIDTH", "" }, { "FINE", "" }, { "LEVEL", "" }, { "DRIVE", "" }, { "NOTE", "K" }, { "MODE", "" }, { "", "" } } },
};

// A slot whose state picks another caption row.
struct ModeRow
{
    const char* what;
    int storedType;
    // Applied on top of the default state, so a row names only what differs from it.
    std::vector<std::pair<juce::String, float>> settings; // after the type
    const char* unitName;
    Cell cells[10];
};

// States that pick other captions, plus DELAY under SYNC, whose captions and notes must stay as
// they are. 10.5 / 18 is the middle of step 10 of 18, which selects the comb filter without
// sitting on a step edge. PITCH with p4 at 1 shows the same cells as stored type 13.
const ModeRow modeRows[] = {
    { "REVERB IR", 2, { { "p5", 0.9f } }, "REVERB",
      { { "IR", "" }, { "SIZE", "" }, { "DECAY", "" }, { "EARLY", "" }, { "WIDTH", "" }, { "ALGO", "" }, { "TONE", "" }, { "PREDELAY", "K" }, { "FEEDBACK", "" }, { "", "" } } },
    { "DEGRADE tape", 8, { { "p9", 1.0f } }, "DEGRADE",
      { { "", "" }, { "", "" }, { "", "" }, { "DROPOUTS", "" }, { "HISS", "" }, { "WOW", "" }, { "FLUTTER", "" }, { "SATURATION", "" }, { "AGE", "" }, { "", "" } } },
    { "FILTER on Comb", 10, { { "p0", 10.5f / 18.0f } }, "FILTER",
      { { "TYPE", "" }, { "CUTOFF", "K" }, { "RESONANCE", "" }, { "DRIVE", "" }, { "MODE", "" }, { "KEYTRACK", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { "GATER steps", 16, { { "p9", 1.0f } }, "GATER",
      { { "STEP", "" }, { "DEPTH", "" }, { "", "" }, { "OFFSET", "" }, { "SWING", "" }, { "SMOOTH", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { "PITCH shifting", 20, { { "p4", 1.0f } }, "PITCH",
      { { "SHIFT", "K" }, { "FINE", "K" }, { "FEEDBACK", "" }, { "STEREO", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" } } },
    { "STUTTER synced", 23, { { "sync", 1.0f } }, "STUTTER",
      { { "REPEAT", "KFS" }, { "CHANCE", "" }, { "GATE", "" }, { "DECAY", "" }, { "PITCH", "" }, { "REVERSE", "" }, { "", "" }, { "RATE", "" }, { "OFFSET", "" }, { "LENGTH", "" } } },
    { "DELAY synced", 1, { { "sync", 1.0f } }, "DELAY",
      { { "TIME", "KFS" }, { "FEEDBACK", "" }, { "HI-CUT", "K" }, { "PING-PONG", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "", "" }, { "PREDELAY", "K" } } },
    { "RESONATOR free", 25, { { "p9", 1.0f } }, "RESONATOR",
      { { "FEEDBACK", "" }, { "DAMP", "" }, { "", "" }, { "WIDTH", "" }, { "", "" }, { "", "" }, { "DRIVE", "" }, { "FREQ", "" }, { "", "" }, { "", "" } } },
};

class FxParameterHelp : public ::testing::Test
{
protected:
    static constexpr int slot = 3;

    juce::String id (const juce::String& member) const { return "fx." + juce::String (slot) + "." + member; }

    void setSlot (int storedType, const std::vector<std::pair<juce::String, float>>& settings)
    {
        // A test walks many rows on one host, so the type, sync and all ten values are written
        // each time. Otherwise a mode left on by one row would change the captions of the next.
        host.set (id ("type"), (float) storedType);
        host.set (id ("sync"), 0.0f);
        // p9 starts at 0 because it acts as a mode switch in several units: at 1 it would move
        // DEGRADE to its tape captions, GATER to steps and RESONATOR to free.
        for (int k = 0; k < 10; ++k)
            host.set (id ("p" + juce::String (k)), k == 9 ? 0.0f : 0.5f);
        // Comes last so that a row's settings win over the defaults just written, as p5 at 0.9
        // does for REVERB IR.
        for (const auto& [member, value] : settings)
            host.set (id (member), value);
    }

    // The tip of p<k> holds the cell's caption and exactly its notes.
    void expectCell (const char* what, const char* unitName, int k, const Cell& cell)
    {
        const auto tip = varn::tooltipForParameter (id ("p" + juce::String (k)), &host.tree);
        const juce::String caption (cell.caption), notes (cell.notes);
        SCOPED_TRACE (juce::String (what) + " p" + juce::String (k) + ": " + tip);

        const auto ref = varn::resolveFxParamId (id ("p" + juce::String (k)), &host.tree);
        EXPECT_EQ (ref.caption, caption);
        EXPECT_EQ (ref.slot, slot);
        EXPECT_EQ (ref.index, k);
        // An empty caption means the unit does not use this parameter. The tip must then be
        // entirely empty, with no head or notes left to compare.
        if (caption.isEmpty())
        {
            EXPECT_EQ (tip, "");
            return;
        }

        const auto head = juce::String (unitName) + utf8 (" \xc2\xb7 ") + caption + varn::tipSeparator();
        // Fatal, since the checks below cut the tip at the length of this head and would compare
        // the wrong text if it did not match.
        ASSERT_TRUE (tip.startsWith (head));
        // The SYNC ONLY tip is compared as a whole. It has no right-click list, so the checks
        // further down would not fit it.
        if (notes == "O")
        {
            EXPECT_EQ (tip, varn::stutterSyncOnlyTip (caption));
            return;
        }

        // The help is looked up rather than listed in the tables, so this checks how a tip is put
        // together, and later tests pin the wording. An empty result means there is no text for
        // the caption, and the tip then shows a general phrase.
        auto help = varn::fxHelpText (ref.type, caption);
        if (help.isEmpty())
            help = "FX parameter";
        EXPECT_TRUE (tip.substring (head.length()).startsWith (help));

        // Comparing the two answers works both ways: a missing note fails, and so does a note the
        // cell does not list.
        EXPECT_EQ (tip.contains (keyMod), notes.contains ("K"));
        // F is matched together with its neighbours, so the remark must come right after KEY MOD
        // and right before the list.
        EXPECT_EQ (tip.contains (keyMod + freeOnly + rightClick), notes.contains ("F"));
        EXPECT_EQ (tip.endsWith (syncToTempo), notes.contains ("S"));
        // A click switch has nothing beyond head, help and switch text, so the whole tip can be
        // compared.
        if (notes.contains ("C"))
            EXPECT_EQ (tip, head + help + clickSwitch);
        else
            EXPECT_TRUE (tip.endsWith (rightClick + (notes.contains ("S") ? syncToTempo : juce::String())));
    }

    HelpHost host;
};
} // namespace

TEST_F (FxParameterHelp, EveryUnitTypeAndParameterAtItsDefaults)
{
    // Covers stored types 0 to 25 with ten parameters each, 260 cells in all.
    for (const auto& row : defaultRows)
    {
        setSlot (row.storedType, {});
        for (int k = 0; k < 10; ++k)
            expectCell (palix::fxTypeNames[row.storedType].toRawUTF8(), row.unitName, k, row.cells[k]);
    }
}

TEST_F (FxParameterHelp, ModesAndSyncPickTheirCaptionRows)
{
    for (const auto& row : modeRows)
    {
        setSlot (row.storedType, row.settings);
        for (int k = 0; k < 10; ++k)
            expectCell (row.what, row.unitName, k, row.cells[k]);
    }
}

TEST_F (FxParameterHelp, WholeTipsOfADelaySlot)
{
    setSlot (1, {});
    // Written out in full, because expectCell takes its help text from the lookup and would not
    // notice a change of wording.
    EXPECT_EQ (varn::tooltipForParameter (id ("p1"), &host.tree),
               utf8 ("DELAY \xc2\xb7 FEEDBACK \xe2\x80\x94 how much of each echo repeats; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION"));
    const auto time = utf8 ("DELAY \xc2\xb7 TIME \xe2\x80\x94 delay time (a note value with SYNC)"
                            "; right-click: KEY MOD (chromatic) makes it follow the played key (FREE only: off under SYNC)"
                            "; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION, SYNC TO TEMPO");
    EXPECT_EQ (varn::tooltipForParameter (id ("p0"), &host.tree), time);
    // The tip is the same under SYNC: the KEY MOD note says where it applies.
    host.set (id ("sync"), 1.0f);
    EXPECT_EQ (varn::tooltipForParameter (id ("p0"), &host.tree), time);
}

TEST (FxParameterTips, TextsByTypeAndCaption)
{
    // These go straight from a type and caption to a tip, without a tree or slot, so captions can
    // be tried that the slot tables do not hold, such as WOBBLE.
    const std::tuple<int, const char*, const char*> cases[] = {
        { 11, "SPECTRUM", "EQ \xc2\xb7 SPECTRUM \xe2\x80\x94 ON shows the live spectrum of the EQ output behind the curve (the display only; no sound change); click to switch it on / off (one undo step)" },
        // A unit without a text of its own for the caption takes the general one.
        { 3, "FEEDBACK", "CHORUS \xc2\xb7 FEEDBACK \xe2\x80\x94 output fed back into the FX (stronger resonance); right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION" },
        { 13, "SHIFT", "PITCH \xc2\xb7 SHIFT \xe2\x80\x94 moves every partial by the same HZ (inharmonic, unlike PITCH); right-click: KEY MOD (chromatic) makes it follow the played key; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION" },
        { 15, "TILT", "UTILITY \xc2\xb7 TILT \xe2\x80\x94 tone of the side signal: warmer \xe2\x86\x94 airier width; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION" },
        // Neither table knows the caption.
        { 24, "TRIGGER", "DYNAMICS \xc2\xb7 TRIGGER \xe2\x80\x94 what keys the unit. AUDIO (the default) = the detector listens to the sound itself. MIDI = every note you play fires the detector with a pulse scaled by the note's velocity (full velocity = 0 DB), so the curve and the GATE work in time with the notes, like a sidechain: ATTACK, HOLD and RELEASE shape each pulse, INPUT sets how sensitive it is, and the sound itself is not trimmed by INPUT. Needs notes in. One undo step per click; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION" },
        { 7, "WOBBLE", "COMPRESSION \xc2\xb7 WOBBLE \xe2\x80\x94 FX parameter; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION" },
    };
    for (const auto& [type, caption, tip] : cases)
        EXPECT_EQ (varn::fxParameterTip (type, caption), utf8 (tip)) << caption;

    // A unit's own text wins over the general one: FEEDBACK has a special text for DELAY (1) but
    // falls back to the shared one for FLANGER (5).
    EXPECT_EQ (varn::fxHelpText (1, "FEEDBACK"), "how much of each echo repeats");
    EXPECT_EQ (varn::fxHelpText (5, "FEEDBACK"), "output fed back into the FX (stronger resonance)");
    // Captions are matched with their case, so lower case finds nothing.
    EXPECT_EQ (varn::fxHelpText (5, "feedback"), "");
    EXPECT_EQ (varn::fxHelpText (22, "DEPTH").isNotEmpty(), true);
    EXPECT_EQ (varn::fxHelpText (3, "DEPTH"), "modulation amount");

    EXPECT_EQ (varn::stutterSyncOnlyTip ("LENGTH"),
               utf8 ("STUTTER \xc2\xb7 LENGTH \xe2\x80\x94 SYNC ONLY: it places the burst on the beat grid, and FREE has no grid (one continuous loop), so it does nothing now and neither does modulation on it. The value is kept (still editable) and applies again under SYNC"));
}

TEST_F (FxParameterHelp, IdsThatDoNotNameASlotParameterResolveToNothing)
{
    setSlot (24, {}); // DYNAMICS: p9 (TRIGGER) has no caption through an id
    struct Case
    {
        const char* id;
        int slot, index;
    };
    // A well-formed id with a number out of range, such as p10 or slot 99, keeps the numbers read
    // from it. A malformed one, with a letter or sign where a digit belongs or with trailing text,
    // gives -1 for both. Neither gets a caption.
    const Case cases[] = {
        { "fx.3.p10", 3, 10 }, { "fx.x.p1", -1, -1 }, { "fx.3.p", -1, -1 }, { "fx.3.q1", -1, -1 },
        { "fx.3.p1.x", -1, -1 }, { "fx.3.px", -1, -1 }, { "fx.-3.p1", -1, -1 }, { "fx.99.p1", 99, 1 },
        { "fx.3.p9", 3, 9 }, { "fx.3.mix", -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto ref = varn::resolveFxParamId (c.id, &host.tree);
        EXPECT_EQ (ref.caption, "") << c.id;
        EXPECT_EQ (ref.slot, c.slot) << c.id;
        EXPECT_EQ (ref.index, c.index) << c.id;
        // Of these ids only fx.3.p9 names an existing numbered parameter, so it alone reports the
        // DYNAMICS type and the others stay at 0. Wrapping the literal in a juce::String compares
        // text rather than two pointers.
        EXPECT_EQ (ref.type, c.id == juce::String ("fx.3.p9") ? 24 : 0) << c.id;
        // Leaves out fx.3.q1 and fx.3.mix. The mix id belongs to a real slot parameter, and what
        // its tip says is not decided here.
        if (juce::String (c.id).contains (".p"))
        {
            EXPECT_EQ (varn::tooltipForParameter (c.id, &host.tree), "") << c.id;
        }
    }

    // Without a tree only the id is read.
    const auto ref = varn::resolveFxParamId ("fx.3.p1", nullptr);
    EXPECT_EQ (ref.slot, 3);
    EXPECT_EQ (ref.index, 1);
    EXPECT_EQ (ref.type, 0);
    // With no tree to read from, synced comes out true although the type reads as 0.
    EXPECT_TRUE (ref.synced);
}

TEST (FxParameterTips, FilterUnitSlopeOrModeForItsFilterType)
{
    // The number is the filter type inside the FILTER unit, not the stored FX type. The cases
    // cover three outcomes: types with a choice of slope (0, 8), types that run one stage at every
    // slope (4, 6), and types where the same control selects a mode (10, 15).
    const std::pair<int, const char*> cases[] = {
        { 10, "FILTER \xc2\xb7 MODE (COMB) \xe2\x80\x94 this type's mode \xe2\x80\x94 POS: positive feedback: peaks at the harmonics \xc2\xb7 NEG: negative feedback: odd-harmonic peaks \xc2\xb7 NOTCH: feed-forward notch comb" },
        { 4, "FILTER \xc2\xb7 SLOPE \xe2\x80\x94 not used by PEAK: this filter type runs one stage at every slope (still editable: the stored slope applies again on another type)" },
        { 6, "FILTER \xc2\xb7 SLOPE \xe2\x80\x94 not used by HIGH SHELF: this filter type runs one stage at every slope (still editable: the stored slope applies again on another type)" },
        { 0, "FILTER \xc2\xb7 SLOPE (LOWPASS) \xe2\x80\x94 filter steepness \xe2\x80\x94 12dB: 12 dB per octave (gentle) \xc2\xb7 24dB: 24 dB per octave \xc2\xb7 48dB: 48 dB per octave (steep)" },
        { 8, "FILTER \xc2\xb7 SLOPE (LADDER) \xe2\x80\x94 filter steepness \xe2\x80\x94 12dB: 2-pole output tap (12 dB) \xc2\xb7 24dB: 4-pole output tap (24 dB) \xc2\xb7 48dB: 48 dB output tap" },
        { 15, "FILTER \xc2\xb7 MODE (SAMPLE & HOLD) \xe2\x80\x94 this type's mode \xe2\x80\x94 GLIDE: slews between held values \xc2\xb7 STEP: hard steps \xc2\xb7 CRUSH: steps + 8-level crush" },
    };
    for (const auto& [type, tip] : cases)
        EXPECT_EQ (varn::fxFilterSlopeModeTip (type), utf8 (tip)) << type;
}

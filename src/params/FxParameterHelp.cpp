/*
 * Turns an FX slot parameter into the words a user reads about it. Data flows in two steps:
 * resolveFxParamId reads the parameter tree to learn which unit type and caption an id such as
 * "fx.2.p7" stands for at the moment, and that pair is then the key for the help lookup and the
 * finished tip. Lookup goes by the caption's exact spelling, so the tables here and the caption
 * rows behind palix::fxCaptionRowEntry have to change together. Two further functions build tips
 * whose text depends on a state rather than on the tables. Nothing here writes a parameter, and
 * the only shared data is constant.
 */
#include "params/FxParameterHelp.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/FxModScaling.h"
#include "engine/fx/FxSlot.h"
#include "engine/voice/MultimodeFilter.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "params/ParameterHelp.h"

#include <array>

namespace varn
{
namespace
{
    namespace fxtype = palix::fxtype;

    // One row of the unit-specific table, found by type and caption together. The same caption may
    // therefore stand in several rows with different types: FEEDBACK is explained one way for type
    // 1 and another for type 25. A second row with the same pair would never be reached, because
    // the search stops at the first match.
    struct TypeHelp
    {
        // Same numbering as the palix::fxtype constants, but written as plain numbers in the rows.
        // If a type is renumbered there, nothing fails to compile here; its rows simply stop
        // matching or explain another unit.
        int type;
        // Compared whole and case-sensitively with the caption on screen. "THRESH" and "THRESHOLD"
        // are two different keys, and a caption that is reworded elsewhere silently drops to the
        // general text or to none.
        const char* caption;
        // Non-ASCII characters are written as byte escapes, so the text must be read through
        // String::fromUTF8; JUCE's plain const char* constructor expects ASCII.
        const char* help; // UTF-8
    };

    // Help texts that one unit type gives a caption of its own; searched before the general ones.
    constexpr TypeHelp typeHelpTexts[] = {
        { 1, "TIME", "delay time (a note value with SYNC)" },
        { 1, "FEEDBACK", "how much of each echo repeats" },
        { 1, "HI-CUT", "low-pass on the repeats \xe2\x80\x94 each echo gets darker" },
        { 1, "PING-PONG", "bounces the echoes between left and right" },
        { 1, "PREDELAY", "gap before the first echo; the repeats stay TIME apart" },
        { 2, "IR", "character of the built-in impulse: booth \xe2\x86\x92 plate \xe2\x86\x92 hall \xe2\x86\x92 cathedral" },
        { 2, "SIZE", "room size" },
        { 2, "DECAY", "length of the tail" },
        { 2, "EARLY", "level of the early reflections" },
        { 2, "AMOUNT", "SHIMMER: how much of a pitch-shifted copy of the tail goes back into the reverb (0 = off, the reverb exactly as before). Every pass around the loop climbs by the INTERVAL, so the tail grows partials above (or below) the note as it decays" },
        { 2, "INTERVAL", "SHIMMER pitch shift per pass: -12, +7, +12, +19 or +24 semitones (the steps < > or a click on the name). Only heard with AMOUNT above 0" },
        { 2, "PREDELAY", "the gap before the reverb starts. On the IR algorithm: 0 to 500 MS (all the way down = none), or with SYNC a note division from 1/64 up to 1/4 (OFF = none); a division over 500 MS plays 500 MS. FEEDBACK sends each repeat back through it, so a long PREDELAY with FEEDBACK makes distinct echoes of the room" },
        { 2, "TONE", "IR algorithm: tilts the reverb's own sound about 1 KHZ, dark (left) to bright (right), 18 DB of tilt at the ends; the middle = flat = untouched. The dry sound is not touched. FEEDBACK repeats pass through it, so a dark TONE darkens every trip. Needs no IR file: it acts on the built-in character and on a loaded file alike" },
        { 2, "FEEDBACK", "IR algorithm: sends the reverb's output back into its own input, through PREDELAY, 0 to 95 %. Every trip is damped by TONE and soft-limited, so it can never run away; the faint copies on the display are the repeats. 0 = off (the reverb exactly as before). On a loaded IR file the loop is a fixed 64 samples long, so the sound does not depend on the host's block size" },
        { 6, "TYPE", "saturation curve: TANH, HARD, CUBE, FOLD, SINE, TAPE, TUBE or PHASE (phase distortion: a sine bent by its own phase, a brassy lop-sided fold)" },
        { 8, "RATE", "sample-rate reduction (lower = grittier)" },
        { 8, "BITS", "bit depth (fewer = noisier)" },
        { 8, "WOW", "slow pitch wander, like a tape machine's uneven speed (up to 1.6 % of pitch, about once a second)" },
        { 8, "FLUTTER", "fast pitch wobble (up to 0.4 % of pitch, 4.5 to 10.5 HZ: the faster, the more you turn it up)" },
        { 8, "SATURATION", "soft tape compression: rounds the peaks and thickens the tone. 0 = clean" },
        { 8, "HISS", "tape noise that sits under the signal (-72 to -24 DB). 0 = none" },
        { 8, "AGE", "worn tape: takes the highs off and dulls the tone. 0 = new tape" },
        { 8, "DROPOUTS", "the tape loses oxide: the level dips now and then. Turn it up for more, and deeper, dips. 0 = none" },
        { 11, "FREQ", "the selected band's frequency (20 to 20000 HZ). Drag its point, or click another band's number to edit that one. Automation and modulation follow whichever band is selected" },
        { 11, "GAIN", "the selected band's gain, +-15 dB (a LOW CUT, NOTCH or HIGH CUT has none)" },
        { 11, "Q", "the selected band's width: low = broad, high = narrow (0.1 to 10). The wheel over a point sets it too" },
        { 11, "OUT", "output level of the whole EQ after the six bands, +-15 dB" },
        { 11, "SPECTRUM", "ON shows the live spectrum of the EQ output behind the curve (the display only; no sound change)" },
        { 13, "SHIFT", "moves every partial by the same HZ (inharmonic, unlike PITCH)" },
        { 13, "FEEDBACK", "shifted output fed back (stepping cascades)" },
        { 13, "FINE", "fine shift in HZ" },
        { 13, "STEREO", "opposite shift on left and right" },
        { 15, "WIDTH", "stereo width: 0% = mono, 100% = as it comes, 200% = twice as wide" },
        { 15, "GAIN", "output level, -INF to +24 dB (0 dB = the knob's centre)" },
        { 15, "PAN", "equal-power balance, L100 to R100 (C = centre, no change)" },
        { 15, "BASS MONO", "lows below this frequency stay mono (OFF at the left)" },
        { 15, "TILT", "tone of the side signal: warmer \xe2\x86\x94 airier width" },
        { 15, "PHASE L", "flips the polarity of the left channel (ON = inverted)" },
        { 15, "PHASE R", "flips the polarity of the right channel (ON = inverted)" },
        { 15, "SWAP L/R", "swaps the left and right channels" },
        { 15, "MONO", "sums to mono after WIDTH (WIDTH, PAN, TILT stay live)" },
        { 15, "DC BLOCK", "a 6 HZ high-pass that removes any DC offset" },
        { 16, "TILT", "LFO slope: 0% saw down \xc2\xb7 50% as is \xc2\xb7 100% saw up" },
        { 16, "STEP", "how long one step lasts: a note length with SYNC (1/16 = sixteenth notes), a rate in HZ when free" },
        { 16, "SWING", "pushes every second step later (+) or earlier (-); the middle = straight" },
        { 16, "SMOOTH", "rounds the edge between steps: left = a hard cut, right = a slow fade" },
        { 16, "OFFSET", "plays the right channel this many steps ahead of or behind the left (the middle = together): a stereo pattern" },
        { 16, "DEPTH", "how far the quiet steps drop: 0% = no gating, 100% = silence at 0% level" },
        { 17, "ATTACK", "boost / cut the start of each note" },
        { 17, "SUSTAIN", "boost / cut the body after the attack" },
        { 17, "SPEED", "how fast the detector follows: higher = shorter hits (x1.00 = normal)" },
        { 17, "TRIGGER", "what the shaper listens to. AUDIO (the default) = the sound itself: it finds the hits in the signal. MIDI = every note you play counts as a hit, scaled by its velocity: ATTACK boosts or cuts the start of each note for about three times the slow follower's rise (SPEED sets it), SUSTAIN the rest, even if the sound has no sharp start. Needs notes in. One undo step per click" },
        { 20, "FEEDBACK", "shifted output fed back (stepping cascades)" },
        { 21, "DRIVE", "how hard the band is saturated: more = more new harmonics (0 dB = the classic setting)" },
        { 21, "MODE", "SHELF excites everything above FREQ; PEAK only a band around FREQ" },
        { 21, "FREQ", "SHELF: frequency above which harmonics are generated; PEAK: the band's centre" },
        { 21, "AMOUNT", "amount of generated harmonics added (the top half rises to 3x)" },
        { 22, "DEPTH", "how strongly the bands are compressed and lifted: 0% = no level change (the bands only split and recombine), 100% = the full multiband action" },
        { 22, "TIME", "attack / release speed" },
        { 22, "UPWARD", "upward compression: lifts quiet detail" },
        { 22, "LOW", "level of the low band" },
        { 22, "MID", "level of the mid band" },
        { 22, "HIGH", "level of the high band" },
        { 22, "XOVER LOW", "where LOW hands over to MID (120 HZ at the centre); drag its handle on the display or the number at the display's left (up / down), or double-click either to type HZ / KHZ; assignable to a mod source" },
        { 22, "XOVER HIGH", "where MID hands over to HIGH (2.5 KHZ at the centre); drag its handle on the display or the number at the display's left (up / down), or double-click either to type HZ / KHZ; assignable to a mod source" },
        { 23, "RATE", "how often a burst may fire: the INTERVAL of the grid, 1/4 note to 4 bars (a bar = 4 beats), locked to the host's position while it plays (a free-running clock at the host tempo, 120 BPM when there is none, while it is stopped)" },
        { 23, "REFRESH", "how often the loop captures a fresh slice, 0.11 to 16 S of real time (2 S in the middle). The unit runs on its own clock: the host's tempo, position and transport change nothing. A refresh waits for the end of the copy that is playing, so no copy is cut short; a time shorter than REPEAT refreshes every copy" },
        { 23, "OFFSET", "where in each interval the burst hits, 0 to 15 sixteenths after the interval starts (an offset longer than a short interval wraps round it). SYNC ONLY" },
        { 23, "LENGTH", "how long a burst lasts, 1/16 note to 4 bars; it is cut at the interval's end. Switch off a burst early with a short LENGTH, make it fill the interval with a long one. SYNC ONLY" },
        { 23, "CHANCE", "the odds that a burst fires, decided once per interval (SYNC) or once per REFRESH (FREE): 100% = every one, in FREE a loop with no gaps; 50% = about half; 0% = none. A miss lets the dry signal through" },
        { 23, "REPEAT", "how long the slice that is captured and repeated is: a note length with SYNC (1/16 = a sixteenth, at the host tempo; 120 BPM when there is none), 5 MS to 2 S in FREE. It starts with the live signal, then loops that slice" },
        { 23, "GATE", "how much of its slot each repeat sounds, 5 to 100%: low = short, choppy hits with gaps between them" },
        { 23, "DECAY", "how much quieter each repeat gets than the one before, 0 to -12 DB per copy. SYNC: the copies fade out as the burst goes on. FREE: the fade starts again at every REFRESH and stops at -12 DB, so the loop never dies away" },
        { 23, "PITCH", "drift per repeat in semitones, -12 to +12: every copy plays a little faster (up) or slower (down) than the last. The centre = none" },
        { 23, "REVERSE", "how likely each repeat is to play backwards: 0% = never, 100% = always" },
        { 24, "GATE", "a hard gate after the curve: the sound shuts when the level stays under this threshold (the vertical line on the display), -60 to 0 DB. All the way down = OFF. HOLD, ATTACK and RELEASE time it" },
        { 24, "ATTACK", "how fast the detector (and the gate's opening) follows a rising level; the compressor stage uses it too" },
        { 24, "RELEASE", "how fast the gain lets go after the level drops (and how slowly a shut gate closes)" },
        { 24, "HOLD", "how long the gain stays where it is after the level drops, 0 to 500 ms: steadies the curve against fast fluctuations, and keeps the GATE open between hits before RELEASE takes over" },
        { 24, "KNEE", "rounds every corner of the curve (0 = sharp), so the change of ratio is gradual; it softens the compressor stage's threshold too" },
        { 24, "INPUT", "level into the curve, -24 to +24 DB: raise it to push the signal further along the curve (it reaches the detector and the sound alike; on the MIDI trigger it only sets how hard the notes key the unit). Drag the number under the display; double-click to type" },
        { 24, "OUTPUT", "level after the curve, -12 to +12 DB (0 = the centre). Drag the number beside the display; double-click to type" },
        { 24, "THRESHOLD", "a plain compressor after the curve: the level it starts to turn down, -60 to 0 DB (0 = nothing is above it, so it does nothing). It listens to what the curve leaves, so any preset can be tightened with THRESHOLD + RATIO; the curve itself is never changed. Drag the amber marker on the display too" },
        { 24, "RATIO", "how hard the compressor stage turns down what is over THRESHOLD: 4:1 = every 4 DB over comes out as 1. All the way down = 1:1 = the stage is OFF and the unit is the curve alone. KNEE softens it, ATTACK / RELEASE / HOLD time it. The white line on the display = the curve plus this stage" },
        { 24, "TRIGGER", "what keys the unit. AUDIO (the default) = the detector listens to the sound itself. MIDI = every note you play fires the detector with a pulse scaled by the note's velocity (full velocity = 0 DB), so the curve and the GATE work in time with the notes, like a sidechain: ATTACK, HOLD and RELEASE shape each pulse, INPUT sets how sensitive it is, and the sound itself is not trimmed by INPUT. Needs notes in. One undo step per click" },
        { 25, "DECAY", "TUNED: how long the notes ring after the sound that excites them stops, 50 MS to 12 S, read at C4 (lower notes ring longer, higher ones shorter, unless CONST is on). The top of the knob is FREEZE: the notes hold" },
        { 25, "COLOUR", "TUNED: the brightness of the ring: 100% = the overtones ring as long as the note, lower = they die sooner (a darker, softer tone). At 0% very high notes cannot ring for long" },
        { 25, "FILTER", "TUNED: the frequency of the input filter (LP / BP / HP / NOTCH, 20 HZ to 20 KHZ) that shapes what excites the notes. Switch it on / off and pick its type on the display. KEY MOD follows the keyboard" },
        { 25, "FINE", "TUNED: tunes every note together, -50 to +50 cents (each note also has its own FINE)" },
        { 25, "LEVEL", "TUNED: how loud the ringing is, -24 to +24 dB (the centre = 0 dB). A fixed level guard tames hot rings and the output is always softly limited to -0.3 DBFS" },
        { 25, "NOTE", "TUNED: the lowest note of the set (I), C0 to C7. KEY: the note itself. MIDI: an offset from C3 added to the note you play. SCALE: the scale degree the set starts on. The other notes move with it; a mod source glides them. KEY MOD follows the keyboard" },
        { 25, "MODE", "TUNED: A = a string (every harmonic rings), B = hollow (odd harmonics only, a clarinet-like tone at the same pitch). The switch crossfades" },
        { 25, "WIDTH", "TUNED: spreads the notes set to L and R across the stereo field (0% = all centred, a mono ring). FREE: detunes the left and right combs apart by up to 30 cents" },
        { 25, "FEEDBACK", "FREE: how hard the comb rings. The right half (+) adds all the harmonics, the left half (-) only the odd ones (a hollow, clarinet sound); the centre = no ring. Alt-click = RESET TO DEFAULT" },
        { 25, "DAMP", "FREE: how fast the high end dies inside the loop, 500 HZ to 18 KHZ: low = a dull, damped ring, high = a bright, metallic one" },
        { 25, "FREQ", "FREE: the comb's pitch, C0 to C9 (a note name and its frequency). With FOLLOW MIDI on it is an offset from A3 on top of the last note you play. Assignable to a mod source, and KEY MOD follows the keyboard" },
        { 25, "DRIVE", "Saturates the ring, 0 to 100%: thickens and sustains it, then turns it wild (TUNED: after the resonators; FREE: inside the comb's loop). The output is always limited to -0.3 DBFS" },
    };

    // One row of the fallback table, found by caption alone. Its wording has to hold for every
    // unit that shows the caption without a row of its own in typeHelpTexts; when it does not fit
    // one of them, add a unit-specific row instead of bending this one.
    struct CaptionHelp
    {
        // Should stay unique in this table, as only the first row with a caption is found. Mind
        // the literals when editing the help next to it: a hex escape swallows all hex digits that
        // follow, which is why the OFFSET text closes the string after \x93 and opens a new one
        // before "25 ms".
        const char* caption;
        const char* help; // UTF-8
    };

    // Help texts of the captions, whichever unit shows them.
    constexpr CaptionHelp generalHelpTexts[] = {
        { "MIX", "wet / dry balance of this FX" },
        { "FEEDBACK", "output fed back into the FX (stronger resonance)" },
        { "SIZE", "size of the space" },
        { "DECAY", "length of the tail" },
        { "DAMP", "high-frequency damping of the tail" },
        { "WIDTH", "stereo width" },
        { "PREDELAY", "gap before the reverb starts" },
        { "ALGO", "reverb algorithm: HALL, PLATE, ROOM, SPRING or IR (impulse response)" },
        { "RATE", "modulation speed" },
        { "DEPTH", "modulation amount" },
        { "OFFSET", "base delay of the chorus voices (2\xe2\x80\x93" "25 ms)" },
        { "STAGES", "number of allpass stages (more notches)" },
        { "CENTER", "centre frequency of the sweep" },
        { "DELAY", "base delay of the flanger" },
        { "MANUAL", "manual sweep position" },
        { "DRIVE", "input gain into the saturation" },
        { "TONE", "output tone: dark \xe2\x86\x92 bright" },
        { "TYPE", "saturation curve" },
        { "OUT", "output level" },
        { "PRE-FILT", "high-pass before the distortion (tightens the lows)" },
        { "POST-FILT", "low-pass after the distortion (tames the fizz)" },
        { "THRESH", "level where processing starts" },
        { "RATIO", "compression ratio (top = limiter)" },
        { "ATTACK", "how fast it reacts" },
        { "RELEASE", "how fast it lets go" },
        { "KNEE", "softness of the threshold" },
        { "GAIN", "make-up gain" },
        { "HOLD", "time the gate stays open" },
        { "AM FREQ", "amplitude-modulation frequency" },
        { "AM DEPTH", "amplitude-modulation depth" },
        { "NOISE", "added noise" },
        { "CUTOFF", "filter frequency" },
        { "RESONANCE", "emphasis at the cutoff" },
        { "SLOPE", "filter steepness" },
        { "MODE", "this filter type's mode (comb polarity, phaser stages, vowel bank ...)" },
        { "KEYTRACK", "not used by the FX filter (an insert has no note)" },
        { "LOW", "low band gain" },
        { "LO-MID", "low-mid band gain" },
        { "HI-MID", "high-mid band gain" },
        { "HIGH", "high band gain" },
        { "LOW HZ", "low band frequency" },
        { "LO-MID HZ", "low-mid band frequency" },
        { "HI-MID HZ", "high-mid band frequency" },
        { "HIGH HZ", "high band frequency" },
        { "BASS MONO", "lows below this frequency stay mono" },
        { "TILT", "tone of the side signal: warmer \xe2\x86\x94 airier width" },
        { "SHAPE", "LFO wave shape" },
        { "PHASE", "LFO phase offset between left and right" },
        { "SUSTAIN", "sustain level" },
        { "WARMTH", "low-end warmth" },
        { "SEMITONES", "pitch shift in semitones" },
        { "FINE", "fine shift in cents" },
        { "WINDOW", "grain length (shorter = tighter, grainier)" },
        { "SHIFT", "frequency shift in HZ (inharmonic)" },
        { "AMOUNT", "amount of generated harmonics" },
        { "FREQ", "frequency above which harmonics are generated" },
        { "STEREO", "stereo spread" },
        { "CEILING", "maximum output level" },
        { "MID", "mid band level" },
        { "UPWARD", "upward compression" },
        { "TIME", "time" },
        { "BITS", "bit depth" },
    };

    // Between a unit's name and a caption: " · ".
    const juce::String& middleDot()
    {
        // Built once, on first use, and kept until the program ends, so the returned reference
        // stays valid. C++ makes the initialisation of a local static thread-safe.
        static const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
        return dot;
    }

    // The units whose p0 is a time or rate that SYNC turns into a note value.
    bool hasSyncedFirstParameter (int type)
    {
        // Decides two phrases in fxParameterTip: the "FREE only" remark after KEY MOD and the SYNC
        // TO TEMPO menu entry. A unit whose p0 gains or loses a synced form has to be added or
        // removed here, since the list is not derived from the mapping code.
        return type == fxtype::delay || type == fxtype::chorus || type == fxtype::phaser
            || type == fxtype::flanger || type == fxtype::gater || type == fxtype::stutter;
    }

    // The on / off switches that a click flips; they have no right-click menu.
    bool isClickSwitch (int type, int index)
    {
        // Goes by parameter index, not by caption, so moving a switch to another index of these
        // units means changing the range as well. Everything outside it is described with the
        // right-click menu.
        return (type == fxtype::eq && index == 4) || (type == fxtype::utility && index >= 5 && index <= 9);
    }

    // The caption an index has in the type's main row, independent of any slot's state.
    // fxParameterTip is given only a type and a caption, so it uses this to search backwards for
    // the index.
    juce::String mainCaption (int type, int index)
    {
        // nullptr for the values is what asks for the main row. The row entry is used, not
        // fxParamCaption, so that no fixed caption or fall-back can match by accident;
        // resolveFxParamId takes its captions from the same function, which keeps the two
        // comparable.
        return palix::fxCaptionRowEntry (type, nullptr, true, index);
    }

    // Goes through the display name, so FREQSHIFT appears in a tip as "PITCH", the name the user
    // sees on the slot.
    juce::String typeNameCaps (int type)
    {
        return fxTypeDisplayName (type).toUpperCase();
    }

    // Upper-case name of a filter type for use inside a tip. A number outside the list is pulled
    // to the nearest end instead of being looked up: with 10 names, -1 gives the first and 12
    // gives the tenth.
    juce::String filterTypeNameCaps (int filterType)
    {
        // jmax keeps the upper limit at 0 or more: an empty list would otherwise give -1, and
        // jlimit requires its lower limit not to exceed the upper one.
        const int last = juce::jmax (0, palix::filterTypeNames.size() - 1);
        return palix::filterTypeNames[juce::jlimit (0, last, filterType)].toUpperCase();
    }

    // True for a non-empty run of the digits 0 to 9; a sign, a space or a decimal point makes it
    // false.
    bool isDigits (const juce::String& s)
    {
        // The emptiness test is needed because containsOnly is true for an empty string. Without
        // it "fx..p1" or "fx.2.p" would pass and getIntValue would read the missing number as 0.
        return s.isNotEmpty() && s.containsOnly ("0123456789");
    }
} // namespace

// Parses an id of the form "fx.<slot>.p<index>" and, given a tree, adds what the parameter means
// right now. The result is filled in stages, and each early return leaves the later fields at
// their defaults: a foreign id sets nothing, a missing tree or an index above 9 gives slot and
// index only. The answer describes one moment; after a change of type, sync or a mode-selecting
// value the id has to be resolved again.
FxParamRef resolveFxParamId (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    FxParamRef ref;

    juce::StringArray tokens;
    // Splits at dots, with an empty set of quote characters so that quotes get no special
    // treatment. "fx.2.p7" becomes "fx", "2" and "p7".
    tokens.addTokens (id, ".", {});
    // Every part is checked before a number is read, because getIntValue does not report failure.
    // Other parameters of the same slot are turned away here: "fx.2.type" and "fx.2.sync" have
    // three parts too, but their last part does not start with "p".
    if (tokens.size() != 3 || tokens[0] != "fx" || ! tokens[2].startsWith ("p") || tokens[2].length() < 2
        || ! isDigits (tokens[1]) || ! isDigits (tokens[2].substring (1)))
        return ref;

    // Taken as written in the id, with no range check; an id such as "fx.99.p0" gives slot 99, and
    // the tree lookup below decides whether that slot exists.
    ref.slot = tokens[1].getIntValue();
    ref.index = tokens[2].substring (1).getIntValue();
    // A slot has only p0 to p9, so a higher index has no caption to look for. With "fx.2.p12" the
    // caller still gets slot 2 and index 12, but no type.
    if (tree == nullptr || ref.index > 9)
        return ref;

    // Reuses the slot's text from the id, not the parsed number, so the sibling parameters are
    // looked up with exactly the same spelling.
    const auto prefix = "fx." + tokens[1] + ".";
    const auto* typeValue = tree->getRawParameterValue (prefix + "type");
    // getRawParameterValue gives nullptr for an id that the tree does not have, which is how a
    // slot number beyond the real ones ends up here.
    if (typeValue == nullptr)
        return ref;

    // All ten are read before the type is settled, because p4 helps decide which unit a stored
    // type plays on and the whole set later selects the caption row. A parameter missing from the
    // tree keeps the 0 set here.
    std::array<float, 10> values {};
    for (int k = 0; k < 10; ++k)
        if (const auto* value = tree->getRawParameterValue (prefix + "p" + juce::String (k)))
            values[(size_t) k] = value->load();

    // A stored type that plays on another unit is explained as that unit.
    ref.type = palix::resolveFxAliasType (juce::roundToInt (typeValue->load()), values[4]);
    // Type 0 gets no caption and its sync switch is not read, so an empty caption tells the caller
    // that there is nothing to explain.
    if (ref.type > 0)
    {
        // A slot without a sync parameter counts as free-running. The switch is stored as a float,
        // hence the comparison with 0.5.
        const auto* sync = tree->getRawParameterValue (prefix + "sync");
        ref.synced = sync != nullptr && sync->load() > 0.5f;
        // Passes the live values, so the caption follows the slot's mode: type 23, for instance,
        // has help for both RATE and REFRESH, depending on how it runs. The resolved type goes in,
        // not the stored one, and the caller should hand that same type on to the help functions.
        ref.caption = palix::fxCaptionRowEntry (ref.type, values.data(), ref.synced, ref.index);
    }
    return ref;
}

// Help for a caption as shown by a unit, or an empty string when neither table knows it. Type 16
// with "DEPTH" finds its own row about the quiet steps, while type 16 with "MIX" has no row and
// falls through to the general wet / dry text.
juce::String fxHelpText (int type, const juce::String& caption)
{
    // Has to run before the general search: many captions stand in both tables, and the other
    // order would hide the unit's own wording.
    for (const auto& entry : typeHelpTexts)
        if (entry.type == type && caption == entry.caption)
            return juce::String::fromUTF8 (entry.help);
    for (const auto& entry : generalHelpTexts)
        if (caption == entry.caption)
            return juce::String::fromUTF8 (entry.help);
    // Empty rather than a placeholder, so a caller can tell that no text exists and choose its
    // own.
    return {};
}

// Composes the full tip: a title from unit name and caption, the help text, then what the mouse
// can do with the control. The mouse hints depend on the parameter's index, which is recovered by
// comparing the caption with the type's main row. A caption that stands only in another row
// therefore gets its help and the general menu list, without the switch, KEY MOD or SYNC phrases.
juce::String fxParameterTip (int type, const juce::String& caption)
{
    const auto title = typeNameCaps (type) + middleDot() + caption;
    auto help = fxHelpText (type, caption);
    // Each hint added below begins with "; ", so there must be some text in front of it.
    if (help.isEmpty())
        help = "FX parameter";

    // Returns before the right-click phrases are added, since a switch has no such menu. Index and
    // caption must both fit, so a knob of the same unit is not described as a switch.
    for (int i = 0; i < 10; ++i)
        if (isClickSwitch (type, i) && mainCaption (type, i) == caption)
            return joinWithTipSeparator (title, help + "; click to switch it on / off (one undo step)");

    // A parameter that the KEY source moves chromatically says so. It is asked as the
    // free-running parameter: a synced time or rate takes no key shift.
    for (int i = 0; i < 10; ++i)
    {
        // The search runs on past a match that takes no key shift, because a row may hold the same
        // caption at more than one index.
        if (mainCaption (type, i) != caption)
            continue;
        // Only the kind of the result is used, to learn whether a chromatic shift exists at all;
        // the 48000 is merely an argument the call needs and does not reach the text.
        if (palix::fx::fxParamModSpec (type, i, false, 48000.0f, nullptr).kind != palix::ModScaleSpec::none)
        {
            help << "; right-click: KEY MOD (chromatic) makes it follow the played key";
            // Because the question above was put for the free-running case, the exception has to
            // be spelled out. It concerns p0 alone, the one parameter that SYNC turns into a note
            // value.
            if (i == 0 && hasSyncedFirstParameter (type))
                help << " (FREE only: off under SYNC)";
            // One mention is enough: stopping here keeps the phrase from being appended again if a
            // later index carries the same caption.
            break;
        }
    }

    // Reached by every parameter that is not a click switch, including those without a help text.
    // The wording lists menu entries by name, so it has to be kept in step with the menu itself.
    help << "; right-click: TYPE VALUE, RESET TO DEFAULT, MIDI LEARN, ADD / REMOVE MODULATION";
    // Continues the list with a comma, so it must directly follow the line above. Only the caption
    // of p0 qualifies, and only on units with a synced first parameter.
    if (hasSyncedFirstParameter (type) && mainCaption (type, 0) == caption)
        help << ", SYNC TO TEMPO";

    return joinWithTipSeparator (title, help);
}

// Tip for a STUTTER control that has no effect while the unit runs free. It checks neither the
// caption nor the sync state; the caller decides when it applies and uses it in place of
// fxParameterTip's text.
juce::String stutterSyncOnlyTip (const juce::String& caption)
{
    return joinWithTipSeparator (typeNameCaps (fxtype::stutter) + middleDot() + caption,
                                 "SYNC ONLY: it places the burst on the beat grid, and FREE has no grid (one continuous "
                                 "loop), so it does nothing now and neither does modulation on it. The value is kept "
                                 "(still editable) and applies again under SYNC");
}

// Tip for the FX filter's slope / mode control, whose meaning changes with the filter type. There
// are three outcomes: types 4 to 6 get a fixed "not used" text, types offering the slope list are
// titled SLOPE, and the others MODE. Both of the latter list each option with its explanation.
juce::String fxFilterSlopeModeTip (int filterType)
{
    const auto unit = typeNameCaps (fxtype::filter) + middleDot();
    // Only this name lookup limits filterType to the list; the calls further down receive the
    // number as it came in.
    const auto filterName = filterTypeNameCaps (filterType);

    // Peak and the shelves run one stage whatever the slope says.
    if (filterType >= 4 && filterType <= 6)
        return joinWithTipSeparator (unit + "SLOPE",
                                     "not used by " + filterName + ": this filter type runs one stage at every slope "
                                     "(still editable: the stored slope applies again on another type)");

    const auto& options = palix::filterSpecialChoices (filterType);
    juce::StringArray lines;
    // Pairs each option with its text by position, so filterOptionText must count a type's options
    // in the same order as filterSpecialChoices.
    for (int j = 0; j < options.size(); ++j)
        lines.add (options[j] + ": " + filterOptionText (filterType, j));

    // Compares the contents of the two lists, so a type counts as having slopes when it offers
    // exactly the slope names in the same order. Giving one type a shortened slope list would turn
    // its title into MODE.
    const bool slopes = options == palix::filterSlopeNames;
    const auto title = unit + (slopes ? "SLOPE" : "MODE") + " (" + filterName + ")";
    // Joined from the inside out: the options become one line separated by dots, the general
    // phrase goes in front of it, and the title in front of both.
    const auto help = joinWithTipSeparator (slopes ? "filter steepness" : "this type's mode",
                                            lines.joinIntoString (middleDot()));
    return joinWithTipSeparator (title, help);
}
} // namespace varn

/*
 * Builds the hover tip and the short title for a parameter id, and the tips for filter controls
 * whose meaning depends on the filter type. An id has its operator letters and numbers swapped for
 * stars, the pattern is looked up in a fixed table, and the removed parts are put back into the
 * row's texts. When a parameter tree is given, FX slot parameters and the filter SPECIAL knob are
 * answered from current settings before the table is tried. Titles are cut from finished tips, so
 * joining and cutting share one separator. The decoded table and that separator are built on first
 * use and then stay unchanged.
 */
#include "params/ParameterHelp.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "params/FxParameterHelp.h"

#include <algorithm>

namespace varn
{
namespace
{
    // One row as written in the source. It holds plain pointers to string literals, so the array
    // can be constexpr and nothing has to be freed. Some literals below are split in two, as in
    // "\x93" "16": a hex escape takes in every hex digit that follows it, so without the break the
    // 1 and the 6 would be read as part of the escape. Keep such a break wherever the next
    // character is 0-9, a-f or A-F.
    struct HelpText
    {
        // Compared for plain equality with a normalised id, so a star is not a wildcard: it stands
        // where the id had a lone letter A to D or a token made of digits. Names with a digit
        // attached, such as chord.iv0, scale.n10 or fx.stack0.on, keep that digit and therefore
        // need a row each.
        const char* pattern;
        // Placeholders are filled from left to right with the parts taken out of the id: % shows
        // the part as it was, # reads it as a zero-based number and shows it one higher with two
        // digits. So harm.B.4 turns "OSC % PARTIAL #" into "OSC B PARTIAL 05".
        const char* title; // UTF-8
        // Filled separately from the title, starting again at the first part, so both texts can
        // name the same operators: for mod.A.C the help reads "how strongly OSC A phase-modulates
        // OSC C".
        const char* help;  // UTF-8
    };

    // The help texts of the host parameters, in the order they are searched.
    constexpr HelpText helpTexts[] = {
        { "voice.mode", "VOICE MODE", "POLY plays chords; MONO plays one note at a time" },
        { "voice.count", "POLYPHONY", "most notes that can sound at once (1\xe2\x80\x93" "16)" },
        { "voice.glide", "GLIDE", "time to slide from one note's pitch to the next (0 = off)" },
        { "voice.glideCurve", "GLIDE CURVE", "shape of the slide: fast start (log) \xe2\x80\xa6 linear \xe2\x80\xa6 slow start (exp)" },
        { "voice.retrigger", "RETRIGGER", "mono: restart the envelopes on every note (off = legato)" },
        { "global.bendRange", "BEND RANGE", "pitch-wheel range in semitones, both ways (with SPLIT on, UP and DOWN take over)" },
        { "global.bendSplit", "BEND SPLIT", "off = the BEND dial sets the wheel range both ways \xc2\xb7 on = UP and DOWN set each direction on their own (turning it on starts both at the dial's value)" },
        { "global.bendUp", "BEND UP", "semitones the wheel (and MIDI pitch bend) rises at full up; 0 = no bend up. Active with SPLIT on" },
        { "global.bendDown", "BEND DOWN", "semitones the wheel (and MIDI pitch bend) falls at full down; 0 = no bend down. Active with SPLIT on" },
        { "global.sustainMode", "SUSTAIN PEDAL", "MIDI CC 64: NORMAL = hold while pressed \xc2\xb7 LATCH = each press toggles the hold (notes keep sounding until the next press) \xc2\xb7 OFF = ignore the pedal. Saved with the session, not the preset" },
        { "global.a4Hz", "A4 TUNING", "reference pitch of the A above middle C" },
        { "global.masterOct", "MASTER OCTAVE", "transposes the whole instrument by octaves" },
        { "global.masterSemi", "MASTER SEMITONES", "transposes the whole instrument by semitones" },
        { "global.pitch", "MASTER PITCH", "mod target only: smooth pitch of every osc, \xc2\xb1" "48 semitones at full depth, no steps (RATIO COARSE is stepped; this glides)" },
        { "global.velSens", "VELOCITY SENSITIVITY", "how much key velocity scales the level (0 = always full)" },
        { "global.velCurve", "VELOCITY CURVE", "velocity response: soft (log) \xe2\x80\xa6 linear \xe2\x80\xa6 hard (exp)" },
        { "global.stealRule", "VOICE STEALING", "which sounding voice a new note takes over when all are busy" },
        { "global.modWheelRoute", "MOD WHEEL \xe2\x86\x92 MATRIX", "the mod wheel feeds the WHEEL mod source (off = WHEEL is silent)" },
        { "global.hqMode", "HIGH QUALITY", "reserved for an oversampled engine mode \xe2\x80\x94 no FX yet" },
        { "global.tooltips", "TOOLTIPS", "show these hover explanations" },
        { "master.vol", "MASTER VOLUME", "output level, after the FX" },
        { "wheel.pitch", "PITCH WHEEL", "bends every voice by up to the bend range; springs back to centre" },
        { "wheel.mod", "MOD WHEEL", "drives the WHEEL mod source (drag the MOD caption onto a knob); right-click = MIDI learn" },
        { "rand.harm", "DICE \xc2\xb7 HARMONICS", "what the dice does to the wavetables: OFF leaves them, PRESET picks a preset, RANDOM randomises partials" },
        { "rand.phase", "DICE \xc2\xb7 BIN PHASES", "RANDOM harmonics also randomise each partial's phase" },
        { "rand.tune", "DICE \xc2\xb7 TUNING", "the dice re-randomises each osc's ratio (RATIO mode, coarse + fine; PHASE back to 0\xc2\xb0)" },
        { "rand.uni", "DICE \xc2\xb7 UNISON", "the dice re-randomises unison voices + detune (phase RANDOM back to 100% with unison, 0 on a single osc)" },
        { "rand.matrix", "DICE \xc2\xb7 MATRIX AMOUNTS", "the dice re-randomises FM amounts, feedback and OUT levels" },
        { "rand.env", "DICE \xc2\xb7 ENVELOPES", "the dice re-randomises the four amp envelopes (one draw per osc) and the ENV2\xe2\x80\x93" "4 mod envelopes" },
        { "rand.filter", "DICE \xc2\xb7 FILTER", "the dice re-randomises FILTER01 (on / type / cutoff / res / drive)" },
        { "arp.on", "ARP", "the arpeggiator plays the held keys one step at a time (tempo-synced to the host, free-running at 120 BPM with no transport); CHORD and SCALE follow the MIDI CHAIN order (ROUTE)" },
        { "arp.mode", "ARP MODE", "the order the held notes are played in: UP, DOWN, the two-way and converging walks, PINKY / THUMB, PLAY ORDER, CHORD TRIGGER, the RANDOM kinds, or USER (the pattern ARP LEARN recorded)" },
        { "arp.rate", "ARP RATE", "the step length on the tempo ladder, 1 bar to 1/256, each with its dotted and triplet form" },
        { "arp.octaves", "ARP OCTAVES", "how many octaves the held notes are stacked over (1\xe2\x80\xa6" "4)" },
        { "arp.gate", "ARP GATE", "how long each step's note sounds, as a share of the step (100% = tied to the next step, so MONO / LEGATO glides)" },
        { "arp.swing", "ARP SWING", "delays every second step (100% = half a step; about 67% is the triplet shuffle)" },
        { "arp.latch", "ARP LATCH", "keeps the arp playing after the keys come up; the next fresh press replaces the held set (the sustain pedal acts as a latch while it is down)" },
        { "arp.retrig", "ARP RETRIGGER", "every new key restarts the pattern from its first step" },
        { "arp.syncBar", "ARP SYNC TO BAR", "a fresh key waits for the next bar line before the pattern starts (otherwise the next step of the grid)" },
        { "arp.order", "MIDI CHAIN ORDER", "the order ARP, CHORD and SCALE process the played notes in (default ARP > CHORD > SCALE)" },
        { "voicing.on", "VOICING", "switches the analog voicing on: every voice SLOT gets its own tiny, fixed detune per osc, its own cutoff / envelope / FM / glide character, and successive notes use successive slots (round-robin), so chords and repeated notes never sound identical \xe2\x80\x94 off = the plain engine, bit for bit" },
        { "voicing.analog", "VOICING ANALOG", "the master: scales the detune grid, the CUTOFF / ENV / FM / GLIDE variance and the drift in one turn (0 = no character at all)" },
        { "voicing.detune", "VOICING DETUNE", "how far the DETUNE GRID pulls each voice slot's oscs out of tune (a full cell at 100% = 30 cents with ANALOG at 100%, 15 at 50%; a tiny offset on a modulator changes the FM timbre too)" },
        { "voicing.cutoff", "VOICING CUTOFF", "every voice slot gets its own brightness: a tone corner inside each voice moves by up to +-36 semitones at 100% with ANALOG at 100% (half of that at ANALOG 50%) and the highs above it drop 1.5 dB per semitone (down to -42 dB) or rise (up to +12 dB) \xc2\xb7 each voice keeps its loudness, so a chord keeps a dark, a mid and a bright voice at once \xc2\xb7 the knob is squared (fine control at the low end) \xc2\xb7 hover a slot light to read its CUT" },
        { "voicing.env", "VOICING ENVELOPE", "per-slot envelope time variance: attack, decay and release run up to 4x longer or shorter at 100% with ANALOG at 100% (2x at ANALOG 50%) \xc2\xb7 the knob is squared" },
        { "voicing.fm", "VOICING FM", "per-slot FM amount variance: the FM cells scale by up to 45% either way at 100% with ANALOG at 100% (22% at 50%)" },
        { "voicing.glide", "VOICING GLIDE", "per-slot glide time variance: up to 4x longer or shorter at 100% with ANALOG at 100% (2x at 50%) \xc2\xb7 the knob is squared \xc2\xb7 MONO always plays slot 1, so there it is one fixed offset" },
        { "voicing.drift", "VOICING DRIFT", "a slow random wander of every voice's pitch (up to +-35 cents) and FM amount (+-50%) at 100% with ANALOG at 100% (half at 50%), new targets every few seconds \xe2\x80\x94 0 = off (the default) \xc2\xb7 the knob is squared" },
        { "voicing.seed", "VOICING SEED", "the seed of the per-slot CUTOFF / ENV / FM / GLIDE values and the drift (RE-SEED draws a new one; saved with the preset, so it sounds the same on reload)" },
        { "chord.on", "CHORD", "every played note also plays the chord notes, same velocity (POLY only: MONO ignores it)" },
        { "chord.iv0", "CHORD NOTE 1", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "chord.iv1", "CHORD NOTE 2", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "chord.iv2", "CHORD NOTE 3", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "chord.iv3", "CHORD NOTE 4", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "chord.iv4", "CHORD NOTE 5", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "chord.iv5", "CHORD NOTE 6", "semitones from the played note (\xe2\x88\x92" "24\xe2\x80\xa6+24; \xe2\x80\x94 = unused)" },
        { "scale.on", "SCALE", "keeps what plays inside the scale: out-of-scale keys snap to the nearest scale note (SNAP) or are not played (DROP), or the keys only show it (SHADE); chord notes follow SNAP / DROP" },
        { "scale.root", "SCALE ROOT", "the scale's key note (C\xe2\x80\xa6" "B); the keyboard marks it" },
        { "scale.type", "SCALE TYPE", "MAJOR, MINOR, the modes, pentatonics or BLUES \xc2\xb7 alt-click a key to edit the scale: it becomes CUSTOM (save it as a USER scale)" },
        { "scale.mode", "SCALE MODE", "SNAP = an out-of-scale key plays the nearest scale note (a tie goes down) \xc2\xb7 DROP = it plays nothing \xc2\xb7 SHADE = the keys show the scale, every key plays as struck" },
        { "scale.n0", "SCALE CUSTOM ROOT", "the CUSTOM scale includes the root (semitones above the root: 0)" },
        { "scale.n1", "SCALE CUSTOM b2", "the CUSTOM scale includes the minor 2nd (semitones above the root: 1)" },
        { "scale.n2", "SCALE CUSTOM 2", "the CUSTOM scale includes the major 2nd (semitones above the root: 2)" },
        { "scale.n3", "SCALE CUSTOM b3", "the CUSTOM scale includes the minor 3rd (semitones above the root: 3)" },
        { "scale.n4", "SCALE CUSTOM 3", "the CUSTOM scale includes the major 3rd (semitones above the root: 4)" },
        { "scale.n5", "SCALE CUSTOM 4", "the CUSTOM scale includes the perfect 4th (semitones above the root: 5)" },
        { "scale.n6", "SCALE CUSTOM b5", "the CUSTOM scale includes the tritone (semitones above the root: 6)" },
        { "scale.n7", "SCALE CUSTOM 5", "the CUSTOM scale includes the perfect 5th (semitones above the root: 7)" },
        { "scale.n8", "SCALE CUSTOM b6", "the CUSTOM scale includes the minor 6th (semitones above the root: 8)" },
        { "scale.n9", "SCALE CUSTOM 6", "the CUSTOM scale includes the major 6th (semitones above the root: 9)" },
        { "scale.n10", "SCALE CUSTOM b7", "the CUSTOM scale includes the minor 7th (semitones above the root: 10)" },
        { "scale.n11", "SCALE CUSTOM 7", "the CUSTOM scale includes the major 7th (semitones above the root: 11)" },
        { "src.vel.min", "VEL MIN", "what the softest note sends (the VEL source's output range bottom; default 0 %)" },
        { "src.vel.max", "VEL MAX", "what the hardest note sends (the VEL source's output range top; default 100 %)" },
        { "src.note.centre", "NOTE CENTRE", "the key where NOTE sends its middle value (no change on a bipolar assignment; default C4)" },
        { "src.note.range", "NOTE RANGE", "octaves NOTE spans from 0 to 1 (half below the centre, half above; default 10 = \xc2\xb1" "5 octaves)" },
        { "src.note.glide", "NOTE GLIDE", "OFF: NOTE jumps to each new key \xc2\xb7 LINK: NOTE slides with the pitch, using the GLIDE time and CURVE (bottom right of the keyboard bar), so every modulation assigned from NOTE slides too (the filter KEY knob and the oscillator key tracking still follow the raw key) \xc2\xb7 LINK does nothing while GLIDE is 0 \xc2\xb7 mainly MONO legato and voice steals" },
        { "src.at.smooth", "AT SMOOTH", "glides the aftertouch value (per note) instead of following every pressure step (0 = as played)" },
        { "src.rnd.dist", "RND DISTRIBUTION", "UNIFORM = every value as likely \xc2\xb7 BIPOLAR = mostly strong values either way \xc2\xb7 GAUSSIAN = mostly near the middle" },
        { "src.rnd.when", "RND DRAW", "NOTE = one value per note (legato keeps it) \xc2\xb7 RETRIG = a legato / fall-back key in MONO draws a new one" },
        { "src.rnd.smooth", "RND SMOOTH", "glides to a new RND value drawn mid-note (DRAW = RETRIG) instead of jumping (0 = jump)" },
        { "op.*.coarse", "OSC % COARSE", "frequency ratio to the played note (\xc2\xbc, \xc2\xbd, \xc3\x97" "1 \xe2\x80\xa6 \xc3\x97" "24)" },
        { "op.*.fine", "OSC % FINE", "fine offset inside the current ratio step (RATIO mode)" },
        { "op.*.width", "OSC % UNISON WIDTH", "stereo spread of the unison copies (the osc's side signal after unison; 0 = mono, 100 = the full spread)" },
        { "op.*.tune", "OSC % TUNE MODE", "RATIO follows the key \xc2\xb7 SEMI = semitone offset \xc2\xb7 HZ = fixed pitch" },
        { "op.*.oct", "OSC % OCTAVE", "octave shift, \xc2\xb1" "4 (SEMI mode)" },
        { "op.*.semi", "OSC % SEMITONES", "semitone shift, \xc2\xb1" "12 (SEMI mode)" },
        { "op.*.pitch", "OSC % PITCH", "mod target only: smooth pitch of this osc in any tuning mode, \xc2\xb1" "48 semitones at full depth, no steps" },
        { "op.*.semifine", "OSC % SEMI FINE (SFIN)", "fine tune, \xc2\xb1" "50 cents (SEMI mode)" },
        { "op.*.freq", "OSC % FIXED FREQ", "fixed pitch in HZ \xe2\x80\x94 ignores the played key (HZ mode)" },
        { "op.*.multi", "OSC % FIXED MULTI", "multiplier on the fixed frequency (HZ mode)" },
        { "op.*.fb", "OSC % FEEDBACK (FB)", "the osc phase-modulates itself: brighter, then noisy" },
        { "op.*.uni", "OSC % UNISON VOICES (UNI)", "detuned copies stacked on every note (1\xe2\x80\x93" "8)" },
        { "op.*.det", "OSC % UNISON DETUNE", "how far the unison copies spread apart" },
        { "op.*.phase", "OSC % PHASE", "where the wave starts on every new note (0\xe2\x80\x93" "360\xc2\xb0, 360 = 0); with RND 0 every attack is identical \xc2\xb7 mono legato keeps the wave running, so a legato key does not restart it" },
        { "op.*.phaserand", "OSC % PHASE RANDOM", "how far each note's start phase is randomised from PHASE, per note and per unison copy (100 = anywhere in the cycle, the free supersaw spread; 0 = every note and copy starts exactly at PHASE, the default); works at UNI 1 too" },
        { "op.*.src", "OSC % SOURCE", "WAVE = the partials / wavetable \xc2\xb7 NOISE = a noise generator \xc2\xb7 AUDIO IN = the SIDECHAIN input \xc2\xb7 PLUCK = a plucked string \xc2\xb7 FORMANT = a sung vowel \xc2\xb7 SAMPLE = an audio file, pitched \xc2\xb7 GRANULAR = grains of that file (each still enveloped, panned and routed through the FM matrix)" },
        { "op.*.sroot", "OSC % ROOT", "the note the file plays at its own pitch (C4 = MIDI 60) \xe2\x80\x94 the osc's tuning (ratio / semi / HZ) plays it up or down from there \xc2\xb7 not a mod target (the file's reference note): modulate the osc's SEMI / FINE tuning instead" },
        { "op.*.sstart", "OSC % SAMPLE START", "where playback starts in the file (0 = its start; under REV, its end) \xc2\xb7 drop a MOD here: read at each NOTE-ON only (VEL / NOTE / RND set each note's start; moving it mid-note moves the next note's start)" },
        { "op.*.sloop", "OSC % SAMPLE LOOP", "OFF = play the file once, then silence \xc2\xb7 FWD = loop LOOP START..END (XFADE blends the seam) \xc2\xb7 PING = back and forth \xc2\xb7 not a mod target (a switch)" },
        { "op.*.slstart", "OSC % LOOP START", "where the loop begins (drag its bracket on the waveform; shift = fine) \xc2\xb7 not a mod target (moving it under a running playhead jumps)" },
        { "op.*.slend", "OSC % LOOP END", "where the loop wraps / turns (drag its bracket on the waveform; shift = fine) \xc2\xb7 not a mod target (moving it under a running playhead jumps)" },
        { "op.*.sxfade", "OSC % SAMPLE XFADE", "FWD loops: the loop's last XFADE blends into its first, so the seam does not click (at most half the loop) \xc2\xb7 not a mod target (it moves the seam under the playhead)" },
        { "op.*.srev", "OSC % REVERSE", "plays the file backwards (SAMPLE and GRANULAR); START / LOOP / POSITION count from the file's end \xc2\xb7 not a mod target (a switch: the read direction flips)" },
        { "op.*.gpos", "OSC % GRAIN POSITION", "where in the file the grains are read \xe2\x80\x94 drop a MOD here to scan through it" },
        { "op.*.gspray", "OSC % GRAIN SPRAY", "random spread of each grain's read point around POSITION (100 = \xc2\xb1half the file) \xc2\xb7 drop a MOD here" },
        { "op.*.gsize", "OSC % GRAIN SIZE", "each grain's length (5..500 ms): short = buzzy, long = smeared \xc2\xb7 drop a MOD here" },
        { "op.*.gdensity", "OSC % GRAIN DENSITY", "new grains per second (at most 32 sound at once per note) \xc2\xb7 drop a MOD here" },
        { "op.*.gjitter", "OSC % GRAIN PITCH JITTER", "random detune of each grain, \xc2\xb1 this many cents \xc2\xb7 drop a MOD here" },
        { "op.*.wtpos", "OSC % WAVETABLE POS", "where in the table the osc reads: 0 = the first frame, 100 = the last, frames in between blend smoothly \xc2\xb7 drag the table screen, or drop a MOD here to scan" },
        { "op.*.wtwarp", "OSC % WAVETABLE WARP", "bends the phase the table is read with (the MODE chips choose how): 0 = untouched \xc2\xb7 drop a MOD here" },
        { "op.*.wtspread", "OSC % WAVETABLE SPREAD", "fans POS across the osc's UNISON copies (copy 1 reads earlier in the table, the last one later): a moving, wide blend \xc2\xb7 needs UNI 2 or more \xc2\xb7 drop a MOD here" },
        { "op.*.wtmode", "OSC % WAVETABLE WARP MODE", "BEND: the phase leans (smooth, pulse-like) \xc2\xb7 SYNC: reads the frame faster, a hard-sync sweep \xc2\xb7 MIRROR: reads forwards then back \xc2\xb7 STEP: the phase quantises (lo-fi) \xc2\xb7 not a mod target (a switch)" },
        { "op.*.wttable", "OSC % WAVETABLE TABLE", "the table to scan: BASIC (sine > triangle > saw > square), PWM, SAW SWEEP, VOCAL, GLASS, GROWL (vowel formants), SQR>SAW, METAL (bell partials), GRIT (folded, bit-crushed), RESO (a resonant sweep), SYNC (a hard-sync sweep), or USER (a WAV imported with IMPORT WAV, up to 64 frames) \xc2\xb7 not a mod target (a switch)" },
        { "op.*.gshape", "OSC % GRAIN SHAPE", "each grain's fade: HANN = smooth \xc2\xb7 TRI = sharper \xc2\xb7 TUKEY = flat top, short fades (denser, punchier) \xc2\xb7 not a mod target (a switch)" },
        { "op.*.pexcite", "OSC % PLUCK EXCITE", "what strikes the string: NOISE (a bright random burst, every note different) \xc2\xb7 CLICK (a soft, identical thump) \xc2\xb7 WAVE (one cycle of this osc's own partials) \xc2\xb7 not a mod target (a switch)" },
        { "op.*.pdecay", "OSC % PLUCK DECAY", "how long the string rings: the fundamental's fall to \xe2\x88\x92" "60 dB at C4 (higher notes shorter, lower longer) \xe2\x80\x94 ENV1 still shapes the note \xc2\xb7 drop a MOD here" },
        { "op.*.pbright", "OSC % PLUCK BRIGHT", "damping inside the string: low = dull and short (the highs die first), high = metallic, every harmonic rings \xc2\xb7 drop a MOD here" },
        { "op.*.ppick", "OSC % PLUCK PICK", "where the string is plucked: OFF = at the bridge, 100 = the middle (hollow: the even harmonics cancel) \xc2\xb7 drop a MOD here" },
        { "op.*.pstretch", "OSC % PLUCK STRETCH", "string stiffness: the upper harmonics ride sharp of the series, piano / bell-like (the note itself stays in tune; high notes get less) \xc2\xb7 0 = an ideal string \xc2\xb7 drop a MOD here" },
        { "op.*.vowel", "OSC % VOWEL", "the vowel the formants sing, morphing A \xe2\x86\x92 E \xe2\x86\x92 I \xe2\x86\x92 O \xe2\x86\x92 U \xe2\x80\x94 drop a MOD here for vowel sweeps" },
        { "op.*.fshift", "OSC % FORMANT SHIFT", "slides every formant up / down (\xc2\xb1" "12 semitones) without changing the pitch: smaller / bigger throat \xc2\xb7 drop a MOD here" },
        { "op.*.fres", "OSC % FORMANT RES", "how sharp the formants ring: low = soft and breathy, high = whistling resonances (level stays matched) \xc2\xb7 drop a MOD here" },
        { "op.*.breath", "OSC % BREATH", "blends noise into the formants instead of the pitched saw: 100 = a whisper (same loudness) \xc2\xb7 drop a MOD here" },
        { "op.*.ingain", "OSC % IN GAIN", "the sidechain input's gain into this osc (\xe2\x88\x92" "24..+24 dB) \xc2\xb7 drop a MOD here" },
        { "op.*.follow", "OSC % FOLLOW", "how far the input's own envelope scales the osc's level (0 = ENV1 alone, 100 = ENV1 \xc3\x97 the input's dynamics) \xe2\x80\x94 as a modulator: FM depth follows the input \xc2\xb7 drop a MOD here" },
        { "op.*.sync", "OSC % SYNC", "hard sync: every cycle of the chosen MASTER osc restarts this osc's wave (at its PHASE) \xe2\x80\x94 tune this osc up for the classic sync sweep \xc2\xb7 OFF = free running \xc2\xb7 ignored for NOISE / AUDIO IN" },
        { "op.*.ring", "OSC % RING", "ring mod: this osc's output \xc3\x97 the chosen osc's raw wave (before its level and envelope, so the source can stay silent) \xc2\xb7 OFF = none" },
        { "op.*.ringmix", "OSC % RING MIX", "crossfade from the dry osc (0) to the full ring product (100)" },
        { "op.*.ncolour", "OSC % NOISE COLOUR", "WHITE flat \xc2\xb7 PINK \xe2\x88\x92" "3 dB/oct \xc2\xb7 BROWN \xe2\x88\x92" "6 dB/oct \xc2\xb7 BLUE +3 dB/oct (equal loudness) \xc2\xb7 not a mod target (a switch)" },
        { "op.*.crunch", "OSC % NOISE CRUNCH", "sample-and-hold rate: OFF, then 22 KHZ down to 100 HZ \xe2\x80\x94 digital grit and aliasing \xc2\xb7 drop a MOD here" },
        { "op.*.tilt", "OSC % NOISE TILT", "tilts the noise around the osc's pitch (follows the key): + cuts below it (brighter), \xe2\x88\x92 cuts above it (darker), FLAT = untouched \xc2\xb7 drop a MOD here" },
        { "macro.*", "MACRO %", "a knob you assign anywhere: drag its handle onto any knob to modulate it (automatable; right-click the name to rename)" },
        { "op.*.keytrack", "OSC % KEY TRACK", "scales the osc's level with key position around A4" },
        { "op.*.level", "OSC % LEVEL", "modulator strength into the FM matrix" },
        { "op.*.pan", "OSC % PAN", "left / right position of this osc" },
        { "op.*.on", "OSC % POWER", "switches the oscillator on / off" },
        { "mod.*.*", "FM % \xe2\x86\x92 %", "how strongly OSC % phase-modulates OSC %" },
        { "out.*", "OUT %", "how much of OSC % goes straight to the output (makes it a carrier)" },
        { "harm.*.*", "OSC % PARTIAL #", "level of one harmonic (mod target)" },
        { "env.*.amp.attack", "OSC % ATTACK", "time to rise to full level after a key press" },
        { "env.*.amp.decay", "OSC % DECAY", "time to fall from full level to the sustain level" },
        { "env.*.amp.sustain", "OSC % SUSTAIN", "level held while the key stays down" },
        { "env.*.amp.release", "OSC % RELEASE", "time to fade out after the key is let go" },
        { "env.*.amp.acurve", "OSC % ATTACK CURVE", "bend of the attack segment (drag it on the display)" },
        { "env.*.amp.dcurve", "OSC % DECAY CURVE", "bend of the decay segment (drag it on the display)" },
        { "env.*.amp.rcurve", "OSC % RELEASE CURVE", "bend of the release segment (drag it on the display)" },
        { "menv.*.attack", "ENV% ATTACK", "mod envelope: time to rise to full after a key press" },
        { "menv.*.decay", "ENV% DECAY", "mod envelope: time to fall from full to the sustain level" },
        { "menv.*.sustain", "ENV% SUSTAIN", "mod envelope: level held while the key stays down" },
        { "menv.*.release", "ENV% RELEASE", "mod envelope: time to fall to 0 after the key is let go" },
        { "menv.*.acurve", "ENV% ATTACK CURVE", "bend of the attack segment (drag it on the display)" },
        { "menv.*.dcurve", "ENV% DECAY CURVE", "bend of the decay segment (drag it on the display)" },
        { "menv.*.rcurve", "ENV% RELEASE CURVE", "bend of the release segment (drag it on the display)" },
        { "modparam.*.mode", "MOD# MODE", "1SHOT runs once per note \xc2\xb7 LOOP repeats, restarting per note \xc2\xb7 FREE runs on, ignoring notes" },
        { "modparam.*.rate", "MOD# RATE", "speed of the curve: cycles per second, or a bar division with SYNC" },
        { "modparam.*.sync", "MOD# SYNC", "locks the rate to the host tempo (note values; FEEL = straight / dotted / triplet)" },
        { "modparam.*.feel", "MOD# FEEL", "under SYNC: straight, dotted (x1.5) or triplet (x2/3) note values" },
        { "modparam.*.random", "MOD# RANDOM", "SHAPE = the drawn curve \xc2\xb7 RANDOM = a new random value every cycle (the RATE sets how often), jumping (STEP) or gliding (SMOOTH); the drawn curve is kept. In the plugin each tab keeps its own LOOP / 1SHOT / FREE" },
        { "modparam.*.rndstep", "MOD# RANDOM LAW", "RANDOM: SMOOTH glides from each value to the next \xc2\xb7 STEP jumps and holds (sample and hold)" },
        { "modparam.*.rndsmooth", "MOD# RANDOM SMOOTH", "RANDOM + SMOOTH: how much of each cycle is spent gliding (100 % = a continuous wander, never holds; the default)" },
        { "filter.*.on", "FILTER# POWER", "switches this filter on / off" },
        { "filter.*.type", "FILTER# TYPE", "the filter's response (LP, HP, LADDER, COMB, FORMANT\xe2\x80\xa6)" },
        { "filter.*.slope", "FILTER# SLOPE / MODE", "12 / 24 / 48 dB per octave; character types reuse the switch as a mode" },
        { "filter.*.cutoff", "FILTER# CUTOFF", "frequency where the filter acts (also: drag the square handle on the graph)" },
        { "filter.*.res", "FILTER# RESONANCE", "emphasis at the cutoff (also: drag the graph handle up / down)" },
        { "filter.*.drive", "FILTER# DRIVE", "saturation into the filter" },
        { "filter.*.mix", "FILTER# MIX", "filtered / dry balance" },
        { "filter.*.keytrack", "FILTER# KEY TRACK", "the cutoff follows the played key" },
        { "filter.*.special", "FILTER# SPECIAL", "one per-type character control" },
        { "filter.*.pan", "FILTER# PAN", "places the filtered signal left / right (dry stays centred)" },
        { "fx.*.on", "FX POWER", "switches this FX on / off (off = bypassed)" },
        { "fx.*.type", "FX TYPE", "which FX runs in this slot" },
        { "fx.*.mix", "FX MIX", "wet / dry balance of this FX" },
        { "fx.*.sync", "FX TEMPO SYNC", "FREE = times in ms / HZ \xc2\xb7 SYNC = note values locked to the host tempo" },
        { "fx.stack0.on", "FX STACK 1 POWER", "switches the whole stack on / off; off = the stack passes its input through unchanged (a short crossfade), its FX keep their own settings" },
        { "fx.stack1.on", "FX STACK 2 POWER", "switches the whole stack on / off; off = the stack passes its input through unchanged (a short crossfade), its FX keep their own settings" },
        { "fx.stack2.on", "FX STACK 3 POWER", "switches the whole stack on / off; off = the stack passes its input through unchanged (a short crossfade), its FX keep their own settings" },
    };

    // Case matters and the whole token has to be the letter, so "B" passes while "b", "E" and "AB"
    // do not. The range A to D is also written out in operatorLetterAt, and the two have to change
    // together.
    bool isOperatorToken (const juce::String& token)
    {
        return token.length() == 1 && token[0] >= 'A' && token[0] <= 'D';
    }

    // A sign or a letter makes the token fail: "12" passes, "-1" and "n10" do not. This is why the
    // digit in scale.n10 survives normalising.
    bool isNumberToken (const juce::String& token)
    {
        // containsOnly is true for an empty string, so without the first test the gap in an id
        // such as "a..b" would count as a number and become a star.
        return token.isNotEmpty() && token.containsOnly ("0123456789");
    }

    // Gives the type's name for use in a title. An index outside the list is pulled to the nearest
    // end, so a negative type shows the first name and one that is too high shows the last.
    juce::String filterTypeCaps (int filterType)
    {
        // With an empty list size() - 1 would be -1, and jlimit needs an upper bound that is not
        // below its lower one, so the bound is held at 0.
        const int last = juce::jmax (0, palix::filterTypeNames.size() - 1);
        return palix::filterTypeNames[juce::jlimit (0, last, filterType)].toUpperCase();
    }

    // What the SPECIAL knob does on each filter type.
    const char* specialKnobDescription (int filterType)
    {
        // The case numbers are positions in palix::filterTypeNames, because the same filterType
        // picks the name in filterTypeCaps. Reordering or inserting names there means renumbering
        // here and in filterOptionText. The returned literals hold UTF-8 bytes, so a caller has to
        // decode them with fromUTF8.
        switch (filterType)
        {
            case 8: case 9: return "feedback saturation shape \xe2\x80\x94 harder squash at the resonance";
            case 10: return "damping \xe2\x80\x94 darker repeats in the comb's feedback";
            case 11: return "stereo spread \xe2\x80\x94 L / R notch centres drift apart";
            case 12: return "carrier shape \xe2\x80\x94 sine \xe2\x86\x92 saturated, square-ish";
            case 13: case 14: return "scream \xe2\x80\x94 extra drive on top of the resonance";
            case 15: return "jitter \xe2\x80\x94 random variation of each hold period";
            case 16: return "vowel \xe2\x80\x94 morphs through the bank's three vowels (V1 \xe2\x86\x92 V3)";
            case 17: return "formant tilt \xe2\x80\x94 natural balance \xe2\x86\x92 brighter upper formants";
            // Takes types 0 to 7 and any number above 17 or below 0. Unlike filterTypeCaps,
            // nothing is clamped here, so an out-of-range type gets this general text rather than
            // that of the last type.
            default: return "stereo spread \xe2\x80\x94 left cutoff moves down, right up";
        }
    }

    // The letter A..D at position i as an operator index, else -1.
    int operatorLetterAt (const juce::String& id, int i)
    {
        // The position has to lie inside the string, as juce::String indexing does not check it in
        // release builds. operatorIndexOfId tests the length before each call.
        const auto c = id[i];
        // The letters are consecutive, so the subtraction gives the index directly: 'A' is 0, 'C'
        // is 2, 'D' is 3.
        return c >= 'A' && c <= 'D' ? (int) (c - 'A') : -1;
    }
} // namespace

// Gives the help rows with their texts decoded to juce::String, in the order of helpTexts. The
// reference stays valid until static objects are destroyed at exit, so callers may hold on to it
// while the program runs.
const std::vector<HelpEntry>& parameterHelpTable()
{
    // The lambda runs once, on the first call, and C++ makes the initialisation of a local static
    // wait if two threads arrive together. Later calls just return the finished table.
    static const std::vector<HelpEntry> table = []
    {
        std::vector<HelpEntry> entries;
        // The row count is known in advance, so the vector is allocated once and the strings are
        // not moved about while it fills.
        entries.reserve (std::size (helpTexts));
        // The texts go through fromUTF8 because they hold multi-byte characters such as dashes and
        // arrows, and the plain juce::String constructor for char pointers expects ASCII. The
        // patterns are pure ASCII and need no decoding.
        for (const auto& text : helpTexts)
            entries.push_back ({ text.pattern, juce::String::fromUTF8 (text.title), juce::String::fromUTF8 (text.help) });
        return entries;
    }();
    return table;
}

// Splits the id at its dots, replaces each lone operator letter or number with a star and adds the
// replaced tokens to values in the order they stood. For example mod.A.C gives "mod.*.*" with
// values A and C, and menv.2.attack gives "menv.*.attack" with value 2. An id without such tokens
// comes back unchanged and adds nothing.
juce::String normaliseParameterId (const juce::String& id, juce::StringArray& values)
{
    // values is appended to and not cleared, so the caller has to pass an empty array; left-over
    // entries would be filled into the placeholders first.
    juce::StringArray tokens;
    tokens.addTokens (id, ".", {});
    // Taken by reference, because the star is written back into the list that is joined again
    // below.
    for (auto& token : tokens)
    {
        if (isOperatorToken (token) || isNumberToken (token))
        {
            // The token has to be saved before it is overwritten on the next line. Its position in
            // values is what later ties it to a placeholder.
            values.add (token);
            token = "*";
        }
    }
    return tokens.joinIntoString (".");
}

// Copies the text and replaces the n-th placeholder, counting % and # together, with the n-th
// value. Once the values run out, further placeholder characters are copied as they are, so an id
// without stars keeps the percent signs in its help: for voicing.fm "45%" stays "45%". Surplus
// values are ignored.
juce::String fillHelpPlaceholders (const juce::String& text, const juce::StringArray& values)
{
    juce::String out;
    int next = 0;
    // The character pointer moves by whole Unicode characters and not by bytes, so a multi-byte
    // dash or arrow is copied in one piece.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // The second test both guards the array index and lets ordinary percent signs through when
        // there is nothing left to fill in.
        if ((c == '%' || c == '#') && next < values.size())
        {
            // The step to the next value happens for both kinds of placeholder, so one value is
            // used up per placeholder whichever kind it is.
            const auto& value = values[next++];
            // Ids count from 0 and the texts from 1: "0" becomes "01" and "11" becomes "12". A #
            // has to line up with a numeric part, since getIntValue reads a letter as 0 and would
            // show "01" for any operator.
            out << (c == '%' ? value : juce::String (value.getIntValue() + 1).paddedLeft ('0', 2));
        }
        else
        {
            out += juce::String::charToString (c);
        }
    }
    return out;
}

// Gives the full tip, title and help in one string, or an empty string when nothing is known about
// the id. The tree may be null; the two cases that depend on live settings are then skipped and
// the table alone decides. With a tree, the same id can give a different tip after the slot's unit
// or the filter's type has changed, so a tip should be asked for again and not stored.
juce::String tooltipForParameter (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    // Starts empty on purpose, as normaliseParameterId only appends. It is also read below to
    // learn the slot or filter number.
    juce::StringArray values;
    const auto pattern = normaliseParameterId (id, values);

    // An FX slot's generic parameters mean what the slot's unit makes of them now; the
    // help table has no rows for them.
    if (pattern.startsWith ("fx.*.p") && tree != nullptr && values.size() == 1)
    {
        // The resolver gets the original id, since the pattern no longer says which slot is meant.
        const auto ref = resolveFxParamId (id, tree);
        // This test has to come before the general return: for these two indexes on an unsynced
        // stutter the tip is the sync-only one, and fxParameterTip would otherwise answer. With
        // sync on, they take the ordinary route.
        if (ref.type == palix::fxtype::stutter && ! ref.synced && (ref.index == 8 || ref.index == 9))
            return stutterSyncOnlyTip (ref.caption);
        // Without a caption the result is empty, and this return also ends the search.
        // parameterTitle takes the empty tip as a sign to fall back on the parameter's own name.
        return ref.caption.isNotEmpty() ? fxParameterTip (ref.type, ref.caption) : juce::String();
    }

    // Has to stand before the table search, because the table holds a general row for the same
    // pattern. That row is still what a caller without a tree gets. The size test turns away an id
    // that already has a star in place of the number, since it yields the same pattern but no
    // value to build the type parameter's id from.
    if (pattern == "filter.*.special" && tree != nullptr && values.size() == 1)
    {
        // Looks up the type of the same filter: for filter.1.special it reads filter.1.type. The
        // result is null when the tree has no parameter of that id, and type 0 is then assumed.
        const auto* type = tree->getRawParameterValue ("filter." + values[0] + ".type");
        // The tree stores the choice as a float, so it is rounded to the nearest index and not cut
        // off. The filter number is passed on zero-based, as it stands in the id.
        return filterSpecialKnobTip (type != nullptr ? juce::roundToInt (type->load()) : 0, values[0].getIntValue());
    }

    // A linear search in which the first equal row wins, so a second row with the same pattern
    // would never be reached. Both texts are filled from the same values, each from the beginning.
    for (const auto& entry : parameterHelpTable())
        if (pattern == entry.pattern)
            return joinWithTipSeparator (fillHelpPlaceholders (entry.title, values),
                                         fillHelpPlaceholders (entry.help, values));
    // Reached by ids that have no row, which includes FX slot parameters when no tree was given.
    return {};
}

// Tries three sources in turn: the title part of the tip, the name of the parameter in the tree,
// and finally the id itself in capitals. The result is therefore non-empty for a known tip or a
// non-empty unknown id without a tree. Since it is cut from the live tip, the title of a filter's
// SPECIAL knob carries the current type name when a tree is given.
juce::String parameterTitle (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    const auto tip = tooltipForParameter (id, tree);
    if (tip.isNotEmpty())
    {
        // The first separator is the right one to cut at, because help texts may contain the same
        // dash with spaces: the tip for voicing.on has another before "off = the plain engine",
        // yet its title comes out as "VOICING". It follows that no title may contain the separator
        // itself.
        const int separator = tip.indexOf (tipSeparator());
        // A tip without a separator is taken to be all title and returned whole.
        return separator < 0 ? tip : tip.substring (0, separator);
    }

    // getParameter gives null for an id the tree does not know, so that case drops through to the
    // id. The name is limited to 64 characters.
    if (tree != nullptr)
        if (auto* parameter = tree->getParameter (id))
            return parameter->getName (64).toUpperCase();

    return id.toUpperCase();
}

// filterIndex is zero-based and the title shows it one higher, so type 10 on filter 0 starts with
// "FILTER01 SPECIAL (" and the type's name, followed by the damping text. The zero is a fixed part
// of the string, which matches the two-digit # numbering for indexes 0 to 8.
juce::String filterSpecialKnobTip (int filterType, int filterIndex)
{
    return joinWithTipSeparator ("FILTER0" + juce::String (filterIndex + 1) + " SPECIAL (" + filterTypeCaps (filterType) + ")",
                                 juce::String::fromUTF8 (specialKnobDescription (filterType)));
}

// Explains one position of the three-way slope switch. For filter types that reuse the switch as a
// mode, the text describes that mode instead of a slope. For example type 12 with option 2 reads
// row 3, column 2: "carrier an octave above the cutoff".
juce::String filterOptionText (int filterType, int optionIndex)
{
    // The rows are tied to the switch below by position alone, so a new row belongs at the end or
    // the row numbers there have to move with it. The texts are plain ASCII and are converted to
    // juce::String directly; a text with other characters would need fromUTF8.
    static constexpr const char* texts[][3] = {
        { "2-pole output tap (12 dB)", "4-pole output tap (24 dB)", "48 dB output tap" },
        { "positive feedback: peaks at the harmonics", "negative feedback: odd-harmonic peaks", "feed-forward notch comb" },
        { "4 allpass stages (STG = stages)", "6 allpass stages (STG = stages)", "8 allpass stages (STG = stages)" },
        { "carrier an octave below the cutoff", "carrier at the cutoff", "carrier an octave above the cutoff" },
        { "voicing I: clean tanh", "voicing II: asymmetric", "voicing III: sine fold" },
        { "slews between held values", "hard steps", "steps + 8-level crush" },
        { "dark vowel bank", "classic vowel bank", "bright vowel bank" },
        { "12 dB per octave (gentle)", "24 dB per octave", "48 dB per octave (steep)" },
    };

    // Every row has three columns, so an option below 0 reads the first and one above 2 reads the
    // last instead of running past the row.
    const int i = juce::jlimit (0, 2, optionIndex);
    switch (filterType)
    {
        // These types answer the same for all three options, so the clamped index is not used.
        case 4: case 5: case 6: return "not used here: this filter type runs one stage at every slope";
        case 8: case 9: return texts[0][i];
        case 10: return texts[1][i];
        case 11: return texts[2][i];
        case 12: return texts[3][i];
        case 13: case 14: return texts[4][i];
        case 15: return texts[5][i];
        case 16: case 17: return texts[6][i];
        // Takes types 0 to 3 and 7 as well as any number outside the listed ones, and describes
        // the plain slopes.
        default: return texts[7][i];
    }
}

// Uses the caller's label as the title, in capitals, in place of the parameter's name. With label
// "24 dB", type 0 and option 1 the part after the separator is "24 dB per octave".
juce::String filterSlopeTip (int filterType, int optionIndex, const juce::String& label)
{
    return joinWithTipSeparator (label.toUpperCase(), filterOptionText (filterType, optionIndex));
}

// Tells which operator an id belongs to, as 0 to 3 for A to D, or -1 if it belongs to none. It
// reads fixed positions and does not split the id into tokens. The prefixes exclude one another,
// so the order of the tests does not affect the result, but each length test has to come before
// the character it protects is read.
int operatorIndexOfId (const juce::String& id)
{
    const int length = id.length();
    // Accepts the bare "op.A" as well as "op.A.level". When more follows, the fifth character must
    // be a dot, so "op.AB" gives -1.
    if (length >= 4 && id.startsWith ("op") && id[2] == '.')
        return length == 4 || id[4] == '.' ? operatorLetterAt (id, 3) : -1;
    // The letter follows the four-character prefix: env.B.amp.attack gives 1 and out.C gives 2.
    // The mod envelopes begin with "menv." and do not match, so they belong to no operator.
    if (length >= 5 && (id.startsWith ("env.") || id.startsWith ("out.")))
        return operatorLetterAt (id, 4);
    // An FM cell names two operators and the first is returned, which is the one that modulates:
    // mod.A.C gives 0. The dot in the prefix keeps modparam ids out.
    if (length >= 7 && id.startsWith ("mod.") && id[5] == '.')
        return operatorLetterAt (id, 4);
    // The prefix is one character longer here, so the letter sits at position 5: harm.B.12 gives
    // 1, whatever the partial number is.
    if (length >= 6 && id.startsWith ("harm."))
        return operatorLetterAt (id, 5);
    return -1;
}

// The one definition of the text between title and help. joinWithTipSeparator writes it and
// parameterTitle searches for it, so changing it here keeps both in step.
const juce::String& tipSeparator()
{
    // The spaces belong to the separator, so a dash without them inside a title or help text is
    // not mistaken for it. It is decoded once and handed out by reference.
    static const juce::String separator = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    return separator;
}

// The separator goes in even if one side is empty, so an empty help text still leaves it at the
// end, where parameterTitle can cut it off.
juce::String joinWithTipSeparator (const juce::String& title, const juce::String& help)
{
    return title + tipSeparator() + help;
}

// Lets a caller pass on the result of a lookup that may have found nothing. The string is returned
// by value, so it stays valid after the object behind the pointer is gone.
juce::String stringOrEmpty (const juce::String* text)
{
    return text != nullptr ? *text : juce::String();
}
} // namespace varn

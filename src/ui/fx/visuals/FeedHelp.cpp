// The feed panel's tooltips: one region over the live meter where the unit has one, and one
// over the whole picture that explains what the picture of the unit shows.
#include "engine/fx/FxMappings.h"
#include "params/ParameterHelp.h"
#include "ui/fx/visuals/FeedPanel.h"

namespace varn::fxfeed
{
namespace
{
// Holds two shapes of entry. A meter entry fills three fields, and visitRegions passes them on as
// title, prefix and help. A picture entry fills two, so its text is the help itself and its title
// serves as title and prefix both. Reading help from a picture entry gives a null pointer.
struct HelpText
{
    const char* title;
    const char* text; // the prefix of a meter region, or the help of a picture
    // Stays null for the entries of the picture table and for the stutter and resonator texts,
    // which visitRegions reads through text instead. A new meter entry has to set it, because the
    // meter branches hand it to utf8.
    const char* help = nullptr;
};

// The literals contain characters outside ASCII, such as ±, → and –. They have to be decoded as
// UTF-8, since juce::String's plain const char* constructor expects ASCII.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Serves two unit types, compression and dynamics, so its wording has to fit both.
const HelpText grMeterHelp { "GR", "GR", "GAIN REDUCTION: how far the compressor is turning the signal down now. The bar fills DOWN from 0 dB at its top to -20 dB (a tick every 6 dB; makeup GAIN not included). Empty with no sound" };
// Title and prefix differ here: the region is called GAIN, while the tooltip itself opens with the
// longer TRANSIENT GAIN.
const HelpText transientMeterHelp { "GAIN", "TRANSIENT GAIN", "the gain the shaper applies now: up = boost, down = cut, ±12 dB (OUT trim not included)" };
const HelpText gateMeterHelp { "LIVE", "GATE", "live, -70 to 0 dB: the white dot = the level the gate listens to, against the open (bright dashes) and close lines; the other = what comes out after MIX (lit = open, grey = shut). Nothing at silence; the dots' brightness = the level, L + R" };

// Visual kinds 1..23 in order.
const HelpText pictureHelp[] = {
    { "TRANSFER", "input → output level (-60..0 dB; THRESH, RATIO, KNEE, GAIN), the dot = the signal coming in now (its brightness = the level, L + R). Bright = after MIX, faint = 100% wet; A / R = the ATTACK / RELEASE times. The bar at the right edge (GR) = the gain reduction now" },  // 1 COMPRESSION
    { "SHAPER", "the waveshaper at this DRIVE / TYPE (input → output, scaled to fit): bright = after MIX, faint = 100% wet; the dot = the input peak now (its brightness = the level, L + R). Grey behind it: the filters around it (PRE, POST, TONE, OUT), 20 HZ – 20 KHZ, +12 to -24 dB" },  // 2 DISTORTION
    { "RESPONSE", "the six bands together, 20 HZ – 20 KHZ, ±18 dB: bright = after OUT and MIX, grey = 100% wet; each band's own curve is thin, the selected band's is filled. While it plays (SPECTRUM on): the fine bars = the signal's spectrum, after the EQ (POST) or before it (PRE); post bars glow brighter where the EQ boosts" },  // 3 EQ
    { "RESPONSE", "the filter at this TYPE / CUTOFF / RESONANCE / SLOPE, 20 HZ – 20 KHZ: bright = after MIX, grey = 100% wet, dashed = the cutoff. DRIVE raises the level as it does for a quiet signal (its saturation is not drawn)" },  // 4 FILTER
    { "ECHOES", "the repeats of one hit on the LEFT input, after the PREDELAY: bright = left, grey = right (PING-PONG), dashed = how much 5 KHZ survives the HI-CUT each time. The light bar at the start = the dry hit: MIX trades it for the repeats. 2 s across (longer for long times). While it plays, each echo lights up on its own at the moment it sounds after a hit, as bright as the hit and its height" },  // 5 DELAY
    { "DECAY", "the tail (top 0 dB, bottom -60): PRE-DELAY, then the fall; dashed = the highs (8 KHZ), shortened by DAMP. The length is a picture, not a time scale: longer ALGO, SIZE and DECAY draw longer, DECAY 100% reaches the right edge; the figure gives the seconds. WIDTH splits the fall into its two channels (bright = left, grey = right); the bar at the left and the tail's strength = MIX. While it plays, a glow travels along the tail after each hit, showing where the sound is in the reverb now (to scale with the figure's seconds)" },  // 6 REVERB
    { "EARLY", "the IR character's 12 early reflections over 130 ms (IR and SIZE spread them, EARLY sets their height): bright = left, grey = right, WIDTH sends each to one side; dashed = the tail's fall (DECAY). The bar at the left and the taps' strength = MIX. PREDELAY pushes the taps right (the dashed line = where the sound enters the room; the axis grows by it), FEEDBACK draws the repeats as faint copies one loop later, TONE leans the later reflections (dark = they fall away, bright = they lift). While it plays, a glow runs across the taps after each hit, lighting each reflection as it sounds" },  // 7 REVERB built-in impulse response
    { "FILE IR", "a loaded impulse response plays: IR, SIZE, DECAY, EARLY and WIDTH are the built-in character's and do nothing here; MIX, PREDELAY, TONE and FEEDBACK apply (the bar right of the IR chip is MIX). The shape = the file itself over its length (the figure, ST = stereo): its level (square-root scale, so the quiet tail still shows), left channel up, right channel down. PREDELAY shifts it right (dashed line = the end of the gap), FEEDBACK adds the faint swollen copy = the repeats, TONE leans it across time. While it plays, a glow travels along the waveform after each hit, showing where the sound is in the IR now" },  // 8 REVERB file impulse response
    { "STEREO", "a stereometer of what comes out: up = mid (L + R), across = side (L - R); a mono sound is a vertical line, a wide one fans out. Bright = after the widener, grey behind = going in; the bar along its foot = the correlation (centre 0, right = in phase, left = out of phase). With no sound the fan shows WIDTH (the diagonals = 100%) and the bar at the right edge MIX. The EQ curve over BASS MONO and TILT = what happens to the side signal, 20 HZ to 20 KHZ (+6 to -18 dB): bright = the two together, the faint lines = each alone: BASS MONO cuts the side below its frequency (dashed), so the lows stay mono; TILT rises for airy, falls for warm (about 1.2 KHZ). The figures at the right = WIDTH, BASS MONO, TILT" },  // 9 UTILITY
    { "DELAY SWEEP", "the copy's delay over about 2 s: the dashed line = the OFFSET (lower = longer), the curve swings about it by DEPTH: bright = left, grey = right (WIDTH). The fading copies trailing it = FEEDBACK's repeats, the bar at the left = MIX. While it plays, the dot = where the LFO is now (RATE), as bright as the level (L + R)" },  // 10 CHORUS
    { "NOTCHES", "the response, 20 HZ – 20 KHZ, middle line = 0 dB (notches down, peaks up): bright = at CENTER after MIX, grey = both ends of the sweep at 100% wet (DEPTH). STAGES adds notches, FEEDBACK raises the peaks. While it plays, the markers above point at the notches now and move with the LFO (RATE), as bright as the level (L + R)" },  // 11 PHASER
    { "COMB", "the response, 0 – 1.5 KHZ, middle line = 0 dB: bright = where the sweep rests (MANUAL) after MIX, grey = its two ends at 100% wet (DEPTH; MANUAL near an end limits it). A longer DELAY packs the teeth closer, FEEDBACK raises the peaks. While it plays, the markers above point at the teeth now and move with the LFO (RATE), as bright as the level (L + R)" },  // 12 FLANGER
    { "GAIN", "the gain over about 1 s after MIX, drawn about its middle so DEPTH grows it up and down and TILT slants it (saw down ↔ saw up): bright = left, grey = right (PHASE). While it plays, the dot = where the LFO is now, as bright as the level (L + R)" },  // 13 GATER LFO
    { "CRUSH", "with no sound: a test sine (faint) after the RATE hold and BITS rounding, blended by MIX (bright); the grains = the NOISE, the grey wave = the AM (taller = AM DEPTH, more cycles = AM FREQ). While it plays: the real output wave, sized by the input level, its noise grains and the AM moving with it; when the sound stops it fades out over half a second" },  // 14 DEGRADE crush
    { "EXCITER", "200 HZ – 20 KHZ. The curve = the band the FX adds to after MIX (+12 to -36 dB): FREQ moves its corner (dashed), TONE tilts it, AMOUNT and MIX raise it. While it plays: the fine bars = the output's spectrum (0 to -72 dB): pink where the exciter leaves it alone, brighter (toward white) the more it added over the input (brightest = +6 dB or more)" },  // 15 EXCITER
    { "PITCH", "a keyboard about the ROOT (±14 semitones): the lit key = SEMITONES, its light bleeding into the next key = FINE (all the way = 100 cents). The dots above = the FEEDBACK passes, each fainter, WINDOW long apart, from the pitch played back toward the root. The bar at the left and the light's strength = MIX. UNISON passes the input through: only the root is lit" },  // 16 PITCH
    { "SHIFT", "left, 0 – 2.4 KHZ: grey = a reference harmonic series, bright = where the left channel moves it (with feedback repeats). Right: a stereometer of the output (up = mid, across = side, the bar = the correlation); with no sound its fan shows STEREO (0 = both channels alike, 100% = shifted apart). The bar at the left = MIX" },  // 17 FREQSHIFT
    { "BANDS", "HIGH, MID, LOW, each -72 to 0 dB: blocks = lifted when under -42 dB (DEPTH, UPWARD), hatched = squashed when over -24 dB (DEPTH), the line along the foot = the band's output gain. TIME = the figure above (the bands' attack / release times). The bar at the left = MIX. Live: white = the band's level, the tail from it = its gain now (bright = up, the contrasting colour = down); the markers' brightness = the level, L + R" },  // 18 MULTIBAND
    { "ENVELOPE", "one open and close on a fixed time axis, 0.8 s across with a line every 100 ms, so lengths compare between settings (ATTACK, HOLD, RELEASE; a long one runs off the right edge); grey = after MIX. The column on the left is live, against THRESH" },  // 19 GATE
    { "HIT", "a test hit: grey = going in, bright = coming out after MIX, faint = 100% wet (ATTACK, SUSTAIN, SPEED, OUT); the dots along the foot mark where it counts as attack. Live: the dot pair rides the lines, left while the attack is shaped, right in the sustain; white = on the input, bright = on the output; the bar at the right = the gain now. The dots' brightness = the level, L + R" },  // 20 TRANSIENT
    { "TAPE", "with no sound: a clean test tone (grey) and what the tape makes of it (bright): WOW and FLUTTER bend its pitch, SATURATION rounds it, AGE takes the highs off, DROPOUTS dip it, HISS speckles it; MIX blends them. While it plays: your own signal in and out, and the reels turn" },  // 21 DEGRADE tape
    { "PATTERN", "the step pattern: each bar = how loud that step plays (100% = full, 0% = silent); drag across the bars to draw, SHIFT = fine, right-click for more. The bright line = the gain that comes out after DEPTH and MIX (SMOOTH slants its edges, SWING moves every second step later); the grey line = the right channel when OFFSET or PING-PONG makes it play something else. The faint lines = the beats the whole pattern lasts (STEP). While it plays, the lit column and the dot on the line = the step playing now, as bright as the level (L + R)" },  // 22 GATER steps
    { "CURVE", "the drawn transfer: input level across (-60 to 0 dB), output level up. Double-click an empty spot to add a point (up to 8), drag one to move it (SHIFT = fine; the two ends slide up and down only), right-click it to delete (down to 2), drag along a segment to bend it. The dashed diagonal = 1:1; the bright line = the curve after KNEE (with the compressor stage when RATIO is over 1:1: then the grey dashed line is the curve alone, still draggable, and the tinted band between them is the extra gain reduction; the amber marker = THRESHOLD), the faint one = what you hear after MIX. While it plays: the dot = the signal coming in now (INPUT included), as bright as the level (L + R), grey while the GATE is shut; the vertical line = the GATE threshold (the shaded side is shut: the curve drops to the floor there); the bar at the right edge = the gain reduction, with its last two seconds under the figures. SEG = the ratio of the segment under the dot, GR = the gain change now" },  // 23 DYNAMICS
};

// The stutter kind has two texts and no entry in the table above, because what its picture means
// depends on the sync state. This one is chosen when snapshot.synced is not 0.
const HelpText stutterGridHelp { "BEAT REPEAT GRID", "two intervals of the host's beat grid (RATE apart: the big markers). Inside each one the shaded WINDOW is where a burst may fire: it starts OFFSET sixteenths in and lasts LENGTH. In a burst the unit captures a slice (REPEAT long: the first slot is the live signal) and loops it; DECAY lowers each copy, GATE shortens what sounds in its slot, PITCH squeezes (up) or stretches (down) the copies more each time, REVERSE flips some. CHANCE is the odds that an interval fires at all (a skipped one is a hairline). The moving line is the grid right now; while a burst plays, the bars are your real captured slice and the dot is as bright as the level (L + R). The bar at the left = MIX" };
// Chosen when snapshot.synced is 0, where the loop runs on the unit's own clock and the wording
// must not speak of beats.
const HelpText stutterLoopHelp { "CONTINUOUS LOOP", "two REFRESH periods of the loop, on the unit's own clock (no beats, no bars: the host's tempo and transport change nothing). At each big marker the unit captures a fresh slice (REPEAT long: the first slot is the live signal) and loops it without a gap until the next one; DECAY lowers each copy down to -12 dB and starts again at the next marker, GATE shortens what sounds in each slot, PITCH squeezes or stretches it, the small arrows mark copies REVERSE flips. A flat line = a refresh that CHANCE skipped (the dry signal passes). The bar at the left = MIX. While it plays: the bars = your captured slice, the dot = where the loop is now, as bright as the level (L + R)" };
// Chosen while p9 is below 0.5. Like stutter, the resonator kind stands outside the numbered table
// and picks its text from the snapshot.
const HelpText resonatorTunedHelp { "WHAT RINGS", "TUNED, 30 HZ to 10 KHZ: the five resonators I..V (the numerals over their notes; I = the lowest, the ROOT). Each tall line is a note, the smaller lines after it its harmonics (MODE B = HOLLOW: the odd ones only); their height = the note's GAIN x what the input filter lets in x COLOUR, LEVEL and MIX scale them all, DECAY makes them sharper, WIDTH leans each to its SIDE. The pale curve = the input FILTER (0 dB at its top line, dashed while it is OFF): drag the white handle to set FREQ, SHIFT = fine. While it plays the ringing notes light up, as bright as they sound, over the grey spectrum of what goes in. Hover a lit key to pick out its own lines" };
// Chosen from p9 = 0.5 upward.
const HelpText resonatorFreeHelp { "COMB RESPONSE", "FREE: the comb's response, 0 HZ to the axis end: a tooth at every harmonic of FREQ (the dashed marker), sharper with FEEDBACK, darker with DAMP, thicker with STACK; bright = after MIX, grey = 100% wet" };
} // namespace

// Calls the visitor at most twice, first for the meter of the unit type and then for the picture.
// The picture's rectangle is the whole panel and so overlaps the meter's, which means a visitor
// that looks for the most specific region has to respect that order. A region that is not on
// screen now is still reported, with an empty rectangle, so its title and text reach the visitor
// either way.
void FeedPanel::visitRegions (const Visitor& visit)
{
    // Builds the tooltip as prefix, the shared separator, then help. Both passes go through here,
    // so rounding and text decoding are the same for meters and pictures.
    const auto report = [&visit] (juce::Rectangle<float> r, const char* title, const char* prefix, const char* help) {
        // An empty rectangle is replaced by a default one before rounding. Otherwise a region with
        // no size would still carry the position it had, for example 40, 10 with width 0, and the
        // visitor would see differing kinds of empty.
        visit (r.isEmpty() ? juce::Rectangle<int>() : r.toNearestInt(), utf8 (title),
               utf8 (prefix) + varn::tipSeparator() + utf8 (help));
    };
    // Regions are in the panel's own coordinates, with the origin at its top left corner.
    const float W = (float) getWidth(), H = (float) getHeight();

    // The meter depends on the unit type, while the picture further down depends on the visual
    // kind. The two are looked up separately because one type can show several pictures: REVERB,
    // for instance, has three texts in the table.
    switch (snapshot.type)
    {
        case palix::fxtype::compression:
        case palix::fxtype::dynamics:
            // The emptiness test has to come before the growing. Expanding adds a pixel on each
            // side, so a 0 x 0 rectangle would become 2 x 2 and be reported as a live region where
            // no meter is drawn.
            report (scene.data.grMeter.isEmpty() ? Rect() : scene.data.grMeter.expanded (1.0f), grMeterHelp.title,
                    grMeterHelp.text, grMeterHelp.help);
            break;
        case palix::fxtype::transient:
            // This strip is worked out from the panel size and not taken from the scene. It is 12
            // pixels wide and ends 2 pixels short of the right edge, so on a panel 200 wide it
            // covers x 186 to 198. On a panel 4 pixels high or less its height is not positive,
            // and report turns it into the empty rectangle.
            report ({ W - 14.0f, 2.0f, 12.0f, H - 4.0f }, transientMeterHelp.title, transientMeterHelp.text,
                    transientMeterHelp.help);
            break;
        case palix::fxtype::gate:
            // Uses the rectangle the scene holds for the level markers. No test is needed here,
            // because report already handles an empty one.
            report (scene.data.markerRect, gateMeterHelp.title, gateMeterHelp.text, gateMeterHelp.help);
            break;
        // Other types have no meter region, and the visitor then gets the picture's region alone.
        default: break;
    }

    // The kind decides both which text applies and which scene rectangle shows whether the picture
    // is laid out.
    const int k = visualKind();
    // Leaves after the meter has been reported, so a type without a picture can still have its
    // meter explained. It also keeps kind none away from the table lookup.
    if (k == visual::none)
        return;
    const HelpText* help = nullptr;
    // Stutter and resonator must be caught before the last branch, as the table has no entry for
    // them. That branch reads entry k - 1, so kind 1 takes the first entry and kind 23 the last. A
    // new kind needs either a table entry at its own position or a branch here, or the lookup runs
    // past the end.
    if (k == visual::stutter)
        help = snapshot.synced != 0 ? &stutterGridHelp : &stutterLoopHelp;
    else if (k == visual::resonator)
        help = snapshot.p9 >= 0.5f ? &resonatorFreeHelp : &resonatorTunedHelp;
    else
        help = &pictureHelp[k - 1];

    // The picture's tooltip answers anywhere on the panel, including the margins around the plot.
    const Rect whole { 0.0f, 0.0f, W, H };
    // Starts empty and stays so when the picture has no room, in which case the text is reported
    // with no place on screen.
    Rect region;
    // The file impulse response gets the whole panel without asking the scene for a plot.
    if (k == visual::reverbFileIr)
        region = whole;
    else
    {
        // The scene rectangle serves only as a sign that the picture is laid out; its size does
        // not shape the region. The built-in impulse response is judged by scene.plot, the
        // remaining kinds by scene.area.
        const Rect shown = k == visual::reverbBuiltInIr ? scene.plot : scene.area;
        // Both sides have to be positive, so a plot squeezed to zero width or height counts as not
        // shown.
        if (shown.getWidth() > 0.0f && shown.getHeight() > 0.0f)
            region = whole;
    }
    // The title goes in twice, once as the region's name and once as the opening words of the
    // tooltip.
    report (region, help->title, help->title, help->text);
}
} // namespace varn::fxfeed

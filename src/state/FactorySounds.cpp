/*
 * Builds the table of factory sounds as chained PatchRecipe calls and hands it out as one shared
 * read-only vector. The first call to factoryRecipes() runs buildFactoryRecipes(), which appends
 * the recipes in the order written, group by group; later calls return the same vector. Operators
 * go by the letters A to D, and wave() takes the matching index 0 to 3. Routes name their targets
 * by string ids that the compiler cannot check, so the number in an id such as fx.1.mix has to
 * match the slot given to fx(). Several sounds share one effect set, so editing a set changes all
 * of them.
 */
#include "state/FactorySounds.h"

namespace palix
{
namespace
{
// Modulation sources the sounds use.
constexpr int mod1 = 0, mod2 = 1, mod3 = 2, vel = 9, rnd = 12, env2 = 13, env3 = 14, env4 = 15;
// Polarity, passed last to route() and macroRoute(). In this table the mod1 to mod3 sources are
// routed bi, while velocity, rnd and the envelopes are routed uni. Every macro with a bi route
// starts at 0.5, the middle of its travel, so it can be turned either way from the stored sound.
// Macros that only add something use uni and start wherever the sound needs, for instance 0.0 in
// Init Sine.
constexpr bool bi = true, uni = false;

// FX settings (the unit's parameters p0 and on, each 0..1), one set per character of unit.
// Delay: time, feedback, hi-cut, ping-pong.
const std::vector<float> delayFx { 0.572f, 0.3f, 0.5f, 0.5f };
// The entries are positional, so the order has to stay that of the delay parameters. Against
// delayFx the time drops from 0.572 to 0.35 and the feedback from 0.3 to 0.2, which keeps the
// repeats close behind short sounds. FM Squeal and FM Pizz use it.
const std::vector<float> slapDelayFx { 0.35f, 0.2f, 0.45f, 0.3f };
// The longest time, strongest feedback and widest ping-pong of the three delay sets. Music Box,
// Shimmer Drone and Metal Rain share it, so a change to suit one of them has to be listened to in
// the other two as well.
const std::vector<float> longDelayFx { 0.68f, 0.45f, 0.4f, 0.8f };
// Reverb: size, decay, damp, width, predelay, algorithm.
const std::vector<float> roomFx { 0.4f, 0.4f, 0.5f, 1.0f, 0.02f, 0.1f };
// Differs from roomFx mainly in size (0.7 against 0.4) and decay (0.65 against 0.4). The last
// entry, the algorithm, is 0.1 in all three reverb sets, so their character comes from the other
// values alone.
const std::vector<float> hallFx { 0.7f, 0.65f, 0.45f, 1.0f, 0.03f, 0.1f };
// The drum reverb, used by Snare Tight, Hat Open and Tom Low. Size and decay are at 0.25, damping
// is the highest of the three sets and there is no predelay, so the tail stays short and close to
// the hit.
const std::vector<float> smallRoomFx { 0.25f, 0.25f, 0.55f, 0.8f, 0.0f, 0.1f };
// Chorus: rate, depth, feedback, width, offset.
const std::vector<float> chorusFx { 0.3f, 0.45f, 0.1f, 0.8f, 0.3f };
// Slower than chorusFx (0.22 against 0.3) but deeper and at full width, for the pads and choirs.
// Shimmer Drone also routes a macro to the second entry, the depth, through fx.0.p1, so moving the
// entries around would change what that macro controls.
const std::vector<float> ensembleFx { 0.22f, 0.6f, 0.05f, 1.0f, 0.4f };
// Phaser: rate, depth, feedback, stages, center.
const std::vector<float> phaserFx { 0.25f, 0.5f, 0.35f, 0.5f, 0.5f };
// Distortion: drive, tone, type, out.
const std::vector<float> driveFx { 0.3f, 0.5f, 0.0f, 0.5f };
// Gater as a tremolo: rate, depth, shape, phase.
const std::vector<float> tremoloFx { 0.45f, 0.35f, 0.5f, 0.25f };
// Degrade: bits, rate, AM frequency, AM depth, noise.
const std::vector<float> crushFx { 0.6f, 0.55f, 0.0f, 0.0f, 0.15f };

// Each entry is one expression: a temporary PatchRecipe, a chain of setters and then add(). Source
// numbering needs care when adding one: lfo (0) pairs with mod1, lfo (1) with mod2 and lfo (2)
// with mod3, whereas modEnv (2), (3) and (4) pair with env2, env3 and env4 under the same number.
// A slot set up without its route, or a route to the wrong source, still compiles. The final
// volume() is set separately for each sound, from 0.25 in Dark Drone to 0.86 in Digital Dust, so
// changing levels, feedback or drive means checking it again.
std::vector<PatchRecipe> buildFactoryRecipes()
{
    std::vector<PatchRecipe> list;
    // Room for more than the 44 recipes below, so filling the list does not reallocate and move
    // the ones already stored. It is only a capacity: going past 64 still works, and the size of
    // the result is the number of add() calls.
    list.reserve (64);
    // Takes a non-const reference, which a bare temporary cannot bind to; it works because the
    // setters return the recipe by reference, so every entry needs at least one chained call. The
    // temporary lives until the end of the full expression, long enough to be moved from. Without
    // std::move the named parameter would be copied.
    const auto add = [&list] (PatchRecipe& r) { list.push_back (std::move (r)); };

    //==========================================================================
    // Bass
    add (PatchRecipe ("Fat Bass", "Bass", "saw ladder mono", 36)
             .wave (0, "Sawtooth").level ('A', 0.7f).ratio ('A', 1).unison ('A', 2, 0.18f)
             .wave (1, "Sine").level ('B', 0.12f).ratio ('B', -1)
             .ampEnv ("AB", 0.003f, 0.35f, 0.75f, 0.12f)
             .filter (0, "Ladder", 0.56f, 0.3f, 0.1f, {}, 0.5f)
             .modEnv (2, 0.001f, 0.28f, 0.0f, 0.1f).route (env2, "filter.0.cutoff", 0.22f, uni)
             .route (vel, "filter.0.cutoff", 0.15f, uni).mono (0.035f)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.35f, bi)
             .macro (2, "GRIT", 0.3f).macroRoute (2, "filter.0.drive", 0.5f, uni)
             .macro (3, "SUB", 0.3f).macroRoute (3, "out.B", 0.6f, uni)
             .volume (0.499f));

    // C is fully set up but starts at level 0.0, so that OCTAVE can bring it in through out.C. The
    // distortion follows the same pattern: its mix starts at 0.0 and GRIT raises fx.0.mix. WARMTH
    // adds feedback to A, which gives the plain sine some harmonics on top of the initial 0.06.
    add (PatchRecipe ("Sub Sine", "Bass", "sub sine clean", 36)
             .wave (0, "Sine").level ('A', 0.78f).ratio ('A', 1).feedback ('A', 0.06f)
             .wave (2, "Sine").level ('C', 0.0f).ratio ('C', -1)
             .ampEnv ("AC", 0.004f, 0.3f, 0.9f, 0.1f)
             .filter (0, "Lowpass", 0.55f, 0.0f, 0.0f, {}, 0.3f)
             .mono (0.02f)
             .fx (0, "DISTORTION", 0.0f, driveFx)
             .macro (1, "WARMTH", 0.25f).macroRoute (1, "op.A.fb", 0.5f, uni)
             .macro (2, "OCTAVE", 0.3f).macroRoute (2, "out.C", 0.6f, uni)
             .macro (3, "GRIT", 0.2f).macroRoute (3, "fx.0.mix", 0.6f, uni)
             .volume (0.271f));

    // The first letter of fm() is the modulator and the second the operator it acts on. Only A has
    // a level, so it is the one heard, while B and C shape it. The LFO, velocity and GROWL all
    // work on mod.B.A around its base of 0.2. C is wired at 0.0 and stays out until BITE raises
    // mod.C.A.
    add (PatchRecipe ("FM Growl", "Bass", "fm growl mono", 36)
             .wave (0, "Sine").level ('A', 0.5f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 1).feedback ('B', 0.3f)
             .wave (2, "Sine").ratio ('C', 2)
             .ampEnv ("AB", 0.003f, 0.5f, 0.9f, 0.12f).ampEnv ("C", 0.002f, 0.2f, 0.3f, 0.1f)
             .filter (0, "Lowpass", 0.62f, 0.2f, 0.15f, {}, 0.4f)
             .fm ('B', 'A', 0.2f).fm ('C', 'A', 0.0f)
             .lfo (0, "sine", 2.5f).route (mod1, "mod.B.A", 0.1f, bi)
             .route (vel, "mod.B.A", 0.12f, uni).mono (0.04f)
             .macro (1, "GROWL", 0.4f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "BITE", 0.3f).macroRoute (2, "mod.C.A", 0.3f, uni)
             .macro (3, "BRIGHT", 0.5f).macroRoute (3, "filter.0.cutoff", 0.3f, bi)
             .volume (0.284f));

    // Two detuned saw stacks panned to opposite sides. The third argument of ratio() is a fraction
    // added to the whole ratio, so B runs at 1.007 times the note: at 100 Hz the centres of the
    // stacks lie 0.7 Hz apart and beat slowly. MOVE widens both stacks by the same depth, which
    // keeps left and right balanced.
    add (PatchRecipe ("Detune Drone", "Bass", "saw detune dark", 36)
             .wave (0, "Sawtooth").level ('A', 0.45f).ratio ('A', 1).unison ('A', 3, 0.28f).pan ('A', -0.2f)
             .wave (1, "Sawtooth").level ('B', 0.45f).ratio ('B', 1, 0.007f).unison ('B', 3, 0.28f).pan ('B', 0.2f)
             .ampEnv ("AB", 0.01f, 0.5f, 0.85f, 0.25f)
             .filter (0, "Lowpass", 0.62f, 0.18f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 0.12f).route (mod1, "filter.0.cutoff", 0.07f, bi)
             .fx (0, "CHORUS", 0.0f, chorusFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "MOVE", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "CHORUS", 0.4f).macroRoute (3, "fx.0.mix", 0.6f, uni)
             .volume (0.64f));

    // The squelch is env2 on the cutoff. Its depth of 0.4 is far above velocity's 0.12, and it
    // falls quickly from the peak. The envelope sustains at 0.15 rather than zero, so a held note
    // settles slightly above the resting cutoff of 0.45. RESO and DRIVE only add to the filter's
    // starting values of 0.3 and 0.2.
    add (PatchRecipe ("Acid Squelch", "Bass", "acid squelch mono", 36)
             .wave (0, "Sawtooth").level ('A', 0.75f).ratio ('A', 1)
             .ampEnv ("A", 0.002f, 0.2f, 0.7f, 0.08f)
             .filter (0, "Diode", 0.45f, 0.3f, 0.2f, {}, 0.5f)
             .modEnv (2, 0.001f, 0.24f, 0.15f, 0.1f).route (env2, "filter.0.cutoff", 0.4f, uni)
             .route (vel, "filter.0.cutoff", 0.12f, uni).mono (0.07f)
             .macro (1, "CUTOFF", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "RESO", 0.4f).macroRoute (2, "filter.0.res", 0.2f, uni)
             .macro (3, "DRIVE", 0.3f).macroRoute (3, "filter.0.drive", 0.5f, uni)
             .volume (0.846f));

    // The pluck comes from the two amp envelopes. B, the modulator, decays in 0.22 to a sustain of
    // 0.08, while A takes 0.6 to reach 0.25, so the tone starts bright and turns nearly pure while
    // it still sounds. Velocity and PUNCH both raise mod.B.A, which makes harder notes brighter
    // rather than just louder.
    add (PatchRecipe ("Pluck Bass", "Bass", "fm pluck short", 36)
             .wave (0, "Sine").level ('A', 0.75f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 1)
             .ampEnv ("A", 0.002f, 0.6f, 0.25f, 0.12f).ampEnv ("B", 0.001f, 0.22f, 0.08f, 0.1f)
             .filter (0, "Lowpass", 0.62f, 0.0f, 0.0f, {}, 0.4f)
             .fm ('B', 'A', 0.16f).route (vel, "mod.B.A", 0.15f, uni)
             .macro (1, "PUNCH", 0.5f).macroRoute (1, "mod.B.A", 0.3f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .volume (0.47f));

    //==========================================================================
    // Lead
    add (PatchRecipe ("Saw Lead", "Lead", "saw unison mono", 60)
             .wave (0, "Sawtooth").wave (1, "Sawtooth")
             .semis ('A', 0, 0).level ('A', 0.55f).unison ('A', 4, 0.4f)
             .semis ('B', 1, 0).level ('B', 0.25f).unison ('B', 3, 0.25f)
             .ampEnv ("AB", 0.004f, 0.3f, 0.85f, 0.18f, 0.0f, 0.0f, 0.0f)
             .filter (0, "Lowpass", 0.74f, 0.12f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 5.3f).route (mod1, "op.A.semifine", 0.12f, bi).route (mod1, "op.B.semifine", 0.12f, bi)
             .route (vel, "filter.0.cutoff", 0.1f, uni)
             .mono (0.06f)
             .fx (0, "DELAY", 0.0f, delayFx).fx (1, "REVERB", 0.0f, roomFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.0.mix", 0.35f, uni).macroRoute (3, "fx.1.mix", 0.3f, uni)
             .volume (0.685f));

    // The LFO reaches both operators with the same depth of 0.1, so the vibrato keeps their
    // interval fixed; routing only one of them would make the pair drift apart. WIDTH acts on A
    // alone because only A is given unison voices to spread. The chorus mix is constant here, and
    // SPACE moves just the reverb in slot 1.
    add (PatchRecipe ("Square Lead", "Lead", "square chorus soft", 60)
             .wave (0, "Square").semis ('A').level ('A', 0.55f).unison ('A', 2, 0.15f)
             .wave (1, "Triangle").semis ('B', 1).level ('B', 0.22f)
             .ampEnv ("AB", 0.005f, 0.3f, 0.9f, 0.15f)
             .filter (0, "Lowpass", 0.68f, 0.15f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 5.0f).route (mod1, "op.A.semifine", 0.1f, bi).route (mod1, "op.B.semifine", 0.1f, bi)
             .route (vel, "filter.0.cutoff", 0.12f, uni)
             .fx (0, "CHORUS", 0.3f, chorusFx).fx (1, "REVERB", 0.0f, roomFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.4f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.1.mix", 0.3f, uni)
             .volume (0.388f));

    // The modulators form a chain, C into B into A, not two modulators side by side. SQUEAL raises
    // mod.C.B, so the ratio 7 of C first complicates B and reaches A only through it. B into A
    // must therefore stay above zero for SQUEAL to be heard. env2 makes each attack brighter and
    // then settles to a sustain of 0.25.
    add (PatchRecipe ("FM Squeal", "Lead", "fm bell mono", 60)
             .wave (0, "Sine").level ('A', 0.7f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 2).feedback ('B', 0.25f)
             .wave (2, "Sine").ratio ('C', 7)
             .ampEnv ("AB", 0.003f, 0.4f, 0.8f, 0.15f).ampEnv ("C", 0.002f, 0.3f, 0.2f, 0.1f)
             .filter (0, "Lowpass", 0.86f, 0.0f, 0.0f, {}, 0.6f)
             .fm ('B', 'A', 0.2f).fm ('C', 'B', 0.0f)
             .modEnv (2, 0.001f, 0.45f, 0.25f, 0.2f).route (env2, "mod.B.A", 0.25f, uni)
             .route (vel, "mod.B.A", 0.2f, uni).mono (0.04f)
             .fx (0, "DELAY", 0.15f, slapDelayFx)
             .macro (1, "BITE", 0.4f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "SQUEAL", 0.2f).macroRoute (2, "mod.C.B", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.415f));

    // In sync() the first letter is the operator that gets restarted and the second the one that
    // sets the period. A is the silent master at level 0.0 and has to keep its ratio of 1, since
    // it fixes the pitch heard. Moving B through op.B.semi then changes the timbre instead of the
    // note, which is what env2, the LFO and SWEEP all do.
    add (PatchRecipe ("Sync Lead", "Lead", "sync sweep mono", 60)
             .wave (0, "Sawtooth").level ('A', 0.0f).ratio ('A', 1)
             .wave (1, "Sawtooth").semis ('B', 0, 7).level ('B', 0.65f)
             .ampEnv ("AB", 0.003f, 0.3f, 0.85f, 0.15f)
             .filter (0, "Lowpass", 0.88f, 0.1f, 0.05f, {}, 0.5f).filter (1, "Highpass", 0.12f, 0.0f, 0.0f, {}, 0.0f)
             .sync ('B', 'A')
             .modEnv (2, 0.001f, 0.6f, 0.3f, 0.3f).route (env2, "op.B.semi", 0.7f, uni)
             .lfo (0, "sine", 0.3f).route (mod1, "op.B.semi", 0.2f, bi).mono (0.03f)
             .fx (0, "DELAY", 0.12f, delayFx)
             .macro (1, "SWEEP", 0.3f).macroRoute (1, "op.B.semi", 0.75f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.481f));

    // As with sync(), the first letter of ring() is the operator heard and the second its partner,
    // the reverse of fm(). A is silent on its own at ratio 3 + 0.5 = 3.5. Multiplying it with the
    // fundamental of B gives partials at 3.5 - 1 = 2.5 and 3.5 + 1 = 4.5 times the note. METAL
    // shifts the fraction of A and so moves all of these products.
    add (PatchRecipe ("Ring Lead", "Lead", "ring metallic", 60)
             .wave (0, "Sine").ratio ('A', 3, 0.5f).level ('A', 0.0f)
             .wave (1, "Sawtooth").ratio ('B', 1).level ('B', 0.95f)
             .ampEnv ("AB", 0.004f, 0.3f, 0.85f, 0.15f)
             .filter (0, "Lowpass", 0.74f, 0.1f, 0.0f, {}, 0.6f)
             .ring ('B', 'A', 0.55f)
             .fx (0, "DELAY", 0.12f, delayFx)
             .macro (1, "METAL", 0.3f).macroRoute (1, "op.A.fine", 0.5f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.761f));

    // A neutral starting point with no filter or effect calls. Both macros rest at 0.0 with uni
    // routes, so neither adds anything until it is turned up. B gets a ratio and an envelope,
    // although no fm() call uses it, because BITE reaches it directly through mod.B.A.
    add (PatchRecipe ("Init Sine", "Lead", "basic sine", 60)
             .wave (0, "Sine").level ('A', 0.8f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 2)
             .ampEnv ("AB", 0.003f, 0.3f, 1.0f, 0.12f)
             .macro (1, "BRIGHT", 0.0f).macroRoute (1, "op.A.fb", 0.6f, uni)
             .macro (2, "BITE", 0.0f).macroRoute (2, "mod.B.A", 0.35f, uni)
             .volume (0.252f));

    //==========================================================================
    // Pad
    add (PatchRecipe ("Wide Pad", "Pad", "lush stereo analog", 48)
             .wave (0, "Sawtooth").level ('A', 0.45f).ratio ('A', 1).unison ('A', 6, 0.6f).pan ('A', -0.35f)
             .wave (1, "Triangle").level ('B', 0.4f).ratio ('B', 2).unison ('B', 3, 0.4f).pan ('B', 0.35f)
             .ampEnv ("AB", 0.6f, 1.0f, 0.85f, 1.4f)
             .filter (0, "Lowpass", 0.68f, 0.1f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 0.18f).route (mod1, "filter.0.cutoff", 0.06f, bi)
             .fx (0, "CHORUS", 0.35f, ensembleFx).fx (1, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.587f));

    // Two separate FM pairs, B into A and D into C. The modulators have slower attacks than their
    // carriers (1.0 against 0.5 and 1.2 against 0.7), so the brightness blooms after the note has
    // already come in. The LFO, env3 and SHIMMER all work on mod.B.A, while the D and C pair stays
    // at its fixed amount of 0.3.
    add (PatchRecipe ("Glass Pad", "Pad", "fm glass shimmer", 48)
             .wave (0, "Sine").level ('A', 0.45f).ratio ('A', 1).unison ('A', 2, 0.05f)
             .wave (1, "Sine").ratio ('B', 2)
             .wave (2, "Sine").level ('C', 0.35f).ratio ('C', 3).unison ('C', 2, 0.08f).pan ('C', 0.3f)
             .wave (3, "Sine").ratio ('D', 5)
             .ampEnv ("A", 0.5f, 0.8f, 0.9f, 1.5f).ampEnv ("C", 0.7f, 0.8f, 0.9f, 1.5f)
             .ampEnv ("B", 1.0f, 1.0f, 0.6f, 2.0f).ampEnv ("D", 1.2f, 1.0f, 0.6f, 2.0f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .fm ('B', 'A', 0.14f).fm ('D', 'C', 0.3f)
             .lfo (0, "sine", 0.25f).route (mod1, "mod.B.A", 0.05f, bi)
             .modEnv (3, 1.5f, 1.0f, 0.7f, 2.0f).route (env3, "mod.B.A", 0.12f, uni)
             .fx (0, "CHORUS", 0.3f, chorusFx).fx (1, "REVERB", 0.15f, hallFx)
             .macro (1, "SHIMMER", 0.3f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.515f));

    // B runs at 1.004 times the note, so at 200 Hz the centres of the two stacks are 0.8 Hz apart
    // and never lock together. The ensemble chorus at 0.5 adds further movement, which is why
    // there is no LFO. The stacks have different voice counts, 5 and 4, and sit on opposite sides.
    add (PatchRecipe ("Warm Strings", "Pad", "strings ensemble warm", 48)
             .wave (0, "Sawtooth").level ('A', 0.45f).ratio ('A', 1).unison ('A', 5, 0.35f).pan ('A', -0.25f)
             .wave (1, "Sawtooth").level ('B', 0.4f).ratio ('B', 1, 0.004f).unison ('B', 4, 0.3f).pan ('B', 0.25f)
             .ampEnv ("AB", 0.35f, 0.8f, 0.9f, 0.8f)
             .filter (0, "Lowpass", 0.64f, 0.08f, 0.0f, {}, 0.6f)
             .route (vel, "filter.0.cutoff", 0.1f, uni)
             .fx (0, "CHORUS", 0.5f, ensembleFx).fx (1, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.552f));

    // A chain of C into B into A, with D as a separate triangle layer that the FM does not touch.
    // Each of the three LFOs has its own target, and their rates stand in the ratio 9 to 14 to 6,
    // so the combined movement takes many cycles to repeat. Rates in a simple ratio would turn the
    // motion into an audible loop.
    add (PatchRecipe ("Evolving FM Pad", "Pad", "fm evolving motion", 48)
             .wave (0, "Sine").level ('A', 0.45f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 2)
             .wave (2, "Sine").ratio ('C', 3)
             .wave (3, "Triangle").level ('D', 0.3f).ratio ('D', 1).unison ('D', 3, 0.2f).pan ('D', 0.2f)
             .ampEnv ("ABCD", 0.9f, 1.0f, 0.9f, 2.0f)
             .filter (0, "Lowpass", 0.78f, 0.1f, 0.0f, {}, 0.6f)
             .fm ('B', 'A', 0.3f).fm ('C', 'B', 0.2f)
             .lfo (0, "sine", 0.09f).route (mod1, "mod.B.A", 0.1f, bi)
             .lfo (1, "triangle", 0.14f).route (mod2, "mod.C.B", 0.08f, bi)
             .lfo (2, "sine", 0.06f).route (mod3, "filter.0.cutoff", 0.1f, bi)
             .fx (0, "PHASER", 0.3f, phaserFx).fx (1, "REVERB", 0.15f, hallFx)
             .macro (1, "MOVE", 0.3f).macroRoute (1, "mod.C.B", 0.2f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.404f));

    // Uses modEnv (4) with env4 and leaves 2 and 3 alone; the envelope numbers need not follow on
    // from each other. That envelope takes 2.0 to rise, longer than the amp attack of 1.2, so the
    // filter keeps opening after the level is up. GRIT drives the filter from a starting drive of
    // 0.0.
    add (PatchRecipe ("Dark Drone", "Pad", "drone dark slow", 48)
             .wave (0, "Sawtooth").level ('A', 0.45f).ratio ('A', 1).unison ('A', 4, 0.25f)
             .wave (1, "Sawtooth").level ('B', 0.3f).ratio ('B', 1).unison ('B', 2, 0.15f)
             .wave (2, "Sine").level ('C', 0.25f).ratio ('C', -1)
             .ampEnv ("ABC", 1.2f, 1.0f, 1.0f, 2.2f)
             .filter (0, "Lowpass", 0.5f, 0.25f, 0.0f, {}, 0.3f)
             .lfo (0, "sine", 0.07f).route (mod1, "filter.0.cutoff", 0.1f, bi)
             .modEnv (4, 2.0f, 1.0f, 0.8f, 2.0f).route (env4, "filter.0.cutoff", 0.1f, uni)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "GRIT", 0.2f).macroRoute (2, "filter.0.drive", 0.5f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.25f));

    //==========================================================================
    // Pluck
    add (PatchRecipe ("Bell Pluck", "Pluck", "bell short fm", 60)
             .wave (0, "Organ").level ('A', 0.95f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 3, 0.5f)
             .ampEnv ("A", 0.001f, 0.55f, 0.0f, 0.25f).ampEnv ("B", 0.001f, 0.18f, 0.0f, 0.1f)
             .filter (0, "Lowpass", 0.82f, 0.0f, 0.0f, {}, 0.6f)
             .fm ('B', 'A', 0.18f)
             .fx (0, "DELAY", 0.18f, delayFx).fx (1, "REVERB", 0.12f, roomFx)
             .macro (1, "BITE", 0.4f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.25f, bi)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.1.mix", 0.25f, uni)
             .volume (0.363f));

    // A is a plucked source whose settings have no setters of their own here and go through
    // param() and choice() by id. Its amp envelope holds at 1.0 so that the pluck's own decay of
    // 0.7 shapes the note; a shorter envelope would cut it off. B adds a brief tine at ratio 5.4,
    // gone after 0.12, which TING makes louder.
    add (PatchRecipe ("Kalimba", "Pluck", "pluck thumb piano", 60)
             .source ('A', "PLUCK").choice ("op.A.pexcite", "CLICK").param ("op.A.pdecay", 0.7f)
             .param ("op.A.pbright", 0.5f).param ("op.A.ppick", 0.3f).param ("op.A.pstretch", 0.15f)
             .level ('A', 0.75f).ratio ('A', 1)
             .wave (1, "Sine").level ('B', 0.1f).ratio ('B', 5, 0.4f)
             .ampEnv ("A", 0.001f, 1.0f, 1.0f, 0.3f).ampEnv ("B", 0.001f, 0.12f, 0.0f, 0.1f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .fx (0, "REVERB", 0.12f, roomFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "TING", 0.3f).macroRoute (2, "out.B", 0.25f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.771f));

    // Both operators are plucked strings, B at twice the ratio and with a shorter decay (1.2
    // against 2.2), so the upper string fades first. B is completely set up yet starts at level
    // 0.0, because SHIMMER brings it in through out.B. The shared envelope sustains at 1.0 and
    // leaves the decay to the strings.
    add (PatchRecipe ("Harp Pluck", "Pluck", "pluck harp string", 60)
             .source ('A', "PLUCK").choice ("op.A.pexcite", "NOISE").param ("op.A.pdecay", 2.2f)
             .param ("op.A.pbright", 0.5f).param ("op.A.ppick", 0.2f).level ('A', 0.95f).ratio ('A', 1)
             .source ('B', "PLUCK").choice ("op.B.pexcite", "NOISE").param ("op.B.pdecay", 1.2f)
             .param ("op.B.pbright", 0.5f).level ('B', 0.0f).ratio ('B', 2)
             .ampEnv ("AB", 0.001f, 1.0f, 1.0f, 0.35f)
             .filter (0, "Lowpass", 0.85f, 0.0f, 0.0f, {}, 0.6f)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "SHIMMER", 0.3f).macroRoute (2, "out.B", 0.4f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.725f));

    // The wave given to A matters although its source is PLUCK, because the excitation is set to
    // WAVE; the other plucked sounds use CLICK or NOISE and give A no wave. Unison has two voices
    // with a detune of 0.0, so they start in tune. 12STRING then spreads them through op.A.det,
    // and with a single voice it would have nothing to spread.
    add (PatchRecipe ("Nylon Guitar", "Pluck", "pluck guitar nylon", 55)
             .wave (0, "Hollow").source ('A', "PLUCK").choice ("op.A.pexcite", "WAVE").param ("op.A.pdecay", 1.6f)
             .param ("op.A.pbright", 0.45f).param ("op.A.ppick", 0.3f).param ("op.A.pstretch", 0.1f)
             .level ('A', 1.0f).ratio ('A', 1).unison ('A', 2, 0.0f)
             .ampEnv ("A", 0.001f, 1.0f, 1.0f, 0.3f)
             .filter (0, "Lowpass", 0.72f, 0.1f, 0.0f, {}, 0.6f)
             .fx (0, "REVERB", 0.12f, roomFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "12STRING", 0.0f).macroRoute (2, "op.A.det", 0.12f, uni)
             .macro (3, "SPACE", 0.4f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.28f));

    // Three layers with very different lengths: the noise of C lasts about 0.012 as a pick click,
    // the modulator B falls in 0.09 and the body A in 0.35. The FM amount of 0.32 can be that high
    // because it is only heard during the attack. Lengthening the envelope of B would turn the
    // pluck into a buzzy tone.
    add (PatchRecipe ("FM Pizz", "Pluck", "fm pizzicato short", 55)
             .wave (0, "Sine").level ('A', 0.75f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 2)
             .source ('C', "NOISE").level ('C', 0.06f)
             .ampEnv ("A", 0.001f, 0.35f, 0.0f, 0.15f).ampEnv ("B", 0.001f, 0.09f, 0.0f, 0.08f)
             .ampEnv ("C", 0.001f, 0.012f, 0.0f, 0.01f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .fm ('B', 'A', 0.32f).route (vel, "mod.B.A", 0.15f, uni)
             .fx (0, "DELAY", 0.15f, slapDelayFx)
             .macro (1, "PUNCH", 0.5f).macroRoute (1, "mod.B.A", 0.3f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.346f));

    //==========================================================================
    // Keys
    add (PatchRecipe ("FM Tine Piano", "Keys", "fm electric piano", 48)
             .wave (0, "Sine").level ('A', 0.6f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 1)
             .wave (2, "Sine").level ('C', 0.22f).ratio ('C', 1)
             .wave (3, "Sine").ratio ('D', 14)
             .ampEnv ("A", 0.002f, 2.2f, 0.2f, 0.4f).ampEnv ("B", 0.001f, 1.0f, 0.3f, 0.3f)
             .ampEnv ("C", 0.001f, 1.4f, 0.1f, 0.25f).ampEnv ("D", 0.001f, 0.12f, 0.0f, 0.1f)
             .fm ('B', 'A', 0.1f).fm ('D', 'C', 0.06f)
             .route (vel, "mod.B.A", 0.12f, uni).route (vel, "mod.D.C", 0.08f, uni).param ("src.vel.min", 0.25f)
             .fx (0, "CHORUS", 0.3f, chorusFx).fx (1, "GATER", 0.6f, tremoloFx).fx (2, "REVERB", 0.05f, roomFx)
             .macro (1, "TINE", 0.3f).macroRoute (1, "mod.D.C", 0.25f, uni)
             .macro (2, "BITE", 0.3f).macroRoute (2, "mod.B.A", 0.2f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.2.mix", 0.3f, uni)
             .volume (0.594f));

    // Feedback on B roughens the modulator, and B holds a higher sustain than the carrier (0.45
    // against 0.25), so the growl stays in the note instead of fading after the attack. SPACE
    // targets slot 2 because the distortion and the tremolo come first; adding an effect ahead of
    // the reverb means renumbering fx.2.mix.
    add (PatchRecipe ("Bark Piano", "Keys", "electric piano growl", 48)
             .wave (0, "Sine").level ('A', 0.65f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 1).feedback ('B', 0.3f)
             .ampEnv ("A", 0.002f, 1.6f, 0.25f, 0.3f).ampEnv ("B", 0.001f, 0.5f, 0.45f, 0.25f)
             .fm ('B', 'A', 0.14f).route (vel, "mod.B.A", 0.15f, uni)
             .fx (0, "DISTORTION", 0.2f, driveFx).fx (1, "GATER", 0.6f, tremoloFx).fx (2, "REVERB", 0.05f, roomFx)
             .macro (1, "BARK", 0.3f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "GRIT", 0.2f).macroRoute (2, "fx.0.mix", 0.5f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.2.mix", 0.3f, uni)
             .volume (0.447f));

    // B at ratio 3 sounds only in the first 0.08 of the note and adds a bright edge, which FUNK
    // increases. After that the character comes from the filter, which env2 opens by 0.18 and lets
    // fall to a small sustain. The release of 0.06 on A is short so that repeated notes stay
    // separate.
    add (PatchRecipe ("Funk Keys", "Keys", "keys funk pulse", 48)
             .wave (0, "Reed").level ('A', 1.0f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 3)
             .ampEnv ("A", 0.001f, 0.5f, 0.5f, 0.06f).ampEnv ("B", 0.001f, 0.08f, 0.0f, 0.05f)
             .filter (0, "Lowpass", 0.6f, 0.0f, 0.0f, {}, 0.8f)
             .fm ('B', 'A', 0.08f)
             .modEnv (2, 0.001f, 0.2f, 0.1f, 0.08f).route (env2, "filter.0.cutoff", 0.18f, uni)
             .route (vel, "filter.0.cutoff", 0.1f, uni).param ("src.vel.min", 0.2f)
             .fx (0, "PHASER", 0.2f, phaserFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "FUNK", 0.3f).macroRoute (2, "mod.B.A", 0.2f, uni)
             .macro (3, "PHASE", 0.3f).macroRoute (3, "fx.0.mix", 0.5f, uni)
             .volume (0.629f));

    // Four sines at ratios 1 to 4 act as drawbars, added together through their levels with no FM
    // between them. The envelope goes straight to full sustain with a short release, as an organ
    // has no decay. BRIGHT raises just the two upper drawbars, C and D, so the fundamental keeps
    // its weight.
    add (PatchRecipe ("Drawbar Organ", "Keys", "organ drawbar rotary", 48)
             .wave (0, "Sine").level ('A', 0.3f).ratio ('A', 1).feedback ('A', 0.05f)
             .wave (1, "Sine").level ('B', 0.25f).ratio ('B', 2)
             .wave (2, "Sine").level ('C', 0.12f).ratio ('C', 3)
             .wave (3, "Sine").level ('D', 0.08f).ratio ('D', 4)
             .ampEnv ("ABCD", 0.005f, 0.05f, 1.0f, 0.06f)
             .fx (0, "CHORUS", 0.3f, chorusFx).fx (1, "REVERB", 0.05f, roomFx)
             .macro (1, "BRIGHT", 0.3f).macroRoute (1, "out.C", 0.3f, uni).macroRoute (1, "out.D", 0.25f, uni)
             .macro (2, "GRIT", 0.2f).macroRoute (2, "op.A.fb", 0.4f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.3f, uni)
             .volume (0.48f));

    //==========================================================================
    // Bells
    add (PatchRecipe ("Glass Bell", "Bells", "bell glass fm", 60)
             .wave (0, "Sine").level ('A', 0.5f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 3, 0.5f)
             .wave (2, "Sine").level ('C', 0.18f).ratio ('C', 5, 0.4f)
             .wave (3, "Sine").level ('D', 0.08f).ratio ('D', 8)
             .ampEnv ("A", 0.001f, 3.0f, 0.0f, 1.2f).ampEnv ("B", 0.001f, 1.4f, 0.0f, 0.5f)
             .ampEnv ("C", 0.001f, 1.6f, 0.0f, 0.6f).ampEnv ("D", 0.001f, 0.9f, 0.0f, 0.4f)
             .fm ('B', 'A', 0.22f)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.4f).macroRoute (1, "mod.B.A", 0.3f, uni)
             .macro (2, "TONE", 0.3f).macroRoute (2, "out.C", 0.3f, uni).macroRoute (2, "out.D", 0.2f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.453f));

    // The ratios add up to 1, 2.76, 5.4 and 8.93, the uneven partials of a free metal bar, so
    // rounding them to whole numbers would lose the bell. Decays shorten as the partials rise:
    // 3.0, 2.4, 1.6 and 1.0. B has two jobs, since it is heard at its own level and also modulates
    // A, which is the part STRIKE controls.
    add (PatchRecipe ("Tubular Bell", "Bells", "bell tubular inharmonic", 60)
             .wave (0, "Sine").level ('A', 0.5f).ratio ('A', 1)
             .wave (1, "Sine").level ('B', 0.35f).ratio ('B', 2, 0.76f)
             .wave (2, "Sine").level ('C', 0.2f).ratio ('C', 5, 0.4f)
             .wave (3, "Sine").level ('D', 0.1f).ratio ('D', 8, 0.93f)
             .ampEnv ("A", 0.001f, 3.0f, 0.0f, 1.5f).ampEnv ("B", 0.001f, 2.4f, 0.0f, 1.0f)
             .ampEnv ("C", 0.001f, 1.6f, 0.0f, 0.8f).ampEnv ("D", 0.001f, 1.0f, 0.0f, 0.5f)
             .fm ('B', 'A', 0.06f)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "BRIGHT", 0.3f).macroRoute (1, "out.C", 0.25f, uni).macroRoute (1, "out.D", 0.2f, uni)
             .macro (2, "STRIKE", 0.3f).macroRoute (2, "mod.B.A", 0.2f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.403f));

    // B is a modulator that dies away in 0.12 and gives the strike, while A rings for 1.3. The
    // lowpass in filter 0 and the highpass in filter 1 trim both ends of the range, and BRIGHT
    // moves only the lowpass. The long delay keeps a fixed mix; SPACE raises the reverb in slot 1.
    add (PatchRecipe ("Music Box", "Bells", "bell toy delay", 72)
             .wave (0, "Bell").level ('A', 1.0f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 4)
             .wave (2, "Sine").level ('C', 0.08f).ratio ('C', 8)
             .ampEnv ("A", 0.001f, 1.3f, 0.0f, 0.5f).ampEnv ("B", 0.001f, 0.12f, 0.0f, 0.1f)
             .ampEnv ("C", 0.001f, 0.5f, 0.0f, 0.3f)
             .filter (0, "Lowpass", 0.72f, 0.0f, 0.0f, {}, 0.6f).filter (1, "Highpass", 0.1f, 0.0f, 0.0f, {}, 0.0f)
             .fm ('B', 'A', 0.1f)
             .fx (0, "DELAY", 0.2f, longDelayFx).fx (1, "REVERB", 0.1f, roomFx)
             .macro (1, "BRIGHT", 0.5f).macroRoute (1, "filter.0.cutoff", 0.3f, bi)
             .macro (2, "TING", 0.3f).macroRoute (2, "out.C", 0.25f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.3f, uni)
             .volume (0.739f));

    // Unlike Music Box, the modulator here decays almost as slowly as the carrier (2.0 against
    // 2.8), so the digital edge lasts through the ring instead of marking only the strike.
    // Velocity and BITE both deepen it. C is a separate partial at ratio 4 that SHIMMER turns up.
    add (PatchRecipe ("FM Chime", "Bells", "chime fm digital", 60)
             .wave (0, "Sine").level ('A', 0.6f).ratio ('A', 1)
             .wave (1, "Sine").ratio ('B', 2).feedback ('B', 0.2f)
             .wave (2, "Sine").level ('C', 0.2f).ratio ('C', 4)
             .ampEnv ("A", 0.001f, 2.8f, 0.0f, 1.0f).ampEnv ("B", 0.001f, 2.0f, 0.0f, 0.6f)
             .ampEnv ("C", 0.001f, 1.2f, 0.0f, 0.5f)
             .fm ('B', 'A', 0.3f).route (vel, "mod.B.A", 0.15f, uni)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "BITE", 0.4f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "SHIMMER", 0.3f).macroRoute (2, "out.C", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.359f));

    // A is never heard by itself; it multiplies B. With A at 3 + 0.2 = 3.2 and B at 1, two sines
    // give the difference 2.2 and the sum 4.2, neither a whole multiple of the note. METAL moves
    // both through op.A.fine. Only B and C are given amp envelopes, and the decay of B sets how
    // long the ringing lasts.
    add (PatchRecipe ("Ring Bell", "Bells", "bell ring metal", 60)
             .wave (0, "Sine").ratio ('A', 3, 0.2f).level ('A', 0.0f)
             .wave (1, "Sine").level ('B', 0.7f).ratio ('B', 1)
             .wave (2, "Sine").level ('C', 0.15f).ratio ('C', 5)
             .ampEnv ("B", 0.001f, 2.4f, 0.0f, 1.0f).ampEnv ("C", 0.001f, 1.2f, 0.0f, 0.5f)
             .filter (0, "Lowpass", 0.85f, 0.0f, 0.0f, {}, 0.6f)
             .ring ('B', 'A', 0.85f)
             .fx (0, "REVERB", 0.1f, hallFx)
             .macro (1, "METAL", 0.2f).macroRoute (1, "op.A.fine", 0.4f, uni)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.617f));

    //==========================================================================
    // Vocal
    add (PatchRecipe ("Choir Ah", "Vocal", "choir formant pad", 48)
             .source ('A', "FORMANT").param ("op.A.vowel", 0.0f).param ("op.A.fres", 0.4f).param ("op.A.breath", 0.1f)
             .semis ('A').level ('A', 0.45f).unison ('A', 5, 0.22f).pan ('A', -0.3f)
             .source ('B', "FORMANT").param ("op.B.vowel", 3.0f).param ("op.B.fres", 0.4f).param ("op.B.breath", 0.12f)
             .semis ('B').level ('B', 0.4f).unison ('B', 4, 0.3f).pan ('B', 0.3f)
             .source ('C', "FORMANT").param ("op.C.vowel", 0.5f).param ("op.C.fres", 0.4f)
             .semis ('C', 1).level ('C', 0.15f).unison ('C', 3, 0.16f)
             .ampEnv ("ABC", 0.55f, 0.8f, 1.0f, 1.2f)
             .filter (0, "Lowpass", 0.75f, 0.0f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 5.2f).route (mod1, "op.A.semifine", 0.14f, bi).route (mod1, "op.B.semifine", 0.14f, bi)
             .fx (0, "CHORUS", 0.3f, ensembleFx).fx (1, "REVERB", 0.1f, hallFx)
             .macro (1, "VOWEL", 0.5f).macroRoute (1, "op.A.vowel", 0.3f, bi).macroRoute (1, "op.B.vowel", 0.3f, bi)
             .macroRoute (1, "op.C.vowel", 0.3f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.599f));

    // env2 pushes the vowel of A at the start of each note and falls to a sustain of 0, so the
    // sound glides back to its resting vowel of 0.7. One LFO serves three routes: equal vibrato on
    // both operators and a slight vowel movement on A. SPACE raises the delay in slot 0, while the
    // reverb stays at 0.12.
    add (PatchRecipe ("Vowel Lead", "Vocal", "formant lead mono", 60)
             .source ('A', "FORMANT").param ("op.A.vowel", 0.7f).param ("op.A.fres", 0.55f).param ("op.A.breath", 0.05f)
             .semis ('A').level ('A', 0.6f).unison ('A', 2, 0.08f)
             .source ('B', "FORMANT").param ("op.B.vowel", 1.5f).param ("op.B.fres", 0.5f)
             .semis ('B', 1).level ('B', 0.25f)
             .ampEnv ("AB", 0.02f, 0.3f, 0.9f, 0.2f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .modEnv (2, 0.001f, 0.35f, 0.0f, 0.2f).route (env2, "op.A.vowel", 0.22f, uni)
             .lfo (0, "sine", 5.0f).route (mod1, "op.A.semifine", 0.1f, bi).route (mod1, "op.B.semifine", 0.1f, bi)
             .route (mod1, "op.A.vowel", 0.03f, bi).mono (0.05f)
             .fx (0, "DELAY", 0.0f, delayFx).fx (1, "REVERB", 0.12f, roomFx)
             .macro (1, "VOWEL", 0.5f).macroRoute (1, "op.A.vowel", 0.3f, bi).macroRoute (1, "op.B.vowel", 0.3f, bi)
             .macro (2, "BRIGHT", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.467f));

    // MORPH has opposite depths, 0.35 on A and -0.35 on B. Turning it up moves A upwards from 1.0
    // and B downwards from 3.0, so the two voices approach each other; turning it down pulls them
    // apart. Each voice also has its own LFO, with rates in the ratio 11 to 17, so their vowels do
    // not move in step.
    add (PatchRecipe ("Morph Choir", "Vocal", "formant morph evolving", 48)
             .source ('A', "FORMANT").param ("op.A.vowel", 1.0f).param ("op.A.fres", 0.45f).param ("op.A.breath", 0.1f)
             .level ('A', 0.45f).ratio ('A', 1).unison ('A', 4, 0.2f).pan ('A', -0.25f)
             .source ('B', "FORMANT").param ("op.B.vowel", 3.0f).param ("op.B.fres", 0.45f).param ("op.B.breath", 0.1f)
             .level ('B', 0.4f).ratio ('B', 1).unison ('B', 3, 0.25f).pan ('B', 0.25f)
             .ampEnv ("AB", 0.9f, 1.0f, 1.0f, 1.8f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .lfo (0, "triangle", 0.11f).route (mod1, "op.A.vowel", 0.2f, bi)
             .lfo (1, "sine", 0.17f).route (mod2, "op.B.vowel", 0.2f, bi)
             .fx (0, "CHORUS", 0.3f, ensembleFx).fx (1, "REVERB", 0.15f, hallFx)
             .macro (1, "MORPH", 0.5f).macroRoute (1, "op.A.vowel", 0.35f, bi).macroRoute (1, "op.B.vowel", -0.35f, bi)
             .macro (2, "WIDTH", 0.3f).macroRoute (2, "op.A.det", 0.3f, uni).macroRoute (2, "op.B.det", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.729f));

    // Breath is set to 0.9 and 0.85, against 0.1 in the other choirs, and gives the whisper; the
    // vowels only colour it. Despite its label, AIR does not change the breath but opens and
    // closes the lowpass. VOWEL moves both voices in the same direction, unlike MORPH in Morph
    // Choir.
    add (PatchRecipe ("Whisper Voices", "Vocal", "breath formant airy", 48)
             .source ('A', "FORMANT").param ("op.A.vowel", 1.5f).param ("op.A.fres", 0.55f).param ("op.A.breath", 0.9f)
             .level ('A', 0.55f).ratio ('A', 1).unison ('A', 3, 0.15f)
             .source ('B', "FORMANT").param ("op.B.vowel", 3.2f).param ("op.B.fres", 0.55f).param ("op.B.breath", 0.85f)
             .level ('B', 0.4f).ratio ('B', 1).unison ('B', 2, 0.1f)
             .ampEnv ("AB", 1.0f, 1.0f, 1.0f, 2.0f)
             .filter (0, "Lowpass", 0.8f, 0.0f, 0.0f, {}, 0.6f)
             .lfo (0, "sine", 0.2f).route (mod1, "op.A.vowel", 0.1f, bi)
             .lfo (1, "triangle", 0.13f).route (mod2, "op.B.vowel", 0.1f, bi)
             .fx (0, "REVERB", 0.2f, hallFx)
             .macro (1, "VOWEL", 0.5f).macroRoute (1, "op.A.vowel", 0.3f, bi).macroRoute (1, "op.B.vowel", 0.3f, bi)
             .macro (2, "AIR", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.4f, uni)
             .volume (0.636f));

    //==========================================================================
    // Texture
    add (PatchRecipe ("Wind Rise", "Texture", "noise wind sweep", 48)
             .source ('A', "NOISE").choice ("op.A.ncolour", "PINK").level ('A', 0.95f)
             .source ('B', "NOISE").choice ("op.B.ncolour", "BROWN").level ('B', 0.6f)
             .ampEnv ("AB", 1.6f, 1.0f, 1.0f, 2.2f)
             .filter (0, "Lowpass", 0.5f, 0.35f, 0.0f, {}, 0.0f).filter (1, "Highpass", 0.1f, 0.0f, 0.0f, {}, 0.0f)
             .lfo (0, "sine", 0.08f).route (mod1, "filter.0.cutoff", 0.16f, bi)
             .lfo (1, "sine", 0.23f).route (mod2, "filter.0.res", 0.1f, bi)
             .fx (0, "CHORUS", 0.3f, chorusFx).fx (1, "REVERB", 0.15f, hallFx)
             .macro (1, "SWEEP", 0.5f).macroRoute (1, "filter.0.cutoff", 0.35f, bi)
             .macro (2, "RESO", 0.3f).macroRoute (2, "filter.0.res", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.336f));

    // Sines at ratios 1, 2, 3 and 5 with no filter, so the brightness depends only on the levels
    // of C and D, which the two LFOs and SHIMMER move. MOVE targets fx.0.p1, the depth of the
    // chorus in slot 0, which starts from the 0.6 in ensembleFx. Putting another effect in that
    // slot would give MOVE a different job.
    add (PatchRecipe ("Shimmer Drone", "Texture", "drone shimmer harmonic", 48)
             .wave (0, "Sine").level ('A', 0.3f).ratio ('A', 1).unison ('A', 3, 0.08f)
             .wave (1, "Sine").level ('B', 0.22f).ratio ('B', 2).unison ('B', 3, 0.08f)
             .wave (2, "Sine").level ('C', 0.2f).ratio ('C', 3).unison ('C', 2, 0.06f)
             .wave (3, "Sine").level ('D', 0.14f).ratio ('D', 5)
             .ampEnv ("ABCD", 1.5f, 1.0f, 1.0f, 2.2f)
             .lfo (0, "sine", 0.09f).route (mod1, "out.C", 0.08f, bi)
             .lfo (1, "sine", 0.13f).route (mod2, "out.D", 0.05f, bi)
             .fx (0, "CHORUS", 0.3f, ensembleFx).fx (1, "DELAY", 0.2f, longDelayFx).fx (2, "REVERB", 0.15f, hallFx)
             .macro (1, "SHIMMER", 0.3f).macroRoute (1, "out.C", 0.25f, uni).macroRoute (1, "out.D", 0.2f, uni)
             .macro (2, "MOVE", 0.3f).macroRoute (2, "fx.0.p1", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.2.mix", 0.4f, uni)
             .volume (0.6f));

    // The ratios 5 and 7.35 have no simple relation, which gives the metallic tone. rnd shifts the
    // fraction of A's ratio by up to a large depth of 0.8, so the pings differ in pitch as well as
    // in brightness. The filter is a highpass, so turning TONE up thins the sound instead of
    // brightening it in the usual way.
    add (PatchRecipe ("Metal Rain", "Texture", "metal random pings", 60)
             .wave (0, "Sine").level ('A', 0.8f).ratio ('A', 5)
             .wave (1, "Sine").ratio ('B', 7, 0.35f)
             .ampEnv ("A", 0.002f, 1.6f, 0.0f, 0.6f).ampEnv ("B", 0.001f, 0.5f, 0.2f, 0.4f)
             .filter (0, "Highpass", 0.3f, 0.0f, 0.0f, {}, 0.0f)
             .fm ('B', 'A', 0.15f)
             .lfo (0, "sh", 7.0f).route (mod1, "mod.B.A", 0.15f, bi)
             .route (rnd, "op.A.fine", 0.8f, uni)
             .fx (0, "DELAY", 0.4f, longDelayFx).fx (1, "REVERB", 0.1f, hallFx)
             .macro (1, "RAIN", 0.3f).macroRoute (1, "mod.B.A", 0.25f, uni)
             .macro (2, "TONE", 0.5f).macroRoute (2, "filter.0.cutoff", 0.3f, bi)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.377f));

    // A, a sine with strong feedback, adds pitch under the crunched noise of B, and both pass a
    // bandpass whose cutoff the LFO moves. CRUSH raises the degrade mix in slot 0; the AM depth in
    // crushFx is 0.0, so the effect works through bits, rate and noise.
    add (PatchRecipe ("Digital Dust", "Texture", "noise crunch glitch", 60)
             .wave (0, "Sine").level ('A', 0.25f).ratio ('A', 4).feedback ('A', 0.4f)
             .source ('B', "NOISE").choice ("op.B.ncolour", "WHITE").param ("op.B.crunch", 0.6f).level ('B', 0.9f)
             .ampEnv ("AB", 0.02f, 1.0f, 0.6f, 0.5f)
             .filter (0, "Bandpass", 0.6f, 0.15f, 0.0f, {}, 0.0f)
             .lfo (0, "sh", 9.0f).route (mod1, "filter.0.cutoff", 0.2f, bi)
             .fx (0, "DEGRADE", 0.1f, crushFx).fx (1, "REVERB", 0.1f, roomFx)
             .macro (1, "DUST", 0.3f).macroRoute (1, "out.B", 0.4f, uni)
             .macro (2, "CRUSH", 0.3f).macroRoute (2, "fx.0.mix", 0.5f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.1.mix", 0.4f, uni)
             .volume (0.86f));

    //==========================================================================
    // Perc
    add (PatchRecipe ("Kick Deep", "Perc", "kick sub drum", 36)
             .wave (0, "Sine").semis ('A', 0, -4).level ('A', 0.85f)
             .source ('B', "NOISE").level ('B', 0.1f).param ("op.B.tilt", 0.3f)
             .ampEnv ("A", 0.001f, 0.38f, 0.0f, 0.08f).ampEnv ("B", 0.001f, 0.012f, 0.0f, 0.01f)
             .filter (0, "Lowpass", 1.0f, 0.0f, 0.0f, {}, 0.0f)
             .modEnv (2, 0.001f, 0.07f, 0.0f, 0.05f).route (env2, "op.A.oct", 0.3f, uni)
             .macro (1, "CLICK", 0.4f).macroRoute (1, "out.B", 0.4f, uni)
             .macro (2, "GRIT", 0.2f).macroRoute (2, "op.A.fb", 0.4f, uni)
             .macro (3, "TONE", 0.5f).macroRoute (3, "filter.0.cutoff", 0.3f, bi)
             .volume (0.27f));

    // The noise outlasts the tuned body (0.16 against 0.11), so the hit ends in the rattle rather
    // than in a pitch. env2 drops the pitch of A within 0.05 for the impact. SNAP and BODY raise
    // the two layers separately, which lets the balance change without touching the envelopes.
    add (PatchRecipe ("Snare Tight", "Perc", "snare noise tight", 48)
             .wave (0, "Sine").semis ('A', 0, 6).level ('A', 0.45f)
             .source ('B', "NOISE").choice ("op.B.ncolour", "PINK").level ('B', 0.6f)
             .ampEnv ("A", 0.001f, 0.11f, 0.0f, 0.05f).ampEnv ("B", 0.001f, 0.16f, 0.0f, 0.08f)
             .filter (0, "Highpass", 0.22f, 0.0f, 0.0f, {}, 0.0f).filter (1, "Lowpass", 0.82f, 0.0f, 0.0f, {}, 0.0f)
             .modEnv (2, 0.001f, 0.05f, 0.0f, 0.05f).route (env2, "op.A.oct", 0.12f, uni)
             .fx (0, "REVERB", 0.05f, smallRoomFx)
             .macro (1, "SNAP", 0.4f).macroRoute (1, "out.B", 0.3f, uni)
             .macro (2, "BODY", 0.4f).macroRoute (2, "out.A", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.613f));

    // Two squares at ratios 7 and 9.35 clash under the noise and supply the metal. The three
    // layers share one envelope, so they end together at 0.045; METAL raises both squares equally
    // to keep their blend. TONE uses half the usual cutoff depth, 0.15, because the highpass
    // already sits at 0.8.
    add (PatchRecipe ("Hat Closed", "Perc", "hat noise metallic", 60)
             .wave (0, "Square").level ('A', 0.15f).ratio ('A', 7)
             .source ('B', "NOISE").choice ("op.B.ncolour", "WHITE").param ("op.B.tilt", 0.3f).level ('B', 0.5f)
             .wave (2, "Square").level ('C', 0.12f).ratio ('C', 9, 0.35f)
             .ampEnv ("ABC", 0.001f, 0.045f, 0.0f, 0.02f)
             .filter (0, "Highpass", 0.8f, 0.1f, 0.0f, {}, 0.0f)
             .macro (1, "TONE", 0.5f).macroRoute (1, "filter.0.cutoff", 0.15f, bi)
             .macro (2, "METAL", 0.3f).macroRoute (2, "out.A", 0.2f, uni).macroRoute (2, "out.C", 0.2f, uni)
             .volume (0.793f));

    // Built from the same layers, ratios and levels as Hat Closed so that the two sound like one
    // instrument; a change to the squares belongs in both. What sets them apart is mainly the
    // envelope, with a decay of 0.35 instead of 0.045 and a release of 0.25, along with more noise
    // tilt, a slightly lower cutoff and some reverb.
    add (PatchRecipe ("Hat Open", "Perc", "hat open noise", 60)
             .wave (0, "Square").level ('A', 0.15f).ratio ('A', 7)
             .source ('B', "NOISE").choice ("op.B.ncolour", "WHITE").param ("op.B.tilt", 0.5f).level ('B', 0.5f)
             .wave (2, "Square").level ('C', 0.12f).ratio ('C', 9, 0.35f)
             .ampEnv ("ABC", 0.001f, 0.35f, 0.0f, 0.25f)
             .filter (0, "Highpass", 0.78f, 0.1f, 0.0f, {}, 0.0f)
             .fx (0, "REVERB", 0.05f, smallRoomFx)
             .macro (1, "TONE", 0.5f).macroRoute (1, "filter.0.cutoff", 0.15f, bi)
             .macro (2, "METAL", 0.3f).macroRoute (2, "out.A", 0.2f, uni).macroRoute (2, "out.C", 0.2f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.765f));

    // B has level 0.0 yet still matters, because its output to the mix and its FM amount into A
    // are set separately; TONE raises only the latter. The pitch drop from env2 is shallower and
    // slower than in Kick Deep (0.2 over 0.12 against 0.3 over 0.07), which sounds like a drum
    // skin rather than a thump. C is the stick click.
    add (PatchRecipe ("Tom Low", "Perc", "tom drum sine", 41)
             .wave (0, "Sine").semis ('A').level ('A', 0.8f)
             .wave (1, "Triangle").semis ('B').level ('B', 0.0f)
             .source ('C', "NOISE").level ('C', 0.06f)
             .ampEnv ("A", 0.001f, 0.5f, 0.0f, 0.1f).ampEnv ("B", 0.001f, 0.15f, 0.0f, 0.08f)
             .ampEnv ("C", 0.001f, 0.015f, 0.0f, 0.01f)
             .filter (0, "Lowpass", 1.0f, 0.0f, 0.0f, {}, 0.0f)
             .fm ('B', 'A', 0.05f)
             .modEnv (2, 0.001f, 0.12f, 0.0f, 0.05f).route (env2, "op.A.oct", 0.2f, uni)
             .fx (0, "REVERB", 0.05f, smallRoomFx)
             .macro (1, "TONE", 0.3f).macroRoute (1, "mod.B.A", 0.2f, uni)
             .macro (2, "CLICK", 0.3f).macroRoute (2, "out.C", 0.3f, uni)
             .macro (3, "SPACE", 0.3f).macroRoute (3, "fx.0.mix", 0.3f, uni)
             .volume (0.333f));

    // The order of the vector is the order of the add() calls above, so inserting a sound in the
    // middle shifts the index of every later one. Returning the local list builds or moves it into
    // place without copying the recipes.
    return list;
}
} // namespace

// Callers get a reference to the one shared table, which stays valid until the program's static
// objects are destroyed. It is const, so code that wants to alter a sound has to work on its own
// copy of the recipe.
const std::vector<PatchRecipe>& factoryRecipes()
{
    // Built on the first call and not at program start; the language guarantees that threads
    // arriving at the same time wait for a single build. The recipes read the effect vectors at
    // the top of this file, which are globals with their own run-time construction, so the first
    // call has to come after those exist and not from a static initialiser in another file.
    static const std::vector<PatchRecipe> recipes = buildFactoryRecipes();
    return recipes;
}
} // namespace palix

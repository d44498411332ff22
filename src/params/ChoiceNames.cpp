/*
 * Builds the text lists that choice parameters index into, so an item's position is its value and
 * the text is only its label. makeList turns plain literals into JUCE strings while the library's
 * globals are being initialised. A global initialiser in another source file must not read these
 * lists, because C++ leaves the order between source files open. The two route name tables at the
 * end hold plain literal pointers and need no such run-time step.
 */
#include "params/ChoiceNames.h"

namespace palix
{
namespace
{
    // Items are UTF-8 (the multiplier list uses the multiplication sign).
    juce::StringArray makeList (std::initializer_list<const char*> items)
    {
        juce::StringArray list;
        list.ensureStorageAllocated ((int) items.size());
        // The juce::String constructor for const char* expects ASCII, so the two-byte
        // multiplication sign has to go through fromUTF8.
        for (auto* item : items)
            list.add (juce::String::fromUTF8 (item));
        return list;
    }
} // namespace

const juce::StringArray voiceModeNames = makeList ({ "MONO", "POLY" });
const juce::StringArray stealRuleNames = makeList ({ "OLDEST", "NEWEST", "LOWEST", "HIGHEST" });
const juce::StringArray sustainModeNames = makeList ({ "NORMAL", "LATCH", "OFF" });
const juce::StringArray filterRoutingNames = makeList ({ "series", "parallel" });
const juce::StringArray harmonicRandomiseNames = makeList ({ "OFF", "PRESET", "RANDOM" });
const juce::StringArray operatorSourceNames = makeList ({ "WAVE", "NOISE", "AUDIO IN", "PLUCK", "FORMANT",
                                                          "SAMPLE", "GRANULAR", "WAVETABLE" });
const juce::StringArray tuneModeNames = makeList ({ "RATIO", "SEMI", "HZ" });
// Each literal is split after the sign because a hex escape takes in all hex digits that follow
// it: written together, the sign's last byte and the digit 0 would be read as one larger escape.
const juce::StringArray fixedMultiplierNames = makeList ({ "\xc3\x97" "0", "\xc3\x97" "0.001", "\xc3\x97" "0.01",
                                                           "\xc3\x97" "0.1", "\xc3\x97" "1", "\xc3\x97" "10" });
const juce::StringArray noiseColourNames = makeList ({ "WHITE", "PINK", "BROWN", "BLUE" });
const juce::StringArray pluckExciteNames = makeList ({ "NOISE", "CLICK", "WAVE" });
// OFF takes index 0, so the oscillators start at 1: index 3 is OSC C.
const juce::StringArray linkSourceNames = makeList ({ "OFF", "OSC A", "OSC B", "OSC C", "OSC D" });
const juce::StringArray sampleLoopNames = makeList ({ "OFF", "FORWARD", "PINGPONG" });
const juce::StringArray grainShapeNames = makeList ({ "HANN", "TRIANGLE", "TUKEY" });
const juce::StringArray wavetableModeNames = makeList ({ "BEND", "SYNC", "MIRROR", "STEP" });
const juce::StringArray wavetableNames = makeList ({ "BASIC", "PWM", "SAW SWEEP", "VOCAL", "GLASS", "USER",
                                                     "GROWL", "SQR>SAW", "METAL", "GRIT", "RESO", "SYNC" });
const juce::StringArray modModeNames = makeList ({ "1SHOT", "LOOP", "FREE" });
const juce::StringArray feelNames = makeList ({ "STRAIGHT", "DOTTED", "TRIPLET" });
const juce::StringArray randomLawNames = makeList ({ "SMOOTH", "STEP" });
const juce::StringArray randomDistributionNames = makeList ({ "UNIFORM", "BIPOLAR", "GAUSSIAN" });
const juce::StringArray randomDrawNames = makeList ({ "NOTE", "RETRIG" });
// Eighteen entries, matched by fxChoiceIndex, which cuts the FX filter type value into 18 equal
// parts: 0.5 gives index 9, Diode. Adding or removing an item means changing that count too.
const juce::StringArray filterTypeNames = makeList ({ "Lowpass", "Highpass", "Bandpass", "Notch", "Peak", "Low Shelf",
                                                      "High Shelf", "Allpass", "Ladder", "Diode", "Comb", "Phaser",
                                                      "Ring Mod", "Scream LP", "Scream BP", "Sample & Hold",
                                                      "Formant", "Vowel Morph" });
const juce::StringArray filterSlopeNames = makeList ({ "12dB", "24dB", "48dB" });
const juce::StringArray filterVowelNames = makeList ({ "A", "E", "O" });
// The stored index is not the number shown: index 2 reads "6".
const juce::StringArray filterStageNames = makeList ({ "2", "4", "6", "8" });
const juce::StringArray noteNamesSharp = makeList ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
// Blank where the sharp list has a natural note, so one index serves both lists: 1 is C# or Db,
// while 2 is D with no second spelling.
const juce::StringArray noteNamesFlat = makeList ({ "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb", "" });
const juce::StringArray scaleTypeNames = makeList ({ "MAJOR", "MINOR", "HARM MINOR", "MEL MINOR", "DORIAN", "PHRYGIAN",
                                                     "LYDIAN", "MIXOLYDIAN", "LOCRIAN", "MAJ PENTA", "MIN PENTA",
                                                     "BLUES", "WHOLE TONE", "CHROMATIC", "CUSTOM" });
// Blanks hold the place of scales without a second name: index 9 pairs MAJ PENTA with MAJOR
// PENTATONIC, index 11 (BLUES) has none.
const juce::StringArray scaleTypeLongNames = makeList ({ "IONIAN", "NATURAL MINOR", "HARMONIC MINOR", "MELODIC MINOR",
                                                         "", "", "", "", "", "MAJOR PENTATONIC", "MINOR PENTATONIC",
                                                         "", "WHOLETONE", "", "" });
const juce::StringArray scaleModeNames = makeList ({ "SNAP", "DROP", "SHADE" });
// The index counts semitones above the root: 3 is b3 and 7 is the fifth.
const juce::StringArray scaleDegreeNames = makeList ({ "R", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7" });
const juce::StringArray chainOrderNames = makeList ({ "ARP > CHORD > SCALE", "ARP > SCALE > CHORD", "CHORD > ARP > SCALE",
                                                      "CHORD > SCALE > ARP", "SCALE > ARP > CHORD", "SCALE > CHORD > ARP" });
const juce::StringArray arpModeNames = makeList ({ "UP", "DOWN", "UPDOWN", "DOWNUP", "UP & DOWN", "DOWN & UP", "CONVERGE",
                                                   "DIVERGE", "CON & DIVERGE", "PINKY UP", "PINKY UPDOWN", "THUMB UP",
                                                   "THUMB UPDOWN", "PLAY ORDER", "CHORD TRIGGER", "RANDOM",
                                                   "RANDOM OTHER", "RANDOM ONCE", "USER" });
// The position also picks the row of fxcaptions::mainRows, so both tables must keep the same 26
// types in the same order.
const juce::StringArray fxTypeNames = makeList ({ "NONE", "DELAY", "REVERB", "CHORUS", "PHASER", "FLANGER", "DISTORTION",
                                                  "COMPRESSION", "DEGRADE", "CONVOLUTION", "FILTER", "EQ", "RINGMOD",
                                                  "FREQSHIFT", "LIMITER", "UTILITY", "GATER", "TRANSIENT", "GATE",
                                                  "SATURATOR", "PITCH", "EXCITER", "MULTIBAND", "STUTTER", "DYNAMICS",
                                                  "RESONATOR" });

// The header fixes the array size, so a shorter initialiser would still build and leave null
// pointers at the end. Sources 4 to 8 repeat destinations 0 to 4 in the same order.
const char* const routeSourceNames[numRouteSources] = { "OSC A", "OSC B", "OSC C", "OSC D", "FILTER01",
                                                        "FILTER02", "STACK 1", "STACK 2", "STACK 3" };
const char* const routeDestinationNames[numRouteDestinations] = { "FILTER01", "FILTER02", "STACK 1",
                                                                  "STACK 2", "STACK 3", "OUT" };
} // namespace palix

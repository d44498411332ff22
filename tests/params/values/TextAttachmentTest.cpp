/*
 * Checks how text functions attached to JUCE parameters behave when a host asks for text or
 * submits typed text. The first tests build float, int, choice and bool parameters with the
 * with... helpers and go through getText and getValueForText, which work in normalised 0 to 1
 * values. The later ones call the switch, modulation rate, filter slope and length-cutting
 * functions directly. Each test creates its own parameters and ranges, so nothing carries over.
 */
#include "params/ValueFormats.h"

#include <gtest/gtest.h>

using namespace palix;

namespace
{
// The host's view of a parameter (the text functions are public there).
juce::AudioProcessorParameter& host (juce::AudioProcessorParameter& p) { return p; }
} // namespace

TEST (TextAttachment, FloatFormatShowsAndReadsThroughTheRange)
{
    // The range runs from 0 to 1, so the normalised value equals the gain and the expected numbers
    // follow from 20 * log10: 0.8 is -1.94 dB, shown as -1.9dB.
    juce::AudioParameterFloat gain (juce::ParameterID { "master.vol", 1 }, "Master Volume",
                                    juce::NormalisableRange<float> (0.0f, 1.0f), 0.8f,
                                    withFloatFormat (formats::gainDb, {}));

    EXPECT_EQ (gain.getCurrentValueAsText(), "-1.9dB");
    EXPECT_EQ (host (gain).getText (0.5f, 0), "-6.0dB");
    // The second argument of getText limits the characters; 0, as in the call before, leaves the
    // text whole.
    EXPECT_EQ (host (gain).getText (0.5f, 3), "-6.");
    EXPECT_EQ (host (gain).getText (0.0f, 100), "-INFdB");
    EXPECT_NEAR (host (gain).getValueForText ("-6"), std::pow (10.0, -6.0 / 20.0), 1.0e-6);
}

TEST (TextAttachment, IntFormatRoundsTypedValuesHalfAwayFromZero)
{
    juce::AudioParameterInt semis (juce::ParameterID { "t.semis", 1 }, "Semis", -24, 24, 0,
                                   withIntFormat (formats::signedInt, {}));

    EXPECT_EQ (semis.getCurrentValueAsText(), "0");
    // -2.5 must become -3 (the framework alone would round it to -2).
    EXPECT_FLOAT_EQ (host (semis).getValueForText ("-2.5"), semis.convertTo0to1 (-3.0f));
    // Typed text is rounded before it is normalised: 2.5 becomes 3, which lies at 27 / 48 of the
    // range.
    EXPECT_FLOAT_EQ (host (semis).getValueForText ("2.5"), semis.convertTo0to1 (3.0f));
    EXPECT_EQ (host (semis).getText (semis.convertTo0to1 (7.0f), 0), "+7");
}

TEST (TextAttachment, ChoiceTextUsesAliases)
{
    const juce::StringArray notes { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Aliases match the notes by index, so a note without a flat name needs an empty entry to keep
    // the later ones in place.
    const juce::StringArray flats { "", "Db", "", "Eb", "", "", "Gb", "", "Ab", "", "Bb", "" };
    juce::AudioParameterChoice root (juce::ParameterID { "scale.root", 1 }, "Scale Root", notes, 0,
                                     withChoiceText (notes, flats, {}));

    EXPECT_FLOAT_EQ (host (root).getValueForText ("Db"), root.convertTo0to1 (1.0f));
    EXPECT_FLOAT_EQ (host (root).getValueForText ("a#"), root.convertTo0to1 (10.0f));
    // Index 6 is F#, cut to one character.
    EXPECT_EQ (host (root).getText (root.convertTo0to1 (6.0f), 1), "F");

    const juce::StringArray modes { "MONO", "POLY" };
    juce::AudioParameterChoice mode (juce::ParameterID { "voice.mode", 1 }, "Voice Mode", modes, 1,
                                     withChoiceText (modes, {}, {}));
    // An unfinished word matches the item it begins; a bare 1 is taken as an index and selects
    // POLY.
    EXPECT_FLOAT_EQ (host (mode).getValueForText ("mo"), 0.0f);
    EXPECT_FLOAT_EQ (host (mode).getValueForText ("1"), 1.0f);
}

TEST (TextAttachment, BoolParser)
{
    // Case and outer spaces are ignored, and a number is judged by size: 0.7 is on, 0.2 is off.
    // Unknown words and empty text mean off.
    for (const char* on : { "Yes", "  ENABLED  ", "0.7", "on", "TRUE", "1" })
        EXPECT_TRUE (parseBoolText (on)) << on;

    for (const char* off : { "Off", "0.2", "", "no", "disabled", "maybe", "0" })
        EXPECT_FALSE (parseBoolText (off)) << off;

    juce::AudioParameterBool flag (juce::ParameterID { "t.flag", 1 }, "Flag", false, withOnOffText ({}));
    EXPECT_EQ (flag.getCurrentValueAsText(), "Off");
    EXPECT_EQ (host (flag).getText (1.0f, 0), "On");
    EXPECT_EQ (host (flag).getValueForText (" yes "), 1.0f);
    EXPECT_EQ (host (flag).getValueForText ("0.2"), 0.0f);
}

TEST (TextAttachment, RandomSwitch)
{
    EXPECT_EQ (formatRandomSwitch (true), "RANDOM");
    EXPECT_EQ (formatRandomSwitch (false), "SHAPE");

    for (const char* on : { "random", " rnd ", "On", "1" })
        EXPECT_TRUE (parseRandomSwitch (on)) << on;

    // The vocabulary is narrower than that of parseBoolText: yes and 0.7 are on there but off
    // here.
    for (const char* off : { "shape", "yes", "0.7", "" })
        EXPECT_FALSE (parseRandomSwitch (off)) << off;
}

TEST (TextAttachment, ModulationRate)
{
    juce::NormalisableRange<float> range (0.0f, 100.0f);
    // The skew puts 6 Hz at the middle of the range, so positions and Hz are not proportional and
    // the expected values must go through the range.
    range.setSkewForCentre (6.0f);

    // Sync on: the division of the normalised position, in the generator's feel.
    const float atQuarter = range.convertFrom0to1 (7.0f / 13.0f);
    EXPECT_EQ (formatModRate (atQuarter, range, true, 2), "1/4T");
    EXPECT_EQ (formatModRate (atQuarter, range, true, 1), "1/4.");
    EXPECT_EQ (formatModRate (atQuarter, range, true, 0), "1/4");
    EXPECT_EQ (formatModRate (atQuarter, range, true, -1), "1/4");
    EXPECT_EQ (formatModRate (6.0, range, false, 2), "6.00HZ");

    // Typed divisions pick their length; the feel in the text is not used.
    EXPECT_NEAR (parseModRate ("1/16T", range, true), range.convertFrom0to1 (9.0f / 13.0f), 1.0e-4);
    EXPECT_NEAR (parseModRate ("1 BAR", range, true), range.convertFrom0to1 (5.0f / 13.0f), 1.0e-4);
    // Text that is no division is read as Hz even with sync on.
    EXPECT_DOUBLE_EQ (parseModRate ("2.5", range, true), 2.5);
    // With sync off the number reader stops at the slash, so 1/16 is 1 Hz.
    EXPECT_DOUBLE_EQ (parseModRate ("1/16", range, false), 1.0);
    EXPECT_DOUBLE_EQ (parseModRate ("0.05k", range, false), 50.0);
}

TEST (TextAttachment, FilterSlopeFollowsTheType)
{
    EXPECT_EQ (formatFilterSlope (10, 1), "NEG");
    EXPECT_EQ (formatFilterSlope (0, 1), "24dB");
    // A type of -1 uses the common slope names.
    EXPECT_EQ (formatFilterSlope (-1, 2), "48dB");
    EXPECT_EQ (formatFilterSlope (11, 0), "4STG");
    EXPECT_EQ (formatFilterSlope (17, 2), "BRIGHT");

    EXPECT_EQ (parseFilterSlope (10, "24dB"), 1);   // through the slope names as aliases
    // Names of the type's own list are matched as well, ignoring case.
    EXPECT_EQ (parseFilterSlope (10, "notch"), 2);
    EXPECT_EQ (parseFilterSlope (0, "48"), 2);
    EXPECT_EQ (parseFilterSlope (12, "x2"), 2);
    // The addresses are compared, not the contents: type 4 must return the shared list object
    // itself, type 13 another one.
    EXPECT_EQ (&filterSlopeOptions (4), &filterSlopeNameList());
    EXPECT_NE (&filterSlopeOptions (13), &filterSlopeNameList());
}

TEST (TextAttachment, CutToLength)
{
    const juce::String text (juce::CharPointer_UTF8 ("90\xc2\xb0 ok"));
    // The limit counts characters, not bytes: the degree sign takes two bytes in UTF-8 but one of
    // the three places.
    EXPECT_EQ (cutToLength (text, 3), juce::String (juce::CharPointer_UTF8 ("90\xc2\xb0")));
    // Zero and negative limits mean no limit.
    EXPECT_EQ (cutToLength (text, 0), text);
    EXPECT_EQ (cutToLength (text, -1), text);
    EXPECT_EQ (cutToLength (text, 50), text);
}

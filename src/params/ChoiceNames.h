#pragma once

#include <juce_core/juce_core.h>

// The item names of every choice parameter and the vocabulary shared by the editor's
// selectors, the FX display and the help texts. Each list is built once when the
// library loads and never changes; a choice parameter stores the index into its list,
// so the items and their order are part of every saved state.
namespace palix
{
extern const juce::StringArray voiceModeNames;
extern const juce::StringArray stealRuleNames;
extern const juce::StringArray sustainModeNames;
extern const juce::StringArray filterRoutingNames;
extern const juce::StringArray harmonicRandomiseNames;
extern const juce::StringArray operatorSourceNames;
extern const juce::StringArray tuneModeNames;
extern const juce::StringArray fixedMultiplierNames;
extern const juce::StringArray noiseColourNames;
extern const juce::StringArray pluckExciteNames;
extern const juce::StringArray linkSourceNames;
extern const juce::StringArray sampleLoopNames;
extern const juce::StringArray grainShapeNames;
extern const juce::StringArray wavetableModeNames;
extern const juce::StringArray wavetableNames;
extern const juce::StringArray modModeNames;
extern const juce::StringArray feelNames;
extern const juce::StringArray randomLawNames;
extern const juce::StringArray randomDistributionNames;
extern const juce::StringArray randomDrawNames;
extern const juce::StringArray filterTypeNames;
extern const juce::StringArray filterSlopeNames;
extern const juce::StringArray filterVowelNames;
extern const juce::StringArray filterStageNames;
extern const juce::StringArray noteNamesSharp;
extern const juce::StringArray noteNamesFlat;      // flat spellings, parallel to noteNamesSharp
extern const juce::StringArray scaleTypeNames;
extern const juce::StringArray scaleTypeLongNames; // alternative names, parallel to scaleTypeNames
extern const juce::StringArray scaleModeNames;
extern const juce::StringArray scaleDegreeNames;
extern const juce::StringArray chainOrderNames;
extern const juce::StringArray arpModeNames;
extern const juce::StringArray fxTypeNames;        // index = FX type code 0..25

// The nodes of the routing grid, named in the routing switches "fx.g" + source + destination.
constexpr int numRouteSources = 9;
constexpr int numRouteDestinations = 6;
extern const char* const routeSourceNames[numRouteSources];
extern const char* const routeDestinationNames[numRouteDestinations];
} // namespace palix

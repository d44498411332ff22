#pragma once

// The order of the note chain's three stages as the editor sees it: the stages 0 ARP, 1 CHORD,
// 2 SCALE, the six orders that "arp.order" names (the permutations in lexicographic order), and
// the reading, reordering and undoable writing of the order. Shared by the keyboard bar, the MIDI
// chain panel and the randomiser. Message thread.

#include "engine/voice/NoteChain.h"
#include "ui/keys/ParameterSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace varn
{
constexpr int numChainStages = 3;
constexpr int numChainOrders = palix::numChainOrders;
enum ChainStage : int
{
    chainStageArp = palix::stageArp,
    chainStageChord = palix::stageChord,
    chainStageScale = palix::stageScale
};

inline constexpr std::array<const char*, numChainStages> chainStageNames { "ARP", "CHORD", "SCALE" };

// The stage at each position 0..2 of each order 0..5: the note chain's own table, so that the
// editor shows the order the voices hear.
extern const std::array<std::array<int, numChainStages>, numChainOrders> arpOrderStages;

// "arp.order" as its raw value rounded and clamped to 0..5; 0 when the parameter is missing.
int readArpOrder (const juce::AudioProcessorValueTreeState& tree);
// The same from "arp.order" found once (findArpOrder), for a poll.
ParameterRef findArpOrder (const juce::AudioProcessorValueTreeState& tree);
int readArpOrder (const ParameterRef& order);

// The order that results from taking `stage` out of order `order` (clamped to 0..5) and inserting it
// at `position` (clamped to 0..2) between the two other stages, which keep their relative order;
// 0 when no order matches (a stage outside 0..2).
int reorderedArpOrder (int order, int stage, int position);

// The choice name of an order clamped to 0..5 ("ARP > CHORD > SCALE" ...).
juce::String arpOrderName (int order);

// Sets "arp.order" as one undo step named `undoName`, or "MIDI ORDER: " and the order's name when
// that is empty. The order is clamped to 0..5. False, and no step, when the parameter is missing or
// already holds the order.
bool setArpOrder (juce::AudioProcessorValueTreeState& tree, int order, const juce::String& undoName);
} // namespace varn

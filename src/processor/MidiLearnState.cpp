/*
 * Moves the controller table to and from its saved form. Restoring first parses the tree into a
 * list of valid mappings and then replaces the table under learnMutex, so parsing does not hold
 * the lock. Saving copies parameter ids out under the same lock.
 */
#include "processor/MidiLearn.h"

#include <cmath>
#include <vector>

namespace
{
// A controller number as the saved form holds it: an integer 0..127, written as digits
// (an attribute read from a document) or as a whole number. Anything else, including text
// such as "7x" or "", is -1, so that a malformed entry can never take over another
// controller's mapping.
int savedController (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
    {
        // Checked at 64 bits before narrowing; otherwise 4294967301 could turn into 5.
        const auto n = (juce::int64) v;
        return n >= 0 && n <= 127 ? (int) n : -1;
    }

    if (v.isDouble())
    {
        const double d = v;
        // 74.0 is accepted, 74.5 is not.
        return std::isfinite (d) && d >= 0.0 && d <= 127.0 && juce::exactlyEqual (d, std::floor (d)) ? (int) d : -1;
    }

    if (v.isString())
    {
        const auto text = v.toString().trim();
        // Three digits at most, so the conversion cannot overflow; "007" gives 7 and "128" gives
        // -1.
        if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
            return -1;
        const int n = text.getIntValue();
        return n <= 127 ? n : -1;
    }

    return -1;
}
} // namespace

std::vector<PALIXAudioProcessor::MidiMapping> PALIXAudioProcessor::readMidiMap (const juce::ValueTree& map)
{
    std::vector<MidiMapping> mappings;
    mappings.reserve ((size_t) map.getNumChildren());

    for (const auto& entry : map)
    {
        const int controller = savedController (entry.getProperty ("cc"));
        // Bad entries are dropped one by one and the rest still load.
        if (controller < 0)
            continue;

        const auto id = entry.getProperty ("param").toString();
        if (auto* parameter = id.isNotEmpty() ? parameters.getParameter (id) : nullptr)
            mappings.push_back ({ controller, parameter, (bool) entry.getProperty ("fan", false) });
    }
    return mappings;
}

void PALIXAudioProcessor::installMidiMap (const std::vector<MidiMapping>& mappings)
{
    const std::lock_guard<std::mutex> lock (learnMutex);
    for (auto& primary : ccPrimary)
        primary.store (nullptr);
    for (auto& extras : ccExtras)
        for (auto& slot : extras)
            slot.store (nullptr);

    // Order matters: an entry without "fan" replaces what its controller already holds, so a
    // primary must precede its further parameters.
    for (const auto& m : mappings)
        assignCcParameter (m.controller, m.parameter, m.further);
}

void PALIXAudioProcessor::restoreMidiMap (const juce::ValueTree& map)
{
    installMidiMap (readMidiMap (map));
    // The empty id marks a change to the map as a whole.
    runOnMessageThread ([] (PALIXAudioProcessor& p) { p.notifyMidiLearn ({}, -1); });
}

void PALIXAudioProcessor::gatherMidiMap (std::array<palix::StateMidiMapEntry, 128>& out)
{
    const std::lock_guard<std::mutex> lock (learnMutex);
    for (size_t cc = 0; cc < 128; ++cc)
    {
        auto& entry = out[cc];
        // Clears leftovers from an earlier use of the array, since empty slots are not written
        // below.
        entry = {};
        if (auto* primary = ccPrimary[cc].load())
            entry.param = primary->getParameterID();
        for (size_t k = 0; k < (size_t) numCcExtras; ++k)
            if (auto* extra = ccExtras[cc][k].load())
                entry.extras[k] = extra->getParameterID();
    }
}

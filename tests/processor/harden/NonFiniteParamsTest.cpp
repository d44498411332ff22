#include "HardenTestKit.h"
#include "support/Harness.h"

#include <bit>
#include <cmath>
#include <limits>

// Values that are not numbers, or lie outside 0..1, from the host: every parameter keeps a
// finite value in its range, nothing notifies without end, and the sound stays finite.
namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST (NonFiniteParams, EveryParameterTakesOnlyFiniteValues)
{
    varn::test::Harness h;
    auto& p = h.processor();
    h.render (512);

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        const float before = ranged->getValue();

        for (float v : { nan, inf, -inf, 2.0f, -1.0f })
        {
            // The host's paths: a plain set (VST3 processing) and a set that notifies (the edit controller).
            ranged->setValue (v);
            ranged->sendValueChangedMessageToListeners (v);
            ranged->setValueNotifyingHost (v);
            const float now = ranged->getValue();
            ASSERT_TRUE (std::isfinite (now)) << id << " " << v;
            ASSERT_GE (now, 0.0f) << id << " " << v;
            ASSERT_LE (now, 1.0f) << id << " " << v;
            ASSERT_TRUE (std::isfinite (p.parameters.getRawParameterValue (id)->load())) << id << " " << v;
        }

        // NaN keeps the last value of a continuous parameter; one with steps rounds it to one of
        // its values (a NaN's payload never takes it out of its range).
        ranged->setValueNotifyingHost (before);
        ranged->setValueNotifyingHost (nan);
        if (ranged->getNumSteps() == juce::AudioProcessor::getDefaultNumParameterSteps())
        {
            ASSERT_NEAR (ranged->getValue(), before, 1.0e-6f) << id;
        }
        ranged->setValueNotifyingHost (std::bit_cast<float> (0x7fc12345u));
        ASSERT_TRUE (std::isfinite (ranged->getValue())) << id;
        const float plain = ranged->convertFrom0to1 (ranged->getValue());
        ASSERT_GE (plain, ranged->getNormalisableRange().start) << id;
        ASSERT_LE (plain, ranged->getNormalisableRange().end) << id;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            ASSERT_GE (choice->getIndex(), 0) << id;
            ASSERT_LT (choice->getIndex(), choice->choices.size()) << id;
        }
        if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (ranged))
        {
            ASSERT_GE (integer->get(), integer->getRange().getStart()) << id;
            ASSERT_LE (integer->get(), integer->getRange().getEnd()) << id;
        }

        for (const char* text : { "nan", "inf", "-inf", "1e9999999999", "-1e9999999999", "" })
        {
            const float parsed = ranged->getValueForText (text);
            ASSERT_TRUE (std::isfinite (parsed)) << id << " '" << text << "'";
        }
    }

    harden::pumpMessages (100); // the tree takes the values on the message thread
    auto out = h.render (48000, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_TRUE (varn::test::allFinite (out));

    for (const auto& node : p.parameters.state)
        ASSERT_TRUE (std::isfinite ((double) node["value"])) << node["id"].toString();
}

TEST (NonFiniteParams, AStateWithValuesThatAreNotNumbersGivesTheDefaults)
{
    PALIXAudioProcessor p;
    p.setParameterPlain ("master.vol", 0.3f);
    const auto saved = harden::hostState (p);
    auto xml = palix::readStateChunk (saved.getData(), saved.getSize()).xml;
    ASSERT_NE (xml, nullptr);
    for (auto* node : xml->getChildByName ("PALIX")->getChildIterator())
        node->setAttribute ("value", node->getStringAttribute ("id") == "master.vol" ? "nan" : "1e9999999999");
    juce::MemoryBlock chunk;
    palix::writeStateChunk (*xml, chunk);

    p.setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_TRUE (std::isfinite (ranged->getValue())) << ranged->getParameterID();
    }
    auto* master = p.parameters.getParameter ("master.vol");
    EXPECT_EQ (master->getValue(), master->getDefaultValue());
}
} // namespace

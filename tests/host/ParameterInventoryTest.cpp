#include "HostFixture.h"
#include "../params/ExpectedInventory.h"

#include <set>

// The 933 parameters as a VST3 host sees them: the plug-in's own parameters come first,
// in layout order; the wrapper appends its bypass and MIDI controller parameters after them.
TEST_F (HostTest, ParameterInventoryAsTheHostSeesIt)
{
    const auto inventory = expected::build();
    const auto& params = session.instance()->getParameters();
    ASSERT_GE (params.size(), (int) inventory.params.size());

    std::set<juce::String> hostIds;
    for (auto* p : params)
        hostIds.insert (dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID());
    EXPECT_EQ ((int) hostIds.size(), params.size()) << "host parameter ids collide";

    for (const auto& e : inventory.params)
    {
        SCOPED_TRACE ("index " + juce::String (e.index).toStdString() + " " + e.id.toStdString());
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[e.index]);
        ASSERT_NE (p, nullptr);
        // The host knows a parameter by the 31-bit hash of its id.
        const auto hash = (juce::uint32) e.id.hashCode() & 0x7fffffffu;
        EXPECT_EQ (p->getParameterID(), juce::String (hash));
        EXPECT_EQ (p->getName (128), e.title);
        EXPECT_EQ (p->isAutomatable(), e.automatable);
        EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised, 1e-6);
        EXPECT_NEAR (p->getValue(), e.defaultNormalised, 1e-6);
        // The framework's int parameters are not discrete, so VST3 shows them as continuous.
        if (e.numSteps == 0 || e.kind == expected::Kind::Int)
            EXPECT_FALSE (p->isDiscrete());
        else
            EXPECT_EQ (p->getNumSteps(), e.numSteps);
    }

    // After them: the wrapper's bypass and one parameter per MIDI controller and channel.
    const int extra = params.size() - (int) inventory.params.size();
    EXPECT_EQ (extra, 1 + 16 * 130);
}

TEST_F (HostTest, SidechainIsAnInactiveAuxiliaryInput)
{
    auto* p = session.instance();
    ASSERT_EQ (p->getBusCount (true), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Sidechain");
    EXPECT_FALSE (p->getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (p->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p->getMainBusNumInputChannels(), 0);
}

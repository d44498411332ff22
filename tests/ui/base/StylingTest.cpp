// The component styling properties and the editor's scale for its size setting.
#include "ui/base/Styling.h"

#include <gtest/gtest.h>

namespace
{
TEST (UiScale, FixedFactorsAndTheRule)
{
    struct Row
    {
        int percent;
        float factor;
    };
    // The general rule is percent times 1.1 / 100: 125 gives 1.375 and 0 gives 0. The 90 row is
    // the exception, since the rule would give 0.99.
    const Row rows[] { { 75, 0.825f }, { 90, 1.0f }, { 100, 1.1f }, { 110, 1.21f }, { 125, 1.375f },
                       { 150, 1.65f }, { 175, 1.925f }, { 80, 0.88f }, { 200, 2.2f }, { 0, 0.0f } };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (varn::uiScaleForPercent (row.percent), row.factor) << row.percent;
    // 90 % is the design size exactly, not 0.99.
    EXPECT_EQ (varn::uiScaleForPercent (90), 1.0f);
}

TEST (StylingProperties, SharedNamesAndReaders)
{
    // Properties are looked up by these texts, and an unknown name reads as missing rather than
    // failing, so a changed spelling would go unnoticed without these checks.
    EXPECT_EQ (varn::stepperId().toString(), "stepper");
    EXPECT_EQ (varn::centerLabelId().toString(), "centerLabel");
    EXPECT_EQ (varn::labelWarnId().toString(), "labelWarn");
    EXPECT_EQ (varn::diagOpId().toString(), "diagOp");
    EXPECT_EQ (varn::srcIconId().toString(), "srcIcon");
    EXPECT_EQ (varn::litId().toString(), "lit");
    EXPECT_EQ (varn::varnLcdId().toString(), "varnLcd");
    EXPECT_EQ (varn::legendAboveId().toString(), "legendAbove");
    EXPECT_EQ (varn::ringFaceId().toString(), "ringFace");
    EXPECT_EQ (&varn::stepperId(), &varn::stepperId()); // made once

    juce::Slider knob;
    // Missing properties read as false, 0 and empty.
    EXPECT_FALSE (varn::flagProperty (knob, varn::stepperId()));
    EXPECT_FALSE (varn::flagProperty (knob, varn::props::bipolar));
    EXPECT_EQ (varn::intProperty (knob, varn::diagOpId()), 0);
    EXPECT_TRUE (varn::textProperty (knob, varn::centerLabelId()).isEmpty());
    // The readers return the same for a missing property as for a stored 0 or empty text;
    // hasProperty tells the two apart.
    EXPECT_FALSE (varn::hasProperty (knob, varn::props::stepperColour));

    // A number 1 reads as true; a text and a colour as what they hold.
    knob.getProperties().set (varn::props::bipolar, 1);
    // Stored but zero: the flag must follow the value, not the mere presence of the property.
    knob.getProperties().set (varn::labelWarnId(), 0);
    knob.getProperties().set (varn::centerLabelId(), "Q");
    // An opaque ARGB value is too large for a signed 32-bit int, so it is stored as int64. Read as
    // an int, the same bits are -19456; the cast to uint32 below brings back 0xffffb400.
    knob.getProperties().set (varn::props::stepperColour, static_cast<juce::int64> (0xffffb400));
    EXPECT_TRUE (varn::flagProperty (knob, varn::props::bipolar));
    EXPECT_FALSE (varn::flagProperty (knob, varn::labelWarnId()));
    EXPECT_EQ (varn::textProperty (knob, varn::centerLabelId()), "Q");
    EXPECT_EQ (static_cast<juce::uint32> (varn::intProperty (knob, varn::props::stepperColour)), 0xffffb400u);
}
} // namespace

// The watches of held presses ended all at once, as the editor's undo keys do: only those on
// controls inside the given component, each once and disarmed, also when an ending deletes
// another watch that was armed.
#include "ui/base/HideWatch.h"

#include <gtest/gtest.h>

#include <memory>

TEST (HideWatch, EndEveryPressEndsTheHeldPressesInsideOnly)
{
    juce::Component window, inside, outside;
    window.addChildComponent (inside);
    int insideEnds = 0, outsideEnds = 0, doomedEnds = 0;
    varn::HideWatch onInside { [&] { ++insideEnds; } }, onOutside { [&] { ++outsideEnds; } };
    auto doomed = std::make_unique<varn::HideWatch> ([&] { ++doomedEnds; });
    // The first ending deletes a watch armed after it: it is not called.
    varn::HideWatch deleting { [&] { doomed.reset(); } };

    deleting.arm (inside);
    doomed->arm (inside);
    onInside.arm (inside);
    onOutside.arm (outside);
    EXPECT_EQ (varn::HideWatch::endEveryPress (window), 2);
    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (doomedEnds, 0);
    EXPECT_EQ (insideEnds, 1);
    EXPECT_FALSE (onInside.isArmed());
    EXPECT_EQ (outsideEnds, 0);
    EXPECT_TRUE (onOutside.isArmed());

    EXPECT_EQ (varn::HideWatch::endEveryPress (window), 0) << "each press ends once";
    EXPECT_EQ (varn::HideWatch::endEveryPress (outside), 1) << "the control itself counts as inside";
    EXPECT_EQ (outsideEnds, 1);
}

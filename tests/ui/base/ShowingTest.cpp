// Whether a component shows, for the editor's polls: visibility through the parents, and the
// check that asks the window system about minimising only now and then but sees visibility
// and the window at once.
#include "ui/base/Showing.h"

#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
struct Tree
{
    Tree()
    {
        outer.addAndMakeVisible (middle);
        middle.addAndMakeVisible (inner);
        outer.setVisible (true);
    }
    juce::Component outer, middle, inner;
};
} // namespace

TEST (Showing, VisibleWithParentsLooksAtEveryParent)
{
    Tree t;
    // No window: visible all the way up counts (isShowing would say no).
    EXPECT_TRUE (varn::visibleWithParents (t.inner));
    EXPECT_FALSE (t.inner.isShowing());

    t.middle.setVisible (false);
    EXPECT_FALSE (varn::visibleWithParents (t.inner));
    EXPECT_TRUE (varn::visibleWithParents (t.outer));
    t.middle.setVisible (true);
    t.outer.setVisible (false);
    EXPECT_FALSE (varn::visibleWithParents (t.inner));
    t.outer.setVisible (true);
    t.inner.setVisible (false);
    EXPECT_FALSE (varn::visibleWithParents (t.inner));
}

TEST (Showing, TheCheckSeesVisibilityAndTheWindowAtOnce)
{
    Tree t;
    varn::ShowingCheck check;
    // Not on a window: not showing, as isShowing says.
    EXPECT_FALSE (check.isShowing (t.inner));

    varn::test::HeadlessWindow window;
    window.addAndMakeVisible (t.outer);
    EXPECT_TRUE (t.inner.isShowing());
    EXPECT_TRUE (check.isShowing (t.inner));

    // Between two asks of the window system every other change is seen on the next call.
    t.middle.setVisible (false);
    EXPECT_FALSE (check.isShowing (t.inner));
    t.middle.setVisible (true);
    EXPECT_TRUE (check.isShowing (t.inner));
    window.removeChildComponent (&t.outer);
    EXPECT_FALSE (check.isShowing (t.inner));
    window.addAndMakeVisible (t.outer);
    EXPECT_TRUE (check.isShowing (t.inner));

    // The same answers as isShowing for each component of the tree.
    for (auto* c : { &t.outer, &t.middle, &t.inner })
        EXPECT_EQ (check.isShowing (*c), c->isShowing());
}

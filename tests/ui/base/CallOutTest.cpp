// Call-outs inside the editor: where the box lives, what it blocks while it is open, how it
// goes away with its content; and the search for components by ID.
#include "ui/base/CallOut.h"

#include "ui/base/LookAndFeel.h"
#include "ui/base/Palette.h"

#include "params/BareProcessor.h"
#include "support/Gallery.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using varn::test::deliverPendingMessages;

// A small editor with three separate areas: a panel holding the button that call-outs point at, a
// keys strip with one key inside for the watched case, and another component that belongs to
// neither. The children are plain members, since addAndMakeVisible(Component&) takes no ownership.
struct Editor : juce::AudioProcessorEditor
{
    explicit Editor (BareProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setSize (500, 360);
        addAndMakeVisible (panel);
        panel.setBounds (40, 30, 300, 200);
        panel.addAndMakeVisible (button);
        // Positions are relative to the parent: with the panel at (40, 30) the button starts at
        // (90, 70) in the editor, and its centre is (120, 80).
        button.setBounds (50, 40, 60, 20);
        addAndMakeVisible (keys);
        keys.setBounds (0, 300, 500, 60);
        keys.addAndMakeVisible (key);
        key.setBounds (10, 10, 20, 40);
        addAndMakeVisible (other);
        other.setBounds (400, 30, 80, 80);
    }

    juce::Component panel, keys, key, other;
    juce::TextButton button;
};

// A content that reports when it is deleted.
struct Content : juce::Component
{
    // The size is set here because the call-out is laid out around its content; a test below
    // expects the frame to be 160 wide.
    explicit Content (bool& deleted) : deletedFlag (deleted) { setSize (160, 90); }
    ~Content() override { deletedFlag = true; }
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xffe2ddd9));
        g.setFont (juce::Font (juce::FontOptions (12.0f)));
        g.drawText ("POP-OVER", getLocalBounds(), juce::Justification::centred);
    }
    // Refers to a flag of the test, which can still be read once the content is gone. The
    // destructor writes through it, so the flag must outlive the content.
    bool& deletedFlag;
};

struct CallOut : ::testing::Test
{
    // Declared before the editor, which keeps a reference to it, so that it is built first and
    // destroyed last.
    BareProcessor processor;
    Editor editor { processor };
    bool contentDeleted = false;
};

TEST_F (CallOut, LivesInsideTheEditor)
{
    // The box deletes itself during a later message pass, so the test holds a SafePointer, which
    // turns null then, instead of a plain pointer that would dangle. The content is handed over
    // with the unique_ptr.
    juce::Component::SafePointer<juce::CallOutBox> box (
        varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), editor.button, editor.button.getLocalBounds(), nullptr));
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_EQ (box->getParentComponent(), &editor);
    EXPECT_FALSE (box->isOnDesktop());
    EXPECT_TRUE (box->isCurrentlyModal());
    // It points at the button: the area arrives in the editor's coordinates.
    const auto buttonInEditor = editor.getLocalArea (&editor.button, editor.button.getLocalBounds());
    // Both values are in the editor's coordinates: the box should be centred within 3 pixels of x
    // = 120 and start below y = 80. An area left in the button's own coordinates would put the
    // centre at x = 30.
    EXPECT_LT (std::abs (box->getBounds().getCentreX() - buttonInEditor.getCentreX()), 3);
    EXPECT_GT (box->getY(), buttonInEditor.getCentreY()); // below it, its arrow reaching up

    // Without a watched component everything outside the box is blocked.
    EXPECT_TRUE (editor.key.isCurrentlyBlockedByAnotherModalComponent());

    box->dismiss();
    // dismiss() just posts a message, so box and content are still there until the queue has run.
    deliverPendingMessages();
    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_TRUE (contentDeleted);
}

// With no editor among the target's parents the box goes to the topmost component, not to the
// direct parent, middle.
TEST_F (CallOut, TargetOutsideAnEditorUsesItsTopLevelComponent)
{
    juce::Component top, middle, target;
    top.setSize (400, 300);
    top.addAndMakeVisible (middle);
    middle.setBounds (20, 20, 200, 200);
    middle.addAndMakeVisible (target);
    target.setBounds (10, 10, 30, 20);

    auto* box = varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), target, target.getLocalBounds(), &target);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &top);
    box->dismiss();
    deliverPendingMessages();
    EXPECT_TRUE (contentDeleted);

    // No content: nothing is shown.
    EXPECT_EQ (varn::showCallOutInEditor (nullptr, target, {}, nullptr), nullptr);
    // The one child left is middle: the first box has been removed and the call without content
    // has added none.
    EXPECT_EQ (top.getNumChildComponents(), 1);
}

TEST_F (CallOut, WatchedComponentKeepsTheMouse)
{
    auto* shown = varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), editor.button, editor.button.getLocalBounds(), &editor.keys);
    // The cast reaches getWatchedComponent(), which juce::CallOutBox does not have.
    auto* box = dynamic_cast<varn::VarnCallOutBox*> (shown);
    ASSERT_NE (box, nullptr);
    juce::Component::SafePointer<juce::Component> safeBox (box);
    EXPECT_EQ (box->getParentComponent(), &editor);
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (box->getWatchedComponent(), &editor.keys);

    // The watched component and everything in it get events; the rest of the editor does not.
    EXPECT_TRUE (box->canModalEventBeSentToComponent (&editor.keys));
    // The key is a child of the watched strip, so this checks that the whole subtree is let
    // through, while the editor, a parent of the strip, stays blocked.
    EXPECT_TRUE (box->canModalEventBeSentToComponent (&editor.key));
    EXPECT_FALSE (box->canModalEventBeSentToComponent (&editor.other));
    EXPECT_FALSE (box->canModalEventBeSentToComponent (&editor));
    EXPECT_FALSE (editor.key.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (editor.button.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_TRUE (editor.other.isCurrentlyBlockedByAnotherModalComponent());

    // A click outside (after the box's first moments) dismisses it, and the click is consumed.
    juce::Thread::sleep (220);
    // The wait matters because JUCE's box ignores such attempts during its first 200 ms; without
    // it the box would stay open.
    box->inputAttemptWhenModal();
    EXPECT_NE (safeBox.getComponent(), nullptr); // dismissed asynchronously
    deliverPendingMessages();
    EXPECT_EQ (safeBox.getComponent(), nullptr);
    EXPECT_TRUE (contentDeleted);
    EXPECT_FALSE (editor.other.isCurrentlyBlockedByAnotherModalComponent());
}

TEST_F (CallOut, WatchedComponentThatGoesAwayIsNoLongerLetThrough)
{
    auto keys = std::make_unique<juce::Component>();
    editor.addAndMakeVisible (*keys);
    auto* box = dynamic_cast<varn::VarnCallOutBox*> (
        varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), editor.button, {}, keys.get()));
    ASSERT_NE (box, nullptr);
    auto* raw = keys.get();
    EXPECT_TRUE (box->canModalEventBeSentToComponent (raw));
    keys.reset();
    // The old address must not be used after the reset, so the question is put for another
    // component. It was never inside the watched one, and a box whose watched component is gone
    // must not let it through.
    EXPECT_FALSE (box->canModalEventBeSentToComponent (&editor.key));
    EXPECT_EQ (box->getWatchedComponent(), nullptr);
    box->exitModalState (0);
    deliverPendingMessages();
    EXPECT_TRUE (contentDeleted);
}

TEST_F (CallOut, ContentGoesAtOnceWithItsOwner)
{
    // With or without a watched component, owned by the target or by another component: when
    // the owner goes the content is deleted there and then and the box neither shows nor holds
    // the mouse; the box itself leaves at the next message-loop pass.
    for (const bool watchedKeys : { false, true })
        for (const bool ownerIsTarget : { true, false })
        {
            SCOPED_TRACE (juce::String (watchedKeys ? "watched" : "plain") + (ownerIsTarget ? ", target owns" : ", other owns"));
            // The four rounds share one fixture, so the flag is cleared; otherwise the previous
            // round's deletion would satisfy the check.
            contentDeleted = false;
            auto owner = std::make_unique<juce::Component>();
            editor.panel.addAndMakeVisible (*owner);
            owner->setBounds (100, 100, 40, 20);
            auto& target = ownerIsTarget ? *owner : static_cast<juce::Component&> (editor.button);
            // The last argument names the owner. When it is null the target takes that role, as
            // the getOwner() check below shows for both cases.
            juce::Component::SafePointer<juce::CallOutBox> box (varn::showCallOutInEditor (
                std::make_unique<Content> (contentDeleted), target, target.getLocalBounds(), watchedKeys ? &editor.keys : nullptr,
                ownerIsTarget ? nullptr : owner.get()));
            ASSERT_NE (box.getComponent(), nullptr);
            auto* frame = dynamic_cast<varn::CallOutFrame*> (box->getChildComponent (0));
            ASSERT_NE (frame, nullptr);
            EXPECT_EQ (frame->getOwner(), owner.get());
            EXPECT_EQ (frame->getBounds().getWidth(), 160); // the frame is the content's size

            // No messages are delivered between this line and the checks after it, so they see
            // what the owner's destruction does by itself. The box must still exist then, but
            // hidden and no longer modal.
            owner.reset();
            EXPECT_TRUE (contentDeleted);
            ASSERT_NE (box.getComponent(), nullptr);
            EXPECT_FALSE (box->isVisible());
            EXPECT_FALSE (box->isCurrentlyModal());
            EXPECT_FALSE (editor.other.isCurrentlyBlockedByAnotherModalComponent());
            deliverPendingMessages();
            EXPECT_EQ (box.getComponent(), nullptr);
            // The modal list is shared by the whole process, so a box left in it would go on
            // blocking components in the next round.
            EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        }
}

TEST_F (CallOut, AnOwnerCanCloseItsCallOutsFirst)
{
    bool otherDeleted = false;
    auto owner = std::make_unique<juce::Component>();
    editor.addAndMakeVisible (*owner);
    varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), editor.button, {}, nullptr, owner.get());
    // Another component's call-out stays open.
    juce::Component::SafePointer<juce::CallOutBox> kept (
        varn::showCallOutInEditor (std::make_unique<Content> (otherDeleted), editor.button, {}, &editor.keys));
    // Returns how many call-outs were closed. The second call gives 0 although no messages have
    // run in between, so a closed call-out stops counting at once, not when its box is deleted.
    EXPECT_EQ (varn::closeCallOutsOf (*owner), 1);
    EXPECT_TRUE (contentDeleted);
    EXPECT_FALSE (otherDeleted);
    EXPECT_EQ (varn::closeCallOutsOf (*owner), 0);
    deliverPendingMessages();
    owner.reset();
    ASSERT_NE (kept.getComponent(), nullptr);
    EXPECT_TRUE (kept->isVisible());
    // The content writes to otherDeleted, a local variable, when it is destroyed, so this box has
    // to be gone before the test returns.
    kept->dismiss();
    deliverPendingMessages();
    EXPECT_TRUE (otherDeleted);
}

TEST_F (CallOut, ADismissedCallOutLeavesItsOwnerAlone)
{
    // The frame stops listening when it goes first: the owner's end calls nothing of it.
    for (const bool watchedKeys : { false, true })
    {
        contentDeleted = false;
        auto owner = std::make_unique<juce::Component>();
        editor.addAndMakeVisible (*owner);
        juce::Component::SafePointer<juce::CallOutBox> box (varn::showCallOutInEditor (
            std::make_unique<Content> (contentDeleted), *owner, {}, watchedKeys ? &editor.keys : nullptr));
        ASSERT_NE (box.getComponent(), nullptr);
        box->dismiss();
        deliverPendingMessages();
        EXPECT_EQ (box.getComponent(), nullptr);
        EXPECT_TRUE (contentDeleted);
        EXPECT_EQ (varn::closeCallOutsOf (*owner), 0);
        // Box and frame no longer exist here; a frame still registered with the owner would be
        // called after its deletion.
        owner.reset();
        deliverPendingMessages();
    }
}

TEST_F (CallOut, Gallery)
{
    varn::VarnLookAndFeel lnf;
    editor.setLookAndFeel (&lnf);
    juce::Component::SafePointer<juce::CallOutBox> box (
        varn::showCallOutInEditor (std::make_unique<Content> (contentDeleted), editor.button, editor.button.getLocalBounds(), &editor.keys));
    ASSERT_NE (box.getComponent(), nullptr);
    for (const float scale : { 1.0f, 2.0f })
        varn::test::writeGallery ("callout", "in-editor", editor, scale, varn::chassis);
    box->dismiss();
    deliverPendingMessages();
    // The look-and-feel is local while the editor belongs to the fixture and lives longer, so it
    // is detached before it goes out of scope.
    editor.setLookAndFeel (nullptr);
}

// addChildComponent leaves the children invisible, so the search must not depend on visibility.
// The ID shared by a2 and b tells the orders apart: going level by level would find b first, going
// depth first finds a2.
TEST (FindDescendantById, DepthFirstInChildOrder)
{
    juce::Component root, a, a1, a2, b, b1;
    root.addChildComponent (a);
    root.addChildComponent (b);
    a.addChildComponent (a1);
    a.addChildComponent (a2);
    b.addChildComponent (b1);
    a2.setComponentID ("varnAuditionKeys");
    b.setComponentID ("varnAuditionKeys");
    b1.setComponentID ("deep");

    EXPECT_EQ (varn::findDescendantById (root, "varnAuditionKeys"), &a2); // a's subtree before b
    EXPECT_EQ (varn::findDescendantById (root, "deep"), &b1);
    EXPECT_EQ (varn::findDescendantById (root, "missing"), nullptr);
    root.setComponentID ("deep");
    EXPECT_EQ (varn::findDescendantById (root, "deep"), &b1); // the root itself is not searched
}
} // namespace

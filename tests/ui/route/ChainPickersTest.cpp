// The MIDI chain's blocks on the ROUTE page open the keyboard bar's pickers in a call-out at
// the block, and a picker still open when the host closes the editor goes with the editor.
#include "../editor/EditorFixture.h"

#include "support/MessagePump.h"
#include "ui/keys/ArpPicker.h"
#include "ui/keys/TilePicker.h"

namespace
{
class ChainPickers : public varn::test::EditorFixture
{
protected:
    varn::RoutePage& showRoute()
    {
        auto& ed = open();
        auto panes = ed.getPanes();
        panes.paneL = 1;
        ed.setPanes (panes, false);
        return ed.getRoutePage();
    }

    varn::KeyboardBar& bar() { return dynamic_cast<varn::KeyboardBar&> (editor->getKeyboardBar()); }

    // A press and release without movement in the middle of the block at a position.
    static void clickBlock (varn::MidiChainPanel& chain, int position)
    {
        const auto at = chain.blockArea (position).getCentre().toFloat();
        auto& c = static_cast<juce::Component&> (chain);
        c.mouseDown (varn::test::mouseEventAt (c, at, juce::ModifierKeys::leftButtonModifier));
        c.mouseUp (varn::test::mouseEventAt (c, at));
    }

    // The call-out boxes standing in the editor.
    std::vector<juce::CallOutBox*> openBoxes() const
    {
        std::vector<juce::CallOutBox*> boxes;
        for (auto* child : editor->getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                boxes.push_back (box);
        return boxes;
    }

    // The first component of the type inside the box, at any depth.
    template <typename Picker>
    static Picker* pickerIn (juce::Component& box)
    {
        for (auto* c : box.getChildren())
        {
            if (auto* p = dynamic_cast<Picker*> (c))
                return p;
            if (auto* p = pickerIn<Picker> (*c))
                return p;
        }
        return nullptr;
    }

    static int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
};
} // namespace

TEST_F (ChainPickers, APickerOpenWhenTheEditorClosesGoesWithIt)
{
    // Each stage's picker in turn, left open while the editor and then the processor go, as a
    // host does when the plug-in is removed; whatever the boxes held must be gone with them.
    for (int stage = 0; stage < 3; ++stage)
    {
        SCOPED_TRACE (stage);
        auto& page = showRoute();
        clickBlock (page.chain, stage); // in the default order ARP > CHORD > SCALE
        const auto boxes = openBoxes();
        ASSERT_EQ (boxes.size(), 1u);
        juce::Component::SafePointer<juce::Component> box (boxes.front());
        juce::Component::SafePointer<juce::Component> picker (
            stage == 0 ? static_cast<juce::Component*> (pickerIn<varn::ArpPicker> (*box))
                       : static_cast<juce::Component*> (pickerIn<varn::TilePicker> (*box)));
        ASSERT_NE (picker.getComponent(), nullptr);

        editor.reset();
        EXPECT_EQ (picker.getComponent(), nullptr);
        proc.reset();
        varn::test::deliverPendingMessages();
        EXPECT_EQ (box.getComponent(), nullptr);
        EXPECT_EQ (modalCount(), 0);
        proc = std::make_unique<PALIXAudioProcessor>();
    }
}

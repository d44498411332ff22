// The MIDI chain's blocks on the ROUTE page open the keyboard bar's pickers in a call-out at
// the block, and a picker still open when the host closes the editor goes with the editor.
#include "../editor/EditorFixture.h"
#include "../keys/KeysFixture.h"

#include "support/MessagePump.h"
#include "ui/keys/ArpPicker.h"
#include "ui/keys/MidiChainOrder.h"
#include "ui/keys/TilePicker.h"

namespace
{
// An editor on a scratch patches folder, so that the chord and scale libraries beside it start
// empty and can be written.
class ChainPickers : public varn::test::KeysFixture
{
protected:
    void SetUp() override
    {
        KeysFixture::SetUp();
        proc = std::make_unique<PALIXAudioProcessor>();
    }

    void TearDown() override
    {
        editor.reset();
        proc.reset();
        varn::test::deliverPendingMessages();
        KeysFixture::TearDown();
    }

    varn::NativeEditor& open()
    {
        editor.reset (dynamic_cast<varn::NativeEditor*> (proc->createEditor()));
        if (editor == nullptr)
            throw std::runtime_error ("createEditor did not make the editor");
        return *editor;
    }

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

    std::unique_ptr<PALIXAudioProcessor> proc;
    std::unique_ptr<varn::NativeEditor> editor;
};

juce::StringArray userTileNames (const varn::TilePicker& picker)
{
    juce::StringArray names;
    for (const auto& section : picker.getSections())
        if (section.header == "USER")
            for (const auto& tile : section.tiles)
                names.add (tile.name);
    return names;
}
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

TEST_F (ChainPickers, EachBlockOpensItsStagesPickerAtTheBlock)
{
    auto& page = showRoute();
    ASSERT_TRUE (varn::setArpOrder (proc->parameters, 5, {})); // SCALE > CHORD > ARP
    page.chain.refresh();
    // Saved since the bar read its libraries: the chain's pickers read them again.
    ASSERT_TRUE (varn::saveUserChord ("WIDE", { 7, 14, 0, 0, 0, 0 }, {}));
    ASSERT_TRUE (varn::saveUserScale ("ODD", 0x0a95, {}));

    for (int position = 0; position < 3; ++position)
    {
        const int stage = varn::arpOrderStages[5][(size_t) position];
        SCOPED_TRACE (varn::chainStageNames[(size_t) stage]);
        clickBlock (page.chain, position);
        const auto boxes = openBoxes();
        ASSERT_EQ (boxes.size(), 1u);
        auto& box = *boxes.front();
        EXPECT_TRUE (box.isCurrentlyModal());

        if (stage == varn::chainStageArp)
        {
            auto* arp = pickerIn<varn::ArpPicker> (box);
            ASSERT_NE (arp, nullptr);
            EXPECT_EQ (arp, bar().getOpenArpPicker());
        }
        else
        {
            auto* tiles = pickerIn<varn::TilePicker> (box);
            ASSERT_NE (tiles, nullptr);
            EXPECT_EQ (tiles->getTitle(), varn::chainStageNames[(size_t) stage]);
            EXPECT_TRUE (userTileNames (*tiles).contains (stage == varn::chainStageChord ? "WIDE" : "ODD"));
        }

        // The box points at the block: its arrow tip at the block's edge, over its middle.
        const auto block = editor->getLocalArea (&page.chain, page.chain.blockArea (position));
        const auto b = box.getBounds();
        EXPECT_TRUE (b.getX() <= block.getCentreX() && block.getCentreX() <= b.getRight()) << b.toString();
        EXPECT_FALSE (b.intersects (block.reduced (8))) << b.toString() << " " << block.toString();
        EXPECT_LT (juce::jmin (std::abs (b.getBottom() - block.getY()), std::abs (b.getY() - block.getBottom())), 8)
            << b.toString() << " " << block.toString();

        box.dismiss();
        varn::test::deliverPendingMessages();
        EXPECT_TRUE (openBoxes().empty());
    }
    EXPECT_EQ (modalCount(), 0);
}

// The editor notes which chain tool was asked for last and counts the chord and scale requests;
// while the bar keeps its pickers shut none opens, and any kind past the chord is the scales.
TEST_F (ChainPickers, TheBarKnowsTheLastToolAndCanKeepItsPickersShut)
{
    auto& page = showRoute();
    auto& keys = bar();
    EXPECT_EQ (keys.lastChainTool, -1);
    EXPECT_EQ (keys.chainToolRequests, 0);

    const auto area = page.chain.blockArea (0);
    struct Case
    {
        int kind;
        bool blocked;
        const char* title; // of the picker that opens, or none
        int requests;
    };
    const Case cases[] = {
        { 0, true, nullptr, 0 },   { 1, true, nullptr, 1 },      { 2, true, nullptr, 2 },
        { 0, false, "ARP", 2 },    { 1, false, "CHORD", 3 },     { 2, false, "SCALE", 4 },
        { 3, false, "SCALE", 5 },  { 7, false, "SCALE", 6 },     { -1, false, "SCALE", 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.kind << (c.blocked ? " blocked" : ""));
        keys.pickersBlocked = c.blocked;
        editor->openNoteTool (c.kind, &page.chain, area);
        EXPECT_EQ (keys.lastChainTool, c.kind);
        EXPECT_EQ (keys.chainToolRequests, c.requests);
        const auto boxes = openBoxes();
        if (c.title == nullptr)
        {
            EXPECT_TRUE (boxes.empty());
            EXPECT_EQ (keys.getOpenArpPicker(), nullptr);
            continue;
        }
        ASSERT_EQ (boxes.size(), 1u);
        if (c.kind == 0)
            EXPECT_NE (pickerIn<varn::ArpPicker> (*boxes.front()), nullptr);
        else
        {
            auto* tiles = pickerIn<varn::TilePicker> (*boxes.front());
            ASSERT_NE (tiles, nullptr);
            EXPECT_EQ (tiles->getTitle(), c.title);
        }
        boxes.front()->dismiss();
        varn::test::deliverPendingMessages();
    }

    // The bar's own ARP chip honours the switch too.
    keys.pickersBlocked = true;
    keys.showArpPicker (nullptr, {});
    EXPECT_TRUE (openBoxes().empty());
}

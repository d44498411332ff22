// The IMPORT WAVETABLE frame picker: frame selection by keys, strip, view drags and wheel; the
// strip's cells; hold-to-preview with the mouse and the space bar; the audition switched off on
// every way out; the imports and RETURN's default; silent frames; and its pictures.
#include "SourcePanelFixture.h"

#include "support/MessagePump.h"
#include "ui/osc/WaveFramePicker.h"

#include <cmath>

namespace
{
using varn::WaveFramePicker;

// A table of N frames of n samples; frame f is a sine of (f % 7) + 1 cycles, silent when asked.
std::shared_ptr<varn::wtio::Wavetable> makeTable (int N, int n = 2048, int silentFrame = -1)
{
    auto t = std::make_shared<varn::wtio::Wavetable>();
    t->frameSize = n;
    t->frameCount = N;
    t->name = "Sweep";
    t->samples.resize ((size_t) N * (size_t) n);
    for (int f = 0; f < N; ++f)
        for (int j = 0; j < n; ++j)
            t->samples[(size_t) f * (size_t) n + (size_t) j]
                = f == silentFrame ? 0.0f : 0.8f * std::sin (6.2831853f * (float) ((f % 7) + 1) * (float) j / (float) n);
    return t;
}

class WaveFramePickerTest : public varn::test::SourcePanelFixture
{
protected:
    WaveFramePicker& makePicker (std::shared_ptr<varn::wtio::Wavetable> table, int defaultAction = 0, bool withTable = true)
    {
        picker = std::make_unique<WaveFramePicker> (
            std::move (table), 0,
            [this] (int frame, const float* amps, const float*) {
                frameImports.push_back (frame);
                firstAmp = amps[0];
            },
            withTable ? std::function<void()> ([this] { ++tableImports; }) : std::function<void()>(), defaultAction);
        host->addAndMakeVisible (*picker);
        picker->setTopLeftPosition (0, 0);
        picker->setAuditionHandlers ([this] (const float* amps, const float*) { played.push_back (amps[0]); },
                                     [this] (bool on) { holds.push_back (on); },
                                     [this] (bool on) { modes.push_back (on); });
        picker->spaceKeyDown = [this] { return spaceDown; };
        return *picker;
    }

    void key (int code, bool shift = false)
    {
        picker->keyPressed (juce::KeyPress (code, shift ? juce::ModifierKeys::shiftModifier : 0, 0));
    }
    juce::MouseEvent at (float x, float y) { return varn::test::makeMouseEvent (*picker, { { x, y }, left }); }

    std::unique_ptr<WaveFramePicker> picker;
    std::vector<int> frameImports;
    int tableImports = 0;
    float firstAmp = -1.0f;
    std::vector<float> played;
    std::vector<bool> holds, modes;
    bool spaceDown = false;
};

TEST_F (WaveFramePickerTest, KeysStripAndDrags)
{
    auto& p = makePicker (makeTable (2));
    EXPECT_EQ (p.getWidth(), 304);
    EXPECT_EQ (p.getHeight(), 240);
    EXPECT_EQ (p.stripCells(), 2);
    key (juce::KeyPress::rightKey);
    EXPECT_EQ (p.getCurrentFrame(), 1);
    key (juce::KeyPress::rightKey);
    EXPECT_EQ (p.getCurrentFrame(), 1);
    key (juce::KeyPress::homeKey);
    EXPECT_EQ (p.getCurrentFrame(), 0);
    key (juce::KeyPress::endKey);
    EXPECT_EQ (p.getCurrentFrame(), 1);

    auto& big = makePicker (makeTable (256, 64));
    EXPECT_EQ (big.stripCells(), 32);
    EXPECT_EQ (big.stripFrame (1), 8);
    EXPECT_EQ (big.stripFrame (31), 255);
    key (juce::KeyPress::rightKey, true);
    EXPECT_EQ (big.getCurrentFrame(), 8);
    key (juce::KeyPress::endKey);
    key (juce::KeyPress::rightKey, true);
    EXPECT_EQ (big.getCurrentFrame(), 255);
    key (juce::KeyPress::leftKey, true);
    EXPECT_EQ (big.getCurrentFrame(), 247);

    // Dragging across the view: one frame per 6 px when 304 / N is smaller.
    key (juce::KeyPress::homeKey);
    big.mouseDown (at (100.0f, 60.0f));
    big.mouseDrag (at (100.0f + 6.0f * 10.0f, 60.0f));
    EXPECT_EQ (big.getCurrentFrame(), 10);
    big.mouseUp (at (100.0f, 60.0f));
    // The strip picks the frame under the mouse.
    big.mouseDown (at (3.0f + 149.0f, 140.0f));
    EXPECT_EQ (big.getCurrentFrame(), 128);
    big.mouseUp (at (0.0f, 0.0f));
    EXPECT_EQ (WaveFramePicker::targetAt ({ 140.0f, 170.0f }), WaveFramePicker::previewTarget);
    EXPECT_EQ (WaveFramePicker::targetAt ({ 100.0f, 160.0f }), WaveFramePicker::noTarget);
}

TEST_F (WaveFramePickerTest, HoldToPreviewWithSpace)
{
    auto& p = makePicker (makeTable (4));
    key (juce::KeyPress::spaceKey);
    EXPECT_TRUE (p.isPreviewHeld());
    EXPECT_EQ (holds, std::vector<bool> { true });
    key (juce::KeyPress::spaceKey); // held already: nothing
    EXPECT_EQ (holds.size(), 1u);
    spaceDown = true;
    EXPECT_FALSE (p.keyStateChanged (false)) << "still down: not consumed";
    EXPECT_TRUE (p.isPreviewHeld());
    // While held, a new frame is heard at once.
    const auto before = played.size();
    key (juce::KeyPress::rightKey);
    EXPECT_EQ (played.size(), before + 1);
    spaceDown = false;
    EXPECT_TRUE (p.keyStateChanged (false));
    EXPECT_FALSE (p.isPreviewHeld());
    EXPECT_EQ (holds, (std::vector<bool> { true, false }));

    // The mouse on PREVIEW keeps the tone when SPACE is let go meanwhile.
    p.mouseDown (at (140.0f, 175.0f));
    EXPECT_TRUE (p.isPreviewHeld());
    key (juce::KeyPress::spaceKey);
    p.keyStateChanged (false);
    EXPECT_TRUE (p.isPreviewHeld());
    p.mouseUp (at (140.0f, 175.0f));
    EXPECT_FALSE (p.isPreviewHeld());
}

TEST_F (WaveFramePickerTest, EveryWayOutEndsTheAudition)
{
    auto& p = makePicker (makeTable (3));
    p.beginAudition();
    EXPECT_TRUE (p.isAuditionOn());
    EXPECT_EQ (modes, std::vector<bool> { true });
    key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (p.isAuditionOn());
    EXPECT_EQ (modes, (std::vector<bool> { true, false }));

    // An import button pressed and released outside imports nothing.
    auto& q = makePicker (makeTable (3));
    q.beginAudition();
    q.mouseDown (at (50.0f, 200.0f));
    q.mouseUp (at (50.0f, 230.0f));
    EXPECT_TRUE (frameImports.empty());
    q.mouseDown (at (50.0f, 200.0f));
    q.mouseUp (at (52.0f, 205.0f));
    EXPECT_EQ (frameImports, std::vector<int> { 0 });
    EXPECT_NEAR (firstAmp, 1.0f, 1.0e-3f);
    EXPECT_FALSE (q.isAuditionOn());

    // RETURN does the default; the destructor switches a running audition off too.
    modes.clear();
    auto& r = makePicker (makeTable (3), 1);
    r.beginAudition();
    key (juce::KeyPress::returnKey);
    EXPECT_EQ (tableImports, 1);
    r.beginAudition();
    picker.reset();
    EXPECT_EQ (modes, (std::vector<bool> { true, false, true, false }));

    // Without a table import RETURN imports the frame.
    auto& s = makePicker (makeTable (3), 1, false);
    EXPECT_EQ (s.getDefaultAction(), 0);
    key (juce::KeyPress::returnKey);
    EXPECT_EQ (frameImports.size(), 2u);

    // Hiding it (the box closing) ends it as well.
    auto& t = makePicker (makeTable (3));
    t.beginAudition();
    host->setVisible (false);
    t.parentHierarchyChanged();
    EXPECT_FALSE (t.isAuditionOn());
    host->setVisible (true);
}

TEST_F (WaveFramePickerTest, SilentFramesAndGallery)
{
    auto& p = makePicker (makeTable (8, 2048, 1));
    p.beginAudition();
    key (juce::KeyPress::rightKey);
    EXPECT_TRUE (p.isSilent());
    EXPECT_EQ (played.back(), 0.0f) << "the keys play silence";
    p.startPreview();
    EXPECT_FALSE (p.isPreviewHeld());
    p.importSelected (0);
    EXPECT_TRUE (frameImports.empty());
    varn::test::writeGallery ("frame-picker", "silent-frame", p, 2.0f, varn::chassis);
    key (juce::KeyPress::rightKey);
    p.mouseMove (at (200.0f, 205.0f));
    varn::test::writeGallery ("frame-picker", "frame-3-hover-table", p, 2.0f, varn::chassis);
    key (juce::KeyPress::spaceKey);
    varn::test::writeGallery ("frame-picker", "previewing", p, 1.0f, varn::chassis);
    EXPECT_TRUE (regionTips (p)[""].startsWith ("PREVIEW"));
}

TEST_F (WaveFramePickerTest, OpenedForAnOperatorDrivesTheAuditionAndImports)
{
    auto& listen = proc().getAuditionPlayer();
    auto* opened = varn::openWaveFramePicker (proc(), *host, { 8, 42, 384, 107 }, makeTable (4), 1);
    ASSERT_NE (opened, nullptr);
    EXPECT_NE (opened->findParentComponentOfClass<juce::CallOutBox>(), nullptr);
    EXPECT_TRUE (listen.isListening());
    EXPECT_EQ (opened->getDefaultAction(), 0);
    opened->selectFrame (2, true);
    opened->importSelected (0);
    EXPECT_FALSE (listen.isListening());
    EXPECT_EQ (proc().undoManager.getUndoDescriptions()[0], utf8 ("Import wave: OSC B \xc2\xb7 Sweep \xc2\xb7 F3"));
    varn::test::deliverPendingMessages();

    // On a WAVETABLE operator RETURN imports the whole table; ESC leaves without a change.
    setPlain ("op.C.src", 7.0f);
    auto* second = varn::openWaveFramePicker (proc(), *host, { 8, 42, 384, 107 }, makeTable (4), 2);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getDefaultAction(), 1);
    second->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (listen.isListening());
    EXPECT_EQ (proc().undoManager.getUndoDescriptions()[0], utf8 ("Import wavetable: OSC C \xc2\xb7 Sweep"));
    varn::test::deliverPendingMessages();
}
} // namespace

namespace
{
TEST_F (WaveFramePickerTest, GoesWithTheSectionThatOpenedIt)
{
    // The section that opened the picker goes (the editor closes): the picker and its audition
    // end there and then, not at a later message-loop pass when the processor may be gone.
    auto section = std::make_unique<juce::Component>();
    host->addAndMakeVisible (*section);
    section->setBounds (0, 0, 400, 160);
    juce::Component::SafePointer<WaveFramePicker> opened (varn::openWaveFramePicker (proc(), *section, { 8, 42, 384, 107 }, makeTable (4), 1));
    ASSERT_NE (opened.getComponent(), nullptr);
    auto& listen = proc().getAuditionPlayer();
    EXPECT_TRUE (listen.isListening());
    section.reset();
    EXPECT_EQ (opened.getComponent(), nullptr);
    EXPECT_FALSE (listen.isListening());
    varn::test::deliverPendingMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace

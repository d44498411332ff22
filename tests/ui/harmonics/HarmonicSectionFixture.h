#pragma once

// A harmonic section as the MAIN page holds it (400 x 156), inside a headless window that owns
// the modulation store, over a scratch patches folder with its "Wavetables" folder beside it.
#include "support/Gallery.h"
#include "support/HeadlessWindow.h"
#include "support/MessagePump.h"
#include "WaveFilesFixture.h"

#include "engine/voice/BuiltInWavetables.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "ui/base/LookAndFeel.h"
#include "ui/base/ModAssignStore.h"
#include "ui/harmonics/HarmonicSection.h"

#include <gtest/gtest.h>

namespace varn::test
{
class SectionHost : public HeadlessWindow, public ModAssignHost, public juce::DragAndDropContainer
{
public:
    explicit SectionHost (PALIXAudioProcessor& p) : HeadlessWindow (400, 156), processor (p), store (p)
    {
        setLookAndFeel (look.get());
    }
    ~SectionHost() override { setLookAndFeel (nullptr); }
    ModAssignStore& getModAssignStore() override { return store; }
    PALIXAudioProcessor& getProcessor() override { return processor; }
    int getMidiMapRevision() override { return 1; }

    PALIXAudioProcessor& processor;
    ModAssignStore store;
    std::shared_ptr<VarnLookAndFeel> look = VarnLookAndFeel::getShared();
};

class HarmonicSectionFixture : public WaveFilesFixture
{
protected:
    void SetUp() override
    {
        WaveFilesFixture::SetUp();
        p = std::make_unique<PALIXAudioProcessor>();
        host = std::make_unique<SectionHost> (*p);
        section = std::make_unique<HarmonicSection> (*p);
        section->setBounds (0, 0, 400, 156);
        host->addAndMakeVisible (*section);
        // What the editor does when the processor changes a spectrum itself (undo, redo).
        p->onSpectrumChanged = [this] (int)
        {
            section->clearPushPending();
            section->pullHarmonics();
        };
        p->undoManager.clearUndoHistory();
    }

    void TearDown() override
    {
        p->onSpectrumChanged = nullptr;
        section.reset();
        host.reset();
        p.reset();
        WaveFilesFixture::TearDown();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = p->parameters.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // A value set as the host or an automation would set it.
    void hostSet (const juce::String& id, float plain)
    {
        auto& param = parameter (id);
        param.setValueNotifyingHost (param.convertTo0to1 (plain));
    }

    float plainValue (const juce::String& id)
    {
        auto& param = parameter (id);
        return param.convertFrom0to1 (param.getValue());
    }

    std::string undoSteps()
    {
        palix::commitParameterStep (p->parameters);
        return p->undoManager.getUndoDescriptions().joinIntoString (" | ").toStdString();
    }

    juce::String comboText() { return section->getWaveCombo().getText(); }

    void gallery (const juce::String& state, float scale = 1.0f)
    {
        writeGallery ("harmonics", state, *section, scale, juce::Colour (0xff101012));
    }

    std::unique_ptr<PALIXAudioProcessor> p;
    std::unique_ptr<SectionHost> host;
    std::unique_ptr<HarmonicSection> section;
};

// The items of a menu, depth first, as "id:text" with a trailing "*" when ticked and "-" when
// disabled; a submenu as "[name]" with its ticks.
inline juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add ("---");
        else if (item.isSectionHeader)
            out.add ("#" + item.text);
        else if (item.subMenu != nullptr)
            out.add ("[" + item.text + "]" + (item.isTicked ? "*" : ""));
        else
            out.add (juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : "") + (item.isEnabled ? "" : "-"));
    }
    return out;
}

inline const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace varn::test

#pragma once

// Choosing the impulse response of a REVERB unit in its IR algorithm: the chip on the strip
// that names the current response and opens the IR popup, the two step buttons beside it, and
// the listing of the IR folder they walk through. A slot's response is a path kept by the
// processor (empty = the built-in CHARACTER engine); every change is one undo step. The file
// is read by the processor on the message thread and handed to the audio thread ready to
// play. Message thread only.

#include "ui/base/AudioRefusal.h"
#include "ui/fx/strip/FxSlotStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace varn
{
// The file patterns of impulse responses, as the file chooser takes them.
const juce::String& irFilePatterns();

// Most files one listing takes (a larger folder is cut after the sort).
constexpr int maxIrListFiles = 1000;
// Most folder entries one listing looks at.
constexpr int maxIrScanEntries = 20000;

// The regular files (not folders, not below, not links) of the folder whose extension is .wav,
// .aif, .aiff or .flac in any case, sorted by full path compared in upper case. Hidden files and
// names that are not UTF-8 are left out (the IR menu says how many of the latter).
juce::Array<juce::File> listIrFilesIn (const juce::File& folder);
// The same for the IR folder beside the patches folder.
juce::Array<juce::File> listIrFiles();

// Full paths compared character by character after conversion to upper case.
bool irPathBefore (const juce::String& a, const juce::String& b);

// The name between the last folder separator and the last dot (everything after the last
// separator when no dot follows it), in upper case: "/x/my hall.wav" -> "MY HALL".
juce::String irDisplayName (const juce::String& path);

// The IR folder as the user reads it: the home folder shortened to "~".
juce::String irFolderWording (const juce::File& folder);
// "NO IRs IN " + the IR folder in upper case (the popup's entry and the steps' toast).
juce::String noIrFilesText();

// An open-file chooser titled "Load impulse response" for the IR patterns.
std::unique_ptr<juce::FileChooser> makeIrFileChooser (const juce::File& startFolder);

// The chip: a well with the caption and a small down arrow; any press opens the IR popup.
class FxSlotStrip::IrChip : public juce::Component, public tips::Regions
{
public:
    static constexpr juce::uint32 missingColour = 0xffffb400, arrowColour = 0xffa59e98;

    std::function<void()> onClick;
    std::function<juce::String()> textProvider;
    std::function<bool()> missingTest;
    // The slot plays a file that holds less than its header states.
    std::function<bool()> shortTest;
    // The slot's IR path and its loader's reason (empty while the file plays).
    std::function<juce::String()> pathProvider, reasonProvider;

    juce::String caption() const { return textProvider ? textProvider() : juce::String(); }
    bool missing() const { return missingTest && missingTest(); }
    bool endsEarly() const { return ! missing() && shortTest && shortTest(); }
    // Why the slot's file was refused although it is there and is audio, as a message tail;
    // empty when it plays, or is missing or not audio (those keep the MISSING texts). The
    // file is looked at once per path and reason.
    juce::String refusal();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void visitRegions (const Visitor& visit) override;

private:
    AudioTroubleMemo trouble;
};

// PREVIOUS IR (-1) or NEXT IR (+1): a well with a triangle; a click (press and release
// inside) steps once.
class FxSlotStrip::IrStep : public juce::Component, public tips::Regions
{
public:
    static constexpr juce::uint32 idleColour = 0xffc3bdb8;

    int direction = 1;
    std::function<void()> onStep;
    bool pressed = false, hover = false;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    void visitRegions (const Visitor& visit) override;
};
} // namespace varn

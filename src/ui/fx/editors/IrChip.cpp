/*
 * Lists the impulse-response files of one folder and lets a strip's slot move between them and the
 * built-in CHARACTER engine, by popup menu, file chooser or step buttons. All three ways go
 * through setIrFile, which makes the change one undoable action, and then through refreshIrState,
 * which brings the strip up to date. The chip keeps no copy of the slot's state: the callbacks
 * installed by initIrControls read it from the processor when caption, colour or help is needed.
 * Menu and steps share listIrFiles, so their order agrees. Code that runs after a menu, a chooser
 * or resolveAliasedType checks a SafePointer, because the strip may be gone by then.
 */
#include "ui/fx/editors/IrChip.h"

#include "engine/fx/FxSlot.h"
#include "params/FxParamDisplay.h"
#include "params/ParameterHelp.h"
#include "platform/FileAccess.h"
#include "platform/FolderListing.h"
#include "platform/TextRules.h"
#include "platform/UserFolders.h"
#include "processor/ModelFiles.h"
#include "processor/PluginProcessor.h"
#include "processor/UndoManager.h"
#include "processor/UndoableActions.h"
#include "ui/base/FeedbackLayer.h"
#include "ui/base/Fonts.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Palette.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

#include <algorithm>

namespace varn
{
namespace fxt = palix::fxtype;

// The static string outlives all callers, so returning a reference is sound. The same four
// extensions are spelled out again in listIrFilesIn, and the two lists have to change together or
// the chooser and the menu would disagree.
const juce::String& irFilePatterns()
{
    static const juce::String patterns { "*.wav;*.aif;*.aiff;*.flac" };
    return patterns;
}

bool irPathBefore (const juce::String& a, const juce::String& b)
{
    // Comparing in upper case puts "a.wav" before "B.wav"; a plain comparison would put capitals
    // first.
    const int order = a.toUpperCase().compare (b.toUpperCase());
    // Names that differ only in case (possible on case-sensitive disks) keep one fixed order.
    return order != 0 ? order < 0 : a.compare (b) < 0;
}

juce::Array<juce::File> listIrFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;
    // An unset or absent folder gives an empty list, which the menu and the steps answer with
    // noIrFilesText.
    if (folder == juce::File() || ! folder.isDirectory())
        return files;

    // Regular files only (links are not followed); names that are not UTF-8 never become files.
    int seen = 0;
    for (const auto& entry : palix::platform::listFolder (folder))
    {
        // Counted before the filters below, so a huge folder without any audio files also stops
        // after maxIrScanEntries entries.
        if (++seen > maxIrScanEntries)
            break;
        if (entry.kind != palix::platform::FolderEntry::Kind::file || entry.hidden)
            continue;
        if (outsidenames::hasExtension (entry.name, "wav;aif;aiff;flac"))
            files.add (palix::platform::childOf (folder, entry.name));
    }
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return irPathBefore (a.getFullPathName(), b.getFullPathName()); });
    // Cutting after the sort keeps the first names in order: with 1200 files, the 200 from index
    // 1000 on are dropped.
    if (files.size() > maxIrListFiles)
        files.removeRange (maxIrListFiles, files.size() - maxIrListFiles);
    return files;
}

juce::Array<juce::File> listIrFiles() { return listIrFilesIn (palix::irFolder()); }

juce::String irDisplayName (const juce::String& path)
{
    // Either separator ends the folder part, so a path written on another system reads the same.
    const int separator = std::max (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    // With no separator the index is -1, so the substring starts at 0 and takes the whole path.
    const auto name = path.substring (separator + 1);
    // The dot is looked for after the folder part is gone, so "/my.irs/hall" still gives "HALL".
    // The last dot counts: "hall.v2.wav" gives "HALL.V2".
    const int dot = name.lastIndexOfChar ('.');
    return outsidenames::markControls ((dot >= 0 ? name.substring (0, dot) : name).toUpperCase());
}

juce::String irFolderWording (const juce::File& folder)
{
    const auto home = palix::platform::userHomeFolder();
    // The home folder may be unknown, so that is tested before the path is made relative to it.
    // With home "/h/me", the folder "/h/me/irs" reads "~/irs".
    if (home != juce::File() && palix::platform::isInsideFolder (folder, home))
        return "~" + juce::File::getSeparatorString() + folder.getRelativePathFrom (home);
    return folder.getFullPathName();
}

juce::String noIrFilesText()
{
    const auto folder = palix::irFolder();
    // An unset folder has no path to print, so it gets its own wording, apart from a known folder
    // that holds no files.
    if (folder == juce::File())
        return "NO IRs: THE IR FOLDER CANNOT BE FOUND";
    return "NO IRs IN " + irFolderWording (folder).toUpperCase();
}

// This builds the dialog without opening it. onIrMenuResult stores the result in irChooser before
// launching, since an asynchronous chooser has to stay alive until its callback has run.
std::unique_ptr<juce::FileChooser> makeIrFileChooser (const juce::File& startFolder)
{
    return std::make_unique<juce::FileChooser> ("Load impulse response", startFolder, irFilePatterns());
}

//==============================================================================
// The chip and the steps

void FxSlotStrip::IrChip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    paintWell (g, getLocalBounds().toFloat().reduced (1.0f), wellTop, wellBot);

    // The clamps keep the width from going negative on a very narrow chip. At the placed width of
    // 134 it is 134 - 2 - 12 - 8 = 112, so the text spans x 7 to 119 and stays clear of the arrow,
    // which starts at 122.
    const float textWidth = std::max (std::max (std::max (w - 2.0f, 0.0f) - 12.0f, 0.0f) - 8.0f, 0.0f);
    drawSoftBoldText (g, caption(), { 7.0f, 1.0f, textWidth, h - 2.0f }, juce::Justification::centred,
                      missing() ? juce::Colour (missingColour) : accent, cachedFont (2, 8.0f, true, 0.02f), true);

    const float cx = w - 9.0f, top = (h - 2.0f) / 2.0f - 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 3.0f, top, cx + 3.0f, top, cx, top + 3.5f);
    g.setColour (juce::Colour (arrowColour));
    g.fillPath (arrow);
}

void FxSlotStrip::IrChip::mouseDown (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, hence the test.
    if (onClick)
        onClick();
}

// The answer is empty unless the slot is missing its file, so a refusal is a special case of
// missing(). The memo in `trouble` is keyed by path and reason, which makes this cheap enough for
// captions and help.
juce::String FxSlotStrip::IrChip::refusal()
{
    if (! missing() || ! reasonProvider || ! pathProvider)
        return {};
    // The reason is read once, so the text returned belongs to the same reason that was
    // classified.
    const auto reason = reasonProvider();
    return trouble.get (pathProvider(), reason) == AudioTrouble::refused ? reasonAsTail (reason) : juce::String();
}

void FxSlotStrip::IrChip::visitRegions (const Visitor& visit)
{
    const auto& sep = tipSeparator();
    juce::String help = "IR" + sep
                        + "impulse response for REVERB's IR algorithm: click to pick a file (CHARACTER = the "
                          "built-in room model)";
    // Refusal has to be tested before missing(): a refused file also counts as missing, and the
    // other order would hide the more exact text. endsEarly() excludes missing files itself.
    if (const auto why = refusal(); why.isNotEmpty())
        help = "IR REFUSED" + sep + why + ", so the built-in character reverb plays; click to pick another";
    else if (missing())
        help = "IR MISSING" + sep
               + "this preset's impulse-response file was not found, so the built-in character reverb plays; click "
                 "to pick another";
    else if (endsEarly())
        help = "IR SHORT" + sep
               + "the impulse-response file ends before the length its header states (cut short), so the part it "
                 "holds plays; click to pick another";
    visit (getLocalBounds(), caption(), help);
}

void FxSlotStrip::IrStep::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();
    paintWell (g, r.reduced (1.0f), wellTop, wellBot);

    const auto c = r.getCentre();
    // The sign of dx mirrors the triangle: for -1 the tip lies 2.5 px left of the centre and the
    // base 2.5 px right of it.
    const float dx = direction < 0 ? -2.5f : 2.5f;
    juce::Path arrow;
    arrow.addTriangle (c.x + dx, c.y, c.x - dx, c.y - 4.0f, c.x - dx, c.y + 4.0f);
    // Pressed wins over hover, since both are usually true during a click. Alpha 0xd9 is about 85
    // percent.
    g.setColour (pressed ? accent : hover ? accent.withAlpha ((juce::uint8) 0xd9) : juce::Colour (idleColour));
    g.fillPath (arrow);
}

void FxSlotStrip::IrStep::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void FxSlotStrip::IrStep::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    pressed = false;
    repaint();
}

void FxSlotStrip::IrStep::mouseDown (const juce::MouseEvent& e)
{
    // A right press leaves `pressed` false, so the matching mouseUp does not step.
    if (e.mods.isRightButtonDown())
        return;
    pressed = true;
    repaint();
}

void FxSlotStrip::IrStep::mouseUp (const juce::MouseEvent& e)
{
    // The flag is copied before it is cleared, because the repaint needs it down and the test
    // below needs its old value.
    const bool wasPressed = pressed;
    pressed = false;
    repaint();
    // The release goes to the component that was pressed even when the pointer has moved off it,
    // so the position is checked against the bounds. onStep comes last because a step can end with
    // the strip, and this button, deleted.
    const auto p = e.getPosition();
    if (wasPressed && p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight() && onStep)
        onStep();
}

juce::MouseCursor FxSlotStrip::IrStep::getMouseCursor() { return juce::MouseCursor::PointingHandCursor; }

void FxSlotStrip::IrStep::visitRegions (const Visitor& visit)
{
    const bool back = direction < 0;
    const auto help = juce::String (back ? "step back" : "step on")
                      + " through the impulse responses: CHARACTER (the built-in engine), then the files in "
                      + irFolderWording (palix::irFolder())
                      + " in the IR menu's order, wrapping round. Each click is one undo step";
    visit (getLocalBounds(), back ? "<" : ">",
           juce::String (back ? "PREVIOUS IR" : "NEXT IR") + tipSeparator() + toPlatformWording (help));
}

//==============================================================================
// The strip's side

void FxSlotStrip::initIrControls()
{
    // The callbacks capture the strip, which owns the chip and the steps. The controls are added
    // hidden; placeIrControls decides when they show.
    irChip = std::make_unique<IrChip>();
    irChip->onClick = [this] { showIrMenu(); };
    irChip->textProvider = [this] { return irChipText(); };
    irChip->missingTest = [this] { return processor.isFxIrMissing (slot); };
    irChip->shortTest = [this] { return processor.isFxIrShort (slot); };
    irChip->pathProvider = [this] { return processor.getFxIrPath (slot).path; };
    irChip->reasonProvider = [this] { return processor.getFxIrRefusal (slot); };
    addChildComponent (*irChip);
    for (int i = 0; i < 2; ++i)
    {
        auto& step = irSteps[(size_t) i];
        step = std::make_unique<IrStep>();
        step->direction = i == 0 ? -1 : 1;
        // The direction is copied into the callback, since the reference `step` ends with this
        // pass of the loop.
        step->onStep = [this, d = step->direction] { stepIr (d); };
        addChildComponent (*step);
    }
}

void FxSlotStrip::placeIrControls (bool shown)
{
    // initIrControls creates chip and steps together, so this one test covers the steps as well.
    if (irChip == nullptr)
        return;
    irChip->setBounds (33, 10, 134, 16);
    irSteps[0]->setBounds (169, 10, 16, 16);
    irSteps[1]->setBounds (187, 10, 16, 16);
    irChip->setVisible (shown);
    for (auto& step : irSteps)
        step->setVisible (shown);
}

juce::String FxSlotStrip::irChipText() const
{
    const auto path = processor.getFxIrPath (slot).path;
    if (path.isEmpty())
        return "IR: CHARACTER";
    if (! processor.isFxIrMissing (slot))
        return processor.isFxIrShort (slot) ? "IR SHORT" + juce::String::fromUTF8 (" \xc2\xb7 ") + irDisplayName (path)
                                            : "IR: " + irDisplayName (path);
    // The distinction between refused and missing is made by the chip, so without a chip the text
    // falls back to MISSING.
    const bool refused = irChip != nullptr && irChip->refusal().isNotEmpty();
    return juce::String (refused ? "IR REFUSED" : "IR MISSING") + juce::String::fromUTF8 (" \xc2\xb7 ") + irDisplayName (path);
}

// Compares the slot with what the strip showed last and does the costly work on a difference, so
// repeated calls without a change cost little.
void FxSlotStrip::refreshIrState()
{
    const auto caption = irChipText();
    if (caption != irCaption)
    {
        irCaption = caption;
        if (irChip != nullptr && irChip->isVisible())
            irChip->repaint();
    }

    const bool file = usesFileIr();
    if (file != fileIr)
    {
        // Stored before the updates below, so code they run already sees the new state.
        fileIr = file;
        updateKnobDimming();
        syncFromModel();
        repaint();
    }

    // Stays null for types other than reverb, which releases the wave held from before. Comparing
    // pointers is enough: sharedIr keeps the old wave alive, so a new one cannot turn up at the
    // same address.
    std::shared_ptr<const palix::IrWave> wave;
    if (listedType() == fxt::reverb)
        wave = processor.getFxSlotUnit (slot).getIrWave();
    if (wave != sharedIr)
    {
        sharedIr = std::move (wave);
        syncFromModel();
    }
}

// The ids are a contract with onIrMenuResult: 1 is the built-in engine, 2 browses, 3 shows the
// folder, 4 and 5 are disabled notes, and 100 + i is files[i]. JUCE reports 0 for a dismissed
// menu.
juce::PopupMenu FxSlotStrip::buildIrMenu (const juce::Array<juce::File>& files)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const auto path = processor.getFxIrPath (slot).path;
    menu.addSectionHeader ("IMPULSE RESPONSE");
    menu.addItem (1, "CHARACTER ENGINE", true, path.isEmpty());
    for (int i = 0; i < files.size(); ++i)
    {
        const auto full = files.getReference (i).getFullPathName();
        // The tick needs an exact path match, so a file chosen from outside the folder leaves the
        // list unticked.
        menu.addItem (100 + i, irDisplayName (full), true, full == path);
    }
    if (files.isEmpty())
        menu.addItem (4, noIrFilesText(), false, false);
    // Files whose names are not UTF-8 are not listed: the user learns how many, and why.
    if (const auto leftOut = outsidenames::leftOutLine (outsidenames::leftOutNamesIn (palix::irFolder())); leftOut.isNotEmpty())
        menu.addItem (5, leftOut, false, false);
    menu.addSeparator();
    menu.addItem (2, juce::String::fromUTF8 ("BROWSE\xe2\x80\xa6"));
    menu.addItem (3, "SHOW FOLDER");
    return menu;
}

void FxSlotStrip::showIrMenu()
{
    if (irChip == nullptr)
        return;
    const auto files = listIrFiles();
    // The menu answers later, when the strip may be deleted and the folder changed. The lambda
    // therefore holds a weak pointer and its own copy of the list, so id 100 + i still means the
    // file that was shown.
    juce::Component::SafePointer<FxSlotStrip> weak (this);
    buildIrMenu (files).showMenuAsync (juce::PopupMenu::Options()
                                           .withTargetComponent (irChip.get())
                                           .withTargetScreenArea (irChip->getScreenBounds()),
                                       [weak, files] (int id) { onIrMenuResult (weak, files, id); });
}

void FxSlotStrip::onIrMenuResult (juce::Component::SafePointer<FxSlotStrip> weak, const juce::Array<juce::File>& files,
                                  int id)
{
    if (weak == nullptr || id == 0)
        return;
    // Done just for choices that set the response at once; browsing leaves it until a file has
    // been picked. The pointer is tested again below because this call can cost the strip its
    // life.
    if (id == 1 || id >= 100)
        weak->resolveAliasedType();
    if (weak == nullptr)
        return;

    if (id == 1)
    {
        weak->setIrFile ({});
    }
    else if (id >= 100)
    {
        if (id - 100 < files.size())
            weak->setIrFile (files.getReference (id - 100).getFullPathName());
    }
    else if (id == 3)
    {
        const auto folder = palix::irFolder();
        if (folder.isDirectory())
            folder.revealToUser();
    }
    else if (id == 2)
    {
        // Replacing the chooser closes an earlier one that may still be open.
        weak->irChooser = makeIrFileChooser (palix::irFolder());
        weak->irChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                      [weak] (const juce::FileChooser& chooser)
                                      { onIrFileChosen (weak, chooser.getResult()); });
    }
    if (weak != nullptr)
    {
        weak->refreshIrState();
        weak->repaint();
    }
}

void FxSlotStrip::onIrFileChosen (juce::Component::SafePointer<FxSlotStrip> weak, const juce::File& chosen)
{
    if (weak == nullptr)
        return;
    // A path whose name is not UTF-8 goes no further than this check: the framework misreads it.
    if (! palix::platform::isOutsideTextUtf8 (chosen.getFullPathName()))
        showToast (*weak, "IR REFUSED" + juce::String::fromUTF8 (" \xc2\xb7 ")
                              + juce::String (outsidenames::notUtf8Reason).toUpperCase());
    else if (chosen != juce::File() && chosen.existsAsFile())
    {
        // Reached for an existing file only, so cancelling the chooser leaves the slot's type
        // alone.
        weak->resolveAliasedType();
        if (weak != nullptr)
            weak->setIrFile (chosen.getFullPathName());
    }
    if (weak != nullptr)
    {
        weak->refreshIrState();
        weak->repaint();
    }
}

void FxSlotStrip::setIrFile (const juce::String& path)
{
    const auto current = processor.getFxIrPath (slot);
    // The same file still goes through while the slot carries a relative path: the step binds
    // the slot to the absolute path.
    if (path == current.path && current.rel.isEmpty())
        return;
    const auto stepName = "FX: IR " + (path.isEmpty() ? juce::String ("CHARACTER") : irDisplayName (path));
    auto& um = processor.undoManager;
    // Runs before the named transaction opens, so what it commits stays out of the IR step.
    palix::commitParameterStep (tree);
    um.beginNamedTransaction (stepName);
    // The action carries the old absolute and relative paths for undo. The new relative path is
    // empty, the form the early return above recognises as already bound.
    um.perform (new FxIrAction (processor, slot, current.path, current.rel, path, {}));
    // Closes the named step, so later edits do not join it.
    um.beginUnnamedTransaction();

    // A file the user chose that was refused: the reason at once, not only in the chip's help.
    if (irChip == nullptr)
        return;
    // Has to follow perform: refusal() asks the processor for the path and reason that the new
    // file produced.
    if (const auto why = irChip->refusal(); why.isNotEmpty())
    {
        auto text = "IR REFUSED: " + why.toUpperCase();
        // A toast cuts what is wider than its cap (Barlow 8 bold, 24 px of margin, 360 px).
        if (cachedTextWidth (cachedFont (fontKind::barlow, 8.0f, true, 0.06f), text) + 24.0f > 360.0f)
            text = "IR REFUSED" + juce::String::fromUTF8 (" \xc2\xb7 ") + irDisplayName (path)
                   + juce::String::fromUTF8 (" \xc2\xb7 THE CHIP'S HELP SAYS WHY");
        showToast (*this, text);
    }
}

void FxSlotStrip::stepIr (int direction)
{
    const auto files = listIrFiles();
    if (files.isEmpty())
    {
        showToast (*this, noIrFilesText());
        return;
    }
    const int n = files.size();
    const auto path = processor.getFxIrPath (slot).path;
    // Position 0 is CHARACTER and files[i] is position i + 1. A path that is not in the list stays
    // at 0, so stepping on from it reaches the first file.
    int current = 0;
    for (int i = 0; i < n; ++i)
        if (files.getReference (i).getFullPathName() == path)
        {
            current = i + 1;
            break;
        }
    // The remainder keeps its sign in C++, hence the added n + 1. With three files, stepping back
    // from 0 gives -1, then 3, the last file; stepping on from 3 gives 0, CHARACTER.
    const int next = ((current + direction) % (n + 1) + n + 1) % (n + 1);

    juce::Component::SafePointer<FxSlotStrip> weak (this);
    resolveAliasedType();
    if (weak == nullptr)
        return;
    setIrFile (next == 0 ? juce::String() : files.getReference (next - 1).getFullPathName());
    refreshIrState();
    repaint();
}
} // namespace varn

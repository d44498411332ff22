// The MOD MATRIX popups (a row's source, a row's destination, a new row) and the short
// names of destinations.
#include "engine/voice/ModMatrix.h"
#include "params/ChoiceNames.h"
#include "params/FxParamDisplay.h"
#include "params/FxParameterHelp.h"
#include "processor/PluginProcessor.h"
#include "ui/osc/KeyMod.h"
#include "ui/route/ModMatrixPanel.h"

#include <array>
#include <utility>

namespace varn
{
namespace
{
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
// Built on first use and then kept, so it does not depend on the order in which static objects of
// different files are set up.
const juce::String& dotSeparator()
{
    static const juce::String s = utf8 (" \xc2\xb7 ");
    return s;
}
const juce::String& arrowSeparator()
{
    static const juce::String s = utf8 (" \xe2\x86\x92 ");
    return s;
}

// These letters are both shown in captions and built into parameter ids such as op.A.fb, out.A and
// mod.A.B, so they must match the ids' spelling.
const char* const opLetters[] = { "A", "B", "C", "D" };

// The key is the last part of a parameter id and the caption is what the popup shows. Plain
// character pointers let the tables be constexpr, which juce::String would not.
struct KeyCaption
{
    const char* key;
    const char* caption;
};

// The source groups of the source popup, each a half-open range of source indices.
constexpr std::array<std::pair<int, int>, 10> sourceGroups { {
    { 0, 4 }, { 4, 5 }, { 24, 25 }, { 5, 9 }, { 9, 13 }, { 25, 26 }, { 26, 28 }, { 28, 32 }, { 13, 16 }, { 16, 24 } } };

// The smooth pitch destination is not listed here; buildDestinationMenu adds it below a separator.
constexpr KeyCaption tuningItems[] = { { "coarse", "COARSE" }, { "fine", "FINE" }, { "oct", "OCT" },
                                       { "semi", "SEMI" },     { "semifine", "SEMI FINE" }, { "freq", "FREQ" } };
constexpr KeyCaption mainItems[] = { { "fb", "FEEDBACK" }, { "pan", "PAN" }, { "level", "LEVEL" },
                                     { "uni", "UNISON" },  { "det", "DETUNE" } };

// One submenu of the OSC menu: its caption, then pairs of parameter key and item caption.
struct SourceFamily
{
    juce::String caption;
    std::vector<std::pair<juce::String, juce::String>> items;
};

// The source types' own destinations of an oscillator, kept once made.
const std::vector<SourceFamily>& sourceFamilies()
{
    static const std::vector<SourceFamily> families {
        { "SAMPLE", { { "sstart", "START" } } },
        { "GRANULAR", { { "gpos", "POSITION" }, { "gspray", "SPRAY" }, { "gsize", "SIZE" }, { "gdensity", "DENSITY" },
                        { "gjitter", "JITTER" } } },
        { "WAVETABLE", { { "wtpos", "POS" }, { "wtwarp", "WARP" }, { "wtspread", "SPREAD" } } },
        { "FORMANT", { { "vowel", "VOWEL" }, { "fshift", "SHIFT" }, { "fres", "RES" }, { "breath", "BREATH" } } },
        { "PLUCK", { { "pdecay", "DECAY" }, { "pbright", "BRIGHT" }, { "ppick", "PICK" }, { "pstretch", "STRETCH" } } },
        { "NOISE", { { "crunch", "CRUNCH" }, { "tilt", "TILT" } } },
        { "AUDIO IN", { { "ingain", "IN GAIN" }, { "follow", "FOLLOW" } } },
    };
    return families;
}

// Longer captions than in the submenus, because a destination's name is also shown away from them:
// pdecay is DECAY inside PLUCK but PLUCK DECAY here. A key added to a menu table needs an entry
// here too, or its raw id is displayed.
constexpr KeyCaption operatorDisplayNames[] = {
    { "coarse", "COARSE" },        { "fine", "FINE" },           { "fb", "FEEDBACK" },
    { "pan", "PAN" },              { "level", "LEVEL" },         { "oct", "OCT" },
    { "semi", "SEMI" },            { "semifine", "SEMI FINE" },  { "freq", "FREQ" },
    { "uni", "UNISON" },           { "det", "DETUNE" },          { "pitch", "PITCH" },
    { "vowel", "VOWEL" },          { "gpos", "GRAIN POS" },      { "crunch", "NOISE CRUNCH" },
    { "tilt", "NOISE TILT" },      { "ingain", "IN GAIN" },      { "follow", "IN FOLLOW" },
    { "pdecay", "PLUCK DECAY" },   { "pbright", "PLUCK BRIGHT" }, { "ppick", "PLUCK PICK" },
    { "pstretch", "PLUCK STRETCH" }, { "fshift", "FORMANT SHIFT" }, { "fres", "FORMANT RES" },
    { "breath", "BREATH" },        { "sstart", "SAMPLE START" }, { "gspray", "GRAIN SPRAY" },
    { "gsize", "GRAIN SIZE" },     { "gdensity", "GRAIN DENSITY" }, { "gjitter", "GRAIN JITTER" },
    { "wtpos", "WT POS" },         { "wtwarp", "WT WARP" },      { "wtspread", "WT SPREAD" },
};

const char* operatorDisplayName (const juce::String& key)
{
    for (const auto& entry : operatorDisplayNames)
        if (key == entry.key)
            return entry.caption;
    return nullptr;
}

bool allDigits (const juce::String& s)
{
    // The empty check matters because containsOnly accepts an empty string; without it a bare "p"
    // would pass as an FX parameter key.
    return s.isNotEmpty() && s.containsOnly ("0123456789");
}

// The FX parameters a stored unit type never shows (its captions are kept for other uses).
bool hiddenFxParameter (int rawType, int k, bool synced)
{
    // k counts from 0 as in the ids p0 to p9. Type 15, for example, keeps p0 to p4 and hides the
    // rest.
    switch (rawType)
    {
        case 8: return k == 9;
        case 11: return k == 4;
        case 13:
        case 20: return k == 4;
        case 15: return k >= 5;
        case 16: return k == 6 || k == 9;
        case 17:
        case 24: return k == 9;
        // The one type here that depends on the sync switch: p8 and p9 appear only while it is on,
        // and p6 stays hidden either way.
        case 23: return k == 6 || (! synced && (k == 8 || k == 9));
        case 25: return k == 8 || k == 9;
        default: return false;
    }
}

float rawValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // A parameter that does not exist reads as 0, which buildDestinationMenu takes as an empty
    // slot or as sync off.
    const auto* value = tree.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

// A popup that has only separators (or nothing) in it.
bool hasNoItems (const juce::PopupMenu& menu)
{
    // Looks at the top level only, where a submenu counts as an item whatever it contains.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return false;
    return true;
}
} // namespace

//==============================================================================
juce::String destinationDisplayName (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    // Whole ids that do not follow the patterns below are looked up first.
    static const std::pair<const char*, std::pair<const char*, const char*>> fixed[] = {
        { "master.vol", { "MASTER", "VOL" } },       { "global.a4Hz", { "MASTER", "A4 TUNE" } },
        { "global.masterOct", { "MASTER", "OCTAVE" } }, { "global.masterSemi", { "MASTER", "SEMI" } },
        { "global.pitch", { "MASTER", "PITCH" } },   { "arp.rate", { "ARP", "RATE" } },
        { "arp.octaves", { "ARP", "OCTAVES" } },     { "arp.gate", { "ARP", "GATE" } },
        { "arp.swing", { "ARP", "SWING" } },
    };
    for (const auto& [fixedId, name] : fixed)
        if (id == fixedId)
            return juce::String (name.first) + dotSeparator() + name.second;

    // The remaining ids are told apart by their first part and the number of parts. For an empty
    // id parts[0] is an empty string, so no pattern matches and the id comes back as it is.
    juce::StringArray parts;
    parts.addTokens (id, ".", {});
    const auto& first = parts[0];

    // op.A.fb becomes OSC A, a dot and FEEDBACK. With an unknown key the tests go on and end at
    // the raw id.
    if (parts.size() == 3 && first == "op")
        if (const auto* label = operatorDisplayName (parts[2]))
            return "OSC " + parts[1] + dotSeparator() + label;
    if (parts.size() == 2 && first == "out")
        return "OUT " + parts[1];
    if (parts.size() == 3 && first == "mod")
        return "FM " + parts[1] + arrowSeparator() + parts[2];
    if (parts.size() == 3 && first == "filter")
    {
        const auto& n = parts[1];
        // Accepts two spellings of the filter number: F2 is used as it stands, while a bare number
        // counts from 0, so filter.1.cutoff and filter.F2.cutoff both read FILTER02.
        const auto number = n.startsWith ("F") ? n.substring (1) : juce::String (n.getIntValue() + 1);
        return "FILTER0" + number + dotSeparator() + (parts[2] == "res" ? juce::String ("RES") : parts[2].toUpperCase());
    }
    if (parts.size() == 3 && first == "fx")
    {
        // Slots count from 0 in the id and from 1 on screen: fx.3.mix is shown as slot 4.
        const auto slot = "FX " + juce::String (parts[1].getIntValue() + 1) + dotSeparator();
        const auto& key = parts[2];
        if (key == "mix")
            return slot + "MIX";
        if (key.startsWith ("p") && allDigits (key.substring (1)))
        {
            // What pN means depends on the unit in the slot, so the caption is resolved through
            // the tree. If there is no caption or the type is outside the name list, a plain
            // number is used: p2 becomes PARAM 3.
            const auto ref = resolveFxParamId (id, tree);
            if (ref.caption.isNotEmpty() && ref.type >= 0 && ref.type < palix::fxTypeNames.size())
                return slot + fxTypeDisplayName (ref.type).toUpperCase() + " " + ref.caption;
            return slot + "PARAM " + juce::String (key.substring (1).getIntValue() + 1);
        }
    }
    if (parts.size() == 3 && first == "harm")
        return "HARM " + parts[1] + dotSeparator() + "#" + parts[2];
    // An id that no pattern covers is returned unchanged, so the row still shows something that
    // identifies it.
    return id;
}

//==============================================================================
juce::String ModMatrixPanel::menuChoice (const juce::StringArray& ids, int result)
{
    // Menu results count from 1, so result 1 is ids[0]. A dismissed popup (0), the -1 of the empty
    // FX note and anything past the end give an empty string, which showMenuAt ignores.
    return result >= 1 && result <= ids.size() ? ids[result - 1] : juce::String();
}

void ModMatrixPanel::buildSourceMenu (juce::PopupMenu& menu, int row, juce::StringArray& ids) const
{
    // A row of -1 stands for a row still to be added: there is no current source and no
    // destination, so no source is disabled.
    const bool validRow = row >= 0 && row < store.size();
    const int current = validRow ? store.getRows()[(size_t) row].modIdx : -1;
    const auto destination = validRow ? store.getRows()[(size_t) row].target : juce::String();

    // Key tracking needs a destination that has a mapping for it. For a new row the destination is
    // not known yet, so the key source stays open here and buildDestinationMenu applies the check.
    bool keyAllowed = true;
    if (validRow)
        keyAllowed = destination.isNotEmpty()
                     && keyTrackMappingOf (store.getProcessor(), destination, false).kind != palix::ModScaleSpec::none;

    bool firstGroup = true;
    // The groups follow the popup's order, not the numeric one: source 24 comes straight after 4.
    // Together they cover 0 to 31 once each, so a new source must be added to a group to be
    // offered.
    for (const auto& [begin, end] : sourceGroups)
    {
        if (! firstGroup)
            menu.addSeparator();
        firstGroup = false;
        for (int i = begin; i < end; ++i)
        {
            // The id is stored before the item is added, so the list's new size is the item's
            // number and menuChoice can turn the result back into a source index.
            ids.add (juce::String (i));
            bool used = false;
            // A source that already drives this destination in another row is disabled, which
            // prevents the same pair from appearing twice. The row's own source is exempt and
            // stays ticked.
            if (destination.isNotEmpty() && i != current)
                for (const auto& r : store.getRows())
                    used = used || (r.modIdx == i && r.target == destination);
            menu.addItem (ids.size(), sourceNameOf (i), ! used && (i != modSource::key || keyAllowed), i == current);
        }
    }
}

void ModMatrixPanel::buildDestinationMenu (juce::PopupMenu& menu, juce::StringArray& ids, const juce::String& current,
                                           bool isKeyRow) const
{
    auto& processor = store.getProcessor();
    // Every destination goes through this helper, which keeps ids and item numbers in step. The
    // submenus share one list, so a number is unique across the whole popup. For a key row,
    // destinations without a key mapping are disabled but still take a number.
    const auto add = [&] (juce::PopupMenu& m, const juce::String& text, const juce::String& id)
    {
        ids.add (id);
        const bool enabled = ! isKeyRow || keyTrackMappingOf (processor, id, false).kind != palix::ModScaleSpec::none;
        m.addItem (ids.size(), text, enabled, id == current);
    };

    // Each submenu is filled completely before it is attached, because addSubMenu takes it by
    // value and later additions would be lost.
    juce::PopupMenu master;
    add (master, "VOL", "master.vol");
    master.addSeparator();
    add (master, "A4 TUNE", "global.a4Hz");
    add (master, "OCTAVE", "global.masterOct");
    add (master, "SEMI", "global.masterSemi");
    master.addSeparator();
    add (master, "PITCH (SMOOTH)", "global.pitch");
    menu.addSubMenu ("MASTER", master);

    juce::PopupMenu arp;
    add (arp, "RATE", "arp.rate");
    add (arp, "OCTAVES", "arp.octaves");
    add (arp, "GATE", "arp.gate");
    add (arp, "SWING", "arp.swing");
    menu.addSubMenu ("ARP", arp);

    for (const auto* letter : opLetters)
    {
        const auto prefix = juce::String ("op.") + letter + ".";
        juce::PopupMenu osc, tuning;
        for (const auto& item : tuningItems)
            add (tuning, item.caption, prefix + item.key);
        tuning.addSeparator();
        add (tuning, "PITCH (SMOOTH)", prefix + "pitch");
        osc.addSubMenu ("TUNING", tuning);
        for (const auto& item : mainItems)
            add (osc, item.caption, prefix + item.key);
        osc.addSeparator();
        for (const auto& family : sourceFamilies())
        {
            juce::PopupMenu sub;
            for (const auto& [key, caption] : family.items)
                add (sub, caption, prefix + key);
            osc.addSubMenu (family.caption, sub);
        }
        menu.addSubMenu (juce::String ("OSC ") + letter, osc);
    }

    juce::PopupMenu out;
    for (const auto* letter : opLetters)
        add (out, juce::String ("OUT ") + letter, juce::String ("out.") + letter);
    menu.addSubMenu ("OUT", out);

    juce::PopupMenu fm;
    for (const auto* a : opLetters)
        for (const auto* b : opLetters)
            if (a != b)
                add (fm, juce::String ("FM ") + a + arrowSeparator() + b, juce::String ("mod.") + a + "." + b);
    menu.addSubMenu ("FM", fm);

    for (int n = 0; n < 2; ++n)
    {
        juce::PopupMenu filter;
        // The id counts filters from 0 and the caption from 1, as destinationDisplayName does.
        const auto prefix = "filter." + juce::String (n) + ".";
        for (const auto* key : { "cutoff", "res", "drive", "mix", "pan" })
            add (filter, juce::String (key) == "res" ? juce::String ("RES") : juce::String (key).toUpperCase(), prefix + key);
        menu.addSubMenu ("FILTER0" + juce::String (n + 1), filter);
    }

    // The FX slots in use (and the slot of the current destination, even when emptied).
    const auto& params = tree();
    // Finds the slot and parameter that the row points at now. If current is not an FX id both
    // become -1, which matches no slot. The parameter number counts p0 as 1, hence the k + 1
    // below.
    int currentSlot = -1, currentParameter = -1;
    if (! palix::parseFxParamId (current.toStdString(), currentSlot, currentParameter))
        currentSlot = currentParameter = -1;

    juce::PopupMenu fx;
    for (int s = 0; s < 30; ++s)
    {
        const auto prefix = "fx." + juce::String (s) + ".";
        const int type = juce::roundToInt (rawValue (params, prefix + "type"));
        // Empty slots are skipped unless the row already points into one, so that its present
        // destination can still be shown ticked.
        if (type <= 0 && s != currentSlot)
            continue;
        const bool synced = rawValue (params, prefix + "sync") > 0.5f;

        juce::PopupMenu slot;
        add (slot, "MIX", prefix + "mix");
        // Taken from the resolved parameters and left at 0 for an emptied slot, which is then
        // titled EMPTY.
        int effectiveType = 0;
        for (int k = 0; k < 10; ++k)
        {
            const auto id = prefix + "p" + juce::String (k);
            const auto ref = resolveFxParamId (id, &params);
            if (type > 0)
                effectiveType = ref.type;
            // An emptied slot has no captions, so of p0 to p9 it lists only the current one. A row
            // on fx.4.p2 whose unit was removed finds MIX and PARAM 3 under FX 5.
            const auto caption = type > 0 ? ref.caption.toUpperCase() : juce::String();
            const bool isCurrent = s == currentSlot && currentParameter == k + 1;
            if (caption.isNotEmpty() && ! hiddenFxParameter (type, k, synced))
                add (slot, caption, id);
            else if (isCurrent)
                add (slot, "PARAM " + juce::String (k + 1), id);
        }
        const auto typeName = effectiveType >= 1 && effectiveType <= 25 ? fxTypeDisplayName (effectiveType) : juce::String ("EMPTY");
        fx.addSubMenu ("FX " + juce::String (s + 1) + dotSeparator() + typeName, slot);
    }
    // Without this the FX submenu would be empty. The note is disabled, and its id of -1 is not a
    // valid choice for menuChoice either.
    if (hasNoItems (fx))
        fx.addItem (-1, "NO FX IN THE POOL", false, false);
    menu.addSubMenu ("FX", fx);
}

//==============================================================================
void ModMatrixPanel::showMenuAt (juce::PopupMenu menu, juce::Rectangle<int> area, std::shared_ptr<juce::StringArray> ids,
                                 std::function<void (ModMatrixPanel&, const juce::String&)> onChoice)
{
    lastPopupArea = area;
    // The popup answers after this method has returned, so the answer shares ownership of ids and
    // holds the panel by SafePointer. If the panel has gone, or nothing was chosen, onChoice is
    // not called.
    auto answer = [safe = juce::Component::SafePointer<ModMatrixPanel> (this), ids, onChoice = std::move (onChoice)] (int result)
    {
        auto* panel = safe.getComponent();
        if (panel == nullptr)
            return;
        const auto choice = menuChoice (*ids, result);
        if (choice.isNotEmpty())
            onChoice (*panel, choice);
    };
    // When openMenu is set it takes the place of the real popup. It receives the area in the
    // panel's own coordinates, and the same answer function to call with the result.
    if (openMenu)
    {
        openMenu (std::move (menu), area, std::move (answer));
        return;
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (area)), std::move (answer));
}

// Does nothing without a row component at that index. The popup is placed over the left part of
// the row, 78 pixels wide.
void ModMatrixPanel::showRowSourceMenu (int row)
{
    auto* r = getRow (row);
    if (r == nullptr)
        return;
    auto ids = std::make_shared<juce::StringArray>();
    juce::PopupMenu menu;
    buildSourceMenu (menu, row, *ids);
    const auto b = r->getBounds();
    // The answer finds the row by its pair: the list may have changed while the popup was open.
    showMenuAt (std::move (menu), { b.getX() + 8, b.getY(), 78, b.getHeight() }, ids,
                [pair = ModAssign { r->source, r->destination }] (ModMatrixPanel& panel, const juce::String& choice)
                {
                    const int now = panel.indexOfPair (pair.modIdx, pair.target);
                    // If the pair is no longer in the list the choice is dropped, so another row
                    // that has moved into the old position is not changed by mistake.
                    if (now >= 0)
                        panel.setRowSource (now, choice.getIntValue());
                });
}

// Serves two cases. With an existing row it changes that row's destination and newSource is
// ignored; without one it picks the destination of a new row for newSource.
void ModMatrixPanel::showDestinationMenu (int row, int newSource)
{
    auto* r = getRow (row);
    const auto current = r != nullptr ? r->destination : juce::String();
    const bool isKeyRow = r != nullptr ? r->source == modSource::key : newSource == modSource::key;

    auto ids = std::make_shared<juce::StringArray>();
    juce::PopupMenu menu;
    buildDestinationMenu (menu, *ids, current, isKeyRow);

    // Without a row there is nothing to point at, so the popup opens from a small area at the
    // middle of the panel, level with the first row.
    juce::Rectangle<int> area { getWidth() / 2, firstRowY, 2, 2 };
    if (r != nullptr)
    {
        const auto b = r->getBounds();
        area = { b.getRight() - 190, b.getY(), 128, b.getHeight() };
    }
    const bool forRow = r != nullptr;
    // Copied now, because the row component may be gone when the answer comes. For a new row only
    // the source is used, as the target is still empty.
    const ModAssign pair { forRow ? r->source : newSource, current };
    showMenuAt (std::move (menu), area, ids, [forRow, pair] (ModMatrixPanel& panel, const juce::String& id)
                {
                    // A row of -1 tells setRowDestination to add a row. An existing row is found
                    // again by its pair, and the -1 passed as its source is not used.
                    if (! forRow)
                        panel.setRowDestination (-1, pair.modIdx, id);
                    else if (const int now = panel.indexOfPair (pair.modIdx, pair.target); now >= 0)
                        panel.setRowDestination (now, -1, id);
                });
}

void ModMatrixPanel::showAddRowMenu (int source)
{
    // With a known source the first step is skipped. Otherwise two popups follow each other: the
    // answer to the source popup opens the destination popup, and a row is added only after the
    // second choice.
    if (source >= 0)
    {
        showDestinationMenu (-1, source);
        return;
    }
    auto ids = std::make_shared<juce::StringArray>();
    juce::PopupMenu menu;
    buildSourceMenu (menu, -1, *ids);
    // The place just below the last row, counted from the scroll position: 10 rows with row 4 at
    // the top give k = 6.
    const int k = rowCount() - firstVisibleRow;
    const juce::Rectangle<int> area { 0, firstRowY + rowPitch * k, usableWidth(), rowHeight };
    showMenuAt (std::move (menu), area, ids, [] (ModMatrixPanel& panel, const juce::String& choice)
                { panel.showDestinationMenu (-1, choice.getIntValue()); });
}

bool ModMatrixPanel::setRowSource (int row, int source)
{
    // Checked here because the row is used as an index right after. The text handed to the store
    // pairs the new source's name with the unchanged destination's.
    if (row < 0 || row >= store.size())
        return false;
    const auto& assign = store.getRows()[(size_t) row];
    return store.setSource (row, source, sourceNameOf (source) + " > " + destinationDisplayName (assign.target, &tree()));
}

bool ModMatrixPanel::setRowDestination (int row, int source, const juce::String& id)
{
    // The name is made from the new id before the cases split, since both adding and changing need
    // it. A negative row adds one, a row past the end fails, and a valid row keeps its source,
    // whatever the source argument says.
    const auto name = destinationDisplayName (id, &tree());
    if (row < 0)
        return store.addRowNamed (source, id, sourceNameOf (source) + " > " + name);
    if (row >= store.size())
        return false;
    return store.setTarget (row, id, sourceNameOf (store.getRows()[(size_t) row].modIdx) + " > " + name);
}

// A row is identified by source and destination together, and the first match counts. The popup
// answers use this because an index kept from before could point at a different row by then.
int ModMatrixPanel::indexOfPair (int source, const juce::String& target) const
{
    const auto& list = store.getRows();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].modIdx == source && list[i].target == target)
            return (int) i;
    return -1;
}
} // namespace varn

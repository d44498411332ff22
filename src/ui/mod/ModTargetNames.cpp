// Short labels of modulation targets, as the ASSIGNMENTS rail and its undo names show them.
#include "params/FxParameterHelp.h"
#include "ui/mod/ModSection.h"

#include <map>

namespace varn
{
namespace
{
// Text shorter than length passes through whole, because substring stops at the end of the string:
// "pan" cut to 4 gives "PAN".
juce::String upperCut (const juce::String& s, int length)
{
    return s.toUpperCase().substring (0, length);
}

// Keyed by the last token of an "op.X.name" id, in the id's own spelling, since the lookup is
// exact. A token without an entry falls back to its first four letters. An entry is essential
// where that cut would collide: "semifine" would read "SEMI", the same as "semi", so it is listed
// as "SFIN".
const std::map<juce::String, juce::String>& operatorShortForms()
{
    static const std::map<juce::String, juce::String> table {
        { "coarse", "CRS" },   { "fine", "FINE" },     { "fb", "FB" },        { "pan", "PAN" },     { "level", "LVL" },
        { "oct", "OCT" },      { "semi", "SEMI" },     { "semifine", "SFIN" }, { "freq", "FRQ" },   { "pitch", "PTCH" },
        { "uni", "UNI" },      { "det", "DET" },       { "vowel", "VOW" },    { "gpos", "GPOS" },   { "crunch", "CRUN" },
        { "tilt", "TILT" },    { "ingain", "GAIN" },   { "follow", "FLW" },   { "pdecay", "DCY" },  { "pbright", "BRT" },
        { "ppick", "PICK" },   { "pstretch", "STRC" }, { "fshift", "SHFT" },  { "fres", "RES" },    { "breath", "BRTH" },
        { "sstart", "SSTR" },  { "gspray", "SPRY" },   { "gsize", "SIZE" },   { "gdensity", "DENS" }, { "gjitter", "JIT" },
        { "wtpos", "WPOS" },   { "wtwarp", "WARP" },   { "wtspread", "WSPR" }
    };
    return table;
}

// Keyed by the full caption, so an entry stops matching once the caption is reworded. It also
// keeps neighbours apart: "LO-MID" and "LO-MID HZ" would both be squeezed to "LOMI", but are
// listed as "LMID" and "LMHZ".
const std::map<juce::String, juce::String>& fxCaptionShortForms()
{
    static const std::map<juce::String, juce::String> table {
        { "PREDELAY", "PRED" }, { "FEEDBACK", "FDBK" }, { "RESONANCE", "RES" },  { "SEMITONES", "SEMI" },
        { "AM FREQ", "AMHZ" },  { "AM DEPTH", "AMDP" }, { "BASS MONO", "BMON" }, { "HI-CUT", "HCUT" },
        { "PING-PONG", "PING" }, { "PRE-FILT", "PREF" }, { "POST-FILT", "PSTF" }, { "LOW HZ", "LOHZ" },
        { "LO-MID HZ", "LMHZ" }, { "HI-MID HZ", "HMHZ" }, { "HIGH HZ", "HIHZ" },  { "LO-MID", "LMID" },
        { "HI-MID", "HMID" },   { "LOW END", "LEND" },  { "HIGH END", "HEND" },  { "KEYTRACK", "KEY" },
        { "THRESH", "THR" },    { "RELEASE", "REL" },   { "ATTACK", "ATK" },     { "SUSTAIN", "SUS" },
        { "CEILING", "CEIL" },  { "CUTOFF", "CUT" },    { "AMOUNT", "AMT" },     { "WARMTH", "WARM" },
        { "STEREO", "STER" },   { "STAGES", "STGS" },   { "MANUAL", "MAN" },     { "OFFSET", "OFFS" },
        { "WINDOW", "WIN" },    { "UPWARD", "UPW" },    { "CENTER", "CNTR" },    { "DECAY", "DCY" },
        { "DELAY", "DLY" },     { "DEPTH", "DPTH" },    { "DRIVE", "DRV" },      { "SHIFT", "SHFT" },
        { "SPEED", "SPD" },     { "WIDTH", "WDTH" },    { "PHASE", "PHS" },      { "NOISE", "NOIS" },
        { "SHAPE", "SHP" },     { "SLOPE", "SLP" },     { "RATIO", "RAT" },      { "EARLY", "ERLY" }
    };
    return table;
}
} // namespace

juce::String abbreviateFxCaption (const juce::String& caption)
{
    const auto& table = fxCaptionShortForms();
    if (const auto it = table.find (caption); it != table.end())
        return it->second;
    // Spaces and hyphens go before the cut so that they do not use up any of the four letters:
    // "LOW CUT" becomes "LOWCUT", then "LOWC".
    const auto squeezed = caption.removeCharacters (" -");
    return squeezed.length() > 4 ? squeezed.substring (0, 4) : squeezed;
}

// Tries the fixed ids first, then the pattern of the dotted id by its first token and its token
// count. The tree is needed for FX ids alone. An id that fits no pattern still gets a label, so
// callers need no failure case.
TargetShortName modTargetShortName (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    // These ids have two tokens and no matching pattern below; without an entry "global.pitch"
    // would come out as "GLOBAL.PITCH" with no group.
    static const std::map<juce::String, TargetShortName> fixed {
        { "master.vol", { "MST", "VOL" } },        { "global.a4Hz", { "MST", "A4" } },
        { "global.masterOct", { "MST", "OCT" } },  { "global.masterSemi", { "MST", "SEMI" } },
        { "global.pitch", { "MST", "PTCH" } },     { "arp.rate", { "ARP", "RATE" } },
        { "arp.octaves", { "ARP", "OCT" } },       { "arp.gate", { "ARP", "GATE" } },
        { "arp.swing", { "ARP", "SWNG" } }
    };
    if (const auto it = fixed.find (id); it != fixed.end())
        return it->second;

    const auto parts = juce::StringArray::fromTokens (id, ".", {});
    // An empty id gives no tokens; it then matches no pattern and ends as an empty group and name.
    const auto& first = parts.size() > 0 ? parts[0] : juce::String();
    if (parts.size() == 3 && first == "op")
    {
        const auto& forms = operatorShortForms();
        const auto it = forms.find (parts[2]);
        // For example "op.A.wtpos" gives "A" and "WPOS", while an unlisted "op.A.attack" would
        // give "A" and "ATTA".
        return { parts[1], it != forms.end() ? it->second : upperCut (parts[2], 4) };
    }
    if (parts.size() == 2 && first == "out")
        return { parts[1], "OUT" };
    if (parts.size() == 3 && first == "mod")
        return { "FM", parts[1] + juce::String::fromUTF8 ("\xe2\x86\x92") + parts[2] };
    if (parts.size() == 3 && first == "filter")
    {
        const auto& which = parts[1];
        // Both spellings of a filter lead to the same group: "F1" is kept as it is, while a
        // zero-based "0" is raised by one to "F1".
        const auto group = which.startsWith ("F") ? "F" + which.substring (1) : "F" + juce::String (which.getIntValue() + 1);
        return { group, upperCut (parts[2], 3) };
    }
    if (parts.size() == 3 && first == "fx")
    {
        // FX slots count from 0 in the id and from 1 in the label, so "fx.2.x" belongs to "FX3".
        // The name is the shortened knob caption; when none is resolved, the id's last token is
        // cut instead.
        const auto caption = resolveFxParamId (id, tree).caption;
        return { "FX" + juce::String (parts[1].getIntValue() + 1),
                 caption.isNotEmpty() ? abbreviateFxCaption (caption) : upperCut (parts[2], 4) };
    }
    if (parts.size() == 3 && first == "harm")
        return { parts[1], "H" + upperCut (parts[2], 3) };
    // The empty group makes modTargetLabel leave out the separator.
    return { {}, id.toUpperCase() };
}

juce::String modTargetLabel (const juce::String& id, const juce::AudioProcessorValueTreeState* tree)
{
    const auto s = modTargetShortName (id, tree);
    return s.group.isNotEmpty() ? s.group + juce::String::fromUTF8 ("\xc2\xb7") + s.name : s.name;
}
} // namespace varn

/*
 * Renders the template pictures and the README for faceplate authors and writes them into a
 * folder. writeFaceplateTemplates drives the rest: it checks the three targets, makes the folder,
 * renders and saves one picture per height, then writes the text. Drawing happens in the strip's
 * own units under a scale of 2, so the coordinates here are half the pixel positions in the file.
 * The layout numbers are literals, so the boxes have to be moved by hand when the strip's layout
 * changes.
 */
#include "ui/fx/strip/FaceplateTemplates.h"
#include "platform/FileAccess.h"

#include "engine/fx/FxMappings.h"
#include "params/FxParamDisplay.h"
#include "ui/base/Fonts.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// A sixth of the display's width of 314, so six knob columns span exactly the display box, from 29
// to 343.
constexpr float knobColumn = 52.333332f;
const juce::Colour red { 0xffd04040 }, blue { 0xff40a0e0 }, green { 0xff40c080 }, yellow { 0xffe0c040 };

juce::Font templateFont() { return cachedFont (2, 8.0f, true, 0.04f); }

// The unit names as the FX page shows them, in type order: the units a user can add (the
// ones stored under another unit's name are left out), each name once.
juce::StringArray faceplateUnitNames()
{
    juce::StringArray names;
    // Types numbered above resonator would not be listed, so the upper end has to move when one is
    // added after it.
    for (int t = 1; t <= fxt::resonator; ++t)
    {
        if (t == fxt::convolution || t == fxt::ringmod || t == fxt::limiter || t == fxt::saturator)
            continue;
        names.addIfNotAlreadyThere (fxTypeDisplayName (t));
    }
    return names;
}

// "  FX: A B C ..." wrapped below 75 columns, continuation lines indented by two.
juce::String wrappedUnitLine()
{
    juce::String text, line ("  FX:");
    for (const auto& name : faceplateUnitNames())
    {
        // The 1 is the space before the name. With 70 characters in the line, DELAY would make 70
        // + 1 + 5 = 76, so the line is closed and the name starts the next one.
        if (line.length() + 1 + name.length() > 74)
        {
            text << line << "\n";
            // One space here and the one added before the name make the indent of two.
            line = " ";
        }
        line << " " << name;
    }
    return text + line + "\n";
}

// False when the file cannot be opened, the encoder fails or the data does not reach the file. The
// stream adds to the end of an existing file, so the caller deletes the old one first.
bool writeImage (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return false;
    // The last part may still sit in the 16 KB buffer; a full disk can show up only at this flush,
    // so the status is read after it.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

// The sizes, limits and JSON keys are repeated here as prose. They have to be changed together
// with templateHeight and with the reader's checks in Faceplates.cpp. The list of unit names is
// the one part built from the code, and it brings its own line end.
juce::String faceplateReadmeText()
{
    juce::String text;
    text << "VARN FX FACEPLATES\n"
            "==================\n"
            "\n"
            "Give any FX rack unit its own look. Put files in this folder (Faceplates,\n"
            "next to Patches); open the FX page or pick FACEPLATE > RELOAD FACEPLATES\n"
            "(right-click an FX unit's side tab) to see them.\n"
            "\n"
            "FILE NAMES (the FX name as the FX page shows it, any case)\n"
            "  DELAY.png        one image for every height of DELAY (cover-fit: scaled\n"
            "                   to fill the unit, centred, the overflow cropped)\n"
            "  DELAY@2U.png     wins for a 2U unit (136 px tall); @3U = 184 px (only\n"
            "                   REVERB and EQ are 3U)\n"
            "  DELAY.json       colours / options (below)\n"
            "  _ALL.png, _ALL@2U.png, _ALL.json   the default for every FX; an\n"
            "                   FX's own file or key wins over _ALL\n"
         << wrappedUnitLine()
         << "\n"
            "SIZES (draw at 2x for a sharp result on Retina screens)\n"
            "  A unit is 400 px wide in the plugin's own units: 800 px at 2x (the full-\n"
            "  window FX columns are a little narrower and crop the sides).\n"
            "  2U = 800 x 272   3U = 800 x 368\n"
            "  TEMPLATE-2U/3U.png (FACEPLATE > EXPORT TEMPLATE) show where things go:\n"
            "  the two rack EARS (22 px each side, drawn over your image), the SIDE\n"
            "  TAB (the FX picker) in the left ear, the DISPLAY (opaque glass drawn\n"
            "  over your image; FREE/SYNC sits inside it), the POWER key, the METER\n"
            "  BRIDGE (right) and a circle around every standard knob place - keep\n"
            "  those calm so the controls stay readable. DISTORTION, COMPRESSION and\n"
            "  MULTIBAND narrow the display and put some knobs beside it.\n"
            "  Images: PNG only, at most 8 MB and 4096 px a side; JSON at most 64 KB;\n"
            "  anything else (or a damaged file) is ignored and the built-in look is\n"
            "  used. Files with other names (these templates) are never read.\n"
            "\n"
            "LAYERS (bottom to top)\n"
            "  the panel colour (tint) + brushed texture, your image at imageOpacity,\n"
            "  then the ears, the meter bridge, the engraved legends and the knobs.\n"
            "\n"
            "JSON KEYS (all optional; a bad value is ignored)\n"
            "  {\n"
            "    \"tint\":   \"#22303b\",   the panel colour under the image\n"
            "    \"legend\": \"#f1eadf\",   the engraved knob legends\n"
            "    \"plate\":  \"#101418\",   the empty side tab\n"
            "    \"imageOpacity\": 0.6,   0..1, default 1\n"
            "    \"texture\": false       the brushed hairlines (default true)\n"
            "  }\n"
            "\n"
            "Faceplates are a setting of this computer: they are never saved in presets\n"
            "or in your DAW session. Knob arcs, LEDs and lit chips always stay orange.\n";
    return text;
}

void drawTemplateBox (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour, const juce::String& label,
                      bool filled)
{
    if (filled)
    {
        // The cast picks the overload that takes alpha as a byte; 0x59 is about 35 %, which lets
        // the grid show through.
        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRect (r);
    }
    g.setColour (colour);
    g.drawRect (r, 1.0f);
    const auto inner = r.reduced (2.0f);
    juce::GlyphArrangement glyphs;
    // Long labels may wrap to three lines and be squeezed to 70 % of their width, which is how
    // METER BRIDGE fits a box 28 wide.
    glyphs.addFittedText (templateFont(), label, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(),
                          juce::Justification::centred, 3, 0.7f);
    glyphs.draw (g);
}

juce::Image renderFaceplateTemplate (int units)
{
    // Any height but 3 gives the 2U template, so the result is 800 x 272 or 800 x 368 pixels.
    const int n = units == 3 ? 3 : 2;
    const int H = templateHeight (n);
    const float h = (float) H;
    juce::Image image (juce::Image::ARGB, 2 * templateWidth, 2 * H, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // From here on 1 unit is 2 pixels, which makes the 0.5-unit grid lines exactly one pixel
    // thick.
    g.addTransform (juce::AffineTransform::scale (2.0f));

    g.fillAll (juce::Colour (0xff3c3a38));

    // The grid, every 50 units brighter.
    for (int x = 0; x <= 390; x += 10)
    {
        g.setColour (juce::Colours::white.withAlpha (x % 50 == 0 ? 0.1f : 0.04f));
        g.fillRect (juce::Rectangle<float> ((float) x, 0.0f, 0.5f, h));
    }
    for (int y = 0; y < H; y += 10)
    {
        g.setColour (juce::Colours::white.withAlpha (y % 50 == 0 ? 0.1f : 0.04f));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) y, 400.0f, 0.5f));
    }

    drawTemplateBox (g, { 0.0f, 0.0f, 22.0f, h }, red, "EAR", true);
    drawTemplateBox (g, { 378.0f, 0.0f, 22.0f, h }, red, "EAR", true);
    // 13 units stay free above the tab and 15 below, so it is 108 tall at 2U and 156 at 3U.
    drawTemplateBox (g, { 3.0f, 13.0f, 16.0f, H < 29 ? 0.0f : h - 28.0f }, blue, "TAB", true);
    drawTemplateBox (g, { 29.0f, 6.0f, 314.0f, 64.0f }, green, "DISPLAY", true);
    // Lies inside the display box, so it gets an outline without a second fill over the green.
    drawTemplateBox (g, { 271.0f, 10.0f, 71.0f, 15.0f }, blue, "FREE/SYNC", false);
    drawTemplateBox (g, { 354.0f, 8.0f, 18.0f, 18.0f }, blue, "PWR", false);
    drawTemplateBox (g, { 344.0f, 32.0f, 28.0f, h - 40.0f }, green, "METER BRIDGE", true);

    // The standard knob places: six a row, one row fewer than the units.
    for (int i = 0; i < 6 * (n - 1); ++i)
    {
        const int c = i % 6, row = i / 6;
        const float X = 29.0f + (float) c * knobColumn;
        // Both edges are rounded from the same column positions, so neighbours meet without gap or
        // overlap. Column 0 runs from 29 to 81, and column 1 from 81 to 134, although a column is
        // 52.33 wide.
        const float left = std::floor (X + 0.5f), right = std::floor (X + knobColumn + 0.5f);
        g.setColour (yellow.withAlpha ((juce::uint8) 0x99));
        g.drawRect (juce::Rectangle<float> (left, 85.0f + 52.0f * (float) row, right - left, 10.0f), 0.5f);

        // Centres the 32-unit circle in its column on a whole unit. For column 0, 29 + 26.17 - 17
        // + 0.5 is 38.67, floored to 38, plus 1 gives 39; the circle spans 39 to 71 around 55, and
        // the column's true middle is 55.17.
        const float cx = std::floor (X + 26.166666f - 17.0f + 0.5f) + 1.0f;
        const juce::Rectangle<float> circle (cx, 94.0f + 52.0f * (float) row, 32.0f, 32.0f);
        g.setColour (yellow.withAlpha ((juce::uint8) 0x38));
        g.fillEllipse (circle);
        g.setColour (yellow);
        g.drawEllipse (circle, 1.0f);
    }

    const auto caption = "VARN FACEPLATE " + juce::String (n) + juce::String::fromUTF8 ("U  \xc2\xb7  ") + "800"
                         + " x " + juce::String (2 * H) + juce::String::fromUTF8 (" px (2x)  \xc2\xb7  name it <EFFECT>@")
                         + juce::String (n)
                         + juce::String::fromUTF8 ("U.png  \xc2\xb7  yellow = legend + knob keep-clear");
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    g.setFont (templateFont());
    // Starts right of the left ear, in the lowest 9 units. The final false cuts overlong text off
    // without an ellipsis.
    g.drawText (caption, juce::Rectangle<float> (26.0f, h - 9.0f, 374.0f, 8.0f), juce::Justification::centredLeft,
                false);
    return image;
}

// Of the failures, just the link check fills *refusal. A relative or empty folder, a folder that
// cannot be made or a failed write returns false with the text left empty, so callers must test
// the result and not the text.
bool writeFaceplateTemplates (const juce::File& folder, juce::String* refusal)
{
    if (refusal != nullptr)
        refusal->clear();
    // An empty or relative path would otherwise be resolved against whatever the current directory
    // is.
    if (folder == juce::File() || ! juce::File::isAbsolutePath (folder.getFullPathName()))
        return false;

    const juce::File images[] = { folder.getChildFile ("TEMPLATE-2U.png"), folder.getChildFile ("TEMPLATE-3U.png") };
    const auto readme = folder.getChildFile ("README.txt");
    // A link in place of one of the files (a pack may ship one) is neither written through nor
    // replaced: nothing at all is written.
    for (const auto& file : { images[0], images[1], readme })
        if (const auto why = palix::platform::refusalToWriteInside (folder, file); why.isNotEmpty())
        {
            if (refusal != nullptr)
                *refusal = why;
            return false;
        }

    // Comes after the check of the targets, so a refused export does not leave a new empty folder
    // behind.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    bool written = true;
    for (int n : { 2, 3 })
    {
        const auto image = renderFaceplateTemplate (n);
        // The images array is in the order 2U, 3U, hence the index n - 2.
        const auto& file = images[n - 2];
        // Without this, the new picture would be appended to the old file and readers would still
        // find the old one at its start.
        file.deleteFile();
        if (written)
            written = writeImage (image, file);
    }
    if (! written)
        return false;
    // Written last, so a fresh README means that both pictures were saved. The flags ask for UTF-8
    // without a byte order mark, and the last argument turns the text's "\n" into CR LF.
    return readme.replaceWithText (faceplateReadmeText(), false, false, "\r\n");
}
} // namespace varn

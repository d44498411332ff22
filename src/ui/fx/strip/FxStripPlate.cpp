// The strip's plate: its look (the unit badge's colours, overridden by faceplate files), the
// chamfered face with the optional picture, the two rack ears and the display bed, painted
// through a small per-strip image cache; and the side tab that carries the unit's name.
#include "ui/fx/strip/FxSlotStrip.h"

#include "engine/fx/FxMappings.h"
#include "params/ChoiceNames.h"
#include "params/ParameterHelp.h"
#include "ui/base/Badges.h"
#include "ui/base/ChromeCache.h"
#include "ui/base/FxFaces.h"
#include "ui/base/KnobFace.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"
#include "ui/fx/strip/Faceplates.h"

#include <cmath>

namespace varn
{
namespace fxt = palix::fxtype;

namespace
{
// Raises a colour's Lab lightness by 4.5; this painter's near-black literals for slots, wells and
// the chamfer edge go through it.
juce::Colour lifted (juce::uint32 argb) { return shiftLabLightness (argb, 4.5f); }

// Turns the sub-pixel part of a device position into an integer step, so cache keys compare
// exactly rather than by float. A position of 12.25 gives 16384 and -0.25 gives 49152, since floor
// rounds down. The limit matters for fractions just under 1, which would otherwise round up to
// 65536.
int phaseOf (float devicePosition) noexcept
{
    const float fraction = devicePosition - std::floor (devicePosition);
    return juce::jlimit (0, 65535, (int) std::lround (fraction * 65536.0f));
}
} // namespace

// Gives the resonator two layouts by its parameter 9: below one half, or with no parameter bound,
// it answers 1025, otherwise the listed type. Every other unit lays out as its listed type. The
// look's key and the display bed both depend on this value.
int FxSlotStrip::knobLayoutType() const
{
    const int t = listedType();
    if (t == fxt::resonator && ! (values[9] != nullptr && juce::jlimit (0.0f, 1.0f, values[9]->getValue()) >= 0.5f))
        return 1025;
    return t;
}

// Rebuilds plateLook and hands its colours to the tab, the picture and the tags. The paint code
// reads plateLook as it stands, so this has to run after a change of type, height or faceplate
// files and before the next paint.
void FxSlotStrip::applyFaceplateLook()
{
    auto& store = FaceplateStore::instance();
    const int t = listedType();
    const int code = faceplateUnitsFor (getHeight());
    const int layout = knobLayoutType();
    // These four values are the whole key of a look. A reload of the faceplate files shows up only
    // as a new store generation, so anything else that is to affect the look must join this test.
    if (plateLook.set && plateLook.type == t && plateLook.sizeCode == code && plateLook.generation == store.generation
        && plateLook.layoutType == layout)
        return;

    // Starting from a fresh look keeps the last unit's caption, tab colour or picture from
    // surviving when the new unit has no override for them.
    PlateLook look;
    look.set = true;
    look.type = t;
    look.sizeCode = code;
    look.generation = store.generation;
    look.layoutType = layout;
    const auto badge = fxUnitBadge (t);
    // An empty slot has a type below 1: it takes the plain grey and skips the faceplate lookup.
    look.face = t >= 1 ? badge.plate : fxPlateGrey;
    look.accent = badge.accent;
    if (t >= 1)
    {
        const auto found = store.lookFor (faceplateUnitName (t), code);
        if (found.tint.has)
            look.face = found.tint.colour;
        if (found.legend.has)
        {
            look.caption = found.legend.colour;
            // The legend is the caption colour at 85 percent of its alpha: 255 becomes 217, 200
            // becomes 170.
            look.legend = found.legend.colour.withAlpha (
                (juce::uint8) std::min (255, (int) std::lround (found.legend.colour.getAlpha() * 0.85f)));
        }
        if (found.plate.has)
            look.tab = found.plate.colour;
        if (found.hasTexture)
            look.texture = found.texture;
        if (found.hasImageOpacity)
            look.imageOpacity = found.imageOpacity;
        look.image = found.image;
        look.imageFile = found.imageFile;
    }
    plateLook = look;

    // The tab is a component of its own, so it is repainted only when one of its two colours
    // really changed.
    if (typeSelect.plateColour != look.tab || typeSelect.accentColour != look.accent)
    {
        typeSelect.plateColour = look.tab;
        typeSelect.accentColour = look.accent;
        typeSelect.repaint();
    }

    // An empty slot leaves the picture and the tags with the colours they had.
    if (t >= 1)
    {
        const auto a = look.accent.withAlpha ((juce::uint8) 255);
        if (! visual.accentColoursSet || visual.accent != a)
        {
            visual.accentColoursSet = true;
            visual.accent = a;
            visual.textColour = legibleOnTintedBed (a);
            const float hue = a.getHue() * 360.0f;
            // The second accent has to stand apart from the first. A saturated accent with a hue
            // from 15 to 70 degrees gets blue, the rest get amber. An accent of ffb400 has a hue
            // near 42 degrees, so it is paired with blue.
            visual.accent2 = a.getSaturation() > 0.12f && hue >= 15.0f && hue <= 70.0f ? juce::Colour (0xff63c6ff)
                                                                                         : juce::Colour (0xffffb400);
            visual.repaint();
        }
        const auto m = mutedLegibleColour (look.accent);
        if (bypTag.textColour != m)
        {
            bypTag.textColour = m;
            bypTag.repaint();
        }
        if (syncCellBox.textColour != m)
        {
            syncCellBox.textColour = m;
            syncCellBox.repaint();
        }
    }
    repaint();
}

// Paints from back to front: face, picture, ears, display bed. It serves both the screen and the
// cached image, so it must draw in the strip's own coordinates.
void FxSlotStrip::paintStripPlate (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float shortSide = std::min (h, w - 44.0f);
    // The chamfer is a quarter of the face's shorter side, at most 10. A face 24 high gets 6, one
    // 120 high gets the full 10, and a strip no wider than its two ears gets none.
    const float c = shortSide > 0.0f ? juce::jlimit (0.0f, 10.0f, 0.25f * shortSide) : 0.0f;
    const juce::Rectangle<float> face (22.0f, 0.0f, w - 44.0f, h);
    const int t = listedType();

    paintTintedChamferFace (g, face, plateLook.face, plateLook.texture, std::max (t, 0), c);

    if (plateLook.image.isValid())
    {
        juce::Graphics::ScopedSaveState save (g);
        // The picture spans the whole strip, so the clip joins the chamfered face to both ear
        // rectangles and leaves the cut corners free. The ears are painted over it afterwards.
        auto clip = chamferedRectPath (face, c, true);
        clip.addRectangle (0.0f, 0.0f, 22.0f, h);
        clip.addRectangle (w - 22.0f, 0.0f, 22.0f, h);
        g.reduceClipRegion (clip);
        drawFaceplateImage (g, plateLook.image, { 0.0f, 0.0f, w, h }, plateLook.imageOpacity);
        // The picture covers the diagonal edge of the face, so that edge is stroked again on top.
        strokeChamferDiagonal (g, face, c, 1.2f, lifted (0xff1e1c1b));
    }

    // Ears.
    for (int side = 0; side < 2; ++side)
    {
        const float x = side == 0 ? 0.0f : w - 22.0f;
        paintSegmentFace (g, { x, 0.0f, 22.0f, h }, side == 0);
        const float a = x + 6.5f;
        const auto slotAt = [&] (float y, float lineY)
        {
            g.setColour (lifted (0xff0a0908));
            g.fillRoundedRectangle ({ a, y, 9.0f, 4.0f }, 2.0f);
            g.setColour (withAlphaByte (juce::Colour (0xffffecd6), 26));
            g.fillRect (juce::Rectangle<float> (a + 1.0f, lineY, 7.0f, 1.0f));
        };
        slotAt (h - 10.0f, (float) std::lround (h - 6.0f));
        if (side == 0)
            slotAt (5.0f, 9.0f);
        else
        {
            // The right ear has a round head with a slot in place of the upper slot. Its centre
            // sits 4 below mid-height but never above 36: a strip 60 high would give 34 and gets
            // 36, one 120 high gets 64.
            const float y0 = std::max (h / 2.0f + 4.0f, 36.0f);
            g.setColour (withAlphaByte (black, 140));
            g.fillEllipse (x + 7.0f - 0.4f, y0 - 4.0f + 0.4f, 8.8f, 8.8f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a645d), x + 8.6f, y0 - 2.4f,
                                                     juce::Colour (0xff24211e), x + 14.2f, y0 + 3.2f, true));
            g.fillEllipse (x + 7.0f, y0 - 4.0f, 8.0f, 8.0f);
            g.setColour (black);
            g.drawEllipse (x + 7.0f, y0 - 4.0f, 8.0f, 8.0f, 0.6f);
            g.setColour (lifted (0xff141210));
            g.fillRect (juce::Rectangle<float> (x + 8.44f, y0 - 0.5f, 5.12f, 1.0f));
        }
    }

    // Display area.
    if (t < 1)
    {
        // An empty strip has no display, only two thin grooves near its lower edge, and the
        // painting ends here.
        const auto wellColour = lifted (0xff0b0a09);
        paintWell (g, { 29.0f, h - 11.0f, w - 57.0f, 3.0f }, wellColour, wellColour);
        paintWell (g, { 29.0f, h - 6.0f, w - 57.0f, 3.0f }, wellColour, wellColour);
        return;
    }
    const int layout = plateLook.layoutType;
    float bw = 0.0f, bh = 64.0f;
    if (layout == 1025)
    {
        bw = w - 86.0f;
        bh = 74.0f;
    }
    else
    {
        // fxDisplayExtent gives the display's right edge, so the left margin of 29 comes off to
        // leave a width.
        bw = (float) fxDisplayExtent (getWidth(), layout) - 29.0f;
        if (layout == fxt::eq || layout == fxt::dynamics || layout == fxt::resonator)
            bh = 112.0f;
    }
    paintBed (g, { 29.0f, 6.0f, bw, bh }, { plateLook.accent, true });
}

// Draws the plate from a two-entry image cache and renders it anew only when no entry matches the
// key. Whatever changes the plate's look must be part of PlateCacheKey, or a stale image stays on
// screen.
void FxSlotStrip::paintStripPlateCached (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A vector target would lose its sharpness to a bitmap, and a zero scale or size gives no
    // usable image, so these cases paint directly.
    if (! fxPlateCacheEnabled || g.isVectorDevice() || s <= 0.0f || getWidth() <= 0 || getHeight() <= 0)
    {
        paintStripPlate (g);
        return;
    }
    const auto offset = deviceGridOffsetOf (*this);
    const float x = (float) offset.x * s, y = (float) offset.y * s;
    // The phases belong in the key because the same plate at another fraction of a pixel has
    // different edge pixels.
    PlateCacheKey key { getWidth(), getHeight(), phaseOf (x), phaseOf (y), plateLook.type, plateLook.sizeCode,
                        plateLook.generation, imageTypeIdForContext (g), plateLook.layoutType, s, meters.hidden };

    auto& current = plateCache[(size_t) plateCacheCurrent];
    auto& other = plateCache[(size_t) (1 - plateCacheCurrent)];
    if (current.valid && current.key == key)
    {
    }
    else if (other.valid && other.key == key)
        plateCacheCurrent = 1 - plateCacheCurrent;
    else
    {
        // A second sub-pixel place of the same plate keeps the first one cached.
        if (current.valid && current.key.samePlace (key))
            plateCacheCurrent = 1 - plateCacheCurrent;
        else
            other = {};
        auto& entry = plateCache[(size_t) plateCacheCurrent];
        const auto imageType = imageTypeForContext (preferredImageTypeOf (g.getInternalContext()));
        // The size is rounded up, with two spare pixels that leave room for the sub-pixel shift:
        // 301 wide at scale 1.5 gives 452 + 2 = 454. The image starts out clear, so the cut
        // corners stay transparent.
        entry.image = juce::Image (juce::Image::ARGB, (int) std::ceil ((float) getWidth() * s) + 2,
                                   (int) std::ceil ((float) getHeight() * s) + 2, true, *imageType);
        {
            // The inner block ends the image's Graphics before the image is drawn from.
            juce::Graphics ig (entry.image);
            // The shift comes after the scale, so it counts in device pixels. A plate at device x
            // 30.25 is rendered 0.25 in and then placed at pixel 30.
            ig.addTransform (juce::AffineTransform::scale (s).translated ((float) key.phaseX / 65536.0f,
                                                                          (float) key.phaseY / 65536.0f));
            paintStripPlate (ig);
        }
        entry.key = key;
        entry.valid = true;
        ++plateRenders;
    }
    drawPrerenderedImage (g, plateCache[(size_t) plateCacheCurrent].image,
                          { (int) std::floor (x), (int) std::floor (y) }, s, offset);
}

//==============================================================================
void FxSlotStrip::TypeSelect::paint (juce::Graphics& g)
{
    const int state = forcedState != 0 ? forcedState : pressed ? 2 : hover ? 1 : 0;
    paintTypeSelectFace (g, getLocalBounds().toFloat(), textProvider ? textProvider() : juce::String(), plateColour,
                         accentColour, isEmpty && isEmpty(), state);
}

void FxSlotStrip::TypeSelect::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void FxSlotStrip::TypeSelect::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    pressed = false;
    repaint();
}

// The right button acts on the press and disarms, so the release can't click a second time. Other
// buttons only arm the tab, and the release or a drag decides what happens.
void FxSlotStrip::TypeSelect::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    if (e.mods.isRightButtonDown())
    {
        armed = false;
        if (onClick)
            onClick();
        return;
    }
    armed = true;
}

void FxSlotStrip::TypeSelect::mouseDrag (const juce::MouseEvent& e)
{
    // A drag starts once the distance rounds to 5 pixels. An empty tab never drags and stays
    // armed, so a shaky click on it still counts.
    if (! armed || std::lround (e.getDistanceFromDragStart()) < 5 || (isEmpty && isEmpty()))
        return;
    // Disarming here keeps the release that ends the drag from also counting as a click.
    armed = pressed = false;
    repaint();
    if (onDragStart)
        onDragStart();
}

void FxSlotStrip::TypeSelect::mouseUp (const juce::MouseEvent& e)
{
    // Only a release inside the tab clicks. The flag is worked out before armed is cleared, and
    // the state is reset before the callback runs.
    const bool click = armed && e.x >= 0 && e.y >= 0 && e.x < getWidth() && e.y < getHeight();
    pressed = armed = false;
    repaint();
    if (click && onClick)
        onClick();
}

juce::MouseCursor FxSlotStrip::TypeSelect::getMouseCursor()
{
    return isEmpty && isEmpty() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::DraggingHandCursor;
}

void FxSlotStrip::TypeSelect::visitRegions (const Visitor& visit)
{
    const auto caption = textProvider ? textProvider() : juce::String();
    juce::String body = "click for the full list";
    if (! (isEmpty && isEmpty()))
    {
        body << " and this unit's BYPASS, DUPLICATE (a copy right under it), RESET TO DEFAULT and REMOVE"
             << "; drag to move the FX (the line shows where it lands, in this stack or another column; a drop on a "
                "stack header or its add row puts it at that stack's end). "
             << "Hold OPTION (ALT) while you drag to COPY it instead (\"+ COPY\" on the line): settings, IR and "
                "modulation come along, the delay / reverb tail starts fresh; needs a free slot";
        const auto stack = stackLabelProvider ? stackLabelProvider() : juce::String();
        // The first character of the stack label is dropped, so a label needs at least two to
        // leave anything to show.
        if (stack.length() >= 2)
            body << ". It runs in STACK " << stack.substring (1);
        if (hostNameProvider)
            body << ". Your DAW lists this unit as FX " << slotNumber << " (" << hostNameProvider() << ")";
    }
    visit (getLocalBounds(), caption, "FX TYPE" + tipSeparator() + body);
}
} // namespace varn

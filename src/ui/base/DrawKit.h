#pragma once

// The whole drawing kit in one include: palette, fonts, chamfered plates, wells, caps, LEDs,
// buttons, text painters, caches, icons, the logo and the knob face.
#include "ui/base/Fonts.h"
#include "ui/base/KnobFace.h"
#include "ui/base/Palette.h"
#include "ui/base/Plates.h"
#include "ui/base/TextPaint.h"
#include "ui/base/Wells.h"

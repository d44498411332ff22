#pragma once

// Parameter slots and modulation destinations of the SAMPLE, GRANULAR and WAVETABLE
// sources (operator slots: base + operator index).

namespace palix
{

namespace slot
{
    // "op." L ".sroot", ".sstart", ".sloop", ".slstart", ".slend", ".sxfade", ".srev",
    // ".gpos", ".gspray", ".gsize", ".gdensity", ".gjitter", ".gshape".
    constexpr int sroot = 146, sstart = 150, sloop = 154, slstart = 158, slend = 162, sxfade = 166, srev = 170,
                  gpos = 174, gspray = 178, gsize = 182, gdensity = 186, gjitter = 190, gshape = 194;
    // "op." L ".wtpos", ".wtwarp", ".wtspread", ".wtmode".
    constexpr int wtpos = 199, wtwarp = 203, wtspread = 207, wtmode = 211;
} // namespace slot

namespace storeddest
{
    // Operator destinations, + operator index.
    constexpr int gpos = 659, sstart = 712, gspray = 716, gsize = 720, gdensity = 724, gjitter = 728,
                  wtpos = 732, wtwarp = 736, wtspread = 740;
} // namespace storeddest

} // namespace palix

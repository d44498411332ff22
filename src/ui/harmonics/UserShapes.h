#pragma once

// The user's own shapes: small JSON files {"name", "points"} in the "Shapes" folder beside the
// patches folder, shared by the modulation curve editor and the harmonic editor. Every call
// reads the folder anew (there is no cache); menu ids refer to positions in the caller's most
// recent load. Message thread only: shape files are read and written when the user asks, never
// from the audio thread or a state load.

#include "ui/harmonics/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace varn
{
struct UserShape
{
    juce::String name;  // as menus show it
    ShapePoints points; // validated, 2..16 points
    juce::File file;    // the file it was read from
};

// A shape file is read only up to this size (the two members of a shape take a few hundred bytes;
// another program's file may carry more beside them), and one load reads at most this many bytes.
constexpr juce::int64 maxShapeFileBytes = 1024 * 1024;
constexpr juce::int64 maxShapeListingBytes = 16 * 1024 * 1024;

constexpr int userShapesMenuFirstId = 1000;  // USER SHAPES: 1000 + place in the list
constexpr int userShapesNoneId = 999;        // the disabled "NONE SAVED YET"
constexpr int userShapesLeftOutId = 998;     // the disabled line on files left out for their names
constexpr int userShapesDeleteFirstId = 2000; // DELETE: 2000 + place in the list

// The "Shapes" folder beside the patches folder; loading never creates it, saving does.
juce::File shapesFolder();

// A parsed shape file: an object whose "points" is an array of 6..48 numbers that validate as a
// shape (normalised into out.points); "name" as text, trimmed (empty when missing). False, and
// `out` unchanged, otherwise.
bool readUserShape (const juce::var& json, UserShape& out);

// The shapes of the folder, at most 500, sorted by name (natural order, case ignored); a shape
// without a name is listed under its file name. Of each file only "name" and "points" are read;
// other members are ignored. Files that are refused are skipped; when `skipped` is given each
// adds "<file name>: <reason>" to it.
std::vector<UserShape> loadUserShapes (juce::StringArray* skipped = nullptr);

// The file a save under the typed name writes: the file of the loaded shape with that name (case
// ignored), so the save replaces it; else the first free "<stem>.json", "<stem> 2.json" ...
// "<stem> 9999.json". An empty file when the name gives no file name or all of those are taken.
juce::File userShapeFile (const juce::String& name, const std::vector<UserShape>& loaded);

// Validates the points and writes them under the trimmed name into userShapeFile, through a
// temporary file beside it; false when the name gives no file, the points do not validate or the
// file could not be written (the old content then stays).
bool saveUserShape (const juce::String& name, ShapePoints points, const std::vector<UserShape>& loaded);

// "Shape 1", "Shape 2" ...: the first that no loaded shape is named and whose file does not exist.
juce::String nextFreeShapeName (const std::vector<UserShape>& loaded);

// USER SHAPES: item 1000 + i per shape, or the single disabled item 999 "NONE SAVED YET"; then,
// when files of the folder were left out for names that are not UTF-8, the disabled item 998
// saying how many.
juce::PopupMenu userShapesMenu (const std::vector<UserShape>& shapes, juce::LookAndFeel* lookAndFeel);
// DELETE: item 2000 + i per shape; empty when there is none.
juce::PopupMenu userShapesDeleteMenu (const std::vector<UserShape>& shapes, juce::LookAndFeel* lookAndFeel);

// The name box of a save: "Save shape", one text field "name" holding the proposal, SAVE (1,
// Return) and CANCEL (0, Escape). The caller owns it, shows it without blocking and reads the
// field when it closes.
juce::AlertWindow* makeSaveShapeDialog (juce::Component& owner, const juce::String& proposedName);

// What a failed save tells the user: a name that gives no file name, or the folder it could not
// write to.
juce::String shapeSaveErrorText (const juce::String& typedName);
} // namespace varn

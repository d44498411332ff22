/*
 * Turns shape files into UserShape values and back, and builds the menus, name box and error text
 * around them. Loading hands readShape to userlib::loadLibrary as the check on a parsed file;
 * saving validates the points, builds an object with the same two members and passes it to
 * userlib::writeJsonObject. No list is kept here: the caller passes its last loaded list back in
 * to pick a save's target, find a free name and build menus. A menu id therefore only fits the
 * list its menu was built from.
 */
#include "ui/harmonics/UserShapes.h"

#include "ui/base/CallOut.h"
#include "ui/base/OutsideNames.h"
#include "ui/base/Styling.h"
#include "ui/base/UserLibraryFiles.h"

namespace varn
{
namespace
{
    // The reason a parsed file is not a shape; empty when `out` was filled.
    juce::String readShape (const juce::var& json, UserShape& out)
    {
        // A root that is not an object, a missing "points" and a "points" of another kind all give
        // null here, so they share one reason.
        const auto* list = json.isObject() ? json["points"].getArray() : nullptr;
        if (list == nullptr)
            return "\"points\" is not a list";

        // Bounded by the file size already; a list longer than any shape is refused unread.
        if (list->size() > 3 * maxShapePoints)
            return "more than " + juce::String (maxShapePoints) + " points";

        // Collected in a local, so a bad element halfway through the list leaves `out` untouched.
        ShapePoints points;
        points.reserve ((size_t) list->size());
        for (const auto& v : *list)
        {
            // A text such as "0.5" is refused here; the cast below would quietly turn it into a
            // number.
            if (v.isBool() || ! (v.isInt() || v.isInt64() || v.isDouble()))
                return "\"points\" holds something that is not a number";
            points.push_back ((float) (double) v);
        }
        // A list of 7 numbers gets this far: the tests above look at size and type, and this call
        // judges count and order.
        if (! validateShapePoints (points))
            return "not a shape of 2 to 16 points in order";

        out.name = json["name"].toString().trim();
        out.points = std::move (points);
        return {};
    }
} // namespace

juce::File shapesFolder()
{
    return userlib::folderNamed ("Shapes");
}

bool readUserShape (const juce::var& json, UserShape& out)
{
    // readShape fills a local, which is moved over only on success. `out.file` is not set, since
    // parsed JSON does not tell where it came from.
    UserShape shape;
    if (readShape (json, shape).isNotEmpty())
        return false;
    out.name = shape.name;
    out.points = std::move (shape.points);
    return true;
}

std::vector<UserShape> loadUserShapes (juce::StringArray* skipped)
{
    // A shape file may carry members of other programs beside its own two, so it may be larger
    // than a library file usually is; only "name" and "points" are read into values.
    userlib::Reading reading;
    reading.fileLimit = maxShapeFileBytes;
    reading.listingLimit = maxShapeListingBytes;
    reading.members = { "name", "points" };
    return userlib::loadLibrary<UserShape> (shapesFolder(), userlib::maxListedEntries, readShape, skipped, reading);
}

juce::File userShapeFile (const juce::String& name, const std::vector<UserShape>& loaded)
{
    // Trimmed once, so the comparison with loaded names and the file stem start from the same
    // text.
    const auto trimmed = name.trim();
    return userlib::fileForName (trimmed, safeFileName (trimmed), loaded, shapesFolder());
}

bool saveUserShape (const juce::String& name, ShapePoints points, const std::vector<UserShape>& loaded)
{
    const auto target = userShapeFile (name, loaded);
    // `points` is the caller's copy by value, so validation may adjust it freely. Nothing has been
    // written yet when either test fails.
    if (target == juce::File() || ! validateShapePoints (points))
        return false;

    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) points.size());
    // juce::var has no float type, so the values are widened to double.
    for (float v : points)
        list.add ((double) v);

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("name", name.trim());
    object->setProperty ("points", list);
    // The var takes over the reference-counted object; until this release the unique_ptr owns it.
    return userlib::writeJsonObject (target, juce::var (object.release()));
}

juce::String nextFreeShapeName (const std::vector<UserShape>& loaded)
{
    const auto folder = shapesFolder();
    return userlib::firstFreeName ("Shape ", loaded, [&folder] (const juce::String& candidate) {
        return folder.getChildFile (candidate + ".json");
    });
}

juce::PopupMenu userShapesMenu (const std::vector<UserShape>& shapes, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);
    if (shapes.empty())
        menu.addItem (userShapesNoneId, "NONE SAVED YET", false);
    // The third shape gets id 1002. With at most 500 shapes listed the ids end at 1499, below the
    // delete menu's 2000.
    for (size_t i = 0; i < shapes.size(); ++i)
        menu.addItem (userShapesMenuFirstId + (int) i, outsidenames::markControls (shapes[i].name));
    // Files of the folder whose names are not UTF-8 are not listed: how many, and why.
    if (const auto leftOut = outsidenames::leftOutLine (outsidenames::leftOutNamesIn (shapesFolder())); leftOut.isNotEmpty())
        menu.addItem (userShapesLeftOutId, leftOut, false);
    return menu;
}

juce::PopupMenu userShapesDeleteMenu (const std::vector<UserShape>& shapes, juce::LookAndFeel* lookAndFeel)
{
    juce::PopupMenu menu;
    if (lookAndFeel != nullptr)
        menu.setLookAndFeel (lookAndFeel);
    // Same positions as in userShapesMenu: the shape with id 1004 there has id 2004 here.
    for (size_t i = 0; i < shapes.size(); ++i)
        menu.addItem (userShapesDeleteFirstId + (int) i, outsidenames::markControls (shapes[i].name));
    return menu;
}

juce::AlertWindow* makeSaveShapeDialog (juce::Component& owner, const juce::String& proposedName)
{
    const juce::String message ("Name for this shape (USER SHAPES, shared by the mod curves and the oscillators; "
                                "the same name replaces it):");
    auto* alert = new juce::AlertWindow ("Save shape", message, juce::MessageBoxIconType::NoIcon, &owner);
    // Styled before its field and buttons are added, so they are laid out in the editor's look.
    styleAlertWindow (*alert, &owner, message);
    alert->getProperties().set (props::varnMaxLines, 3);
    alert->addTextEditor ("name", proposedName);
    alert->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return alert;
}

juce::String shapeSaveErrorText (const juce::String& typedName)
{
    // The cause is derived from the name alone, with the same safeFileName that picks a save's
    // target: a name with a stem points to the folder, one without is quoted back.
    if (safeFileName (typedName).isNotEmpty())
        return "Couldn't write to " + outsidenames::markControls (shapesFolder().getFullPathName()) + ".";
    return "\"" + typedName.trim() + "\" can't be a file name: use letters or numbers.";
}
} // namespace varn

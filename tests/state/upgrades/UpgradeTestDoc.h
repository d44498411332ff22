#pragma once

#include "engine/voice/ModMatrix.h"
#include "state/StateSchema.h"
#include "state/StateUpgrades.h"

#include <gtest/gtest.h>

#include <vector>

// Small legacy state documents and one whole load of them: the migration steps with the upgrade
// hooks, then the row rules on every "ModAssignments" row, as the state reader runs them.
namespace upgradetest
{
using namespace palix;

inline juce::ValueTree parseDoc (const juce::String& xml)
{
    auto e = juce::parseXML (xml);
    return e != nullptr ? juce::ValueTree::fromXml (*e) : juce::ValueTree();
}

// A "PALIXState" root carrying every version attribute this build writes except those named in
// `absent`, and the given body (the "PALIX" tree, "ModAssignments", "FxResonators" ...).
inline juce::ValueTree makeDoc (std::initializer_list<const char*> absent, const juce::String& body,
                                int fxResV = 5)
{
    juce::String attributes;

    for (int i = 0; i < numStateFeatures; ++i)
    {
        const juce::String name (stateFeatureAttribute ((StateFeature) i));

        if (std::find_if (absent.begin(), absent.end(), [&] (const char* a) { return name == a; }) != absent.end())
            continue;

        attributes << " " << name << "=\"" << (name == "fxResV" ? fxResV : 1) << "\"";
    }

    auto root = parseDoc ("<PALIXState" + attributes + ">" + body + "</PALIXState>");
    EXPECT_TRUE (root.isValid()) << body;
    return root;
}

inline int destinationOf (const juce::String& id) { return modDestinationOf (id); }

struct Load
{
    explicit Load (juce::ValueTree documentRoot) : root (documentRoot), upgrades (root)
    {
        auto params = root.getChildWithName ("PALIX");
        const auto versions = StateVersions::fromRoot (root);
        const auto hooks = makeUpgradeHooks (upgrades);
        const auto masks = migrateParameterTree (params, versions, ParamLookup {}, hooks);

        for (const auto& a : root.getChildWithName ("ModAssignments"))
        {
            auto row = readModAssignment (a, destinationOf);
            applyMigrationRowRules (row, masks, versions, hooks);
            rows.push_back (row);
        }
    }

    juce::ValueTree params() const { return root.getChildWithName ("PALIX"); }

    float value (const juce::String& id) const { return paramValueOr (findParamById (params(), id), -99.0f); }

    // The document as this build writes it again: every version attribute, the rows as read.
    juce::ValueTree savedAgain() const
    {
        auto doc = root.createCopy();
        setStateVersionAttributes (doc);
        doc.removeChild (doc.getChildWithName ("ModAssignments"), nullptr);

        juce::ValueTree assignments ("ModAssignments");
        for (const auto& row : rows)
            assignments.appendChild (makeModAssignment (row), nullptr);
        doc.appendChild (assignments, nullptr);
        return doc;
    }

    juce::ValueTree root;
    StateUpgrades upgrades;
    std::vector<StateModRow> rows;
};

inline juce::String param (const juce::String& id, double v)
{
    return "<PARAM id=\"" + id + "\" value=\"" + juce::String (v, 9) + "\"/>";
}

inline juce::String row (int source, const juce::String& target, double depth, bool mute = false)
{
    return "<A modIdx=\"" + juce::String (source) + "\" target=\"" + target + "\" depth=\"" + juce::String (depth, 9)
         + "\" bipolar=\"0\"" + (mute ? juce::String (" mute=\"1\"") : juce::String()) + "/>";
}

constexpr int keySource = 25;
constexpr int mod1Source = 0;

inline int fxDestination (int slot, int index) { return 69 + 11 * slot + index; }
} // namespace upgradetest

#pragma once

// Operator presets written by hand, as XML text laid out the way Live saves its devices: the
// device element "Operator" inside the "Ableton" root, each parameter an element whose value
// sits in a "Manual" child (or, in older files, in its own "Value" attribute).

#include "state/OperatorConversion.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <vector>

namespace juce
{
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << "{" << a.joinIntoString (" | ") << "}"; }
} // namespace juce

namespace varn::test
{
class PresetText
{
public:
    explicit PresetText (juce::String userName = "Hand Made") : name (std::move (userName)) {}

    // A parameter at a path below the device ("Globals/Algorithm", "Operator.1/Tune/Coarse"),
    // held in a "Manual" child.
    PresetText& set (const juce::String& path, const juce::String& value)
    {
        leaf (path).children.push_back ({ "Manual", value, {} });
        return *this;
    }

    // A parameter whose value is its own "Value" attribute.
    PresetText& attr (const juce::String& path, const juce::String& value)
    {
        leaf (path).value = value;
        return *this;
    }

    // Raw markup placed inside the element at the path (automation lists, oddities).
    PresetText& raw (const juce::String& path, const juce::String& markup)
    {
        leaf (path).children.push_back ({ {}, markup, {} });
        return *this;
    }

    // Wraps the device in further elements, outermost first ("GroupDevicePreset/Device").
    PresetText& inside (const juce::StringArray& wrappers)
    {
        wrap = wrappers;
        return *this;
    }

    juce::String xml() const
    {
        juce::String device = "<Operator>\n";
        if (name.isNotEmpty())
            device << "<UserName Value=\"" << name << "\"/>\n";
        // What makes the element Operator's device, when nothing else does.
        if (std::none_of (root.children.begin(), root.children.end(), [] (const Node& n)
                          { return n.tag.equalsIgnoreCase ("Globals") || n.tag.equalsIgnoreCase ("Operator.0"); }))
            device << "<Globals/>\n";
        for (const auto& n : root.children)
            device << write (n);
        device << "</Operator>\n";

        juce::String body = device;
        for (int i = wrap.size(); --i >= 0;)
            body = "<" + wrap[i] + ">\n" + body + "</" + wrap[i] + ">\n";

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton MajorVersion=\"5\" Creator=\"Hand Written 1.0\">\n"
               + body + "</Ableton>\n";
    }

    std::string bytes() const { return xml().toStdString(); }

    // The text gzip-compressed, as Live stores presets.
    std::string gzipped() const { return gzip (bytes()); }

    static std::string gzip (const std::string& text)
    {
        juce::MemoryOutputStream out;
        {
            juce::GZIPCompressorOutputStream zip (out, 6, juce::GZIPCompressorOutputStream::windowBitsGZIP);
            zip.write (text.data(), text.size());
            zip.flush();
        }
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

private:
    struct Node
    {
        juce::String tag, value;   // a node without tag is raw markup held in value
        std::vector<Node> children;
    };

    Node& leaf (const juce::String& path)
    {
        Node* at = &root;
        for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
        {
            auto it = std::find_if (at->children.begin(), at->children.end(), [&] (const Node& n) { return n.tag == part; });
            if (it == at->children.end())
            {
                at->children.push_back ({ part, {}, {} });
                at = &at->children.back();
            }
            else
            {
                at = &*it;
            }
        }
        return *at;
    }

    static juce::String write (const Node& n)
    {
        if (n.tag.isEmpty())
            return n.value + "\n";
        juce::String s = "<" + n.tag;
        if (n.value.isNotEmpty() || n.tag == "Manual")
            s << " Value=\"" << n.value << "\"";
        if (n.children.empty())
            return s + "/>\n";
        s << ">\n";
        for (const auto& c : n.children)
            s << write (c);
        return s + "</" + n.tag + ">\n";
    }

    juce::String name;
    juce::StringArray wrap;
    Node root;
};

// Reading back what a conversion put into its recipe: the value that stays (the last one given),
// choices by caption, routes, notes.
struct RecipeView
{
    const OperatorImportRecipe& r;

    bool has (const juce::String& id) const
    {
        return std::any_of (r.params.begin(), r.params.end(), [&] (const auto& p) { return p.id == id; });
    }

    float value (const juce::String& id) const
    {
        float v = -12345.0f;
        for (const auto& p : r.params)
            if (p.id == id)
                v = p.value;
        return v;
    }

    juce::String choice (const juce::String& id) const
    {
        juce::String text;
        for (const auto& c : r.choices)
            if (c.id == id)
                text = c.text;
        return text;
    }

    std::vector<palix::PatchRecipe::ModRoute> routesTo (const juce::String& target) const
    {
        std::vector<palix::PatchRecipe::ModRoute> found;
        for (const auto& route : r.routes)
            if (route.target == target)
                found.push_back (route);
        return found;
    }

    juce::StringArray notes (int kind = -1) const
    {
        juce::StringArray texts;
        for (const auto& n : r.notes)
            if (kind < 0 || n.kind == kind)
                texts.add (n.text);
        return texts;
    }
};
} // namespace varn::test

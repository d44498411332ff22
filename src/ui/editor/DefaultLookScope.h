#pragma once

#include "ui/base/LookAndFeel.h"

#include <memory>

// One look-and-feel shared as the framework's default while any editor of the plug-in is open
// in the process, so that the windows the framework opens by itself (menus, tooltips, alerts,
// call-outs) look like the editor. Message thread.
namespace varn
{
class DefaultLookScope
{
public:
    // The shared look, made (and made the default) when no editor holds it yet.
    static std::shared_ptr<VarnLookAndFeel> acquire();

    // An editor's hold on the shared look. Letting go of the last hold resets the framework's
    // default look and empties the typeface cache the look filled.
    class Hold
    {
    public:
        Hold() : look (acquire()) {}
        ~Hold();
        VarnLookAndFeel& get() const noexcept { return *look; }

    private:
        std::shared_ptr<VarnLookAndFeel> look;
        JUCE_DECLARE_NON_COPYABLE (Hold)
    };
};
} // namespace varn

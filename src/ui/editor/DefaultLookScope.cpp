#include "ui/editor/DefaultLookScope.h"

namespace varn
{
std::shared_ptr<VarnLookAndFeel> DefaultLookScope::acquire()
{
    // Several instances' editors live on the one message thread; the look itself keeps the
    // weak reference that decides whether a new one is made.
    return VarnLookAndFeel::getShared();
}

DefaultLookScope::Hold::~Hold()
{
    const bool last = look.use_count() == 1;
    look.reset();
    // After the last hold the look is gone and no longer the default, but the typeface cache
    // still holds the faces it chose for the framework's font names.
    if (last)
        juce::Typeface::clearTypefaceCache();
}
} // namespace varn

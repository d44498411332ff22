#pragma once

// The part of an editor the modulation store and typed entry lean on: a host component that
// owns the store, makes it pull on the processor's rows callback (as the editor does) and
// takes the callback away again when it closes. The store's clock is the test's.
#include "processor/PluginProcessor.h"
#include "ui/base/ModAssignStore.h"

#include <juce_core/juce_core.h>

namespace varn::test
{
class ClockedStore : public ModAssignStore
{
public:
    using ModAssignStore::ModAssignStore;
    juce::uint32 now = 1000;

protected:
    juce::uint32 millisecondCounter() const override { return now; }
};

class StoreHost : public juce::Component, public ModAssignHost
{
public:
    explicit StoreHost (PALIXAudioProcessor& p) : processor (p), store (p)
    {
        processor.onModRowsChanged = [this] { store.pullFromProcessor(); };
        store.pullFromProcessor();
        setSize (400, 300);
    }

    ~StoreHost() override { processor.onModRowsChanged = nullptr; }

    ModAssignStore& getModAssignStore() override { return store; }
    PALIXAudioProcessor& getProcessor() override { return processor; }
    int getMidiMapRevision() override { return 1; }

    PALIXAudioProcessor& processor;
    ClockedStore store;
};

// The rows as text, for comparing the store with the processor.
inline juce::String rowsText (const juce::var& rows)
{
    return juce::JSON::toString (rows, true);
}
} // namespace varn::test

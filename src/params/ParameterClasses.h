#pragma once

#include "params/FxParamDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace palix
{
// A framework parameter class that never holds a value that is not a number. Hosts may send
// NaN as a normalised value (VST3 setParamNormalized, automation); the framework clamps only
// what compares, so NaN would be stored, spread through the parameter tree (where it never
// equals itself, so every write notifies again) and reach the sound. Infinities and values
// outside 0..1 are clamped by the framework itself. A value that is not finite (for a discrete
// parameter, one that rounds outside its range) is replaced by the last legal one (the default
// before any), on whatever thread set it, without locking or allocating.
template <typename Base>
class FiniteValue : public Base
{
    using Changed = std::conditional_t<std::is_base_of_v<juce::AudioParameterFloat, Base>, float,
                                       std::conditional_t<std::is_base_of_v<juce::AudioParameterBool, Base>, bool, int>>;

public:
    using Base::Base;

protected:
    void valueChanged (Changed newValue) override
    {
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
        const float normalised = parameter.getValue();
        bool legal = std::isfinite (normalised);

        // A discrete parameter rounds what it is given, NaN included, to an integer; a NaN
        // carrying a payload rounds to anything, also outside the parameter's range.
        if constexpr (std::is_same_v<Changed, int>)
        {
            const auto& limits = this->getNormalisableRange();
            legal = legal && (float) newValue >= limits.start && (float) newValue <= limits.end;
        }

        // A switch stores what it is given without clamping it.
        if (legal && (normalised < 0.0f || normalised > 1.0f))
        {
            parameter.setValue (normalised < 0.0f ? 0.0f : 1.0f);
            return;
        }

        if (legal)
        {
            lastFinite.store (normalised, std::memory_order_relaxed);
            Base::valueChanged (newValue);
            return;
        }

        // The framework's own setter stores the value and calls back here with it.
        parameter.setValue (lastFinite.load (std::memory_order_relaxed));
    }

private:
    std::atomic<float> lastFinite { static_cast<juce::AudioProcessorParameter&> (*this).getDefaultValue() };
};

// A parameter whose displayed name is computed each time the host asks for it. The
// plain name given to the base stays stored there; getName always answers through
// nameFunction, which applies any length limit itself.
template <typename Base>
struct LiveName : public Base
{
    template <typename... BaseArgs>
    explicit LiveName (std::function<juce::String (int)> function, BaseArgs&&... baseArgs)
        : Base (std::forward<BaseArgs> (baseArgs)...), nameFunction (std::move (function))
    {
        jassert (nameFunction != nullptr);
    }

    juce::String getName (int maximumStringLength) const override
    {
        // Every live-named parameter is built with a function; should one ever lack it,
        // the stored name is shown rather than throwing into the host.
        if (nameFunction == nullptr)
            return Base::getName (maximumStringLength);

        return nameFunction (maximumStringLength);
    }

    std::function<juce::String (int)> nameFunction;
};

using LiveFloat = LiveName<FiniteValue<juce::AudioParameterFloat>>;
using LiveBool = LiveName<FiniteValue<juce::AudioParameterBool>>;
using LiveChoice = LiveName<FiniteValue<juce::AudioParameterChoice>>;

// The full and the brief name of a live-named filter parameter.
struct ParameterNames
{
    juce::String full, brief;
};

// Two non-owning parameter pointers that text functions read; filled by the layout
// once the parameters they point to exist (null until then).
struct ContextRef
{
    juce::RangedAudioParameter* first = nullptr;
    juce::RangedAudioParameter* second = nullptr;
};

// The parameters of one FX slot that its live names and value texts read.
struct FxSlotRefs
{
    juce::AudioParameterChoice* type = nullptr;
    juce::AudioParameterBool* sync = nullptr;
    std::array<LiveFloat*, 10> params {};
    std::shared_ptr<std::atomic<float>> tempo;

    // The slot's type index (0 while the type is not linked), the current values of its
    // ten parameters (0 for an unlinked one) and its sync state.
    int currentType() const noexcept;
    std::array<float, 10> currentValues() const noexcept;
    bool isSynced() const noexcept;

    // What the FX display rules need of the slot, read now: type, sync, the mode values
    // p0, p4, p5, p9 and the host tempo; an unlinked field keeps the context's default.
    FxParamContext displayContext() const noexcept;
};

// What every FX slot's parameters are built with: the shared host tempo and the list
// the layout is filling.
struct FxSlotContext
{
    const std::shared_ptr<std::atomic<float>>* tempo = nullptr;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>>* params = nullptr;
};

// A name cut for the host: the first max(maximumLength, 0) characters of text (a value
// text, unlike a name, is shown whole for a length of 0; see cutToLength).
juce::String cutNameToLength (const juce::String& text, int maximumLength);

// The name of a live-named filter parameter: full when it fits, else brief, cut to fit.
juce::String filterLiveName (const ParameterNames& names, int maximumLength);

// "FX " + (slot + 1) + " " + full, or with brief when that is too long; cut to fit.
juce::String fxSlotParameterName (int slot, const juce::String& full, const juce::String& brief, int maximumLength);

// The live name of a slot's "on" and "mix" parameters.
juce::String fxUnitLiveName (int slot, int type, const char* label, int maximumLength);

// The live name of a slot parameter from its caption; no caption means the unit does
// not use the parameter.
juce::String fxParamLiveNameForCaption (int slot, const std::optional<juce::String>& caption, int index,
                                        int maximumLength);

// The caption rule of FX slot parameters (type, ten values, synced, index -> caption; an
// empty text is no caption). The layout installs the FX display's rule (fxParamCaption);
// without a rule installed, no parameter has a caption.
using FxCaptionRule = juce::String (*) (int type, const float* values, bool synced, int index);
void setFxCaptionRule (FxCaptionRule rule) noexcept;
FxCaptionRule getFxCaptionRule() noexcept;

// The live name of the slot's parameter "p" + index.
juce::String fxParamLiveName (int slot, int type, const float values[10], bool synced, int index, int maximumLength);
} // namespace palix

/*
 * Keeps a table from MIDI controller number to the parameters it drives, and fills it by learning
 * from incoming messages. On incoming MIDI a control change either completes an armed learn or
 * moves its mapped parameters; a learned controller travels as one packed integer in pendingLearn
 * until consumePendingLearn writes it to the table. Table writers hold learnMutex, while the MIDI
 * path reads the atomic slots without it. Listeners are told after the mutex is released. Undoable
 * removal goes through MidiUnlearnAction, and note and arp-learn calls are passed on to their own
 * objects.
 */
#include "processor/MidiLearn.h"
#include "processor/UndoManager.h"

#include <cmath>
#include <vector>

namespace
{
bool isControlChange (const juce::MidiMessageMetadata& meta) noexcept
{
    // The low four bits of the status byte are the channel, so masking them off accepts a control
    // change on any of the 16 channels.
    return meta.numBytes >= 3 && (meta.data[0] & 0xF0) == 0xB0;
}
} // namespace

//==============================================================================
void PALIXAudioProcessor::applyMidiMappings (juce::MidiBuffer& midi) noexcept
{
    for (const auto meta : midi)
    {
        if (! isControlChange (meta))
            continue;

        const int controller = meta.data[1];
        if (controller > 127)
            continue;

        // A cheap load first, then an exchange: if another thread disarms in between, the exchange
        // yields -1 and nothing is stored, but this controller message is still skipped.
        if (learnArmedIndex.load() >= 0)
        {
            // The controller is taken for learning and drives nothing; the timer completes it.
            const int armed = learnArmedIndex.exchange (-1);
            // Packs both numbers into one atomic so they cannot be read apart: parameter index 5
            // and controller 74 give 5 * 128 + 74 = 714. consumePendingLearn unpacks it.
            if (armed >= 0)
                pendingLearn.store (armed * 128 + controller);
            continue;
        }

        const float x = juce::jlimit (0.0f, 1.0f, (float) meta.data[2] / 127.0f);
        auto* primary = ccPrimary[(size_t) controller].load (std::memory_order_acquire);
        bool wheelMapped = primary != nullptr && primary == wheelModParameter;

        // Further parameters are looked at only behind a primary. This relies on the table writers
        // promoting an extra whenever a primary is removed.
        if (primary != nullptr)
        {
            primary->setValueNotifyingHost (x);
            for (auto& slot : ccExtras[(size_t) controller])
                if (auto* extra = slot.load (std::memory_order_acquire))
                {
                    extra->setValueNotifyingHost (x);
                    wheelMapped = wheelMapped || extra == wheelModParameter;
                }
        }

        // Controller 1 also moves the wheel parameter whatever else it is mapped to. The flag
        // stops a second write when the mapping has already reached that parameter.
        if (controller == 1 && wheelModParameter != nullptr && ! wheelMapped)
            wheelModParameter->setValueNotifyingHost (x);
    }
}

//==============================================================================
void PALIXAudioProcessor::primeParameterListeners()
{
    // Sends each parameter's current value to its listeners without changing it. While
    // editSuppressDepth is raised, markPatchDirty does nothing, so priming does not count as an
    // edit through that route.
    const juce::ScopedValueSetter<int> ownEdit (ownEditDepth, ownEditDepth + 1);
    ++editSuppressDepth;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    --editSuppressDepth;
}

// The controller argument doubles as a status: 0 to 127 is a mapping, -1 is no mapping, -2 means
// the parameter is armed and waiting.
void PALIXAudioProcessor::notifyMidiLearn (const juce::String& parameterId, int controller)
{
    if (onMidiLearnChanged)
        onMidiLearnChanged (parameterId, controller);
}

void PALIXAudioProcessor::armMidiLearn (const juce::String& parameterId, const juce::StringArray& furtherIds)
{
    // A controller already caught for the previous arming is assigned first; otherwise the new
    // furtherIds would overwrite the list that belongs to it.
    consumePendingLearn();

    auto* parameter = parameterId.isNotEmpty() ? parameters.getParameter (parameterId) : nullptr;
    {
        const std::lock_guard<std::mutex> lock (learnMutex);
        if (parameter != nullptr)
        {
            learnExtraIds = furtherIds;
            learnArmedIndex.store (parameter->getParameterIndex());
        }
        else
        {
            // An empty or unknown id disarms, which makes this call the way to cancel a learn too.
            learnExtraIds.clear();
            learnArmedIndex.store (-1);
        }
    }

    if (parameter != nullptr)
        notifyMidiLearn (parameterId, -2);
}

void PALIXAudioProcessor::consumePendingLearn()
{
    // The exchange empties the slot as it reads it, so one learned controller is handled once.
    // Unpacking 714 gives index 5 (714 / 128) and controller 74 (714 % 128).
    const int taken = pendingLearn.exchange (-1);
    if (taken < 0)
        return;

    const int index = taken / 128;
    const int controller = taken % 128;
    const auto& all = getParameters();
    auto* parameter = index < all.size() ? dynamic_cast<juce::RangedAudioParameter*> (all[index]) : nullptr;

    juce::StringArray further;
    {
        const std::lock_guard<std::mutex> lock (learnMutex);
        // Takes the list out under the lock and leaves it empty, because assignCcById below locks
        // the same non-recursive mutex itself.
        further.swapWith (learnExtraIds);
        learnExtraIds.clear();
    }

    if (parameter == nullptr)
        return;

    const auto id = parameter->getParameterID();
    // The learned parameter goes in as primary, replacing the controller's former mapping, and the
    // rest join behind it. Its own id is skipped among them: with A and B mapped, assigning A
    // again as a further one would remove it, promote B and put A behind B.
    assignCcById (controller, id, false);
    for (const auto& extra : further)
        if (extra != id)
            assignCcById (controller, extra, true);
}

void PALIXAudioProcessor::assignCcById (int controller, const juce::String& parameterId, bool further)
{
    if (controller < 0 || controller > 127 || parameterId.isEmpty())
        return;

    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock (learnMutex);
        ok = assignCcParameter (controller, parameter, further);
    }
    // When the controller's list is full this reports -1, which fits the table: assignCcParameter
    // has by then taken the parameter off its former controller.
    notifyMidiLearn (parameterId, ok ? controller : -1);
}

// The caller must hold learnMutex. Works on all 128 controllers and keeps the rule that extras
// exist only behind a primary. With primary A and extras B, C, removing A leaves primary B and
// extras (empty, C); the gap is filled by the next further parameter.
void PALIXAudioProcessor::removeFromCcTable (const std::function<bool (const juce::RangedAudioParameter&)>& matches)
{
    for (size_t cc = 0; cc < 128; ++cc)
    {
        auto& extras = ccExtras[cc];
        auto* primary = ccPrimary[cc].load();

        if (primary != nullptr && matches (*primary))
        {
            // The first further parameter in slot order takes the primary's place.
            juce::RangedAudioParameter* successor = nullptr;
            for (auto& slot : extras)
                if (auto* extra = slot.load())
                {
                    successor = extra;
                    // Cleared before the successor becomes primary, so the MIDI path, which loads
                    // the primary first, does not find it in both places and set it twice.
                    slot.store (nullptr);
                    break;
                }
            ccPrimary[cc].store (successor);
            continue;
        }

        for (auto& slot : extras)
            if (auto* extra = slot.load(); extra != nullptr && matches (*extra))
                slot.store (nullptr);
    }
}

// The caller must hold learnMutex. Returns false for bad arguments or when no extra slot is free.
bool PALIXAudioProcessor::assignCcParameter (int controller, juce::RangedAudioParameter* parameter, bool further)
{
    if (controller < 0 || controller > 127 || parameter == nullptr)
        return false;

    // Removing the parameter everywhere first keeps it on one controller at most and prevents
    // duplicates within a list.
    removeFromCcTable ([parameter] (const juce::RangedAudioParameter& p) { return &p == parameter; });

    const auto cc = (size_t) controller;
    // A further parameter on a controller without a primary falls through and becomes the primary
    // itself.
    if (further && ccPrimary[cc].load() != nullptr)
    {
        for (auto& slot : ccExtras[cc])
            if (slot.load() == nullptr)
            {
                slot.store (parameter);
                return true;
            }
        return false;
    }

    // A new primary replaces the whole mapping, so the old extras go before it is stored.
    for (auto& slot : ccExtras[cc])
        slot.store (nullptr);
    ccPrimary[cc].store (parameter);
    return true;
}

void PALIXAudioProcessor::unlearnParameter (const juce::String& parameterId)
{
    {
        const std::lock_guard<std::mutex> lock (learnMutex);
        removeFromCcTable ([&parameterId] (const juce::RangedAudioParameter& p) { return p.getParameterID() == parameterId; });
    }
    notifyMidiLearn (parameterId, -1);
}

// Replaces the controller's list, in the given order. An empty list returns early and leaves the
// mapping alone.
void PALIXAudioProcessor::setCcParameters (int controller, const juce::StringArray& parameterIds)
{
    if (controller < 0 || controller > 127 || parameterIds.isEmpty())
        return;

    juce::StringArray assigned;
    {
        const std::lock_guard<std::mutex> lock (learnMutex);
        const auto cc = (size_t) controller;
        ccPrimary[cc].store (nullptr);
        for (auto& slot : ccExtras[cc])
            slot.store (nullptr);

        // Unknown ids are skipped, and the first one that succeeds becomes primary: for "gone",
        // "A", "B" with "gone" unknown, A is primary and B an extra.
        for (const auto& id : parameterIds)
            if (auto* parameter = parameters.getParameter (id))
                if (assignCcParameter (controller, parameter, ! assigned.isEmpty()))
                    assigned.add (id);
    }

    for (const auto& id : assigned)
        notifyMidiLearn (id, controller);
}

juce::StringArray PALIXAudioProcessor::getCcParameterIds (int controller) const
{
    juce::StringArray ids;
    if (controller < 0 || controller > 127)
        return ids;

    if (auto* primary = ccPrimary[(size_t) controller].load())
    {
        ids.add (primary->getParameterID());
        for (const auto& slot : ccExtras[(size_t) controller])
            if (auto* extra = slot.load())
                ids.add (extra->getParameterID());
    }
    return ids;
}

// The object is keyed by parameter id with the controller as value. That loses nothing, since a
// parameter sits on one controller at most.
juce::var PALIXAudioProcessor::midiMapToVar() const
{
    auto* map = new juce::DynamicObject();
    for (int cc = 0; cc < 128; ++cc)
        for (const auto& id : getCcParameterIds (cc))
            map->setProperty (id, cc);
    return juce::var (map);
}

//==============================================================================
void PALIXAudioProcessor::unlearnCcWithUndo (const juce::String& parameterId)
{
    unlearnParametersWithUndo (juce::StringArray (parameterId));
}

void PALIXAudioProcessor::unlearnParametersWithUndo (const juce::StringArray& parameterIds)
{
    // The controllers are read before any action runs, since each action changes the table. Ids
    // without a mapping are left out, and if none remain no transaction is begun.
    const auto map = midiMapToVar();

    std::vector<std::pair<juce::String, int>> mapped;
    for (const auto& id : parameterIds)
    {
        if (id.isEmpty())
            continue;
        const int cc = map.getProperty (juce::Identifier (id), -1);
        if (cc >= 0)
            mapped.emplace_back (id, cc);
    }
    if (mapped.empty())
        return;

    palix::commitParameterStep (parameters);
    undoManager.beginNamedTransaction ("MIDI: unlearn CC " + juce::String (mapped.front().second));
    for (const auto& [id, cc] : mapped)
        undoManager.perform (new varn::MidiUnlearnAction (*this, id, cc));
    undoManager.beginUnnamedTransaction();
}

//==============================================================================
bool PALIXAudioProcessor::keyboardNoteOn (int note, float velocity)
{
    if (note < 0 || note > 127)
        return false;

    // A velocity that is not a number plays as the softest note.
    const float v = std::isfinite (velocity) ? juce::jlimit (0.0f, 1.0f, velocity) : 0.0f;
    // At least 1, because a MIDI note-on with velocity 0 means note-off. A velocity of 0.5 gives
    // 63.5, which rounds to 64.
    const int byte = juce::jlimit (1, 127, (int) std::lround (v * 127.0f));
    return midiInput.pushUiMidiMessage ({ (juce::uint8) note, (juce::uint8) byte, 1 });
}

bool PALIXAudioProcessor::keyboardNoteOff (int note)
{
    if (note < 0 || note > 127)
        return false;
    return midiInput.pushUiMidiMessage ({ (juce::uint8) note, 0, 0 });
}

//==============================================================================
juce::uint32 PALIXAudioProcessor::startArpLearn()
{
    return arpLearn.start (juce::Time::getMillisecondCounter());
}

// Uses the same millisecond counter as startArpLearn, so the times passed to both can be compared.
int PALIXAudioProcessor::pollArpLearn()
{
    return arpLearn.poll (juce::Time::getMillisecondCounter());
}

void PALIXAudioProcessor::finishArpLearn()
{
    arpLearn.finish();
}

bool PALIXAudioProcessor::takeArpLearnPattern (palix::arp::Pattern& out)
{
    return arpLearn.take (out);
}

// When there is no pattern to take it returns false before touching the stored one.
bool PALIXAudioProcessor::storeArpLearnPattern (const juce::String& name)
{
    palix::arp::Pattern pattern;
    if (! takeArpLearnPattern (pattern))
        return false;
    return setArpPatternWithUndo (pattern, name, "ARP LEARN", true);
}

//==============================================================================
namespace varn
{
// Keeps a plain pointer, so the processor must outlive the action.
MidiUnlearnAction::MidiUnlearnAction (PALIXAudioProcessor& p, juce::String id, int cc)
    : processor (&p), parameterId (std::move (id)), controller (cc)
{
}

// For A and B on one controller, removing both in turn stores (A, B) and then (B). Undone in
// reverse, the controller holds B and then A, B again.
bool MidiUnlearnAction::perform()
{
    const auto ids = processor->getCcParameterIds (controller);
    if (ids.contains (parameterId))
        removedIds = ids;
    processor->unlearnParameter (parameterId);
    return true;
}

bool MidiUnlearnAction::undo()
{
    // With no list remembered, the parameter alone is put back as the controller's primary.
    if (removedIds.isEmpty())
        removedIds.add (parameterId);
    processor->setCcParameters (controller, removedIds);
    return true;
}
} // namespace varn

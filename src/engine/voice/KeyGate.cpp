/*
 * Counts note-ons per key and channel and turns them into gate events in buffer order. heldKeys is
 * the number of key and channel slots that are down or pedal-held, and a gate-off goes out when it
 * falls to 0. The counts and the pedal carry over between calls, so a note may end in a later
 * block than it began.
 */
#include "engine/voice/KeyGate.h"
#include "engine/voice/MidiEventWalk.h"

#include <algorithm>

namespace palix
{
void KeyGate::clear() noexcept
{
    std::fill (std::begin (down), std::end (down), (uint8_t) 0);
    std::fill (std::begin (pedalHeld), std::end (pedalHeld), (uint8_t) 0);
    pedal = 0;
    heldKeys = 0;
}

int KeyGate::process (const juce::MidiBuffer& midi, GateEvent* events, bool reset) noexcept
{
    int written = 0;
    // Past maxEvents, or with a null array, events are dropped while the counts still follow the
    // notes.
    auto emit = [&] (int position, bool gateOn, bool isReset, float level) {
        if (events != nullptr && written < maxEvents)
            events[written++] = { position, (uint8_t) (gateOn ? 1 : 0), (uint8_t) (isReset ? 1 : 0), level };
    };

    if (reset)
    {
        clear();
        emit (0, false, true, 1.0f);
    }

    for (const auto meta : midi)
    {
        const uint8_t* d = meta.data;
        if (meta.numBytes < 3)
            continue;
        const int status = d[0] & 0xF0;
        const int channel = status < 0xF0 ? (d[0] & 0x0F) : 0;
        // Key 60 with channel nibble 2 lands at 60 + 256 = 316.
        const int index = (d[1] & 0x7F) + 128 * channel;
        const int pos = meta.samplePosition;

        if (status == 0x90 && d[2] > 0)
        {
            // A key the pedal still holds is already counted, so pressing it again adds nothing.
            if (down[index] == 0 && pedalHeld[index] == 0)
                ++heldKeys;
            if (down[index] < 255)
                ++down[index];
            pedalHeld[index] = 0;
            emit (pos, true, false, (float) d[2] / 127.0f);
        }
        else if (status == 0x80 || status == 0x90)
        {
            if (down[index] == 0 || --down[index] > 0)
                continue;
            // The key stays counted in heldKeys, which puts off its gate-off until the pedal comes
            // up.
            if (pedal != 0)
            {
                pedalHeld[index] = 1;
                continue;
            }
            if (--heldKeys <= 0)
            {
                heldKeys = 0;
                emit (pos, false, false, 1.0f);
            }
        }
        else if (status == 0xB0 && d[1] == 64)
        {
            if (pedal != 0 && d[2] < 64)
            {
                pedal = 0;
                bool any = false;
                for (int k = 0; k < 16 * 128; ++k)
                {
                    if (pedalHeld[k] == 0)
                        continue;
                    pedalHeld[k] = 0;
                    any = true;
                    if (down[k] == 0)
                        --heldKeys;
                }
                // One event however many keys the pedal lets go: two pedal-held keys take heldKeys
                // from 2 to 0 and send one gate-off, while a third key still down leaves 1 and
                // sends none.
                if (any && heldKeys <= 0)
                {
                    heldKeys = 0;
                    emit (pos, false, false, 1.0f);
                }
                heldKeys = std::max (0, heldKeys);
            }
            else
            {
                pedal = d[2] > 63 ? 1 : 0;
            }
        }
        else if (isChannelReset (status, d))
        {
            std::fill (std::begin (down), std::end (down), (uint8_t) 0);
            std::fill (std::begin (pedalHeld), std::end (pedalHeld), (uint8_t) 0);
            heldKeys = 0;
            // Sent even when no key was held; the pedal keeps its state.
            emit (pos, false, true, 1.0f);
        }
    }
    return written;
}
} // namespace palix

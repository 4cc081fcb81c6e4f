/*
 * Turns automation lanes into MIDI messages or host parameter values, sending only what changed.
 * Each block is cut into a few steps; at each step every lane up to the table's limit is
 * evaluated, quantised and compared with the value it last sent, and differences go into a fixed
 * pending list. Once all steps are done, that list is emitted in order. The sent-value table
 * persists between blocks and is rebuilt when the snapshot's version changes.
 */
#include "processor/playengine/CCLanePlayback.h"

#include "sketch/CCLaneXml.h"

#include <algorithm>

namespace quillotone
{
    // The sketch reader keeps exactly the slot lanes this player can move.
    static_assert (kLaneParameterSlots == numMappableParameters);

    // Changes are detected on these integers, so a movement smaller than one unit sends nothing:
    // for a controller, 0.500 and 0.503 both give 64.
    int CCLanePlayback::quantise (int controller, double value) noexcept
    {
        // Fourteen bits for the bend: 0.5 becomes 8192, the centre position.
        if (controller == pitchBendController)
            return std::clamp ((int)(value * 16383.0 + 0.5), 0, 16383);
        // Thousandths, which emit divides by 1000 again: 0.25 travels as 250.
        if (controller <= firstParameterController)
            return (int)(value * 1000.0 + 0.5);
        return std::clamp ((int)(value * 127.0 + 0.5), 0, 127);
    }

    void CCLanePlayback::forgetSentValues() noexcept
    {
        // MIDI values are clamped to 0 or more, so -1 differs from whatever they quantise to next.
        for (int i = 0; i < laneCount; ++i)
            lanes[(size_t)i].lastValue = -1;
    }

    int CCLanePlayback::lastValueFor (int laneId) const noexcept
    {
        for (int i = 0; i < laneCount; ++i)
            if (lanes[(size_t)i].laneId == laneId)
                return lanes[(size_t)i].lastValue;
        return -1;
    }

    void CCLanePlayback::renderLive (NoteSequence& sequence, double startBeat, double lengthBeats, int numSamples,
                                     juce::MidiBuffer& midi, const Targets& targets, int sampleOffset) noexcept
    {
        // The guard must live until render returns, because render reads the lanes through its raw
        // pointer.
        auto guard = sequence.acquireCCLanesSnapshot();
        render (guard.get(), startBeat, lengthBeats, numSamples, midi, targets, sampleOffset);
    }

    void CCLanePlayback::render (const NoteSequence::PublishedCCLanes* snapshot, double startBeat, double lengthBeats,
                                 int numSamples, juce::MidiBuffer& midi, const Targets& targets,
                                 int sampleOffset) noexcept
    {
        if (snapshot == nullptr || snapshot->lanes.empty())
            return;

        const auto& source = snapshot->lanes;
        // The flag makes the first snapshot count as new even if its version is 0. While the
        // version stays the same, table entry i is taken to belong to source lane i, so a changed
        // list needs a new version.
        if (!haveVersion || snapshot->version != lastVersion)
        {
            // Any edit of the lanes makes every lane send its value again.
            haveVersion = true;
            lastVersion = snapshot->version;
            laneCount = (int)std::min<size_t> (source.size(), (size_t)maxLanes);
            for (int i = 0; i < laneCount; ++i)
                lanes[(size_t)i] = {source[(size_t)i].id, -1};
        }

        // One step per started 64 samples, at most eight: 100 samples give two steps, at 0 and 50,
        // and 512 give eight, 64 apart.
        const int steps = std::clamp ((numSamples + 63) / 64, 1, maxSteps);
        const int stepSamples = numSamples / steps;
        int numPending = 0;

        // With steps outside and lanes inside, the list fills in time order, and the earliest
        // changes get the room when it runs short.
        for (int k = 0; k < steps; ++k)
        {
            const int sample = k * stepSamples;
            const double beat = startBeat + (double)k / (double)steps * lengthBeats;
            for (int i = 0; i < laneCount; ++i)
            {
                const auto& lane = source[(size_t)i];
                auto& entry = lanes[(size_t)i];
                const double value = lane.valueAt (beat);
                const int v = quantise (lane.ccNumber, value);
                if (v == entry.lastValue)
                    continue;
                // A full list leaves the change for a later block: the last value stays, so it is
                // tried again.
                if (numPending == maxPendingEvents)
                    continue;
                entry.lastValue = v;
                pending[(size_t)numPending++] = {lane.ccNumber, lane.channel, v, sample};
            }
        }

        for (int e = 0; e < numPending; ++e)
            emit (pending[(size_t)e], midi, targets, sampleOffset);
    }

    void CCLanePlayback::emit (const PendingEvent& e, juce::MidiBuffer& midi, const Targets& targets,
                               int sampleOffset) noexcept
    {
        const int at = sampleOffset + e.sample;
        // Channels count from 1, so channel 1 gives nibble 0; 0 and below land there too.
        const auto channelNibble = (std::uint8_t)std::clamp (e.channel - 1, 0, 15);

        // Has to precede the range check further down, which drops negative numbers. The event's
        // sample is not used here: values are applied one after another during the call.
        if (e.controller <= firstParameterController)
        {
            const int slot = firstParameterController - e.controller;
            if (slot >= 0 && slot < numMappableParameters && targets.slotMask != nullptr)
                targets.slotMask->mark (slot);
            // Slots beyond the mappable range are handed on as they are; the mapping service
            // ignores them.
            if (targets.parameters != nullptr)
                targets.parameters->applyCCLaneValue (slot, (float)e.value / 1000.0f);
            return;
        }
        if (e.controller == pitchBendController)
        {
            // Low seven bits first: 8192 is sent as 0, then 64.
            const std::uint8_t bytes[3] = {(std::uint8_t) (0xE0 | channelNibble), (std::uint8_t) (e.value & 127),
                                           (std::uint8_t) ((e.value >> 7) & 127)};
            midi.addEvent (bytes, 3, at);
            return;
        }
        if (e.controller == channelPressureController)
        {
            const std::uint8_t bytes[2] = {(std::uint8_t) (0xD0 | channelNibble), (std::uint8_t) (e.value & 127)};
            midi.addEvent (bytes, 2, at);
            return;
        }
        if (e.controller < 0 || e.controller > 127)
            return; // not a kind this player knows
        // No specific channel means all sixteen, so one pending entry can become sixteen messages.
        if (e.channel <= 0)
        {
            for (int ch = 0; ch < 16; ++ch)
            {
                const std::uint8_t bytes[3] = {(std::uint8_t) (0xB0 | ch), (std::uint8_t)e.controller,
                                               (std::uint8_t)e.value};
                midi.addEvent (bytes, 3, at);
            }
            return;
        }
        const std::uint8_t bytes[3] = {(std::uint8_t) (0xB0 | channelNibble), (std::uint8_t)e.controller,
                                       (std::uint8_t)e.value};
        midi.addEvent (bytes, 3, at);
    }
} // namespace quillotone

/*
 * Renders the same twelve-note chord into a roomy and a small host buffer and compares the two
 * collected streams, with the roomy run as the reference. The chord helper also reports
 * allocations and the events still waiting after the last block. A separate test checks the
 * storage reading itself, because the helper relies on it to show that the buffer did not grow.
 */
#include "processor/QuillotoneAudioProcessor.h"

#include "support/AllocationGuard.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

// Outgoing MIDI never grows the host's buffer on the audio thread: a host that hands over a small
// buffer gets what fits, and the rest follows in the next blocks, in order and without loss.

namespace
{
    using Stream = std::vector<std::vector<juce::uint8>>;

    // Each call builds its own processor, so two runs share no playback state. Only the message
    // bytes are kept, not their sample positions, since a delayed event has a different position
    // but must carry the same bytes.
    Stream renderChord (size_t hostRoom, int blocks, long& allocations, int& waitingAtEnd)
    {
        QuillotoneAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        // All twelve notes, 48 to 70 in steps of 2, start at 0.0, so their note-ons compete for
        // the host's room at the same moment.
        for (int k = 0; k < 12; ++k)
            processor.getLiveSequence().addNote (48 + 2 * k, 0.0, 16.0);
        processor.prepareNotePlayback();
        processor.setInternalPosition (0.0);
        processor.startInternalTransport();

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (hostRoom);
        const size_t reserved = quillotone::HostMidiWriter::storageOf (midi);
        Stream out;
        allocations = 0;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            // The count is read right after processBlock, so the copying into out further down is
            // not charged to the processor.
            testenv::ScopedAllocationGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.allocations();
            EXPECT_EQ (quillotone::HostMidiWriter::storageOf (midi), reserved) << "the host's buffer kept its size";
            for (const auto meta : midi)
                out.emplace_back (meta.data, meta.data + meta.numBytes);
        }
        waitingAtEnd = processor.getWaitingHostMidiEvents();
        return out;
    }

    int noteOns (const Stream& s)
    {
        int n = 0;
        // A note-on with velocity 0 is a note-off in MIDI, so it does not count. The mask drops
        // the channel.
        for (const auto& m : s)
            n += (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) ? 1 : 0;
        return n;
    }
} // namespace

// The storage reading agrees with what ensureSize reserves and what adding events keeps.
TEST (HostMidiRoom, StorageOfABufferIsWhatItCanHoldWithoutGrowing)
{
    for (const size_t wanted : {size_t (0), size_t (48), size_t (1000), size_t (65536)})
    {
        juce::MidiBuffer b;
        b.ensureSize (wanted);
        const size_t room = quillotone::HostMidiWriter::storageOf (b);
        EXPECT_GE (room, wanted);
        // Reserving may round up, so the limit is loose: for 48 wanted bytes the room must lie
        // from 48 to 159.
        EXPECT_LT (room, wanted * 2 + 64);
        const auto* storage = b.data.begin();
        const juce::uint8 note[] = {0x90, 60, 100};
        // A three-byte message takes 9 bytes in the buffer: four for the sample position, two for
        // the length and three for the data.
        while ((size_t)b.data.size() + 9 <= room)
            b.addEvent (note, 3, 0);
        EXPECT_EQ (b.data.begin(), storage) << "filling up to the storage never moved it";
        EXPECT_EQ (quillotone::HostMidiWriter::storageOf (b), room);
    }
}

TEST (HostMidiRoom, ASmallHostBufferGetsEverythingInOrderOverTheNextBlocks)
{
    long roomyAllocations = 0, smallAllocations = 0;
    int roomyWaiting = 0, smallWaiting = 0;
    const auto roomy = renderChord (65536, 24, roomyAllocations, roomyWaiting);
    const auto small = renderChord (48, 24, smallAllocations, smallWaiting);

    EXPECT_EQ (roomyAllocations, 0);
    EXPECT_EQ (smallAllocations, 0);
    EXPECT_EQ (roomyWaiting, 0);
    ASSERT_GE (roomy.size(), 24u) << "the chord makes more events than the small buffer holds in a block";
    EXPECT_EQ (noteOns (roomy), 12);

    // What the small buffer carried is the same stream, only later.
    const size_t delivered = small.size();
    // std::equal takes its length from small, so roomy must be at least as long or the comparison
    // would read past its end.
    ASSERT_LE (delivered + (size_t)smallWaiting, roomy.size() + (size_t)smallWaiting);
    EXPECT_TRUE (std::equal (small.begin(), small.end(), roomy.begin())) << "same events in the same order";
    // An empty stream would pass the comparison above too; the count shows that the whole chord
    // got through.
    EXPECT_EQ (noteOns (small), 12) << "every note-on arrived";
}

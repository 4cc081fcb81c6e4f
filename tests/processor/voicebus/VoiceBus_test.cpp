/*
 * Checks the shared-memory voice bus by opening several endpoints on one segment, which holds a
 * header and a ring of 32768 samples. A writer moves the write position on; a reader copies out
 * what lies between the two positions and moves its own. Both positions run on freely around 2^32
 * and are reduced only to find a place in the ring. Opening stamps a new segment, keeps the
 * contents of a matching one, and marks a foreign layout as mismatched until it has been quiet for
 * two seconds. Tests that open a bus create their scoped names first, so that unlinking comes
 * last.
 */
#include "VoiceBusTestSupport.h"

#include "processor/voicebus/SharedMemorySegment.h"
#include "processor/voicebus/VoiceBus.h"
#include "processor/voicebus/VoiceBusReader.h"
#include "support/AllocationGuard.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <vector>

using namespace quillotone;

namespace
{
    // Floats hold whole numbers exactly up to 2^24, so the ramps used here can be compared for
    // equality.
    std::vector<float> ramp (int count, float first)
    {
        std::vector<float> v ((size_t)count);
        std::iota (v.begin(), v.end(), first);
        return v;
    }

    // Puts the two positions of an open bus where a test wants them.
    void setPositions (VoiceBus& bus, std::uint32_t write, std::uint32_t read)
    {
        auto* h = bus.getHeader();
        // ASSERT macros need a function that returns void, and on failure they leave only this
        // helper, not the test that called it.
        ASSERT_NE (h, nullptr);
        h->writePosition = write;
        h->readPosition = read;
    }

    TEST (VoiceBus, NamesFollowTheClampedLetter)
    {
        // The index is limited to 0..7 before it becomes a letter, so 9 gives H and -3 gives A.
        const struct
        {
            int index;
            const char* name;
        } rows[] = {{0, "QuillotoneVoiceBus_A"},
                    {7, "QuillotoneVoiceBus_H"},
                    {9, "QuillotoneVoiceBus_H"},
                    {-3, "QuillotoneVoiceBus_A"},
                    {2, "QuillotoneVoiceBus_C"}};
        for (const auto& row : rows)
            EXPECT_EQ (VoiceBus::segmentName (voiceBusNamePrefix, row.index), row.name) << row.index;
    }

    TEST (VoiceBus, FirstOpenCreatesAndStampsSecondLeavesContentsAlone)
    {
        midiiotest::ScopedBusNames names ("create");
        VoiceBus reader (names.prefix), writer (names.prefix);
        ASSERT_TRUE (reader.open (2));
        ASSERT_NE (reader.getHeader(), nullptr);
        EXPECT_EQ (reader.getHeader()->magic, voiceBusMagic);
        EXPECT_EQ (reader.getHeader()->writePosition, 0u);
        EXPECT_FALSE (reader.isMismatched());

        const auto samples = ramp (100, 1.0f);
        ASSERT_TRUE (writer.open (2));
        ASSERT_TRUE (writer.write (samples.data(), 100, 48000.0));

        // A third endpoint opening the same bus must not wipe what is there.
        VoiceBus late (names.prefix);
        ASSERT_TRUE (late.open (2));
        EXPECT_EQ (late.getHeader()->writePosition, 100u);
        EXPECT_EQ (late.getHeader()->writerSampleRate, 48000.0);
        // The counter goes up once for a write call, whatever its length: 100 samples in one call
        // count as 1.
        EXPECT_EQ (late.getHeader()->writerBlockCounter, 1u);
        EXPECT_EQ (late.getHeader()->lastWriterToken, writer.getToken());

        std::vector<float> got (100);
        EXPECT_EQ (reader.read (got.data(), 100), 100);
        EXPECT_EQ (got, samples);
        EXPECT_EQ (reader.getHeader()->readerHeartbeat, 1u);
    }

    TEST (VoiceBus, IndexIsRememberedUnclampedAndClosedIsInert)
    {
        midiiotest::ScopedBusNames names ("index");
        VoiceBus bus (names.prefix);
        // -1 stands for no open bus. In that state reading and counting give 0, so a caller needs
        // no check of its own first.
        EXPECT_EQ (bus.getBusIndex(), -1);
        float dest[4]{};
        EXPECT_EQ (bus.read (dest, 4), 0);
        EXPECT_EQ (bus.available(), 0u);
        EXPECT_EQ (bus.writerBlockCount(), 0u);

        ASSERT_TRUE (bus.open (9));
        EXPECT_EQ (bus.getBusIndex(), 9);
        // The bus reports the 9 it was asked for but uses the segment of index 7. Opening that
        // name and finding it already there proves it.
        SharedMemorySegment probe;
        EXPECT_EQ (probe.open (names.name (7), voiceBusMappingBytes), SharedMemorySegment::OpenResult::existing);
        probe.close();

        bus.close();
        EXPECT_EQ (bus.getBusIndex(), -1);
        EXPECT_FALSE (bus.isOpen());
    }

    TEST (VoiceBus, PositionsGiveUnreadCountWithLapAndWrap)
    {
        midiiotest::ScopedBusNames names ("positions");
        VoiceBus bus (names.prefix);
        ASSERT_TRUE (bus.open (0));

        // The unread count is write - read in unsigned 32-bit arithmetic, limited to the ring
        // size. In the first row 40000 is more than 32768, so reading starts at 100000 - 32768 =
        // 67232 and ends 512 later at 67744. In the second, 5 - 4294967291 wraps to 10, and a
        // request for 512 delivers just those 10.
        const struct
        {
            std::uint32_t write, read;
            std::uint32_t available;
            int readCount, delivered;
            std::uint32_t readAfter;
        } rows[] = {
            {100000, 60000, 32768, 512, 512, 67744}, // lapped: keeps the newest ring
            {5, 4294967291u, 10, 512, 10, 5},        // around the 2^32 wrap
            {40000, 39990, 10, 4, 4, 39994},         // plain
            {7, 7, 0, 16, 0, 7},                     // nothing to read
        };
        for (const auto& row : rows)
        {
            setPositions (bus, row.write, row.read);
            EXPECT_EQ (bus.available(), row.available) << row.write << "/" << row.read;
            std::vector<float> dest ((size_t)row.readCount);
            EXPECT_EQ (bus.read (dest.data(), row.readCount), row.delivered) << row.write << "/" << row.read;
            EXPECT_EQ (bus.getHeader()->readPosition, row.readAfter) << row.write << "/" << row.read;
        }
    }

    TEST (VoiceBus, LappedReadStartsAtTheOldestSurvivingSample)
    {
        midiiotest::ScopedBusNames names ("lap");
        VoiceBus reader (names.prefix), writer (names.prefix);
        ASSERT_TRUE (reader.open (1));
        ASSERT_TRUE (writer.open (1));
        // Write 40000 samples (value = sample number); the reader has read nothing.
        const auto samples = ramp (40000, 0.0f);
        // The block that starts at 32000 crosses the ring's end at 32768, so the write has to be
        // split there. By the end, samples 0 to 7231 have been overwritten.
        for (int at = 0; at < 40000; at += 1000)
            ASSERT_TRUE (writer.write (samples.data() + at, 1000, 44100.0));

        std::vector<float> got (8);
        ASSERT_EQ (reader.read (got.data(), 8), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (got[(size_t)i], (float)(40000 - 32768 + i));

        // Reading across the ring's end comes back in stream order.
        setPositions (reader, 32768 + 10, 32768 - 6);
        std::vector<float> across (16);
        ASSERT_EQ (reader.read (across.data(), 16), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (across[(size_t)i], (float)(32768 - 6 + i)) << i;
    }

    TEST (VoiceBus, ConflictCountRisesForAnotherReaderToken)
    {
        midiiotest::ScopedBusNames names ("conflict");
        VoiceBus a (names.prefix), b (names.prefix);
        ASSERT_TRUE (a.open (3));
        ASSERT_TRUE (b.open (3));
        float dest[1];
        // Nothing has been written, yet a read that delivers no samples still leaves the reader's
        // token and raises the heartbeat.
        a.read (dest, 1);
        EXPECT_EQ (a.getConflictCount(), 0);
        b.read (dest, 1);
        // An endpoint keeps its own count and raises it when it finds another reader's token in
        // the header: b finds the one a left, and then a finds the one b left.
        EXPECT_EQ (b.getConflictCount(), 1);
        a.read (dest, 1);
        EXPECT_EQ (a.getConflictCount(), 1);
        // The heartbeat lives in the shared header, so the three reads of both endpoints add up
        // there.
        EXPECT_EQ (a.getHeader()->readerHeartbeat, 3u);
    }

    TEST (VoiceBus, ZeroMagicIsTreatedAsNewAndZeroed)
    {
        midiiotest::ScopedBusNames names ("zeromagic");
        {
            SharedMemorySegment raw;
            ASSERT_EQ (raw.open (names.name (4), voiceBusMappingBytes), SharedMemorySegment::OpenResult::created);
            auto* h = static_cast<VoiceBusHeader*> (raw.data());
            // The magic is left at zero, as new shared memory is zero-filled. These two values
            // must be gone after the open, which shows that the header was cleared and not merely
            // stamped.
            h->writePosition = 1234;
            h->readerHeartbeat = 99;
        }
        VoiceBus bus (names.prefix);
        ASSERT_TRUE (bus.open (4));
        EXPECT_FALSE (bus.isMismatched());
        EXPECT_EQ (bus.getHeader()->magic, voiceBusMagic);
        EXPECT_EQ (bus.getHeader()->writePosition, 0u);
        EXPECT_EQ (bus.getHeader()->readerHeartbeat, 0u);
    }

    // A foreign layout (equal size with another magic, or a segment shorter than ours) is left
    // alone while it shows activity and taken over after two quiet seconds.
    TEST (VoiceBus, ForeignLayoutIsMismatchedUntilAbandoned)
    {
        const struct
        {
            const char* what;
            std::size_t size;
        } rows[] = {{"other magic", voiceBusMappingBytes}, {"short segment", 4096}, {"tiny segment", 16}};

        for (const auto& row : rows)
        {
            midiiotest::ScopedBusNames names ("foreign");
            SharedMemorySegment raw;
            ASSERT_EQ (raw.open (names.name (5), row.size), SharedMemorySegment::OpenResult::created) << row.what;
            auto* foreign = static_cast<std::uint8_t*> (raw.data());
            // A fixed fill makes a write by the bus visible; byte 8 is looked at after the read
            // and flush below.
            std::memset (foreign, 0xAB, row.size);
            const std::uint32_t otherMagic = 0x51564231;
            std::memcpy (foreign, &otherMagic, 4);

            VoiceBus bus (names.prefix);
            ASSERT_TRUE (bus.open (5)) << row.what;
            EXPECT_TRUE (bus.isMismatched()) << row.what;
            EXPECT_EQ (bus.available(), 0u) << row.what;
            float dest[8];
            EXPECT_EQ (bus.read (dest, 8), 0) << row.what;
            bus.flush();
            EXPECT_EQ (foreign[8], 0xAB) << row.what << ": the foreign memory stays untouched";

            // While the foreign side moves its counters the layout is kept.
            EXPECT_TRUE (bus.checkMismatch (10000.0)) << row.what;
            // Only a segment of at least 40 bytes has room for the counters that show activity;
            // the 16-byte one takes the other branch.
            if (row.size >= 40)
            {
                std::uint64_t counter = 0;
                std::memcpy (&counter, foreign + 24, 8);
                ++counter;
                // Changing the counter at byte 24 makes the check at 11500 start the period again.
                // At 13000 only 1500 ms have passed, and at 13500 the full 2000 ms are over and
                // the bus takes the segment.
                std::memcpy (foreign + 24, &counter, 8);
                EXPECT_TRUE (bus.checkMismatch (11500.0)) << row.what;
                EXPECT_TRUE (bus.checkMismatch (13000.0)) << row.what << ": activity 1500 ms ago";
                EXPECT_FALSE (bus.checkMismatch (13500.0)) << row.what;
            }
            else
            {
                // With no counters to watch, the period runs from the first check: 1999 ms are not
                // enough, 2000 ms are.
                EXPECT_TRUE (bus.checkMismatch (11999.0)) << row.what;
                EXPECT_FALSE (bus.checkMismatch (12000.0)) << row.what;
            }

            EXPECT_FALSE (bus.isMismatched()) << row.what;
            ASSERT_NE (bus.getHeader(), nullptr);
            EXPECT_EQ (bus.getHeader()->magic, voiceBusMagic) << row.what;
            EXPECT_EQ (bus.getHeader()->writePosition, 0u) << row.what;

            // Opening again never clears a flag by itself, and the bus now works for both sides.
            VoiceBus writer (names.prefix);
            // The writer opens by name, so it must meet the layout that the takeover left there
            // and not the foreign one.
            ASSERT_TRUE (writer.open (5));
            EXPECT_FALSE (writer.isMismatched()) << row.what;
            const auto samples = ramp (64, 10.0f);
            ASSERT_TRUE (writer.write (samples.data(), 64, 44100.0));
            std::vector<float> got (64);
            EXPECT_EQ (bus.read (got.data(), 64), 64) << row.what;
            EXPECT_EQ (got, samples) << row.what;
        }
    }

    TEST (VoiceBus, ReadAndWriteDoNotAllocate)
    {
        midiiotest::ScopedBusNames names ("alloc");
        VoiceBus reader (names.prefix), writer (names.prefix);
        ASSERT_TRUE (reader.open (6));
        ASSERT_TRUE (writer.open (6));
        float block[256]{};
        // Both endpoints were opened before this point, so only the calls made for a block of
        // audio are held to the rule.
        EXPECT_NO_ALLOCATION (writer.write (block, 256, 44100.0));
        EXPECT_NO_ALLOCATION (reader.read (block, 256));
        EXPECT_NO_ALLOCATION (reader.flush());
        EXPECT_NO_ALLOCATION (reader.available());
    }

    TEST (VoiceBus, SecondProcessWritesTheBus)
    {
        midiiotest::ScopedBusNames names ("process");
        VoiceBus reader (names.prefix);
        ASSERT_TRUE (reader.open (1));

        juce::ChildProcess writer;
        // Bus 1, ten blocks of 300 samples, first value 0: 3000 samples running from 0 to 2999,
        // which fit the ring without lapping.
        const juce::StringArray args{QUILLOTONE_VOICEBUS_WRITER, names.prefix, "1", "10", "300", "0"};
        // Zero stream flags mean that the child's output is not piped back; its exit status is
        // enough here.
        ASSERT_TRUE (writer.start (args, 0));
        ASSERT_TRUE (writer.waitForProcessToFinish (30000));
        ASSERT_EQ (writer.getExitCode(), 0u);

        EXPECT_EQ (reader.writerBlockCount(), 10u);
        // The writing process has already ended, so the audio has to outlive it in the segment
        // that the reader keeps open.
        EXPECT_EQ (reader.available(), 3000u);
        std::vector<float> got (3000);
        ASSERT_EQ (reader.read (got.data(), 3000), 3000);
        EXPECT_EQ (got, ramp (3000, 0.0f));
        EXPECT_EQ (reader.getHeader()->writerSampleRate, 44100.0);
        // Neither zero nor the reader's own token, so another endpoint must have signed the write.
        EXPECT_NE (reader.getHeader()->lastWriterToken, 0u);
        EXPECT_NE (reader.getHeader()->lastWriterToken, reader.getToken());
    }
} // namespace

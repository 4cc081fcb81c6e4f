// The Audio Send's processor on real bus segments of each test's own.

#include "audiosend/VoiceSendProcessor.h"
#include "processor/voicebus/VoiceBusTestSupport.h"
#include "support/AllocationGuard.h"
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

using namespace quillotone;

namespace
{
    // gtest knows the current test only while one is running, so call this from a fixture or a
    // test body; outside of them current_test_info() is null.
    std::string currentTestTag()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // gtest builds a new fixture for each test, so `names` is made afresh from that test's name.
    // Processors, readers and the child process all receive names.prefix, and that shared prefix
    // is what makes them meet on the same segments.
    struct SendTest : ::testing::Test
    {
        midiiotest::ScopedBusNames names{currentTestTag()};

        // A reader endpoint on bus `index` of this test's segments.
        std::unique_ptr<VoiceBus> openReader (int index = 0)
        {
            // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
            // void. After a failed open the caller therefore still gets the object back.
            auto r = std::make_unique<VoiceBus> (names.prefix);
            EXPECT_TRUE (r->open (index));
            return r;
        }

        // The bus must be open, since the header pointer is dereferenced unchecked. The load is
        // atomic because the header lies in memory that a writer may be changing. The position
        // counts samples: one 64-sample block moves it from 0 to 64.
        static std::uint32_t writePosition (const VoiceBus& bus)
        {
            return std::atomic_ref<std::uint32_t> (bus.getHeader()->writePosition).load();
        }
    };

    // A signal that is not symmetric and never repeats within a block.
    float testSignal (int i) { return 0.6f * std::sin (0.037f * (float)i) + 0.05f * std::cos (0.51f * (float)i); }

    // Fills one channel per call, so a stereo block takes two calls. `scale` is what lets a test
    // make the right channel differ from the left.
    void fillStereo (juce::AudioBuffer<float>& b, int channel, float scale, int offset = 0)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (channel, i, scale * testSignal (i + offset));
    }

    // Compares bit patterns, so even a change from 0.0 to -0.0 counts as a difference. Channel and
    // sample counts come from `a`; `b` must be at least as large.
    bool sameBytes (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t)a.getNumSamples()) != 0)
                return false;
        return true;
    }

    // One Send and one reader serve all rows, so each row has to read its whole block before the
    // next is sent; leftovers would shift every later comparison.
    TEST_F (SendTest, BlocksSendTheGainedMonoMixAndLeaveTheTrackAlone)
    {
        constexpr int n = 480;
        struct Row
        {
            const char* what;
            float rightScale; // the left channel is the test signal; the right is it times this
            float gainDb;
            // Half the sum of both channels, times the gain. A silent right channel gives (1 + 0)
            // / 2 = 0.5; identical channels at +6 dB give 1 * 10^0.3, about 1.995.
            double expectedFactor; // of the left signal, as sent
            // Set where the factor is exactly 1 or 0. The 0.005 dB row needs it: multiplying by
            // its true factor, about 1.0006, would alter the samples, so equality shows that such
            // a gain is treated as exactly 1.
            bool bitExact;         // the sent samples equal the mono mix exactly
        };
        const Row rows[] = {
            {"identical channels at 0 dB", 1.0f, 0.0f, 1.0, true},
            {"one silent channel sends half", 0.0f, 0.0f, 0.5, false},
            {"+6 dB", 1.0f, 6.0f, std::pow (10.0, 6.0 / 20.0), false},
            {"-100 dB is silence", 1.0f, -100.0f, 0.0, true},
            {"-120 dB is silence", 1.0f, -120.0f, 0.0, true},
            {"0.005 dB is within unity", 1.0f, 0.005f, 1.0, true},
            {"-12 dB", 1.0f, -12.0f, std::pow (10.0, -12.0 / 20.0), false},
        };

        VoiceSendProcessor send (names.prefix);
        send.prepareToPlay (48000.0, n);
        auto reader = openReader();
        juce::MidiBuffer midi;

        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.what);
            juce::AudioBuffer<float> buffer (2, n);
            fillStereo (buffer, 0, 1.0f);
            fillStereo (buffer, 1, row.rightScale);
            const juce::AudioBuffer<float> before (buffer);

            // The new gain has to hold from the first sample of the next block. The loop below
            // measures the whole block against one factor, so a fade from the previous row's gain
            // would fail.
            send.setGainDb (row.gainDb);
            {
                // The inner braces keep the guard to the processBlock call alone; the buffers
                // around it are free to allocate.
                testenv::ScopedAllocationGuard guard;
                send.processBlock (buffer, midi);
                EXPECT_EQ (guard.allocations(), 0);
            }
            EXPECT_TRUE (sameBytes (buffer, before)) << "the host's buffer changed";

            // The test signal stays within 0.65 and the largest factor is about 2, so -9 cannot be
            // mistaken for a sent sample if the read leaves a gap.
            std::vector<float> sent ((size_t)n, -9.0f);
            ASSERT_EQ (reader->read (sent.data(), n), n);
            float largest = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const double expected = row.expectedFactor * testSignal (i);
                if (row.bitExact)
                    ASSERT_EQ (sent[(size_t)i], (float)expected) << i;
                else
                    ASSERT_NEAR (sent[(size_t)i], expected, 1e-6) << i;
                largest = std::max (largest, std::abs (sent[(size_t)i]));
            }
            // The meter shows the mix after the gain, for the latest block alone: the silent -100
            // dB row must read 0 although the louder +6 dB row came just before it.
            EXPECT_FLOAT_EQ (send.getPeak(), largest);
        }

        // The factor of +6 dB, measured on the bus.
        juce::AudioBuffer<float> ones (2, n);
        ones.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 0.25f, n);
        send.setGainDb (6.0f);
        send.processBlock (ones, midi);
        std::vector<float> sent ((size_t)n);
        ASSERT_EQ (reader->read (sent.data(), n), n);
        // A constant input makes the ratio of output to input the factor itself: 0.25 goes in and
        // about 0.499 comes out.
        EXPECT_NEAR (sent[0] / 0.25f, 1.995f, 1e-3);
        EXPECT_EQ (send.getConflictCount(), 0) << "one Send alone never conflicts";
    }

    TEST_F (SendTest, PausedMetersButWritesNothingAndOversizedBlocksAreSkipped)
    {
        VoiceSendProcessor send (names.prefix);
        auto reader = openReader();
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> block (2, 64);
        fillStereo (block, 0, 1.0f);
        fillStereo (block, 1, 1.0f);

        // Not prepared yet: no scratch, so nothing is metered or sent.
        send.processBlock (block, midi);
        EXPECT_EQ (send.getPeak(), 0.0f);
        EXPECT_EQ (writePosition (*reader), 0u);

        send.prepareToPlay (44100.0, 64); // room for 128 samples
        send.setEnabled (false);
        {
            testenv::ScopedAllocationGuard guard;
            send.processBlock (block, midi);
            EXPECT_EQ (guard.allocations(), 0);
        }
        // The sine reaches its top near sample 42 (0.037 * 42 is about 1.55), giving roughly 0.6,
        // and the cosine can take away at most 0.05. So 64 samples are enough to pass 0.5.
        EXPECT_GT (send.getPeak(), 0.5f) << "paused still meters";
        EXPECT_EQ (writePosition (*reader), 0u) << "paused writes nothing";
        EXPECT_EQ (reader->writerBlockCount(), 0u);

        send.setEnabled (true);
        send.processBlock (block, midi);
        EXPECT_EQ (writePosition (*reader), 64u);
        // Kept to show that a skipped block leaves the meter at its old value instead of clearing
        // it.
        const float peakBefore = send.getPeak();

        // The two lengths sit on either side of the limit: a preparation for 64 samples leaves
        // room for 128, so 129 is the first length that is refused.
        juce::AudioBuffer<float> exact (2, 128), tooLong (2, 129);
        for (auto* b : {&exact, &tooLong})
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (b->getWritePointer (ch), 0.9f, b->getNumSamples());
        send.processBlock (tooLong, midi);
        EXPECT_EQ (send.getPeak(), peakBefore) << "a block larger than the scratch is not metered";
        EXPECT_EQ (writePosition (*reader), 64u) << "nor sent";
        send.processBlock (exact, midi);
        // 64 from the earlier block plus 128 from this one; the refused block adds nothing.
        EXPECT_EQ (writePosition (*reader), 192u) << "twice the announced block still fits";
        EXPECT_FLOAT_EQ (send.getPeak(), 0.9f);

        // A zero-length block and one without channels do nothing either.
        juce::AudioBuffer<float> empty (2, 0), noChannels (0, 32);
        send.processBlock (empty, midi);
        send.processBlock (noChannels, midi);
        EXPECT_EQ (writePosition (*reader), 192u);

        // The rate of the last preparation goes with each block; 44,100 before any.
        EXPECT_DOUBLE_EQ (std::atomic_ref<double> (reader->getHeader()->writerSampleRate).load(), 44100.0);
        send.prepareToPlay (96000.0, 64);
        // The reader sees the new rate after a block has been sent under the new preparation, so
        // the check comes after this call.
        send.processBlock (block, midi);
        EXPECT_DOUBLE_EQ (std::atomic_ref<double> (reader->getHeader()->writerSampleRate).load(), 96000.0);
    }

    TEST_F (SendTest, MonoAndStereoLayoutsOnly)
    {
        using Set = juce::AudioChannelSet;
        // Input and output must match, and matching alone is not enough: the disabled pair and the
        // LCR pair are equal on both sides and still refused.
        struct Row
        {
            Set in, out;
            bool accepted;
        };
        const Row rows[] = {
            {Set::stereo(), Set::stereo(), true},  {Set::mono(), Set::mono(), true},
            {Set::mono(), Set::stereo(), false},   {Set::stereo(), Set::mono(), false},
            {Set::disabled(), Set::disabled(), false}, {Set::createLCR(), Set::createLCR(), false},
            {Set::disabled(), Set::stereo(), false},
        };
        VoiceSendProcessor send (names.prefix);
        for (const auto& row : rows)
        {
            juce::AudioProcessor::BusesLayout layout;
            // JUCE asks the processor's own rule only if the layout has as many buses as the
            // processor does, hence one input and one output even where the set is disabled.
            layout.inputBuses.add (row.in);
            layout.outputBuses.add (row.out);
            EXPECT_EQ (send.checkBusesLayoutSupported (layout), row.accepted)
                << row.in.getDescription() << " -> " << row.out.getDescription();
        }
    }

    TEST_F (SendTest, FixedAnswers)
    {
        // A new Send that has not been prepared, so the values below are the construction
        // defaults.
        VoiceSendProcessor send (names.prefix);
        EXPECT_EQ (send.getName(), juce::String ("Quillotone Audio Send"));
        EXPECT_FALSE (send.acceptsMidi());
        EXPECT_FALSE (send.producesMidi());
        EXPECT_FALSE (send.isMidiEffect());
        EXPECT_EQ (send.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (send.getNumPrograms(), 1);
        EXPECT_EQ (send.getProgramName (0), juce::String());
        EXPECT_EQ (send.getTotalNumInputChannels(), 2);
        EXPECT_EQ (send.getTotalNumOutputChannels(), 2);
        EXPECT_EQ (send.getBus (true, 0)->getName(), juce::String ("Input"));
        EXPECT_EQ (send.getBus (false, 0)->getName(), juce::String ("Output"));
        EXPECT_TRUE (send.isEnabled());
        EXPECT_EQ (send.getGainDb(), 0.0f);
        EXPECT_EQ (send.getBusIndex(), 0);
        EXPECT_TRUE (send.getEndpoint().isOpen()) << "bus A is opened at construction";
        // Linux shows POSIX shared memory under /dev/shm, which proves the segment exists without
        // relying on the class under test.
        EXPECT_TRUE (juce::File ("/dev/shm/" + juce::String (names.name (0))).exists());
        EXPECT_NE (send.getEndpoint().getToken(), 0u);
    }

    TEST_F (SendTest, SetBusClampsAndReopensOnlyOnChange)
    {
        VoiceSendProcessor send (names.prefix);
        send.prepareToPlay (48000.0, 32);
        // The header's address stands for the mapping: if it is unchanged after setBus (0), the
        // bus was not mapped anew.
        const auto* viewA = send.getEndpoint().getHeader();
        send.setBus (0);
        EXPECT_EQ (send.getEndpoint().getHeader(), viewA) << "the same bus keeps its mapping";

        juce::AudioBuffer<float> block (2, 32);
        fillStereo (block, 0, 1.0f);
        fillStereo (block, 1, 1.0f);
        juce::MidiBuffer midi;
        // Pairs of the index asked for and the index opened, with 0 to 7 as the valid range. The
        // last row comes after bus 0, so it is a real switch to the highest index and not a
        // repeat.
        const std::pair<int, int> rows[] = {{2, 2}, {9, 7}, {-4, 0}, {7, 7}};
        for (const auto& [asked, opened] : rows)
        {
            SCOPED_TRACE (asked);
            send.setBus (asked);
            EXPECT_EQ (send.getBusIndex(), opened);
            EXPECT_FALSE (send.isSuspended()) << "processing resumes";
            auto reader = openReader (opened);
            // Two rows end on bus 7, so its position may not start at zero. The check uses the
            // difference, not the absolute value.
            const auto before = writePosition (*reader);
            send.processBlock (block, midi);
            EXPECT_EQ (writePosition (*reader) - before, 32u) << "the block lands on the chosen bus";
        }

        // A host's own suspension outlives a bus switch.
        send.suspendProcessing (true);
        send.setBus (1);
        EXPECT_TRUE (send.isSuspended());
    }

    TEST_F (SendTest, TwoSendsOnOneBusBothCountConflicts)
    {
        VoiceSendProcessor first (names.prefix), second (names.prefix);
        first.prepareToPlay (48000.0, 64);
        second.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        fillStereo (block, 0, 1.0f);
        fillStereo (block, 1, 1.0f);
        juce::MidiBuffer midi;
        constexpr int rounds = 20;
        for (int i = 0; i < rounds; ++i)
        {
            first.processBlock (block, midi);
            second.processBlock (block, midi);
        }
        // The very first block finds no other writer before it. From the second round on, each
        // block of `first` follows one of `second`, which gives 19 conflicts in 20 rounds.
        EXPECT_GE (first.getConflictCount(), rounds - 1);
        EXPECT_GE (second.getConflictCount(), rounds - 1);

        // On different buses nobody conflicts any more.
        const int a = first.getConflictCount(), b = second.getConflictCount();
        second.setBus (4);
        for (int i = 0; i < rounds; ++i)
        {
            first.processBlock (block, midi);
            second.processBlock (block, midi);
        }
        // The last block on this bus before the switch came from `second`, so `first` meets a
        // foreign writer once more. After that it finds its own mark and the count stands still.
        EXPECT_EQ (first.getConflictCount(), a + 1) << "only the first block after the other one left";
        EXPECT_EQ (second.getConflictCount(), b);
    }

    //==============================================================================================
    juce::MemoryBlock stateOf (const juce::String& xmlText)
    {
        juce::MemoryBlock m;
        // parseXML returns null for text it cannot parse and the result is dereferenced at once,
        // so callers must pass well-formed XML.
        const auto xml = juce::parseXML (xmlText);
        // Puts the text into JUCE's binary container: four magic bytes, a four-byte little-endian
        // length, the text and a closing zero. The damage tests rely on these offsets.
        juce::AudioProcessor::copyXmlToBinary (*xml, m);
        return m;
    }

    TEST_F (SendTest, StateLoadsWithTheReadersChecks)
    {
        // A missing or unreadable bus gives 0 and a numeric one is clamped, so 9 becomes 7.
        // Missing `enabled` means on. Missing or non-finite gain gives 0 dB, and finite gain is
        // held to -12 to 24 dB. That range is narrower than setGainDb's, which takes -100 dB.
        struct Row
        {
            const char* xml;
            int bus;
            bool enabled;
            float gainDb;
        };
        // Every row starts from bus D, paused, -3 dB, so that defaults show.
        const Row rows[] = {
            {R"(<QuillotoneFX bus="9" enabled="1" gainDb="0.0"/>)", 7, true, 0.0f},
            {R"(<QuillotoneFX bus="x" enabled="1" gainDb="0.0"/>)", 0, true, 0.0f},
            {R"(<QuillotoneFX bus="2" gainDb="6.5"/>)", 2, true, 6.5f},
            {R"(<QuillotoneFX bus="5" enabled="0"/>)", 5, false, 0.0f},
            {R"(<QuillotoneFX bus="1" enabled="0" gainDb="inf"/>)", 1, false, 0.0f},
            {R"(<QuillotoneFX bus="1" gainDb="nan"/>)", 1, true, 0.0f},
            {R"(<QuillotoneFX bus="1" gainDb="80"/>)", 1, true, 24.0f},
            {R"(<QuillotoneFX bus="1" gainDb="1e30"/>)", 1, true, 24.0f},
            {R"(<QuillotoneFX bus="1" gainDb="-1e30"/>)", 1, true, -12.0f},
            {R"(<QuillotoneFX bus="1" gainDb="-7.5"/>)", 1, true, -7.5f},
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.xml);
            // A new Send for each row, so no result can be carried over from the row before.
            VoiceSendProcessor send (names.prefix);
            send.setBus (3);
            send.setEnabled (false);
            send.setGainDb (-3.0f);
            const auto m = stateOf (row.xml);
            send.setStateInformation (m.getData(), (int)m.getSize());
            EXPECT_EQ (send.getBusIndex(), row.bus);
            // The processor's chosen index and the endpoint's mapped index are separate values;
            // loading has to change both.
            EXPECT_EQ (send.getEndpoint().getBusIndex(), row.bus) << "the loaded bus is open";
            EXPECT_EQ (send.isEnabled(), row.enabled);
            EXPECT_EQ (send.getGainDb(), row.gainDb);
        }
    }

    TEST_F (SendTest, ForeignOrDamagedStatesChangeNothing)
    {
        // Differs from the preset below in all three fields, so even a partial load from a damaged
        // copy would show.
        auto good = stateOf (R"(<QuillotoneFX bus="6" enabled="1" gainDb="12.0"/>)");
        auto badMagic = good;
        static_cast<char*> (badMagic.getData())[0] = 'W';
        auto hugeLength = good;
        // Byte 7 is the highest byte of the little-endian length. With its top bit set, the length
        // is negative when read as a signed int.
        static_cast<unsigned char*> (hugeLength.getData())[7] = 0x80;
        auto zeroLength = good;
        // Bytes 4 to 7 hold the length; the magic before them and the text after them stay intact.
        std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
        // Long enough for the magic but cut off inside the length field.
        const juce::MemoryBlock fiveBytes (good.getData(), 5);
        // The container and the XML are both valid here, so the root tag's name is the only ground
        // for refusal.
        const auto wrongRoot = stateOf (R"(<Quillotone bus="6" enabled="1" gainDb="12.0"/>)");
        const juce::String notXml ("VC2!");

        const std::pair<const char*, juce::MemoryBlock> rows[] = {
            {"bad magic", badMagic}, {"length with the top bit", hugeLength}, {"zero length", zeroLength},
            {"five bytes", fiveBytes}, {"wrong root", wrongRoot}, {"empty", juce::MemoryBlock()},
        };
        for (const auto& [what, blob] : rows)
        {
            SCOPED_TRACE (what);
            VoiceSendProcessor send (names.prefix);
            send.setBus (3);
            send.setEnabled (false);
            send.setGainDb (-3.0f);
            send.setStateInformation (blob.getData(), (int)blob.getSize());
            EXPECT_EQ (send.getBusIndex(), 3);
            EXPECT_FALSE (send.isEnabled());
            EXPECT_EQ (send.getGainDb(), -3.0f);
        }

        // The control: the undamaged blob does load.
        VoiceSendProcessor send (names.prefix);
        send.setStateInformation (good.getData(), (int)good.getSize());
        EXPECT_EQ (send.getBusIndex(), 6);
        EXPECT_EQ (send.getGainDb(), 12.0f);
    }

    TEST_F (SendTest, WrittenStateIsTheFrameworksContainerAndReadsBackEqual)
    {
        VoiceSendProcessor send (names.prefix);
        send.setBus (5);
        send.setEnabled (false);
        send.setGainDb (7.5f);
        juce::MemoryBlock m;
        send.getStateInformation (m);

        // Nine bytes is the container without any text: magic, length and closing zero.
        ASSERT_GT (m.getSize(), 9u);
        const auto* bytes = static_cast<const char*> (m.getData());
        EXPECT_EQ (std::string (bytes, 4), "VC2!");
        // The stored length counts the text alone, hence the total minus 9.
        EXPECT_EQ ((size_t)juce::ByteOrder::littleEndianInt (bytes + 4), m.getSize() - 9);
        EXPECT_EQ (bytes[m.getSize() - 1], 0);
        const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
        // Searches instead of comparing the whole text, so an XML declaration in front of the
        // element does no harm.
        EXPECT_TRUE (text.contains (R"(<QuillotoneFX bus="5" enabled="0" gainDb="7.5"/>)")) << text;

        VoiceSendProcessor copy (names.prefix);
        copy.setStateInformation (m.getData(), (int)m.getSize());
        EXPECT_EQ (copy.getBusIndex(), 5);
        EXPECT_FALSE (copy.isEnabled());
        EXPECT_EQ (copy.getGainDb(), 7.5f);

        send.setGainDb (-12.0f);
        send.setEnabled (true);
        // Reuses the block that still holds the first state. The new state must replace the old
        // one; if it were appended, the copy would load 7.5 dB again.
        send.getStateInformation (m);
        copy.setStateInformation (m.getData(), (int)m.getSize());
        EXPECT_EQ (copy.getGainDb(), -12.0f);
        EXPECT_TRUE (copy.isEnabled());
        EXPECT_TRUE (juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (m.getData()) + 8))
                         .contains (R"(gainDb="-12.0")"));
    }

    //==============================================================================================
    // Bus switches from the message thread, state loads from another host thread and the editor's
    // mismatch check, while a block thread runs as the VST3 wrapper does.
    TEST_F (SendTest, SwitchingLoadingAndCheckingWhileBlocksRun)
    {
        // Bus B starts foreign, so the check has a layout to take over.
        {
            // The inner scope closes this mapping before the Send is built. The altered magic is
            // what makes the layout foreign once bus 1 is opened.
            SharedMemorySegment foreign;
            ASSERT_NE (foreign.open (names.name (1), voiceBusMappingBytes), SharedMemorySegment::OpenResult::failed);
            std::atomic_ref<std::uint32_t> (static_cast<VoiceBusHeader*> (foreign.data())->magic).store (0x12345678u);
        }

        VoiceSendProcessor send (names.prefix);
        send.prepareToPlay (48000.0, 128);
        std::atomic<bool> stop{false};
        std::atomic<int> blocks{0}, loads{0};

        std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> b (2, 128);
                juce::MidiBuffer m;
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.2f, 128);
                while (!stop)
                {
                    {
                        // The lock spans both the suspension check and the block.
                        // suspendProcessing takes the same lock, so once it has returned no block
                        // is still running and none starts while suspended.
                        const juce::ScopedLock sl (send.getCallbackLock());
                        if (!send.isSuspended())
                            send.processBlock (b, m);
                    }
                    // Counts passes of the loop, including those that skipped the block because of
                    // a suspension.
                    ++blocks;
                }
            });
        std::thread host (
            [&]
            {
                for (int i = 0; i < 40; ++i)
                {
                    // Loads walk the buses as 0, 1, 2 while the main thread walks 2, 1, 0, so the
                    // two keep pulling the Send to different buses.
                    const auto m = stateOf ("<QuillotoneFX bus=\"" + juce::String (i % 3) + "\"/>");
                    send.setStateInformation (m.getData(), (int)m.getSize());
                    ++loads;
                }
            });

        double now = 0.0;
        for (int i = 0; i < 60; ++i)
        {
            send.setBus (2 - i % 3);
            const auto reading = send.pollBus (now);
            // The time is passed in rather than read from a clock, so 60 rounds cover 42,000 units
            // of it without any waiting.
            now += 700.0;
            EXPECT_TRUE (reading.mapped);
        }
        // The block thread is stopped last, so blocks keep running through all loads and switches.
        // Both joins must come before the final checks, which need a state nobody is changing.
        host.join();
        // The switching may finish before the block thread has done much; this makes sure it has
        // gone round at least 50 times.
        while (blocks < 50)
            std::this_thread::yield();
        stop = true;
        audio.join();

        EXPECT_EQ (loads.load(), 40);
        // Either thread may have switched last, so no fixed index can be expected, only that
        // processor and endpoint agree.
        const int index = send.getBusIndex();
        EXPECT_EQ (send.getEndpoint().getBusIndex(), index) << "the open bus is the one last chosen";
        EXPECT_FALSE (send.isSuspended());
    }

    //==============================================================================================
    // A Send in another process writes a ramp across the ring's wrap; killing it leaves the bus
    // readable, and the next Send goes on without a mismatch.
    TEST_F (SendTest, AnotherProcessSendsInOrderAndOutlivesItsKill)
    {
        auto reader = openReader (2);
        // Start near the end of the ring, so the child's blocks cross the wrap.
        constexpr std::uint32_t start = (std::uint32_t)voiceBusRingSamples - 700u;
        // Both positions move together, so the ring counts as empty and the first sample read is
        // the first one the child writes. With 256-sample blocks, the third one (samples 512 to
        // 767) crosses the wrap at 700.
        std::atomic_ref<std::uint32_t> (reader->getHeader()->writePosition).store (start);
        std::atomic_ref<std::uint32_t> (reader->getHeader()->readPosition).store (start);

        constexpr int blocks = 6, blockSize = 256;
        const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("audiosend_writer.log");
        // The prefix and the index "2" lead the child to the very segment the reader has open.
        testenv::ChildProgram child (QUILLOTONE_AUDIOSEND_WRITER,
                                     {juce::String (names.prefix), "2", juce::String (blocks),
                                      juce::String (blockSize), "1"},
                                     log);
        ASSERT_TRUE (child.started());
        // Reading earlier could find part of the ramp, and the read below expects all 1536 samples
        // in one call.
        ASSERT_TRUE (testenv::waitForFileText (log, "written", 20000)) << log.loadFileAsString();

        std::vector<float> got ((size_t)(blocks * blockSize));
        ASSERT_EQ (reader->read (got.data(), (int)got.size()), (int)got.size());
        // Whole numbers this small are exact in a float, so equality is fair. Sample 700, with the
        // value 701, is the first one after the wrap.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], 1.0f + (float)i) << "sample " << i << " (the wrap is at " << 700 << ")";
        EXPECT_DOUBLE_EQ (std::atomic_ref<double> (reader->getHeader()->writerSampleRate).load(), 48000.0);

        // SIGKILL cannot be caught, so the child gets no chance to close or tidy up the bus.
        child.signal (SIGKILL);
        // A death by signal is reported the way shells do it: 128 plus the signal number, here
        // 137.
        EXPECT_EQ (child.waitForExit (10000), 128 + SIGKILL);

        // The segment outlives its writer; a new Send takes over where the ramp stopped.
        VoiceSendProcessor next (names.prefix);
        next.setBus (2);
        ASSERT_FALSE (next.getEndpoint().isMismatched());
        next.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> b (2, blockSize);
        juce::MidiBuffer midi;
        // The ramp ended at 1536, so the new Send continues at 1537.
        float value = 1.0f + (float)got.size();
        for (int i = 0; i < blockSize; ++i)
        {
            // Equal channels at the default 0 dB pass through the mono mix unchanged, which allows
            // the exact comparison below.
            b.setSample (0, i, value + (float)i);
            b.setSample (1, i, value + (float)i);
        }
        next.processBlock (b, midi);
        std::vector<float> more ((size_t)blockSize);
        ASSERT_EQ (reader->read (more.data(), blockSize), blockSize);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (more[(size_t)i], value + (float)i) << i;
        EXPECT_EQ (next.getConflictCount(), 1) << "the dead writer's token is seen once";
    }
} // namespace

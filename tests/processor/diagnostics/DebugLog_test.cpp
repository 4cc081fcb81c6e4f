#include "processor/diagnostics/DebugLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "support/AllocationGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using namespace quillotone;

    // read() needs no object, so it can be handed to the log as a bare function. The time is
    // therefore static and outlives each test, which is why the fixture sets it again in SetUp.
    struct SteadyFake
    {
        static inline int64_t nowNs = 0;
        static int64_t read() noexcept { return nowNs; }
    };

    // Empty lines are dropped, so line counts in the tests cover only lines with text; a stray
    // blank line in the log would not be noticed.
    juce::StringArray linesOf (const juce::File& f)
    {
        juce::StringArray lines;
        lines.addLines (f.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Members are built in the order written: folder must come before the two paths derived from
    // it. The log comes last and so is destroyed first.
    struct DebugLogFixture : ::testing::Test
    {
        juce::File folder{juce::String (testenv::makeTempSubfolder ("debuglog").string())};
        juce::File desktop = folder.getChildFile ("Desktop");
        // SetUp creates only the desktop, not appdata/Quillotone, so opening the log has to make
        // the parent folders itself.
        juce::File logFile = folder.getChildFile ("appdata/Quillotone/mpe_record.log");
        DebugLog log{SteadyFake::read};

        void SetUp() override
        {
            // Five seconds rather than 0, so a time counted from the clock's zero instead of from
            // the opening would show up as 5000ms.
            SteadyFake::nowNs = 5'000'000'000;
            ASSERT_TRUE (desktop.createDirectory());
        }

        // A failed ASSERT here leaves only this helper; the calling test carries on and fails at
        // its next check.
        void placeMarker (const char* name) { ASSERT_TRUE (desktop.getChildFile (name).replaceWithText ("")); }
    };

    TEST_F (DebugLogFixture, LinesCarryTheWholeMillisecondsSinceOpening)
    {
        ASSERT_TRUE (log.openLog (logFile));
        struct Case
        {
            int64_t afterNs;
            const char* text;
            const char* expected;
        };
        // Times are cut, not rounded: 1'500'999'999 ns is 1500.999999 ms and must print 1500. The
        // last case passes one minute to show that the count keeps running in milliseconds.
        const Case cases[] = {{0, "first", "0ms  first"},
                              {1'500'000'000, "ch 2 note 60", "1500ms  ch 2 note 60"},
                              {1'500'999'999, "truncated", "1500ms  truncated"},
                              {62'000'400'000, "later", "62000ms  later"}};
        for (const auto& c : cases)
        {
            SteadyFake::nowNs = 5'000'000'000 + c.afterNs;
            log.writeLine (c.text);
        }
        log.closeLog();
        const auto lines = linesOf (logFile);
        // The two extra lines are the opening and closing lines, which carry no time.
        ASSERT_EQ (lines.size(), (int)std::size (cases) + 2);
        EXPECT_EQ (lines[0], "=== MPE Record Log Started ===");
        for (size_t i = 0; i < std::size (cases); ++i)
            EXPECT_EQ (lines[(int)i + 1], cases[i].expected);
        EXPECT_EQ (lines[lines.size() - 1], "=== STOPPED ===");
    }

    TEST_F (DebugLogFixture, ClosedLogWritesNothingAndBuildsNoText)
    {
        // Counts how often the log asks for the text. A closed log must not call the function at
        // all, so building a costly message costs nothing while logging is off.
        int built = 0;
        log.writeLazily (
            [&]
            {
                ++built;
                return juce::String ("never");
            });
        log.writeLine ("never");
        log.logIfEnabled ("never");
        EXPECT_EQ (built, 0);
        EXPECT_FALSE (logFile.exists());

        ASSERT_TRUE (log.openLog (logFile));
        log.writeLazily (
            [&]
            {
                ++built;
                return juce::String ("built");
            });
        log.logIfEnabled ("held");
        // Still 1 after two lazy writes: only the one made while the log was open ran its
        // function.
        EXPECT_EQ (built, 1);
        log.closeLog();
        log.writeLine ("after the stop");
        const auto text = logFile.loadFileAsString();
        EXPECT_TRUE (text.contains ("0ms  built"));
        EXPECT_TRUE (text.contains ("0ms  held"));
        EXPECT_FALSE (text.contains ("after the stop"));
    }

    TEST_F (DebugLogFixture, MarkerFilesOpenAndCloseTheLog)
    {
        // Nothing on the desktop: nothing happens.
        log.pollMarkers (desktop, logFile);
        EXPECT_FALSE (log.isOpen());

        placeMarker (DebugLog::startMarkerName);
        log.pollMarkers (desktop, logFile);
        EXPECT_TRUE (log.isOpen());
        EXPECT_FALSE (desktop.getChildFile (DebugLog::startMarkerName).exists());
        EXPECT_TRUE (logFile.existsAsFile()); // its folder was made

        // A second start marker while open stays where it is.
        placeMarker (DebugLog::startMarkerName);
        log.pollMarkers (desktop, logFile);
        EXPECT_TRUE (desktop.getChildFile (DebugLog::startMarkerName).existsAsFile());
        // Removed by hand, since a start marker left here would open the log again at a poll after
        // the stop.
        ASSERT_TRUE (desktop.getChildFile (DebugLog::startMarkerName).deleteFile());

        // A folder with the stop marker's name does not count.
        ASSERT_TRUE (desktop.getChildFile (DebugLog::stopMarkerName).createDirectory());
        log.pollMarkers (desktop, logFile);
        EXPECT_TRUE (log.isOpen());
        ASSERT_TRUE (desktop.getChildFile (DebugLog::stopMarkerName).deleteRecursively());

        SteadyFake::nowNs += 250'000'000;
        log.writeLine ("one");
        placeMarker (DebugLog::stopMarkerName);
        log.pollMarkers (desktop, logFile);
        EXPECT_FALSE (log.isOpen());
        EXPECT_FALSE (desktop.getChildFile (DebugLog::stopMarkerName).exists());
        // The clock moved 250'000'000 ns after the opening, hence 250ms. The polls in between
        // added no lines of their own.
        EXPECT_EQ (linesOf (logFile),
                   juce::StringArray ("=== MPE Record Log Started ===", "250ms  one", "=== STOPPED ==="));

        // A stop marker while closed stays too.
        placeMarker (DebugLog::stopMarkerName);
        log.pollMarkers (desktop, logFile);
        EXPECT_TRUE (desktop.getChildFile (DebugLog::stopMarkerName).existsAsFile());
        ASSERT_TRUE (desktop.getChildFile (DebugLog::stopMarkerName).deleteFile());

        // Reopening replaces the file and restarts the times at 0.
        SteadyFake::nowNs += 9'000'000'000;
        placeMarker (DebugLog::startMarkerName);
        log.pollMarkers (desktop, logFile);
        ASSERT_TRUE (log.isOpen());
        // Counted from the first opening this line would read 9292ms (250 + 9000 + 42); 42ms shows
        // that the new opening set the start again.
        SteadyFake::nowNs += 42'000'000;
        log.writeLine ("two");
        log.closeLog();
        EXPECT_EQ (linesOf (logFile),
                   juce::StringArray ("=== MPE Record Log Started ===", "42ms  two", "=== STOPPED ==="));
    }

    TEST_F (DebugLogFixture, StartMarkerThatIsAFolderDoesNotOpen)
    {
        ASSERT_TRUE (desktop.getChildFile (DebugLog::startMarkerName).createDirectory());
        log.pollMarkers (desktop, logFile);
        EXPECT_FALSE (log.isOpen());
        // The folder is also left in place: only a marker that is a real file is consumed.
        EXPECT_TRUE (desktop.getChildFile (DebugLog::startMarkerName).isDirectory());
    }

    TEST_F (DebugLogFixture, HostMidiTraceWritesNotesBendsPressureAndSlideOnly)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (16, 61, (juce::uint8)5), 1);
        // 16383 is the top of the 14-bit bend range. The trace prints this raw value, not a signed
        // distance from the centre.
        midi.addEvent (juce::MidiMessage::pitchWheel (3, 16383), 2);
        midi.addEvent (juce::MidiMessage::channelPressureChange (4, 77), 3);
        // Of the two controller events on this channel only number 74 is traced, as SLIDE; the
        // trace has to look at the controller number, not just the message type.
        midi.addEvent (juce::MidiMessage::controllerEvent (5, 74, 33), 4);
        midi.addEvent (juce::MidiMessage::controllerEvent (5, 1, 90), 5);   // not traced
        midi.addEvent (juce::MidiMessage::programChange (1, 4), 6);         // not traced
        midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, 20), 7); // not traced

        traceHostMidi (log, midi);
        EXPECT_FALSE (logFile.exists()) << "a closed log writes nothing";

        ASSERT_TRUE (log.openLog (logFile));
        traceHostMidi (log, midi);
        log.closeLog();
        const auto lines = linesOf (logFile);
        const juce::StringArray expected{"RAW ON  ch=2 note=60 vel=100", "RAW OFF ch=16 note=61 vel=5",
                                         "RAW BEND ch=3 val=16383", "RAW PRESS ch=4 val=77", "RAW SLIDE ch=5 val=33"};
        ASSERT_EQ (lines.size(), expected.size() + 2) << lines.joinIntoString ("\n");
        // Index i + 1 skips the opening line, and the cut after the first "ms  " removes the time,
        // so only the traced text is compared.
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ (lines[i + 1].fromFirstOccurrenceOf ("ms  ", false, false), expected[i]);
    }

    // The audio block, the play engine and the recorder write while the log is open: no allocation,
    // no file, and every line still arrives in order (also from several threads at once).
    TEST_F (DebugLogFixture, AudioThreadWritersQueueWithoutAllocating)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 0);
        // Space is reserved before the guarded section, which may not allocate.
        midi.ensureSize (64);
        // Has to stay longer than DebugLog::maxLineBytes, or the line would not be cut and the
        // length check below would fail.
        const std::string longLine (400, 'x');
        const auto audioThreadWrites = [&]
        {
            traceHostMidi (log, midi);
            log.writef ("VOICE_ON: ch=%d note=%d startBeat=%.4f", 3, 64, 1.5);
            log.writeLine ("ENG path=MPE");
            log.writeLine (longLine.c_str()); // cut, never overrun
        };
        ASSERT_TRUE (log.openLog (logFile));
        EXPECT_NO_ALLOCATION (audioThreadWrites());
        // Starting a thread allocates, so this comes after the guarded call. It also fixes the
        // four guarded lines as the first four after the opening line.
        std::thread other ([&] {
            for (int i = 0; i < 200; ++i)
                log.writef ("other %d", i);
        });
        for (int i = 0; i < 200; ++i)
            log.writef ("main %d", i);
        // Both writers must be done before closeLog, or late lines would meet a closed log and the
        // total below would not add up.
        other.join();
        log.closeLog();

        const auto lines = linesOf (logFile);
        // Opening line, four guarded lines and closing line. The threads' lines are not included
        // because a full queue may drop them.
        ASSERT_GE (lines.size(), 6);
        EXPECT_EQ (lines[1], "0ms  RAW ON  ch=2 note=60 vel=100");
        EXPECT_EQ (lines[2], "0ms  VOICE_ON: ch=3 note=64 startBeat=1.5000");
        EXPECT_EQ (lines[3], "0ms  ENG path=MPE");
        // The 5 is the length of "0ms  ", which is not part of the limit.
        EXPECT_EQ (lines[4].length(), 5 + DebugLog::maxLineBytes);
        int mainSeen = 0, otherSeen = 0;
        for (const auto& l : lines)
        {
            if (l.startsWith ("0ms  main "))
            {
                // Each thread's numbers must run 0, 1, 2 and on, however the two threads
                // interleave. A line lost midway would shift the count and fail here.
                EXPECT_EQ (l.getTrailingIntValue(), mainSeen++);
            }
            else if (l.startsWith ("0ms  other "))
            {
                EXPECT_EQ (l.getTrailingIntValue(), otherSeen++);
            }
        }
        // Two threads wrote 200 lines each; a line is either in the file or counted as dropped.
        EXPECT_EQ (mainSeen + otherSeen + (int)log.droppedLines(), 400);
        EXPECT_EQ (lines[lines.size() - 1], "=== STOPPED ===");
    }

    TEST (DebugLogProcess, TheProcessLogFollowsTheMarkersOnTheUsersDesktop)
    {
        // The test's own HOME stands for the user's: desktop and application-data folder below it.
        const juce::File home (juce::String (testenv::homeFolder().string()));
        const auto desktop = DebugLog::defaultDesktopFolder();
        // Stops the test before it writes anything if the desktop does not resolve below the
        // test's home, so no marker lands on a real one.
        ASSERT_TRUE (desktop.isAChildOf (home)) << desktop.getFullPathName();
        const auto logFile = DebugLog::defaultLogFile();
        ASSERT_TRUE (logFile.isAChildOf (home)) << logFile.getFullPathName();
        EXPECT_EQ (logFile.getFileName(), "mpe_record.log");
        EXPECT_EQ (logFile.getParentDirectory().getFileName(), "Quillotone");

        auto& log = DebugLog::instance();
        ASSERT_FALSE (log.isOpen());
        ASSERT_TRUE (desktop.createDirectory());
        // The names are spelled out here instead of using the constants, so renaming a marker that
        // users create by hand breaks this test.
        ASSERT_TRUE (desktop.getChildFile ("MPE_RECORD_LOG").replaceWithText (""));
        EXPECT_TRUE (pollDebugLogMarkers (10000));
        EXPECT_TRUE (log.isOpen());
        log.writeLine ("process line");

        // The timer calls on every tick; the markers are looked for at most once a second.
        ASSERT_TRUE (desktop.getChildFile ("MPE_RECORD_STOP").replaceWithText (""));
        // 999 ms after the last look, so the poll returns false without looking and the stop
        // marker waits. At 11000 the full 1000 ms have passed.
        EXPECT_FALSE (pollDebugLogMarkers (10999));
        EXPECT_TRUE (log.isOpen());
        EXPECT_TRUE (pollDebugLogMarkers (11000));
        EXPECT_FALSE (log.isOpen());
        const auto lines = linesOf (logFile);
        ASSERT_EQ (lines.size(), 3);
        // The elapsed time is not fixed here, so only its form is checked: digits, then "ms" and
        // the text.
        EXPECT_TRUE (lines[1].endsWith ("ms  process line")) << lines[1];
        EXPECT_TRUE (lines[1].upToFirstOccurrenceOf ("ms", false, false).containsOnly ("0123456789"));
    }
} // namespace

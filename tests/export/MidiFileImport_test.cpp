/*
 * Feeds the MIDI importer short event lists and compares the notes it returns with tables of
 * expected values. fileOf() spreads the events over tracks, writes them to bytes and reads them
 * back, and convertMidiFileToNotes() turns the result into notes with their pitch, pressure, slide
 * and pan curves. Results come in the order of their note-offs, so the tables list expected notes
 * that way and not by start. eventsToNoteCurve() is also tested alone, and the last test compares
 * note counts with an external tool where it is installed.
 */
#include "export/MidiFileImport.h"

#include "export/MidiFileExport.h"
#include "export/MpeSketchFile.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// The MIDI reader fed small files built event by event. Each file goes through its bytes and
// juce::MidiFile::readFrom, as a file from disk does, so the framework's own ordering of a track
// (note-offs before note-ons at one time) is part of what is tested.

namespace
{
    // The track index picks the sequence an event goes into, and the tick is absolute within the
    // file, not a distance from the event before.
    struct Ev
    {
        int track = 0;
        double tick = 0.0;
        juce::MidiMessage message;
    };

    // With fps above 0 a tick is a fixed slice of a second, 1 / (fps * subframes), and
    // ticksPerQuarter is ignored. Otherwise a tick is a fraction of a quarter note.
    struct Timing
    {
        int ticksPerQuarter = 480;
        int fps = 0, subframes = 0; // SMPTE when fps > 0
    };

    juce::MidiFile reread (const juce::MidiFile& file)
    {
        // The stream copies the bytes (true), since the temporary they come from ends with this
        // statement.
        juce::MemoryInputStream in (midiFileToBytes (file), true);
        juce::MidiFile back;
        // A failed read is only reported here, as a function returning a value cannot use ASSERT;
        // the case then goes on with what was read.
        EXPECT_TRUE (back.readFrom (in));
        return back;
    }

    juce::MidiFile fileOf (const std::vector<Ev>& events, Timing timing = {})
    {
        juce::MidiFile f;
        if (timing.fps > 0)
            f.setSmpteTimeFormat (timing.fps, timing.subframes);
        else
            f.setTicksPerQuarterNote (timing.ticksPerQuarter);
        // The highest index used decides the number of tracks. Starting at 1 gives a file a track
        // even without events, and skipped indexes become empty tracks.
        int tracks = 1;
        for (const auto& e : events)
            tracks = std::max (tracks, e.track + 1);
        std::vector<juce::MidiMessageSequence> seqs ((size_t) tracks);
        // Events at one tick keep their order from the list, because addEvent() puts a new one
        // behind those with the same time. Cases that place a controller just before a note-on
        // rely on this.
        for (const auto& e : events)
            seqs[(size_t) e.track].addEvent (e.message, e.tick);
        for (const auto& s : seqs)
            f.addTrack (s);
        return reread (f);
    }

    // Channels count from 1 in these helpers, as in juce. Velocity 0 makes a message that still
    // has the note-on status but means a note-off.
    juce::MidiMessage on (int ch, int key, int vel = 100) { return juce::MidiMessage::noteOn (ch, key, (juce::uint8) vel); }
    juce::MidiMessage off (int ch, int key, int vel = 64) { return juce::MidiMessage::noteOff (ch, key, (juce::uint8) vel); }
    juce::MidiMessage cc (int ch, int number, int value) { return juce::MidiMessage::controllerEvent (ch, number, value); }
    // Takes the raw 14-bit value: 0 is fully down, 8192 the centre and 16383 fully up.
    juce::MidiMessage bend (int ch, int value) { return juce::MidiMessage::pitchWheel (ch, value); }
    juce::MidiMessage pressure (int ch, int value) { return juce::MidiMessage::channelPressureChange (ch, value); }
    juce::MidiMessage tempo (int micros) { return juce::MidiMessage::tempoMetaEvent (micros); }

    // The upward half has one step less than the downward half: 16383 - 8192 = 8191 steps of 8192.
    // A full bend up at a range of 48 is therefore 47.994 semitones, while a full bend down is
    // exactly -48.
    constexpr double fullUp = 8191.0 / 8192.0; // a bend of 16383

    // Returns the value farthest from zero with its sign, so bends down can be told from bends up.
    // An empty curve gives 0, which the table uses for an unbent note.
    double peakOf (const std::vector<PitchPoint>& points)
    {
        double peak = 0.0;
        for (const auto& p : points)
            if (std::abs (p.value) > std::abs (peak))
                peak = p.value;
        return peak;
    }
} // namespace

TEST (MidiImport, TimeRulesAndNotePairing)
{
    struct Expected
    {
        int key;
        double start, length;
    };
    struct Case
    {
        const char* name;
        Timing timing;
        std::vector<Ev> events;
        std::vector<Expected> notes; // in the order their note-offs were met
    };
    // The leading 0 is the ticks per quarter, which SMPTE timing does not use.
    const Timing smpte { 0, 25, 40 }; // 1000 ticks a second
    // At 480 ticks per quarter a note from 960 to 1440 is beat 2 with length 1, and tempo changes
    // do not matter. In the newest-first case the note-off at 960 ends the note from 480, leaving
    // the one from tick 0 to end at 1440 after 3 beats. SMPTE ticks become seconds first: tick
    // 1500 is 1.5 seconds, so beat 3 at 120 bpm and beat 1.5 at a tempo of 1000000 microseconds,
    // which is 60 bpm.
    const std::vector<Case> cases = {
        { "ticks per quarter, whatever the tempo says",
          {},
          { { 0, 0, tempo (1000000) }, { 0, 480, tempo (250000) }, { 0, 960, on (1, 60) }, { 0, 1440, off (1, 60) } },
          { { 60, 2.0, 1.0 } } },
        { "a 4-tick note is a quarter beat", {}, { { 0, 0, on (1, 61) }, { 0, 4, off (1, 61) } }, { { 61, 0.0, 0.25 } } },
        { "velocity 0 ends a note", {}, { { 0, 480, on (1, 62) }, { 0, 720, on (1, 62, 0) } }, { { 62, 1.0, 0.5 } } },
        { "the first note-off ends the newest note of its key",
          {},
          { { 0, 0, on (1, 60) }, { 1, 480, on (1, 60) }, { 0, 960, off (1, 60) }, { 1, 1440, off (1, 60) } },
          { { 60, 1.0, 1.0 }, { 60, 0.0, 3.0 } } },
        { "off and on at one tick in one track: no note", {}, { { 0, 480, on (1, 63) }, { 0, 480, off (1, 63) } }, {} },
        { "off at the on's tick in a later track: a quarter beat",
          {},
          { { 0, 480, on (1, 63) }, { 1, 480, off (1, 63) } },
          { { 63, 1.0, 0.25 } } },
        { "notes of all tracks in note-off order",
          {},
          { { 0, 0, on (1, 50) }, { 0, 1920, off (1, 50) }, { 1, 480, on (1, 52) }, { 1, 960, off (1, 52) } },
          { { 52, 1.0, 1.0 }, { 50, 0.0, 4.0 } } },
        { "a stuck note ends with its track", {}, { { 0, 480, on (1, 64) }, { 0, 1920, cc (1, 7, 100) } }, { { 64, 1.0, 3.0 } } },
        { "a stuck note at its track's end is a quarter beat", {}, { { 0, 480, on (1, 64) } }, { { 64, 1.0, 0.25 } } },
        { "SMPTE without a tempo: 120 bpm", smpte, { { 0, 1500, on (1, 65) }, { 0, 2000, off (1, 65) } }, { { 65, 3.0, 1.0 } } },
        { "SMPTE at its first tempo only",
          smpte,
          { { 0, 0, tempo (1000000) }, { 0, 1000, tempo (250000) }, { 0, 1500, on (1, 65) }, { 0, 2000, off (1, 65) } },
          { { 65, 1.5, 0.5 } } },
        { "SMPTE with a tempo of 0: the next usable one",
          smpte,
          { { 0, 0, tempo (0) }, { 0, 10, tempo (1000000) }, { 0, 1500, on (1, 65) }, { 0, 2000, off (1, 65) } },
          { { 65, 1.5, 0.5 } } },
        { "SMPTE with only a tempo of 0: 120 bpm",
          smpte,
          { { 0, 0, tempo (0) }, { 0, 1500, on (1, 65) }, { 0, 2000, off (1, 65) } },
          { { 65, 3.0, 1.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = fileOf (c.events, c.timing);
        const auto read = convertMidiFileToNotes (file);
        // Stops the test on a wrong count, since the loop indexes both lists.
        ASSERT_EQ (read.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            EXPECT_EQ (read.notes[i].noteNumber, c.notes[i].key) << i;
            EXPECT_NEAR (read.notes[i].startBeat, c.notes[i].start, 1e-9) << i;
            EXPECT_NEAR (read.notes[i].lengthBeats, c.notes[i].length, 1e-9) << i;
            EXPECT_TRUE (std::isfinite (read.notes[i].startBeat) && std::isfinite (read.notes[i].lengthBeats));
        }
        EXPECT_EQ (read.bentNoteCount, 0);
        // The reported range is 0 when no note was read. Otherwise it is 2 here, because the cases
        // use only channel 1 and register no range.
        EXPECT_EQ (read.bendRange, c.notes.empty() ? 0.0 : 2.0);
    }
}

TEST (MidiImport, VelocitiesComeFromTheNoteOnAndTheNoteOff)
{
    // 33 differs from the helper's default of 64, and from the note-on's 90, so a release velocity
    // taken from the wrong place would show.
    const auto read = convertMidiFileToNotes (fileOf ({ { 0, 0, on (1, 60, 90) }, { 0, 480, off (1, 60, 33) } }));
    ASSERT_EQ (read.notes.size(), 1u);
    EXPECT_EQ (read.notes[0].velocity, 90);
    EXPECT_EQ (read.notes[0].releaseVelocity, 33);
}

TEST (MidiImport, BendRangesAndTheBentCount)
{
    struct Case
    {
        const char* name;
        Timing timing;
        std::vector<Ev> events;
        std::vector<double> peaks; // per note in note-off order; 0 = no pitch points
        int bent;
        double range;
    };
    // Without a registered range, a file that uses only channel 1 gets 2 semitones, and one that
    // uses further channels gets 48, even for a single bent note. A registered range counts
    // wherever it stands: the 12 comes at tick 1920, after the note ended at 960, so ranges have
    // to be known before bends are scaled. Controller 100 with value 1 selects another parameter,
    // so the 12 behind it must not be taken for a range.
    const std::vector<Case> cases = {
        { "one channel without a registered range: 2",
          {},
          { { 0, 0, on (1, 60) }, { 0, 240, bend (1, 16383) }, { 0, 960, off (1, 60) } },
          { 2.0 * fullUp },
          1,
          2.0 },
        { "channels 2 and 3: 48",
          {},
          { { 0, 0, on (2, 60) },
            { 0, 0, on (3, 64) },
            { 0, 240, bend (2, 16383) },
            { 0, 240, bend (3, 0) },
            { 0, 960, off (2, 60) },
            { 0, 960, off (3, 64) } },
          { 48.0 * fullUp, -48.0 },
          2,
          48.0 },
        { "a range of 12 registered after the note",
          {},
          { { 0, 0, on (1, 60) },
            { 0, 240, bend (1, 16383) },
            { 0, 960, off (1, 60) },
            { 0, 1920, cc (1, 101, 0) },
            { 0, 1920, cc (1, 100, 0) },
            { 0, 1920, cc (1, 6, 12) } },
          { 12.0 * fullUp },
          1,
          12.0 },
        { "data entry for another parameter is no range",
          {},
          { { 0, 0, cc (1, 101, 0) },
            { 0, 0, cc (1, 100, 1) },
            { 0, 0, cc (1, 6, 12) },
            { 0, 0, on (1, 60) },
            { 0, 240, bend (1, 16383) },
            { 0, 960, off (1, 60) } },
          { 2.0 * fullUp },
          1,
          2.0 },
        { "no bend: no points and not counted", {}, { { 0, 0, on (1, 60) }, { 0, 960, off (1, 60) } }, { 0.0 }, 0, 2.0 },
        { "a bend before the note-on is its start",
          {},
          { { 0, 0, bend (1, 0) }, { 0, 480, on (1, 60) }, { 0, 960, off (1, 60) } },
          { -2.0 },
          1,
          2.0 },
        { "only the note's own channel bends it",
          {},
          { { 0, 0, on (1, 60) }, { 0, 0, on (2, 64) }, { 0, 240, bend (2, 16383) }, { 0, 960, off (1, 60) }, { 0, 960, off (2, 64) } },
          { 0.0, 48.0 * fullUp },
          1,
          48.0 },
        { "an SMPTE file's bends",
          { 0, 25, 40 },
          { { 0, 0, on (1, 60) }, { 0, 250, bend (1, 16383) }, { 0, 1000, off (1, 60) } },
          { 2.0 * fullUp },
          1,
          2.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = convertMidiFileToNotes (fileOf (c.events, c.timing));
        ASSERT_EQ (read.notes.size(), c.peaks.size());
        for (size_t i = 0; i < c.peaks.size(); ++i)
        {
            const auto& points = read.notes[i].pitchPoints;
            // An unbent note must have no points at all; a flat curve at zero would fail here even
            // though its peak is right.
            EXPECT_EQ (points.empty(), c.peaks[i] == 0.0) << i;
            EXPECT_NEAR (peakOf (points), c.peaks[i], 1e-9) << i;
            if (!points.empty())
            {
                // A curve has to cover the whole note, so its first and last times are compared
                // exactly and not within a tolerance.
                EXPECT_EQ (points.front().time, 0.0);
                EXPECT_EQ (points.back().time, 1.0);
            }
        }
        // Counts bent notes, not bend events: in the case where only channel 2 is bent, one of the
        // two notes counts.
        EXPECT_EQ (read.bentNoteCount, c.bent);
        EXPECT_EQ (read.bendRange, c.range);
    }
}

TEST (MidiImport, PressureSlideAndPanLanes)
{
    // Marks a missing lane. It lies outside the 0 to 1 of lane values, because 0 itself is a real
    // value, as in the pan case.
    constexpr double none = -1.0;
    struct Lanes
    {
        // Fields left out of a table row stay at none, so {} expects a note without lanes.
        double pressure = none, slide = none, pan = none; // each lane's first value
    };
    struct Case
    {
        const char* name;
        std::vector<Ev> events;
        std::vector<Lanes> notes; // in note-off order
    };
    // Pressure on the note-on's own tick belongs to the note even when it comes first, while
    // pressure at 479 is dropped. The lane then opens with the first value met while the note
    // sounds, 20 / 127, although that arrives at tick 720. Controller 10 makes a pan lane only
    // when the file uses several channels. In the aftertouch case the pressed note is the newer
    // one, from track 1, and it is also the first to end, so it leads the expected list.
    const std::vector<Case> cases = {
        { "pressure on the note-on's beat before it starts the lane",
          { { 0, 480, pressure (1, 100) }, { 0, 480, on (1, 60) }, { 0, 720, pressure (1, 20) }, { 0, 960, off (1, 60) } },
          { { 100 / 127.0 } } },
        { "pressure one tick earlier does not",
          { { 0, 479, pressure (1, 100) }, { 0, 480, on (1, 60) }, { 0, 720, pressure (1, 20) }, { 0, 960, off (1, 60) } },
          { { 20 / 127.0 } } },
        { "pressure one tick earlier and none while it sounds: no lane",
          { { 0, 479, pressure (1, 100) }, { 0, 480, on (1, 60) }, { 0, 960, off (1, 60) } },
          { {} } },
        { "CC 74 is the slide lane",
          { { 0, 0, cc (1, 74, 64) }, { 0, 0, on (1, 60) }, { 0, 240, cc (1, 74, 127) }, { 0, 960, off (1, 60) } },
          { { none, 64 / 127.0 } } },
        { "CC 10 on one channel: no pan lane",
          { { 0, 0, cc (1, 10, 0) }, { 0, 0, on (1, 60) }, { 0, 240, cc (1, 10, 127) }, { 0, 960, off (1, 60) } },
          { {} } },
        { "CC 10 in a multi-channel file: a pan lane",
          { { 0, 0, cc (2, 10, 0) },
            { 0, 0, on (2, 60) },
            { 0, 0, on (3, 64) },
            { 0, 240, cc (2, 10, 127) },
            { 0, 960, off (2, 60) },
            { 0, 960, off (3, 64) } },
          { { none, none, 0.0 }, {} } },
        { "aftertouch reaches the newest open note of its key only",
          { { 0, 0, on (1, 60) },
            { 1, 0, on (1, 60) },
            { 0, 0, on (1, 64) },
            { 0, 240, juce::MidiMessage::aftertouchChange (1, 60, 90) },
            { 0, 480, off (1, 60) },
            { 0, 960, off (1, 60) },
            { 0, 960, off (1, 64) } },
          { { 90 / 127.0 }, {}, {} } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = convertMidiFileToNotes (fileOf (c.events));
        ASSERT_EQ (read.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i)
        {
            const auto& n = read.notes[i];
            // Pairs each lane with its expected first value so that one loop applies the same
            // checks to the three of them.
            const std::pair<const std::vector<PitchPoint>*, double> lanes[] = {
                { &n.pressurePoints, c.notes[i].pressure }, { &n.slidePoints, c.notes[i].slide }, { &n.panPoints, c.notes[i].pan }
            };
            for (const auto& [points, first] : lanes)
            {
                // Exact comparison is fine, as none is copied into the table and not calculated.
                // Stopping here also keeps a wrong lane from being read below.
                ASSERT_EQ (points->empty(), first == none) << i;
                if (!points->empty())
                {
                    EXPECT_NEAR (points->front().value, first, 1e-9) << i;
                    EXPECT_EQ (points->front().time, 0.0);
                    EXPECT_EQ (points->back().time, 1.0);
                }
            }
            // Each edited flag must agree with its lane: set when points were imported, clear when
            // there are none.
            EXPECT_EQ (n.pressureEdited, !n.pressurePoints.empty());
            EXPECT_EQ (n.slideEdited, !n.slidePoints.empty());
            EXPECT_EQ (n.panEdited, !n.panPoints.empty());
        }
    }
}

TEST (MidiImport, EventsToNoteCurve)
{
    // The note in the table cases starts at beat 0 and lasts 1 beat, so an event's beat equals its
    // time within the note.
    constexpr double tick = 1.0 / 480.0;
    using Curve = std::vector<std::pair<double, double>>;
    const auto ticks = [] (std::initializer_list<std::pair<int, double>> list)
    {
        Curve out;
        for (const auto& [t, v] : list)
            out.push_back ({ t * tick, v });
        return out;
    };
    // Repeats 0.3 on each tick from 3 to 239 and jumps to 0.8 at 240. The value stands still as in
    // the silence case, but events keep arriving.
    Curve equalRun = ticks ({ { 1, 0.1 }, { 2, 0.2 }, { 3, 0.3 } });
    for (int t = 4; t < 240; ++t)
        equalRun.push_back ({ t * tick, 0.3 });
    equalRun.push_back ({ 240 * tick, 0.8 });
    Curve ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back ({ i / 100.0, 0.5 * i / 100.0 });

    struct Case
    {
        const char* name;
        Curve events;
        Curve expected;
    };
    // In the silence case the events are one tick apart and then stop until 240. Without the point
    // at 239 the curve would slide from 0.3 to 0.8 over the whole gap instead of jumping. The
    // events at ticks 1 and 2 vanish because they lie on the straight line from 0 to 0.3.
    const std::vector<Case> cases = {
        { "no events: flat from 0 to 1", {}, { { 0.0, 0.4 }, { 1.0, 0.4 } } },
        { "a jump after a silence gets a hold point one tick before it",
          ticks ({ { 1, 0.1 }, { 2, 0.2 }, { 3, 0.3 }, { 240, 0.8 } }),
          { { 0.0, 0.0 }, { 3 * tick, 0.3 }, { 239 * tick, 0.3 }, { 240 * tick, 0.8 }, { 1.0, 0.8 } } },
        { "a jump after equal values gets none",
          equalRun,
          { { 0.0, 0.0 }, { 3 * tick, 0.3 }, { 240 * tick, 0.8 }, { 1.0, 0.8 } } },
        { "a last change within half a spacing of the end moves to the end",
          ticks ({ { 1, 0.1 }, { 2, 0.2 }, { 3, 0.3 } }),
          {} }, // filled below
        { "a straight ramp of 100 events thins to its ends", ramp, { { 0.0, 0.0 }, { 1.0, 0.5 } } },
    };
    // Copies each case, because the one with an empty expectation is completed inside the loop.
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        // The value in force at the note's start. 0.4 makes the case without events differ from a
        // curve that merely falls back to 0.
        double a = c.events.empty() ? 0.4 : 0.0;
        if (c.expected.empty())
        {
            // The change lies 0.4 tick before the end, less than half the spacing of one tick, so
            // it moves to 1.0. Its hold point stays one tick before the original time, at 1.0 -
            // 1.4 ticks.
            c.events.push_back ({ 1.0 - 0.4 * tick, 0.9 });
            c.expected = { { 0.0, 0.0 }, { 3 * tick, 0.3 }, { 1.0 - 1.4 * tick, 0.3 }, { 1.0, 0.9 } };
        }
        const auto got = eventsToNoteCurve (0.0, 1.0, a, c.events, 0.001);
        ASSERT_EQ (got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR (got[i].first, c.expected[i].first, 1e-9) << i;
            EXPECT_NEAR (got[i].second, c.expected[i].second, 1e-9) << i;
        }
    }

    // Note-relative: a note from beat 2 of length 4 sees the same events at quarter speed.
    const auto shifted = eventsToNoteCurve (2.0, 4.0, 0.0, { { 3.0, 1.0 } }, 0.001);
    // The check below reads the last but one point, so at least two must exist.
    ASSERT_GE (shifted.size(), 2u);
    // The event at beat 3 is one beat into a note of four, (3 - 2) / 4 = 0.25. The final point
    // only carries its value on to the end.
    EXPECT_NEAR (shifted[shifted.size() - 2].first, 0.25, 1e-9);
    EXPECT_EQ (shifted.back().first, 1.0);
}

// A file from outside the project: the examples Debian ships with midicsv and abcmidi, turned into
// MIDI files by their own tools and counted by midicsv.
TEST (MidiImport, ReadsFilesMadeByOtherPrograms)
{
    const juce::File midicsv ("/usr/bin/midicsv");
    if (!midicsv.existsAsFile())
        GTEST_SKIP() << "midicsv is not installed";
    const juce::File folder (testenv::makeTempSubfolder ("outside").string());
    // Returns what the tool printed, or an empty string when it cannot be started. Output is read
    // to its end before waiting, so a long listing cannot block the tool on a full pipe.
    const auto run = [] (const juce::StringArray& cmd)
    {
        juce::ChildProcess proc;
        if (!proc.start (cmd, juce::ChildProcess::wantStdOut))
            return juce::String();
        auto text = proc.readAllProcessOutput();
        proc.waitForProcessToFinish (30000);
        return text;
    };
    struct Source
    {
        const char* tool;
        const char* input;
        const char* name;
    };
    const Source sources[] = {
        { "/usr/bin/csvmidi", "/usr/share/doc/midicsv/examples/ce3k.csv", "ce3k.mid" },
        { "/usr/bin/abc2midi", "/usr/share/doc/abcmidi/examples/demo.abc", "demo.mid" },
    };
    // Counts the sources that were tried, not the files that passed, so that the skip at the end
    // applies only when none was available.
    int read = 0;
    for (const auto& s : sources)
    {
        SCOPED_TRACE (s.name);
        if (!juce::File (s.tool).existsAsFile() || !juce::File (s.input).existsAsFile())
            continue;
        auto out = folder.getChildFile (s.name);
        // csvmidi takes the output file as its second argument, while abc2midi wants it behind -o.
        if (juce::String (s.tool).endsWith ("csvmidi"))
            run ({ s.tool, s.input, out.getFullPathName() });
        else
            run ({ s.tool, s.input, "1", "-o", out.getFullPathName() });
        // The tool and its example are here: a file it did not make is a failure, not a skip.
        if (!out.existsAsFile())
        {
            ADD_FAILURE() << s.tool << " made no " << s.name;
            // Counted as tried, so that the closing skip is not reached after a recorded failure.
            ++read;
            continue;
        }
        int noteOns = 0;
        for (const auto& line : juce::StringArray::fromLines (run ({ midicsv.getFullPathName(), out.getFullPathName() })))
        {
            const auto fields = juce::StringArray::fromTokens (line, ",", "\"");
            // A midicsv record reads track, time, type, channel, key, velocity, so the type is
            // field 2 and the velocity field 5. The size test guards both accesses, and a velocity
            // of 0 is left out because it ends a note.
            if (fields.size() >= 6 && fields[2].trim() == "Note_on_c" && fields[5].trim().getIntValue() > 0)
                ++noteOns;
        }
        // Without this a listing that came back empty and an import without notes would agree at 0
        // and pass.
        ASSERT_GT (noteOns, 0);
        juce::String problem;
        // Each sounding note-on must become exactly one note. The importer's own message is
        // printed when the numbers differ.
        EXPECT_EQ ((int) readNotesFile (out, &problem).size(), noteOns) << problem;
        ++read;
    }
    if (read == 0)
        GTEST_SKIP() << "neither csvmidi nor abc2midi with its example is installed";
}

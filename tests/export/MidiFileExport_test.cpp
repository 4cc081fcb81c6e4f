/*
 * Checks MIDI export from two sides: what an independent parser sees in the written bytes, and
 * what the importer makes of them. A test builds NoteData, exportTo() turns it into a file in a
 * fresh temp folder, readWithMido() has an external script dump that file as JSON, and notesOf(),
 * eventsOfType() and bendAt() pick notes and controllers out of the dump. The import tests skip
 * the script and hand a juce::MidiFile to convertMidiFileToNotes(). Channels in the dump count
 * from 0 while the export options and juce count from 1, so expected channel numbers differ by one
 * between the two.
 */
#include "export/MidiFileExport.h"
#include "export/MidiFileImport.h"

#include "support/TestEnvironment.h"

#include "support/NoteBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{
    // Tick expectations are computed from the exporter's own resolution, so they follow if that
    // constant changes.
    constexpr int tpq = MidiExportOptions::ticksPerQuarterNote;

    juce::File freshFolder()
    {
        return juce::File (testenv::makeTempSubfolder ("midi").string());
    }

    // The events of a file as python's mido reads them.
    juce::var readWithMido (const juce::File& file)
    {
        juce::ChildProcess proc;
        // The command goes over as separate arguments, so a path with spaces needs no quoting.
        // Error output is captured together with normal output: a script failure then shows up as
        // text that does not parse, and the check below prints it.
        juce::StringArray cmd{"/usr/bin/python3", QUILLOTONE_MIDO_DUMP, file.getFullPathName()};
        if (!proc.start (cmd, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        // Reading drains the pipe until the script closes it, so a long dump cannot block the
        // script on a full pipe. The wait therefore has to come second.
        const auto text = proc.readAllProcessOutput();
        proc.waitForProcessToFinish (30000);
        const auto parsed = juce::JSON::parse (text);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE (parsed.isObject()) << text;
        return parsed;
    }

    juce::File exportTo (const std::vector<NoteData>& notes, const MidiExportOptions& o)
    {
        const auto f = freshFolder().getChildFile ("out.mid");
        const auto bytes = midiFileToBytes (buildExportMidiFile (notes, o));
        EXPECT_FALSE (bytes.isEmpty());
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    using testenv::makeNote;

    // Time is a fraction of the note's length, 0 at its start and 1 at its end; value is an offset
    // in semitones.
    PitchPoint point (double t, double v)
    {
        PitchPoint p;
        p.time = t;
        p.value = v;
        return p;
    }

    struct SeenNote
    {
        // An end of -1 remains when no note-off was met, so a hanging note fails the length and
        // end checks.
        int channel = 0, note = 0, velocity = 0, start = 0, end = -1;
    };

    // Note-ons paired with their note-offs per channel and key, in order of their note-ons.
    std::vector<SeenNote> notesOf (const juce::var& dump)
    {
        std::vector<SeenNote> out;
        // Holds indexes into out, not pointers, because out reallocates as it grows. A list per
        // channel and key keeps repeated notes of one pitch apart.
        std::map<std::pair<int, int>, std::vector<size_t>> open;
        for (const auto& track : *dump["tracks"].getArray())
            for (const auto& e : *track.getArray())
            {
                const auto type = e["type"].toString();
                const int ch = e["channel"], key = e["note"], vel = e["velocity"], tick = e["tick"];
                // A note-on with velocity 0 is a note-off by the MIDI standard, so it falls
                // through to the branch below.
                if (type == "note_on" && vel > 0)
                {
                    open[{ch, key}].push_back (out.size());
                    out.push_back ({ch, key, vel, tick, -1});
                }
                else if (type == "note_off" || type == "note_on")
                {
                    auto& list = open[{ch, key}];
                    if (!list.empty())
                    {
                        // The oldest open note ends first: with note-ons at ticks 0 and 480 and
                        // note-offs at 960 and 1440, the first note gets 960 and the second 1440.
                        out[list.front()].end = tick;
                        list.erase (list.begin());
                    }
                }
            }
        return out;
    }

    // Events come back track by track, so with several tracks the result is not sorted by tick as
    // a whole.
    std::vector<juce::var> eventsOfType (const juce::var& dump, const juce::String& type)
    {
        std::vector<juce::var> out;
        for (const auto& track : *dump["tracks"].getArray())
            for (const auto& e : *track.getArray())
                if (e["type"].toString() == type)
                    out.push_back (e);
        return out;
    }

    // The last pitch bend a channel received at or before a tick, in mido's signed form.
    int bendAt (const juce::var& dump, int channel, int tick)
    {
        // Starting at tick -1 lets an event at tick 0 qualify, and >= lets the later of two events
        // at one tick win, as a synth would hear it. A channel without any earlier bend reports 0,
        // the centre.
        int value = 0, bestTick = -1;
        for (const auto& e : eventsOfType (dump, "pitchwheel"))
            if ((int)e["channel"] == channel && (int)e["tick"] <= tick && (int)e["tick"] >= bestTick)
            {
                bestTick = e["tick"];
                value = e["pitch"];
            }
        return value;
    }

    // Pitch bend has 14 bits with its centre at 8192. Two semitones at a range of 48 give 8192 +
    // 341.33, rounded to 8533, so 341 in signed form. A full bend up computes to 16384 and is
    // clamped to 16383, so it ends at 8191 instead of 8192.
    int expectedBend (double semitones, int range)
    {
        return (int)juce::jlimit (0.0, 16383.0, std::round (8192.0 + semitones / range * 8192.0)) - 8192;
    }

    // The shared material: a bent note, an unbent one overlapping it from beat 1 to 2, a separate
    // one bent down, and a ghosted one. The ghosted note stands last so that indexes 0 to 2 match
    // the exported notes directly; keep it there when adding notes.
    std::vector<NoteData> sketch()
    {
        auto a = makeNote (60, 0.0, 2.0, 90);
        a.pitchPoints = {point (0.0, 2.0), point (1.0, 2.0)}; // held two semitones up
        auto b = makeNote (64, 1.0, 1.5, 70);                     // overlaps a
        auto c = makeNote (67, 4.0, 0.5, 127);
        c.pitchPoints = {point (0.0, -1.0), point (1.0, -1.0)};
        auto ghost = makeNote (72, 2.0, 1.0);
        ghost.ghosted = true;
        return {a, b, c, ghost};
    }
} // namespace

TEST (MidiExportLayout, ResolvesSettingAndProcessorModes)
{
    struct Case
    {
        int setting;
        bool hasProcessor;
        int outputMode;
        bool multi;
        int expected;
    };
    // Settings 0 and 4 pass through whatever the processor says. A setting outside the known
    // layouts, such as -1, -5 or 7, is resolved instead: 3 without a processor, 2 for output mode
    // 1, and for mode 0 either 4 with multi or 3 without.
    const Case cases[] = {
        {0, true, 1, true, 0},  {4, true, 0, false, 4},  {-1, false, 1, true, 3}, {-1, true, 1, true, 2},
        {-1, true, 0, true, 4}, {-1, true, 0, false, 3}, {7, true, 1, false, 2},  {-5, true, 0, false, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveMidiExportLayout (c.setting, c.hasProcessor, c.outputMode, c.multi), c.expected)
            << c.setting << " " << c.outputMode << " " << c.multi;
    EXPECT_EQ (midiExportLayoutLabel (2), "Bend lane");
    EXPECT_EQ (midiExportLayoutLabel (4), "Multi-channel");
    EXPECT_TRUE (midiExportLayoutLabel (5).isEmpty());
}

TEST (MidiExportExtension, IsForcedWithoutRegardToCase)
{
    // Only a dot after the last separator starts an extension, so the dots in the folders "a.b"
    // and "x.y" are left alone, and backslashes count as separators too. An extension that already
    // matches keeps its spelling, as SONG.MID does.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/song.midi", "/a/song.mid"}, {"/a/song", "/a/song.mid"},           {"/a/SONG.MID", "/a/SONG.MID"},
        {"/a.b/song", "/a.b/song.mid"},  {"/a/song.v2.txt", "/a/song.v2.mid"}, {"C:\\x.y\\song", "C:\\x.y\\song.mid"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (withForcedExtension (in, ".mid"), juce::String (out)) << in;
    EXPECT_EQ (withForcedExtension ("/a/song.json", ".mpe"), "/a/song.mpe");
}

TEST (MidiExportMpe, ForeignParserSeesNotesChannelsBendsAndTempo)
{
    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::mpe;
    o.bendRange = 48;
    // A tempo that does not divide evenly: 60000000 / 93 is 645161.29 microseconds per quarter, so
    // the rounding to 645161 is tested too.
    o.tempoBpm = 93.0;
    const auto notes = sketch();
    const auto dump = readWithMido (exportTo (notes, o));
    ASSERT_TRUE (dump.isObject());
    EXPECT_EQ ((int)dump["ticks_per_beat"], tpq);

    const auto tempos = eventsOfType (dump, "set_tempo");
    ASSERT_FALSE (tempos.empty());
    EXPECT_EQ ((int)tempos.front()["tempo"], (int)std::round (60000000.0 / o.tempoBpm));

    const auto seen = notesOf (dump);
    ASSERT_EQ (seen.size(), 3u); // the ghosted note is not written
    // The same index serves both lists because sketch() is in start order and its ghosted note
    // comes last.
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& n = notes[i];
        const auto& s = seen[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (s.note, n.noteNumber);
        EXPECT_EQ (s.velocity, n.velocity);
        EXPECT_EQ (s.start, (int)std::round (n.startBeat * tpq));
        EXPECT_EQ (s.end - s.start, (int)std::round (n.lengthBeats * tpq));
        // Member channels 2..16 (mido counts from 0); overlapping notes never share one.
        EXPECT_GE (s.channel, 1);
        EXPECT_LE (s.channel, 15);
        // The bend has to be in place by the tick the note starts, otherwise the note would begin
        // at the pitch its channel was left at. The last note, one semitone down, expects -171.
        EXPECT_EQ (bendAt (dump, s.channel, s.start), expectedBend (n.pitchOffsetAt (n.startBeat), o.bendRange));
    }
    EXPECT_NE (seen[0].channel, seen[1].channel);

    // The zone configuration: controller 6 after RPN 6 on the manager channel.
    bool zone = false;
    const auto ccs = eventsOfType (dump, "control_change");
    // Starts at 1 because each step looks back at its predecessor: the value must directly follow
    // the parameter number among the control changes. The 15 is the number of member channels,
    // which gives channels 2 to 16 to the notes.
    for (size_t i = 1; i < ccs.size(); ++i)
        if ((int)ccs[i]["channel"] == 0 && (int)ccs[i]["control"] == 6 && (int)ccs[i - 1]["control"] == 100 &&
            (int)ccs[i - 1]["value"] == 6)
            zone = (int)ccs[i]["value"] == 15;
    EXPECT_TRUE (zone);
}

TEST (MidiExportMpe, ForeignParserFollowsABendCurveAlongTheNote)
{
    auto glide = makeNote (62, 1.0, 2.0);
    // The offset reaches 2 semitones at beat 2, halfway through the note, which is 341 bend units
    // at this range.
    glide.pitchPoints = {point (0.0, 0.0), point (1.0, 4.0)}; // two semitones per beat
    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::mpe;
    o.bendRange = 48;
    const auto dump = readWithMido (exportTo ({glide}, o));
    ASSERT_TRUE (dump.isObject());
    const auto seen = notesOf (dump);
    ASSERT_EQ (seen.size(), 1u);
    // Curves are sampled every 0.025 beat: between samples the bend may lag by one step's change
    // (0.05 semitone, about 9 units at a range of 48).
    for (double beat : {1.0, 1.5, 2.0, 2.5, 2.95})
    {
        SCOPED_TRACE (beat);
        const int tick = (int)std::round (beat * tpq);
        // The tolerance of 12 leaves room for the lag of one sample step plus rounding on both
        // sides.
        EXPECT_NEAR (bendAt (dump, seen[0].channel, tick), expectedBend (glide.pitchOffsetAt (beat), o.bendRange), 12);
    }
    // Two beats sampled every 0.025 beat make about 80 steps, so 20 is a loose lower limit that
    // still rules out a few coarse jumps.
    EXPECT_GT (eventsOfType (dump, "pitchwheel").size(), 20u); // a curve, not a single value
}

TEST (MidiExportLayouts, ChannelsAndBendsFollowTheLayout)
{
    const auto notes = sketch();
    struct Case
    {
        MidiExportLayout layout;
        bool bends;
        int lowChannel, highChannel; // mido's 0-based channels the notes may use
    };
    const Case cases[] = {
        {MidiExportLayout::notesOnly, false, 0, 0},
        {MidiExportLayout::bendLane, true, 0, 0},
        {MidiExportLayout::multiChannel, true, 2, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int)c.layout);
        MidiExportOptions o;
        o.layout = (int)c.layout;
        o.bendRange = 12;
        // The options count channels from 1, so 3 to 5 here are the 2 to 4 of the table.
        o.multiChannelLow = 3;
        o.multiChannelHigh = 5;
        const auto dump = readWithMido (exportTo (notes, o));
        const auto seen = notesOf (dump);
        ASSERT_EQ (seen.size(), 3u);
        for (const auto& s : seen)
        {
            EXPECT_GE (s.channel, c.lowChannel);
            EXPECT_LE (s.channel, c.highChannel);
        }
        // The notes-only layout must contain no pitch bend event at all, not even a centred one;
        // the other layouts here must contain some.
        EXPECT_EQ (eventsOfType (dump, "pitchwheel").empty(), !c.bends);
        if (c.layout == MidiExportLayout::bendLane)
        {
            // The lane follows the curved note of an overlapping pair, else the newest sounding one.
            EXPECT_EQ (bendAt (dump, 0, 0), expectedBend (2.0, 12));
            EXPECT_EQ (bendAt (dump, 0, tpq * 4), expectedBend (-1.0, 12));
            // Ten ticks past beat 1 the unbent second note is the newest, yet the lane still holds
            // the first note's bend.
            EXPECT_EQ (bendAt (dump, 0, tpq * 1 + 10), expectedBend (2.0, 12));
            // The first note ends at beat 2 and the second sounds until 2.5, so the lane has to
            // return to the centre for it.
            EXPECT_EQ (bendAt (dump, 0, tpq * 2 + 10), expectedBend (0.0, 12)) << "the curved note ended";
        }
    }
}

// A rise of two semitones from key 60 becomes the keys 60, 61 and 62. Together they must cover the
// original span from beat 0 to 3 without gaps, or the glide would be heard as separate notes.
TEST (MidiExportLayouts, NoteStepsTurnAGlideIntoSemitoneNotes)
{
    auto glide = makeNote (60, 0.0, 3.0);
    glide.pitchPoints = {point (0.0, 0.0), point (1.0, 2.0)};
    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::noteSteps;
    const auto seen = notesOf (readWithMido (exportTo ({glide}, o)));
    ASSERT_EQ (seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ (seen[i].note, 60 + (int)i);
        if (i > 0)
        {
            EXPECT_EQ (seen[i].start, seen[i - 1].end); // contiguous
        }
    }
    EXPECT_EQ (seen.front().start, 0);
    EXPECT_EQ (seen.back().end, 3 * tpq);
}

TEST (MidiExportRange, WritesOnlyTheRangeMovedToTheStart)
{
    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::notesOnly;
    o.rangeStart = 4.0;
    o.rangeEnd = 8.0;
    // A note starting before the range is left out even where it sounds into it; one running past
    // the range end is cut there.
    const auto seen = notesOf (readWithMido (
        exportTo ({makeNote (50, 2.0, 3.0), makeNote (49, 4.0, 1.0), makeNote (51, 6.0, 4.0), makeNote (52, 9.0, 1.0)}, o)));
    // Key 50 would sound until beat 5 but starts at 2, and key 52 starts at 9, behind the range,
    // so both are missing.
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0].note, 49);
    EXPECT_EQ (seen[0].start, 0);
    EXPECT_EQ (seen[0].end, tpq);
    EXPECT_EQ (seen[1].note, 51);
    EXPECT_EQ (seen[1].start, 2 * tpq);
    // This note starts at beat 6 and would last until 10. It is cut at 8, and after moving
    // everything back by 4 beats it runs from 2 to 4.
    EXPECT_EQ (seen[1].end, 4 * tpq);
    // The check has to apply the same range as the export, or a file without notes could be
    // offered.
    EXPECT_FALSE (hasExportableNotes ({makeNote (52, 9.0, 1.0)}, o));
}

TEST (MidiExportTempFile, IsMadeInTheTempFolderOnlyWhenThereAreNotes)
{
    // Default options, so only the notes decide. An empty juce::File is the answer when there is
    // nothing to write, be it an empty list or one holding only ghosted notes.
    MidiExportOptions o;
    EXPECT_EQ (writeExportMidiTempFile ({}, o), juce::File());
    auto ghost = makeNote (60, 0.0, 1.0);
    ghost.ghosted = true;
    EXPECT_EQ (writeExportMidiTempFile ({ghost}, o), juce::File());
    const auto f = writeExportMidiTempFile ({makeNote (60, 0.0, 1.0)}, o);
    ASSERT_TRUE (f.existsAsFile());
    EXPECT_TRUE (f.getFileName().startsWith ("Quillotone_export"));
    EXPECT_EQ (f.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
}

TEST (MidiImport, ReadsBackOwnExportInEveryLayout)
{
    const auto notes = sketch();
    for (int layout = 0; layout <= 4; ++layout)
    {
        SCOPED_TRACE (layout);
        if (layout == (int)MidiExportLayout::noteSteps)
            continue; // a bent note comes back as its steps
        MidiExportOptions o;
        o.layout = layout;
        // Odd layout numbers put each channel on its own track and even ones do not, so both track
        // arrangements are read back.
        o.oneTrackPerChannel = layout % 2 == 1;
        const auto file = buildExportMidiFile (notes, o);
        // The stream keeps its own copy (true) because the bytes are a temporary that is gone
        // after this statement.
        juce::MemoryInputStream in (midiFileToBytes (file), true);
        juce::MidiFile read;
        ASSERT_TRUE (read.readFrom (in));
        const auto back = convertMidiFileToNotes (read).notes;
        ASSERT_EQ (back.size(), 3u);
        // The importer returns notes in note-off order, which equals start order in sketch().
        // Exact comparison works because whole and half beats fall on whole ticks at an even
        // resolution.
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (back[i].noteNumber, notes[i].noteNumber);
            EXPECT_DOUBLE_EQ (back[i].startBeat, notes[i].startBeat);
            EXPECT_DOUBLE_EQ (back[i].lengthBeats, notes[i].lengthBeats);
            EXPECT_EQ (back[i].velocity, notes[i].velocity);
        }
    }
}

TEST (MidiImport, SmpteTimingGoesThroughSecondsAndTheFirstTempo)
{
    for (double bpm : {60.0, 150.0})
    {
        juce::MidiFile f;
        f.setSmpteTimeFormat (25, 40); // 1000 ticks a second
        juce::MidiMessageSequence seq;
        auto tempo = juce::MidiMessage::tempoMetaEvent ((int)std::round (60000000.0 / bpm));
        seq.addEvent (tempo, 0.0);
        seq.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)80), 2000.0);
        seq.addEvent (juce::MidiMessage::noteOff (1, 62, (juce::uint8)30), 3000.0);
        f.addTrack (seq);
        const auto notes = convertMidiFileToNotes (f).notes;
        ASSERT_EQ (notes.size(), 1u);
        // 2000 ticks are 2 seconds: 2 beats at 60 bpm and 5 beats at 150. The length of 1 second
        // gives 1 and 2.5 beats.
        EXPECT_NEAR (notes[0].startBeat, 2.0 * bpm / 60.0, 1e-9);
        EXPECT_NEAR (notes[0].lengthBeats, 1.0 * bpm / 60.0, 1e-9);
        EXPECT_EQ (notes[0].releaseVelocity, 30);
    }
}

TEST (MidiImport, ZeroLengthAndOddNotesAreMadeSafe)
{
    juce::MidiFile f;
    f.setTicksPerQuarterNote (96);
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8)100), 96.0);
    seq.addEvent (juce::MidiMessage::noteOff (1, 40), 96.0); // zero length
    f.addTrack (seq);
    // The sequence goes straight to the converter, without the trip through bytes that sorts
    // note-offs ahead of note-ons at one tick. The note-on thus still comes first, and the pair
    // becomes a note of the minimum length, a quarter beat.
    const auto notes = convertMidiFileToNotes (f).notes;
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.0);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 0.25);
}

TEST (MidiTempo, FirstTempoOfFirstTrackWithinLimits)
{
    const auto folder = freshFolder();
    // Without a value no tempo event is written, which makes a valid file that has no tempo to
    // report.
    auto writeWithTempo = [&] (const juce::String& name, std::optional<int> microsPerQuarter)
    {
        juce::MidiFile f;
        f.setTicksPerQuarterNote (480);
        juce::MidiMessageSequence seq;
        if (microsPerQuarter)
            seq.addEvent (juce::MidiMessage::tempoMetaEvent (*microsPerQuarter), 0.0);
        seq.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 0.0);
        seq.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        f.addTrack (seq);
        const auto file = folder.getChildFile (name);
        const auto bytes = midiFileToBytes (f);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    struct Case
    {
        const char* name;
        std::optional<int> micros;
        std::optional<double> expected;
    };
    // 6000000 microseconds are 10 bpm, raised to the lower limit of 20; 20000 are 3000 bpm,
    // lowered to 999. The extension is matched in any case, and valid MIDI content under .txt is
    // refused.
    const Case cases[] = {
        {"a.mid", 500000, 120.0},
        {"b.MIDI", 2000000, 30.0},
        {"c.mid", 6000000, 20.0},
        {"d.mid", 20000, 999.0},
        {"e.mid", std::nullopt, std::nullopt},
        {"f.txt", 500000, std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto got = readMidiFileTempo (writeWithTempo (c.name, c.micros));
        // Has to stop the test on a mismatch, as the expected value is dereferenced below once a
        // tempo was found.
        ASSERT_EQ (got.has_value(), c.expected.has_value()) << c.name;
        if (got)
        {
            EXPECT_NEAR (*got, *c.expected, 1e-9) << c.name;
        }
    }
    EXPECT_FALSE (readMidiFileTempo (folder.getChildFile ("missing.mid")).has_value());
    // The right extension with unreadable content must give no tempo, just like a missing file.
    const auto junk = folder.getChildFile ("junk.mid");
    junk.replaceWithText ("not midi at all");
    EXPECT_FALSE (readMidiFileTempo (junk).has_value());
}

// The per-note channel layout read by mido: three overlapping notes take channels 2, 3 and 4 of
// the range 2..16, a later one 5 although 2 is free again, a fixed output channel stays, and only
// the channels used get the bend range, each followed by the null parameter.
TEST (MidiExportLayouts, PerNoteChannelsRotateThroughTheRange)
{
    auto fixed = makeNote (55, 0.25, 0.5);
    fixed.outputChannel = 12;
    auto bent = makeNote (60, 0.0, 1.0);
    bent.pitchPoints = {point (0.0, 2.0), point (1.0, 2.0)};
    MidiExportOptions o;
    o.layout = (int)MidiExportLayout::multiChannel;
    o.bendRange = 24;
    o.multiChannelLow = 2;
    o.multiChannelHigh = 16;
    const auto dump = readWithMido (exportTo ({bent, makeNote (62, 0.0, 1.0), makeNote (64, 0.0, 1.0), fixed,
                                               makeNote (65, 2.0, 1.0)},
                                              o));
    // Keying by note number works only because the five notes have different pitches.
    std::map<int, int> channelOf; // note → mido's 0-based channel
    for (const auto& s : notesOf (dump))
        channelOf[s.note] = s.channel;
    EXPECT_EQ (channelOf[60], 1);
    EXPECT_EQ (channelOf[62], 2);
    EXPECT_EQ (channelOf[64], 3);
    EXPECT_EQ (channelOf[55], 11);
    EXPECT_EQ (channelOf[65], 4);
    // Half a beat in, the first three notes still sound, and only the bent one's channel may be
    // off centre: 2 of 24 semitones are 683 units.
    EXPECT_EQ (bendAt (dump, 1, tpq / 2), expectedBend (2.0, 24));
    EXPECT_EQ (bendAt (dump, 2, tpq / 2), 0);

    std::map<int, std::vector<std::pair<int, int>>> controls; // channel → (controller, value)
    for (const auto& e : eventsOfType (dump, "control_change"))
        if ((int)e["tick"] == 0)
            controls[(int)e["channel"]].push_back ({(int)e["control"], (int)e["value"]});
    // Controllers 101 and 100 select parameter 0, the bend range; 6 sets 24 semitones and 38 sets
    // 0 cents. The closing pair of 127s deselects it, so a later data entry cannot change the
    // range by accident.
    const std::vector<std::pair<int, int>> rpn{{101, 0}, {100, 0}, {6, 24}, {38, 0}, {101, 127}, {100, 127}};
    std::set<int> withRange;
    // Only the first six controllers at tick 0 are compared, so a channel may carry others behind
    // them. The size test must come first, as begin() + 6 is invalid on a shorter list.
    for (const auto& [ch, list] : controls)
        if (list.size() >= 6 && std::vector<std::pair<int, int>> (list.begin(), list.begin() + 6) == rpn)
            withRange.insert (ch);
    EXPECT_EQ (withRange, (std::set<int>{1, 2, 3, 4, 11}));
}

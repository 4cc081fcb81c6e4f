// Renders a short sketch through the engine into a standard MIDI file and has mido, an outside
// parser, read it back: the zone set-up, the bend ranges and the note order must survive.

#include "EngineTestSupport.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>

using namespace enginetest;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double tempo = 120.0;
    constexpr int blockSize = 512;
    constexpr int ticksPerQuarter = 960;

    std::vector<NoteData> sketchNotes()
    {
        auto rising = makeNote (12, 67, 0.5, 1.5, 90);
        rising.pitchPoints = {{0.0, 0.0}, {1.0, 2.0}};
        auto swell = makeNote (13, 72, 1.25, 0.5, 70);
        swell.pressurePoints = {{0.0, 0.1}, {1.0, 0.9}};
        swell.pressureEdited = true;
        auto panned = makeNote (15, 50, 2.5, 1.0);
        panned.panPoints = {{0.0, 0.0}, {1.0, 1.0}};
        panned.panEdited = true;
        // Vector order is not time order: the engine must start notes by time.
        return {makeNote (14, 48, 2.0, 1.0),
                makeNote (10, 60, 0.0, 1.0),
                makeNote (11, 64, 0.0, 1.0),
                rising,
                swell,
                panned};
    }

    // Renders beats 0..4 block by block plus one stopped block, as the processor would, into a file.
    std::filesystem::path renderSketchFile (const std::filesystem::path& folder)
    {
        quillotone::PlayEngine engine;
        const auto notes = sketchNotes();
        juce::MidiBuffer buffer;
        buffer.ensureSize (1 << 16);
        juce::MidiMessageSequence track;

        const double beatsPerSample = tempo / 60.0 / sampleRate;
        const int totalSamples = (int)(4.0 / beatsPerSample);
        for (int start = 0; start <= totalSamples; start += blockSize)
        {
            const bool playing = start < totalSamples;
            buffer.clear();
            engine.renderPlaybackEvents (buffer, notes, start * beatsPerSample, (start + blockSize) * beatsPerSample,
                                         blockSize, playing);
            for (const auto meta : buffer)
            {
                const double ticks = (start + meta.samplePosition) * beatsPerSample * ticksPerQuarter;
                track.addEvent (juce::MidiMessage (meta.data, meta.numBytes, std::floor (ticks)));
            }
        }
        track.updateMatchedPairs();

        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (track);
        const auto path = folder / "sketch.mid";
        juce::File target (path.string());
        juce::FileOutputStream stream (target);
        EXPECT_TRUE (stream.openedOk());
        EXPECT_TRUE (file.writeTo (stream));
        return path;
    }
} // namespace

TEST (PlayEngineMidiFile, OutsideParserSeesTheMpeZoneAndTheNotesInTimeOrder)
{
    const juce::File python ("/usr/bin/python3");
    if (!python.existsAsFile())
        GTEST_SKIP() << "/usr/bin/python3 is missing (scripts/install-deps installs it with python3-mido)";

    const auto folder = testenv::makeTempSubfolder ("midi");
    const auto path = renderSketchFile (folder);

    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (
        juce::StringArray{python.getFullPathName(), QUILLOTONE_MIDI_CHECK_SCRIPT, juce::String (path.string())},
        juce::ChildProcess::wantStdOut));
    const auto output = reader.readAllProcessOutput();
    ASSERT_TRUE (reader.waitForProcessToFinish (60000));
    ASSERT_EQ (reader.getExitCode(), 0u) << output;

    const auto report = juce::JSON::parse (output);
    ASSERT_TRUE (report.isObject()) << output;

    // The MPE Configuration Message opens the file on channel 1: a lower zone of 14 members.
    EXPECT_EQ (report["firstEvent"]["channel"].toString(), "1");
    EXPECT_EQ (report["firstEvent"]["type"].toString(), "control_change");
    EXPECT_EQ ((int)report["zoneChannel"], 1);
    EXPECT_EQ ((int)report["zoneMembers"], 14);

    // The manager announces no bend range (its wheel is off); members 2..15 announce 48; 16 is unused.
    const auto ranges = report["bendRanges"];
    EXPECT_EQ ((int)ranges["1"], 0);
    for (int ch = 2; ch <= 15; ++ch)
        EXPECT_EQ ((int)ranges[juce::Identifier (juce::String (ch))], 48) << "channel " << ch;
    EXPECT_FALSE (ranges.hasProperty ("16"));

    // Note-ons by start time on distinct member channels while they overlap, each one closed.
    const auto* ons = report["noteOns"].getArray();
    const auto* offs = report["noteOffs"].getArray();
    ASSERT_NE (ons, nullptr);
    ASSERT_NE (offs, nullptr);
    auto expected = sketchNotes();
    std::stable_sort (expected.begin(), expected.end(),
                      [] (const NoteData& a, const NoteData& b) { return a.startBeat < b.startBeat; });
    ASSERT_EQ (ons->size(), (int)expected.size());
    EXPECT_EQ (offs->size(), ons->size());

    for (int i = 0; i < ons->size(); ++i)
    {
        const auto& on = (*ons)[i];
        const auto& note = expected[(size_t)i];
        EXPECT_EQ ((int)on["note"], note.noteNumber) << "note-on " << i;
        EXPECT_EQ ((int)on["velocity"], note.velocity) << "note-on " << i;
        const int channel = on["channel"];
        EXPECT_GE (channel, 2);
        EXPECT_LE (channel, 15);
        // Within one block of the note's start.
        const double startTicks = note.startBeat * ticksPerQuarter;
        const double blockTicks = blockSize * tempo / 60.0 / sampleRate * ticksPerQuarter;
        EXPECT_GE ((double)on["tick"], startTicks - 1.0) << "note-on " << i;
        EXPECT_LE ((double)on["tick"], startTicks + blockTicks) << "note-on " << i;
    }

    // The chord at beat 0 sits on two different member channels.
    EXPECT_NE ((int)(*ons)[0]["channel"], (int)(*ons)[1]["channel"]);
}

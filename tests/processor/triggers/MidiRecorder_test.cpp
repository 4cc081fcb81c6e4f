/*
 * Feeds scripted MIDI to a recorder block by block and checks the notes, curves and controller
 * events it hands back. A block here spans one beat and an event's position counts thousandths of
 * it, so 500 in the block at beat 2 is beat 2.5; at 60 bpm that is also milliseconds. Notes become
 * available once they are closed, by a note-off, a stopped transport, the loop end or a full pool,
 * and draining takes them out, so a second drain returns just what closed since. The transport is
 * whatever beat the test passes: a lower beat than before is a loop wrap.
 */
#include "processor/midi/MidiRecorder.h"
#include "processor/triggers/RecorderRig.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillotone;

using namespace recorderrig;

TEST (MidiRecorder, PendingPressureCountsOnlyWhenRecent)
{
    struct Case
    {
        int gapMs;
        bool counts;
    };
    // Pressure sent before its note on the same channel still belongs to it if the gap is short. A
    // gap of exactly 100 ms counts, 150 ms does not.
    for (const auto& c : {Case{50, true}, Case{100, true}, Case{150, false}})
    {
        Rig rig;
        rig.run (0.0, {{juce::MidiMessage::channelPressureChange (3, 64), 100}, {on (3, 60), 100 + c.gapMs}});
        rig.run (1.0, {{off (3, 60), 500}});
        const auto notes = rig.drain();
        ASSERT_EQ (notes.size(), 1u) << c.gapMs;
        const auto& n = notes[0];
        if (c.counts)
        {
            ASSERT_FALSE (n.pressurePoints.empty()) << c.gapMs;
            EXPECT_NEAR (n.pressurePoints.front().value, 64.0 / 127.0, 1e-9);
            // The point moves to the note's start, although the pressure came up to 100 ms
            // earlier.
            EXPECT_DOUBLE_EQ (n.pressurePoints.front().time, 0.0);
            EXPECT_TRUE (n.pressureEdited);
        }
        else
        {
            EXPECT_TRUE (n.pressurePoints.empty()) << c.gapMs;
            EXPECT_FALSE (n.pressureEdited);
        }
    }
}

TEST (MidiRecorder, ThirtyThirdOverlappingNoteClosesTheFirst)
{
    Rig rig;
    std::vector<std::pair<juce::MidiMessage, int>> events;
    // Channels 2 to 16 keep clear of channel 1, where a full pool behaves differently. With 33
    // notes on 15 channels, several share a channel, so a channel alone does not identify a note.
    for (int i = 0; i < 33; ++i)
        events.push_back ({on (2 + i % 15, 40 + i), i * 10});
    rig.run (0.0, events);
    auto notes = rig.drain();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].noteNumber, 40);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 0.0);
    // The 33rd note arrives at 32 * 10 = 320, beat 0.32, and the oldest note, key 40, ends right
    // there. The newcomer takes its place, so 32 stay open.
    EXPECT_NEAR (notes[0].lengthBeats, 0.32, 1e-9);
    EXPECT_EQ (rig.recorder.getOpenCurveNoteCount(), 32);

    // Stopping closes the rest at the stop beat.
    rig.run (2.0, {}, false);
    notes = rig.drain();
    ASSERT_EQ (notes.size(), 32u);
    std::set<int> numbers;
    for (const auto& n : notes)
    {
        numbers.insert (n.noteNumber);
        EXPECT_NEAR (n.startBeat + n.lengthBeats, 2.0, 1e-9) << n.noteNumber;
    }
    EXPECT_EQ (numbers.size(), 32u);
    EXPECT_EQ (*numbers.begin(), 41);
    EXPECT_EQ (*numbers.rbegin(), 72);
}

TEST (MidiRecorder, ManagerChannelNotesBeyondThePoolAreNotRecorded)
{
    Rig rig;
    std::vector<std::pair<juce::MidiMessage, int>> events;
    for (int i = 0; i < 33; ++i)
        events.push_back ({on (1, 40 + i), i});
    // On channel 1 the 33rd note is the one dropped. The empty drain shows that no open note was
    // closed to make room for it.
    rig.run (0.0, events);
    EXPECT_TRUE (rig.drain().empty());
    EXPECT_EQ (rig.recorder.getOpenCurveNoteCount(), 32);
}

TEST (MidiRecorder, NoteAcrossTheLoopEndBecomesTwoNotes)
{
    for (const bool mpe : {true, false})
    {
        Rig rig;
        rig.settings.mpeRecord = mpe;
        // The key goes down at 2.5 and up at 0.5 after the wrap. The first note runs to the loop
        // end, 4 - 2.5 = 1.5 beats, and the second from the loop start, 0.5 beats, with and
        // without MPE recording.
        rig.loopEnd = 4.0;
        rig.run (2.0, {{on (2, 60, 90), 500}});
        rig.run (3.0, {});
        rig.run (0.0, {{off (2, 60), 500}}); // the transport wrapped to the loop start
        const auto notes = rig.drain();
        ASSERT_EQ (notes.size(), 2u) << mpe;
        EXPECT_DOUBLE_EQ (notes[0].startBeat, 2.5);
        EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 1.5);
        EXPECT_DOUBLE_EQ (notes[1].startBeat, 0.0);
        EXPECT_DOUBLE_EQ (notes[1].lengthBeats, 0.5);
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.noteNumber, 60);
            EXPECT_EQ (n.velocity, 90);
        }
    }
}

TEST (MidiRecorder, CcLanesRecordNormalisedValues)
{
    struct Case
    {
        juce::MidiMessage message;
        int source;
        double value;
    };
    const Case cases[] = {
        {juce::MidiMessage::pitchWheel (3, 16383), -1, 1.0},
        {juce::MidiMessage::pitchWheel (3, 0), -1, 0.0},
        {juce::MidiMessage::channelPressureChange (5, 127), -2, 1.0},
        {juce::MidiMessage::controllerEvent (1, 11, 64), 11, 64.0 / 127.0},
    };
    Rig rig;
    // A lane is a source and a channel: -1 is the pitch wheel, -2 channel pressure, and a number
    // from 0 up is that controller.
    rig.recorder.setCcRecordLanes ({{-1, 3}, {-2, 5}, {11, 1}});
    for (const auto& c : cases)
    {
        // The extra wheel message on channel 4 goes along in each block and must be ignored, as
        // the wheel lane listens to channel 3. Running at rig.counter gives each case the next
        // beat; run() advances the counter, hence the - 1 in the beat check.
        rig.run (rig.counter, {{c.message, 250}, {juce::MidiMessage::pitchWheel (4, 16383), 260}});
        std::vector<RecordedEvent> events;
        rig.recorder.drainRecordedEvents (events);
        ASSERT_EQ (events.size(), 1u) << "only the chosen lane and channel record";
        EXPECT_EQ (events[0].source, c.source);
        EXPECT_EQ (events[0].channel, c.message.getChannel());
        EXPECT_DOUBLE_EQ (events[0].value, c.value);
        EXPECT_DOUBLE_EQ (events[0].beat, rig.counter - 1 + 0.25);
    }
}

TEST (MidiRecorder, MemberBendAtFullRangeGivesThePitchCurve)
{
    Rig rig;
    rig.settings.memberBendRange = 48.0;
    rig.run (0.0, {{on (4, 60), 0}, {juce::MidiMessage::pitchWheel (4, 16383), 500}});
    rig.run (1.0, {{off (4, 60), 0}});
    const auto notes = rig.drain();
    ASSERT_EQ (notes.size(), 1u);
    ASSERT_EQ (notes[0].pitchPoints.size(), 2u);
    // The wheel's centre is 8192, so the highest value, 16383, is 8191 steps up and falls just
    // short of the full 48 semitones.
    EXPECT_NEAR (notes[0].pitchPoints.back().value, 8191.0 / 8192.0 * 48.0, 1e-9);
    EXPECT_DOUBLE_EQ (notes[0].pitchPoints.back().time, 0.5);
}

TEST (MidiRecorder, ManagerBendFollowsTheWheelSetting)
{
    for (const bool wheel : {false, true})
    {
        Rig rig;
        rig.settings.managerWheel = wheel;
        rig.settings.managerBendRange = 2;
        // The bend is on channel 1 while the note is on channel 3, so it reaches the note just
        // through the manager setting. Value 0 is 8192 steps below the centre: the full range of 2
        // semitones down.
        rig.run (0.0, {{on (3, 60), 0}, {juce::MidiMessage::pitchWheel (1, 0), 500}});
        rig.run (1.0, {{off (3, 60), 0}});
        const auto notes = rig.drain();
        ASSERT_EQ (notes.size(), 1u);
        if (wheel)
        {
            ASSERT_FALSE (notes[0].pitchPoints.empty());
            EXPECT_NEAR (notes[0].pitchPoints.back().value, -2.0, 1e-9);
        }
        else
            EXPECT_TRUE (notes[0].pitchPoints.empty()) << "no pitch information without the wheel";
    }
}

TEST (MidiRecorder, FlatCurvesGiveNoLanes)
{
    Rig rig;
    // Pressure that never leaves 0.005 and slide and pan that stay at the centre carry nothing.
    rig.run (0.0, {{on (2, 60), 0},
                   {juce::MidiMessage::controllerEvent (2, 74, 64), 300},
                   {juce::MidiMessage::controllerEvent (2, 10, 64), 400}});
    rig.run (1.0, {{off (2, 60), 0}});
    auto notes = rig.drain();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].pressurePoints.empty());
    EXPECT_TRUE (notes[0].slidePoints.empty()); // 64/127 is within 0.01 of the centre
    EXPECT_TRUE (notes[0].panPoints.empty());
    EXPECT_TRUE (notes[0].pitchPoints.empty());

    // Switched-off options drop a lane that carries information.
    rig.settings.recordSlide = false;
    // Slide 127 is far from the centre, so the switched-off option alone can empty its lane. The
    // pressure shows that the other lanes are still recorded.
    rig.run (2.0, {{on (2, 61), 0},
                   {juce::MidiMessage::controllerEvent (2, 74, 127), 300},
                   {juce::MidiMessage::channelPressureChange (2, 100), 400}});
    rig.run (3.0, {{off (2, 61), 0}});
    notes = rig.drain();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].slidePoints.empty());
    EXPECT_FALSE (notes[0].pressurePoints.empty());
}

TEST (MidiRecorder, KeyHeldWhenRecordingStartsIsRecordedFromTheStart)
{
    Rig rig;
    rig.settings.mpeRecord = false;
    rig.run (0.0, {{on (1, 64, 77), 100}}, false); // armed, transport stopped
    EXPECT_TRUE (rig.drain().empty());
    // The block carries no events, so the note-on found in the stream comes from the recorder
    // itself, which kept the key and velocity from the stopped block.
    rig.run (8.0, {}); // the transport starts at beat 8
    ASSERT_EQ (rig.stream.getNumEvents(), 1);
    const auto sent = (*rig.stream.begin()).getMessage();
    EXPECT_TRUE (sent.isNoteOn());
    EXPECT_EQ (sent.getNoteNumber(), 64);
    EXPECT_EQ (sent.getVelocity(), 77);
    EXPECT_TRUE (rig.held.contains (1, 64));
    rig.run (9.0, {{off (1, 64), 500}});
    const auto notes = rig.drain();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 8.0);
    // The note counts from where the transport started, not from the key press: 9.5 - 8 = 1.5.
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 1.5);
    EXPECT_EQ (notes[0].velocity, 77);
}

TEST (MidiRecorder, TimingOffsetAndLengthLimits)
{
    Rig rig;
    rig.settings.mpeRecord = false;
    rig.settings.inputOffsetMs = -250; // a quarter beat at 60 bpm
    // Key 60 starts at 1 + 0.5 - 0.25 = 1.25 and lasts 0.001 beats, which is raised to the minimum
    // of 0.0625. Key 62 runs from 1.35 to 299.75, about 298 beats, and is cut to 256.
    rig.run (1.0, {{on (1, 60), 500}, {off (1, 60), 501}, {on (1, 62), 600}});
    rig.run (300.0, {{off (1, 62), 0}});
    const auto notes = rig.drain();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_DOUBLE_EQ (notes[0].startBeat, 1.25);
    EXPECT_DOUBLE_EQ (notes[0].lengthBeats, 0.0625);
    EXPECT_DOUBLE_EQ (notes[1].lengthBeats, 256.0);
}

TEST (MidiRecorder, AppendingPointsThinsAndReplaces)
{
    std::vector<RecordedPoint> list;
    list.reserve (MidiRecorder::pointCapacity);
    MidiRecorder::appendRecordedPoint (list, 0.0, 0.0, 0.015, 0.02);
    MidiRecorder::appendRecordedPoint (list, 0.001, 0.5, 0.015, 0.02); // one point: a value jump appends
    EXPECT_EQ (list.size(), 2u);
    MidiRecorder::appendRecordedPoint (list, 0.002, 0.6, 0.015, 0.02); // close behind: replaces
    ASSERT_EQ (list.size(), 2u);
    EXPECT_DOUBLE_EQ (list.back().value, 0.6);
    MidiRecorder::appendRecordedPoint (list, 0.010, 0.61, 0.015, 0.02); // too near and too small
    EXPECT_EQ (list.size(), 2u);
    // The value moved by just 0.01, under the 0.02 threshold, but more than 0.015 has passed since
    // the last stored point, so time alone is enough to append.
    MidiRecorder::appendRecordedPoint (list, 0.020, 0.61, 0.015, 0.02);
    EXPECT_EQ (list.size(), 3u);

    list.clear();
    for (int i = 0; i < MidiRecorder::pointCapacity; ++i)
        list.push_back ({i * 0.1, (double)i});
    const auto capacity = list.capacity();
    MidiRecorder::appendRecordedPoint (list, 1.0e6, 1.0, 0.015, 0.02);
    // A full list is thinned to every second point before the new one is added: values 0, 2, 4 and
    // so on remain, so index 1 holds 2. The storage must not grow, as this runs while recording.
    EXPECT_EQ (list.size(), (size_t)MidiRecorder::pointCapacity / 2 + 1);
    EXPECT_DOUBLE_EQ (list[1].value, 2.0);
    EXPECT_EQ (list.capacity(), capacity);
}

TEST (MidiRecorder, RecordingDoesNotAllocate)
{
    Rig rig;
    rig.recorder.setCcRecordLanes ({{-1, 2}, {74, 3}});
    rig.loopEnd = 8.0;
    // The events are built before the guard, since filling these vectors allocates.
    std::vector<std::pair<juce::MidiMessage, int>> events[12];
    for (int b = 0; b < 12; ++b)
    {
        for (int i = 0; i < 40; ++i)
        {
            const int ch = 2 + (i + b) % 15;
            events[b].push_back ({juce::MidiMessage::pitchWheel (ch, (i * 397 + b * 13) % 16384), i * 20});
            events[b].push_back ({juce::MidiMessage::channelPressureChange (ch, (i * 7 + b) % 128), i * 20 + 5});
            events[b].push_back ({juce::MidiMessage::controllerEvent (ch, 74, (i * 3) % 128), i * 20 + 6});
        }
        events[b].push_back ({on (2 + b % 15, 50 + b), 10});
        events[b].push_back ({on (1, 90 + b), 11});
        // Each release matches the member note begun three blocks earlier. The keys on channel 1
        // get no release and are still down when the last block stops the transport.
        if (b > 2)
            events[b].push_back ({off (2 + (b - 3) % 15, 50 + b - 3), 900});
    }
    // Beat 7 is followed by 0, so open notes also cross the loop end at 8 inside the guard.
    const double beats[] = {4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_NO_ALLOCATION ({
        for (int b = 0; b < 12; ++b)
        {
            rig.midi.clear();
            // Filling the buffer is guarded too, so rig.midi must already have room for the
            // largest block, 40 * 3 + 3 = 123 events.
            for (const auto& [m, s] : events[b])
                rig.midi.addEvent (m, s);
            rig.recorder.recordBlock (rig.block (beats[b], b < 11), rig.settings, rig.midi, rig.stream, &rig.held,
                                      nullptr);
            rig.recorder.publishPreview (true, beats[b], (uint32_t)b * 8);
            ++rig.counter;
        }
    });
    std::vector<NoteData> notes;
    // Draining fills growing vectors and so stays outside the guard. The counts prove that the
    // guarded blocks really recorded something.
    EXPECT_GT (rig.recorder.drainRecordedNotes (notes), 0);
    std::vector<RecordedEvent> cc;
    EXPECT_GT (rig.recorder.drainRecordedEvents (cc), 0);
}


/*
 * Plays trigger keys into the playback object and checks what they do to the transport, the slots,
 * the engine and the MIDI stream. Cues and routes are published first, then pinned for the length
 * of a block and handed over with the events. In mono mode a key moves the internal transport to
 * its cue; in poly mode it takes a slot, and the merge step later turns the slots into notes
 * placed on the running timeline for the engine. Modulation is applied in a separate step after
 * the events have been handled. The last tests cover leaving trigger playback, allocation and the
 * mirrored slot data.
 */
#include "processor/triggers/TriggerPlayback.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillotone;

namespace
{
    // The id matters in poly tests, where merged copies carry an id of their own that encodes the
    // slot and the repetition.
    NoteData note (int number, double start, double length, int id)
    {
        NoteData n;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        n.id = id;
        return n;
    }

    // By default the cue has no end beat (-1) and no quantisation (sync 0), so a launch lands
    // exactly on its beat.
    TriggerCue cue (int noteNumber, double beat, double endBeat = -1.0, int sync = 0)
    {
        TriggerCue c;
        c.note = noteNumber;
        c.beat = beat;
        c.endBeat = endBeat;
        c.sync = sync;
        return c;
    }

    // A trigger playback with its transport, engine and published state, driven block by block.
    struct Rig
    {
        TriggerPlayback playback;
        TriggerStatePublisher state;
        InternalTransport internal;
        TriggerTransport trigger;
        PlayEngine engine;
        TriggerPlaybackSettings settings;
        std::vector<NoteData> played;
        juce::MidiBuffer midi, engineOut;
        bool hostPlaying = false;
        double hostPpq = 0.0;

        Rig()
        {
            midi.ensureSize (8192);
            engineOut.ensureSize (8192);
        }

        // Prepares the playback with the notes as they stand at the call, so a test that needs
        // notes fills played first.
        void publish (std::vector<TriggerCue> cues, std::vector<TriggerModRoute> routes = {})
        {
            state.publishTriggerState (cues, routes);
            playback.prepare (played, 512, 8192);
        }

        // Handles one block holding the given events, all at sample 0. The same buffer goes in and
        // comes back: a consumed event is gone afterwards and a passed one remains. It is cleared
        // on entry, so a check on midi sees the latest call only, whereas engineOut keeps what
        // earlier calls wrote.
        void send (const std::vector<juce::MidiMessage>& events)
        {
            midi.clear();
            for (const auto& e : events)
                midi.addEvent (e, 0);
            TriggerTransportView view{hostPlaying, hostPpq, &internal, &trigger};
            // Both pins are held until the playback has finished with the pointers, and each is
            // paired with one release below.
            const auto* cues = state.pinCues();
            const auto* routes = state.pinRoutes();
            playback.handleIncomingMidi (midi, engineOut, cues, routes, settings, view, engine, played);
            state.releaseCues();
            state.releaseRoutes();
        }
        void press (int noteNumber, int channel = 2, int velocity = 100)
        {
            send ({juce::MidiMessage::noteOn (channel, noteNumber, (juce::uint8)velocity)});
        }
        void release (int noteNumber, int channel = 2)
        {
            send ({juce::MidiMessage::noteOff (channel, noteNumber, (juce::uint8)0)});
        }
    };

    struct PhaseCase
    {
        double beat;
        int sync;
        double beatsPerBar;
        double phase;
    };
} // namespace

TEST (TriggerPlayback, LaunchPhaseFollowsTheCueGrid)
{
    const PhaseCase cases[] = {
        {9.5, 2, 4.0, 1.5},                        // one bar in 4/4
        {11.95, 2, 4.0, 0.0},                      // within 0.1 of the next grid line: from the start
        {11.85, 2, 4.0, 3.85}, {5.0, 1, 4.0, 1.0}, // two beats
        {37.0, 3, 4.0, 5.0},                       // two bars
        {17.0, 7, 3.0, 17.0},                      // 32 bars of 3
        {13.0, 4, 3.0, 1.0},                       // 4 bars of 3
        {3.0, 0, 4.0, 0.0},                        // no quantisation
        {3.0, 9, 4.0, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TriggerPlayback::launchPhase (c.beat, TriggerPlayback::syncGrid (c.sync, c.beatsPerBar)), c.phase,
                     1e-9)
            << "beat " << c.beat << " sync " << c.sync;
}

// The launch position is the cue's beat plus the phase of the running transport, so 9.5 gives 16 +
// 1.5 = 17.5 and 11.95 gives 16. With the transport stopped there is no phase to keep, and the
// same 9.5 starts at 16.
TEST (TriggerPlayback, MonoLaunchStartsTheCueAtItsPhase)
{
    struct Case
    {
        double pressedAt;
        bool internalPlays;
        double expectedPosition;
    };
    // Cue at beat 16 quantised to one bar; the internal transport runs at pressedAt.
    const Case cases[] = {{9.5, true, 17.5}, {11.95, true, 16.0}, {9.5, false, 16.0}};
    for (const auto& c : cases)
    {
        Rig rig;
        rig.publish ({cue (60, 16.0, 32.0, 2)});
        rig.internal.position.store (c.pressedAt);
        rig.internal.playing.store (c.internalPlays);
        rig.press (60);
        EXPECT_NEAR (rig.internal.position.load(), c.expectedPosition, 1e-9) << c.pressedAt;
        EXPECT_TRUE (rig.internal.playing.load());
        EXPECT_EQ (rig.trigger.startedState, 1);
        EXPECT_TRUE (rig.playback.isGateOpen());
        EXPECT_TRUE (rig.midi.isEmpty()) << "the trigger key is consumed";
    }
}

TEST (TriggerPlayback, HostPositionQuantisesWhenTheHostPlays)
{
    Rig rig;
    rig.publish ({cue (60, 0.0, 8.0, 1)});
    rig.hostPlaying = true;
    // The internal transport is not started here, so the 1.25 can only come from the host: 7.25 -
    // 6 on a grid of 2, added to a cue at beat 0.
    rig.hostPpq = 7.25; // two-beat grid: phase 1.25
    rig.press (60);
    EXPECT_NEAR (rig.internal.position.load(), 1.25, 1e-9);
}

TEST (TriggerPlayback, CueChoice)
{
    auto octaves = cue (60, 0.0);
    octaves.allOctaves = 1;
    auto disabled = cue (61, 4.0);
    disabled.enabled = 0;
    auto any = cue (0, 8.0);
    any.anyKey = 1;
    std::vector<TriggerCue> list{octaves, disabled, any, cue (62, 12.0)};
    TriggerStatePublisher state;
    state.publishTriggerState (list, {});
    const auto* cues = state.pinCues();

    // Pairs of pressed note and expected cue index. Keys 48, 72 and 84 are whole octaves from 60
    // and reach cue 0. Key 61 has a cue of its own, but it is disabled, so the any-key cue at
    // index 2 takes it. Key 62 shows that an exact match wins even though the any-key cue comes
    // earlier in the list.
    const std::pair<int, int> expected[] = {{60, 0}, {48, 0}, {72, 0}, {84, 0}, {61, 2}, {62, 3}, {63, 2}};
    for (const auto& [noteNumber, index] : expected)
        EXPECT_EQ (TriggerPlayback::chooseCue (cues, noteNumber, -1), index) << noteNumber;

    // Without an any-key cue an unmatched note chooses nothing.
    std::vector<TriggerCue> plain{octaves};
    TriggerStatePublisher other;
    other.publishTriggerState (plain, {});
    EXPECT_EQ (TriggerPlayback::chooseCue (other.pinCues(), 61, -1), -1);
    EXPECT_EQ (TriggerPlayback::chooseCue (other.pinCues(), 36, -1), 0);

    // No cues: the trigger note (any note when -1) plays the whole sketch.
    TriggerStatePublisher empty;
    // Index 0 is returned although the list is empty, so a result of 0 does not prove that an
    // entry exists to read.
    EXPECT_EQ (TriggerPlayback::chooseCue (empty.pinCues(), 50, -1), 0);
    EXPECT_EQ (TriggerPlayback::chooseCue (empty.pinCues(), 50, 48), -1);
    EXPECT_EQ (TriggerPlayback::chooseCue (empty.pinCues(), 48, 48), 0);
}

TEST (TriggerPlayback, UnmatchedNotesPassThrough)
{
    Rig rig;
    rig.publish ({cue (60, 0.0, 4.0)});
    rig.press (61);
    // The event is left in the buffer for whatever follows, and the transport stays stopped.
    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_FALSE (rig.internal.playing.load());
    // Channel 16 passes untouched even when it would match.
    rig.press (60, 16);
    EXPECT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_FALSE (rig.playback.isGateOpen());
}

TEST (TriggerPlayback, MonoRepeatedKeyDoesNotRestartAndAnotherCueSwitches)
{
    Rig rig;
    rig.publish ({cue (60, 0.0, 8.0), cue (62, 16.0, 24.0)});
    rig.press (60);
    // The position is moved off the cue's start so that an unwanted restart would show up as a
    // jump back to 0.
    rig.internal.position.store (3.0); // the transport moved on
    rig.release (60);
    // That was the last key: playback stops and everything returns to idle.
    EXPECT_FALSE (rig.internal.playing.load());
    EXPECT_TRUE (rig.internal.stopRequest.load());
    EXPECT_FALSE (rig.playback.isGateOpen());
    EXPECT_EQ (rig.playback.getCurrentCue(), -1);

    // Cleared by hand so that the next launch does not begin with a stop still pending.
    rig.internal.stopRequest.store (false);
    rig.press (60);
    rig.internal.position.store (3.0);
    rig.press (60, 3); // the same cue's key again (another channel) while it plays
    EXPECT_DOUBLE_EQ (rig.internal.position.load(), 3.0);
    rig.press (62);
    EXPECT_DOUBLE_EQ (rig.internal.position.load(), 16.0);
    EXPECT_EQ (rig.playback.getCurrentCue(), 1);
    // Three presses without a release since the stop give a held count of 2, not 3.
    EXPECT_EQ (rig.playback.getHeldCount(), 2);
}

TEST (TriggerPlayback, PolyNinthKeyIsIgnoredAndReleasingAKeyFreesOnlyItsSlot)
{
    Rig rig;
    rig.settings.polyMode = true;
    // Cue i covers beats 8i to 8i + 4 and the pool note 40 + i fills exactly that span, so the
    // note number alone tells which slot a sound came from.
    std::vector<TriggerCue> cues;
    for (int i = 0; i < 9; ++i)
        cues.push_back (cue (60 + i, 8.0 * i, 8.0 * i + 4.0));
    for (int i = 0; i < 9; ++i)
        rig.played.push_back (note (40 + i, 8.0 * i, 4.0, i + 1));
    rig.publish (cues);

    // Keys 0 to 7 take channels 2 to 9 and the ninth comes back to channel 2, so it meets a full
    // set of slots on a channel already in use.
    for (int i = 0; i < 9; ++i)
        rig.press (60 + i, 2 + i % 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (rig.playback.getSlot (i).active);
        EXPECT_EQ (rig.playback.getSlot (i).cue, i);
        EXPECT_TRUE (rig.playback.getMirror (i).active.load());
        EXPECT_DOUBLE_EQ (rig.playback.getSlot (i).length, 4.0);
    }
    EXPECT_TRUE (rig.midi.isEmpty()) << "the ninth key is consumed";
    EXPECT_EQ (rig.playback.getHeldCount(), 8);

    // Let the engine sound every slot's first note.
    const auto merged = rig.playback.mergePolyNotes (rig.played, 0.0, 0.5, rig.settings);
    ASSERT_EQ (merged.size(), 8u);
    std::set<int> slotsSeen;
    for (const auto& n : merged)
        slotsSeen.insert (PlayEngine::triggerSlotOf (n.id));
    EXPECT_EQ (slotsSeen.size(), 8u);
    juce::MidiBuffer out;
    out.ensureSize (16384);
    // The stretch spans the same 0 to 0.5 beats as the merge above, over the 512 samples being
    // rendered.
    const EngineStretch stretch{0.0, 0.5, 0, 512};
    rig.engine.renderBlock (out, merged, {&stretch, 1}, 512, true);
    ASSERT_EQ (rig.engine.getActiveCount(), 8);

    // Emptied so that the count below sees only the note-offs caused by the release.
    rig.engineOut.clear();
    // The release must name the channel of the press as well as the key: 2 + 3 % 8 is channel 5.
    // The handling itself writes the note-off to engineOut, without waiting for another engine
    // render, and it is for note 43, the pool note of cue 3.
    rig.release (63, 2 + 3 % 8); // key 3
    EXPECT_FALSE (rig.playback.getSlot (3).active);
    EXPECT_FALSE (rig.playback.getMirror (3).active.load());
    int offs = 0;
    for (const auto meta : rig.engineOut)
        if (meta.getMessage().isNoteOff())
        {
            ++offs;
            EXPECT_EQ (meta.getMessage().getNoteNumber(), 43);
        }
    EXPECT_EQ (offs, 1);
    EXPECT_EQ (rig.engine.getActiveCount(), 7);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rig.playback.getSlot (i).active, i != 3);
}

// The slot maps cue beat 16 to timeline beat 100, so notes at 16 and 18 appear at 100 and 102.
// Note 54 at beat 30 is beyond the cue's end and never appears. While the key is held the 4-beat
// cue repeats: 110 is 10 beats in, two full passes (108) plus 2 beats, which is note 52 in pass 2.
TEST (TriggerPlayback, PolyMergePlacesNotesRelativeToTheSlotAndLoops)
{
    Rig rig;
    rig.settings.polyMode = true;
    rig.settings.loopWhileHeld = true;
    rig.played = {note (50, 16.0, 1.0, 1), note (52, 18.0, 1.0, 2), note (54, 30.0, 1.0, 3)};
    rig.publish ({cue (60, 16.0, 20.0)});
    // Poly playback does not move the transport to the cue; the position at the press becomes the
    // slot's start.
    rig.internal.position.store (100.0);
    rig.press (60);
    const auto& s = rig.playback.getSlot (0);
    EXPECT_DOUBLE_EQ (s.start, 100.0);
    EXPECT_DOUBLE_EQ (s.length, 4.0);

    struct Case
    {
        double from, to;
        // For the block 103.5 to 104.5 the expected note is 50 at 104.0, the first beat of pass 1,
        // and not at its stored beat 16.
        std::vector<std::pair<int, double>> notes; // note number, start
        std::vector<int> passes;
    };
    const Case cases[] = {
        {100.0, 101.0, {{50, 100.0}}, {0}}, {102.0, 103.0, {{52, 102.0}}, {0}},
        {103.5, 104.5, {{50, 104.0}}, {1}}, // the first repetition
        {110.0, 111.0, {{52, 110.0}}, {2}}, // the second repetition's third beat
        {120.0, 121.0, {{50, 120.0}}, {5}},
    };
    for (const auto& c : cases)
    {
        const auto merged = rig.playback.mergePolyNotes (rig.played, c.from, c.to, rig.settings);
        std::vector<std::pair<int, double>> got;
        std::vector<int> passes;
        for (const auto& n : merged)
        {
            got.push_back ({n.noteNumber, n.startBeat});
            // The pass number sits in the id from bit 23 upwards. The cast to unsigned comes
            // before the shift so that a set top bit cannot be smeared into the result as a sign.
            passes.push_back ((int)((uint32_t)n.id >> 23));
            EXPECT_EQ (PlayEngine::triggerSlotOf (n.id), 0);
        }
        EXPECT_EQ (got, c.notes) << "block " << c.from;
        EXPECT_EQ (passes, c.passes) << "block " << c.from;
    }
}

TEST (TriggerPlayback, PolySlotWithoutLengthPlaysOnFromTheCue)
{
    Rig rig;
    rig.settings.polyMode = true;
    rig.played = {note (50, 0.0, 1.0, 1), note (52, 40.0, 1.0, 2)};
    rig.publish ({}); // no cues: the whole sketch
    rig.internal.position.store (8.0);
    rig.press (70);
    // A length of -1 marks a slot without an end, so it must not be used as a divisor or a
    // duration.
    EXPECT_DOUBLE_EQ (rig.playback.getSlot (0).length, -1.0);
    // The whole sketch begins at beat 0 and the slot at 8, so the note at 40 is due at 8 + 40 =
    // 48.
    const auto merged = rig.playback.mergePolyNotes (rig.played, 48.0, 49.0, rig.settings);
    ASSERT_EQ (merged.size(), 1u);
    EXPECT_EQ (merged[0].noteNumber, 52);
    EXPECT_DOUBLE_EQ (merged[0].startBeat, 48.0);
}

// One function returns a length and the other an absolute end beat. Without an end or loop
// duration the notes decide: from beat 4 to the end at 9.5 is 5.5 beats, rounded up to 8 in bars
// of 4, or to 6 in bars of 3, which ends at 4 + 6 = 10. The note at beat 80 does not count towards
// the measure.
TEST (TriggerPlayback, CueLengthFallsBackToTheNotesInWholeBars)
{
    const std::vector<NoteData> notes{note (50, 4.0, 1.0, 1), note (52, 9.0, 0.5, 2), note (54, 80.0, 1.0, 3)};
    PublishedTriggerCues::Entry c;
    c.beat = 4.0;
    EXPECT_DOUBLE_EQ (TriggerPlayback::cueLength (c, notes, 4.0), 8.0);   // last end 9.5 -> two bars
    EXPECT_DOUBLE_EQ (TriggerPlayback::monoCueEnd (c, notes, 3.0), 10.0); // 5.5 beats -> two bars of 3
    c.loopDur = 3.0;
    EXPECT_DOUBLE_EQ (TriggerPlayback::cueLength (c, notes, 4.0), 3.0);
    c.endBeat = 6.0;
    // With both values set, poly gives 6 - 4 = 2 beats from the end beat, while mono gives 4 + 3 =
    // 7 from the loop duration.
    EXPECT_DOUBLE_EQ (TriggerPlayback::cueLength (c, notes, 4.0), 2.0);  // the end beat wins in poly
    EXPECT_DOUBLE_EQ (TriggerPlayback::monoCueEnd (c, notes, 4.0), 7.0); // the loop duration in mono
    // A cue placed after the last note has nothing to measure and yields 0, so callers have to
    // cope with a zero length.
    c.beat = 100.0;
    c.endBeat = -1.0;
    c.loopDur = -1.0;
    EXPECT_DOUBLE_EQ (TriggerPlayback::cueLength (c, notes, 4.0), 0.0);
}

TEST (TriggerPlayback, WrapShiftMovesActiveSlots)
{
    Rig rig;
    rig.settings.polyMode = true;
    rig.publish ({cue (60, 0.0, 4.0)});
    rig.internal.position.store (10.0);
    rig.press (60);
    // When the timeline steps back by 4 beats the slot's start goes with it, 10 - 4 = 6, so the
    // time elapsed since the press stays the same. The anchor and the mirror have to move too, or
    // they would still describe the old timeline.
    rig.playback.applyWrapShift (4.0);
    EXPECT_DOUBLE_EQ (rig.playback.getSlot (0).start, 6.0);
    EXPECT_DOUBLE_EQ (rig.playback.getSlot (0).anchor, 6.0);
    EXPECT_DOUBLE_EQ (rig.playback.getMirror (0).start.load(), 6.0);
}

// Pressure is mapped from 0..127 to the range min..max, and a relative route subtracts the value
// at its rest point. Full pressure on 0..1 with rest 0.5 gives 1 - 0.5 = 0.5; on -12..12 the rest
// point maps to 0 and the result is 12. An absolute route skips the subtraction and sets the
// override flag, so 127 on 0..100 gives 100.
TEST (TriggerPlayback, PressureRouteAddsToThePressureOffset)
{
    struct Case
    {
        int target;
        bool absolute;
        double min, max, rest;
        int pressure;
        double expected; // the changed field
    };
    const Case cases[] = {
        {2, false, 0.0, 1.0, 0.0, 127, 1.0},     {2, false, 0.0, 1.0, 0.5, 127, 0.5},
        {2, false, 0.0, 1.0, 0.0, 0, 0.0},       {2, true, 0.0, 100.0, 0.0, 127, 100.0},
        {1, false, -12.0, 12.0, 0.5, 127, 12.0}, {5, false, 0.0, 40.0, 0.0, 127, 40.0},
    };
    for (const auto& c : cases)
    {
        Rig rig;
        TriggerModRoute r;
        r.source = 2;
        r.target = c.target;
        r.overrideValue = c.absolute ? 1 : 0;
        r.outMin = c.min;
        r.outMax = c.max;
        r.anchor = c.rest;
        r.curve = TriggerModRoute::defaultCurve();
        rig.publish ({cue (60, 0.0, 4.0)}, {r});
        rig.press (60, 2);
        rig.send ({juce::MidiMessage::channelPressureChange (2, c.pressure)});
        EXPECT_TRUE (rig.midi.isEmpty()) << "pressure with a route is consumed";
        rig.playback.applyModulationRoutes (rig.engine, rig.state.pinRoutes(), true, false);
        rig.state.releaseRoutes();
        const auto& m = rig.engine.getCommonModulation();
        // The target selects which engine field to read; for target 2 an absolute route writes the
        // override value and a relative one the offset.
        double got = 0.0;
        if (c.target == 2)
            got = c.absolute ? m.pressureOverrideValue : m.pressureOffset;
        else if (c.target == 1)
            got = m.pitchOffset;
        else
            got = m.velocityOffset;
        EXPECT_NEAR (got, c.expected, 1e-5) << "target " << c.target << " rest " << c.rest;
        EXPECT_EQ (m.pressureOverride, c.absolute && c.target == 2);

        // A closed gate leaves the engine neutral.
        rig.release (60, 2);
        rig.playback.applyModulationRoutes (rig.engine, rig.state.pinRoutes(), true, false);
        rig.state.releaseRoutes();
        EXPECT_EQ (rig.engine.getCommonModulation().pressureOffset, 0.0f);
        EXPECT_EQ (rig.engine.getCommonModulation().pitchOffset, 0.0f);
    }
}

TEST (TriggerPlayback, ClipPlayerNotesUseTheirStartOffset)
{
    Rig rig;
    rig.publish ({cue (60, 16.0, 32.0, 0)});
    rig.playback.getStartOffsets()[60] = 2.5;
    rig.press (60, TriggerClipPlayer::channel);
    EXPECT_DOUBLE_EQ (rig.internal.position.load(), 18.5);
    EXPECT_DOUBLE_EQ (rig.playback.getStartOffsets()[60], 0.0) << "offsets are reset after the block";
}

// The first call reports that there was something to clear and writes a single all-notes-off. The
// second finds nothing held, returns false and leaves the stream empty, so repeated calls do not
// flood the output.
TEST (TriggerPlayback, LeavingTriggerPlaybackClearsHeldKeys)
{
    Rig rig;
    rig.publish ({cue (60, 0.0, 4.0)});
    rig.press (60);
    TriggerClipPlayer clips;
    juce::MidiBuffer stream;
    EXPECT_TRUE (rig.playback.leaveTriggerPlayback (clips, stream));
    ASSERT_EQ (stream.getNumEvents(), 1);
    EXPECT_TRUE ((*stream.begin()).getMessage().isAllNotesOff());
    EXPECT_EQ (rig.playback.getHeldCount(), 0);
    EXPECT_FALSE (rig.playback.isGateOpen());
    stream.clear();
    EXPECT_FALSE (rig.playback.leaveTriggerPlayback (clips, stream));
    EXPECT_TRUE (stream.isEmpty());
}

TEST (TriggerPlayback, BlockWorkDoesNotAllocate)
{
    Rig rig;
    rig.settings.polyMode = true;
    for (int i = 0; i < 16; ++i)
    {
        auto n = note (40 + i, i * 0.5, 0.5, i + 1);
        // Gives the notes heap data, so that a merge which copied them into unprepared storage
        // would be caught allocating.
        n.pressurePoints.resize (4);
        rig.played.push_back (n);
    }
    TriggerModRoute r;
    r.source = 2;
    r.target = 2;
    rig.publish ({cue (60, 0.0, 8.0, 2), cue (62, 0.0, 8.0)}, {r});
    // Pinned once before the measured part, so the count covers handling, merging and modulation
    // alone.
    const auto* cues = rig.state.pinCues();
    const auto* routes = rig.state.pinRoutes();
    TriggerTransportView view{false, 0.0, &rig.internal, &rig.trigger};
    EXPECT_NO_ALLOCATION ({
        for (int b = 0; b < 16; ++b)
        {
            // Events go in at rising sample positions (10, 20, 30). Key 60 is held from block 1 to
            // 12 and key 62 from block 3 on, so the loop passes through no slots, one, two and one
            // again. Pressure reaches 15 * 8 = 120, within the MIDI range.
            rig.midi.clear();
            if (b == 1)
                rig.midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 10);
            if (b == 3)
                rig.midi.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8)100), 10);
            rig.midi.addEvent (juce::MidiMessage::channelPressureChange (2, b * 8), 20);
            if (b == 12)
                rig.midi.addEvent (juce::MidiMessage::noteOff (2, 60), 30);
            rig.playback.handleIncomingMidi (rig.midi, rig.engineOut, cues, routes, rig.settings, view, rig.engine,
                                             rig.played);
            rig.playback.mergePolyNotes (rig.played, b * 0.5, b * 0.5 + 0.5, rig.settings);
            rig.playback.applyModulationRoutes (rig.engine, routes, true, true);
        }
    });
    rig.state.releaseCues();
    rig.state.releaseRoutes();
}

// Merged copies of notes that carry LFO records (some more, some fewer, some none, so the records
// of a pool note change hands between copies) allocate nothing once prepared, and copy exactly.
TEST (TriggerPlayback, CopiesOfLfoCarryingNotesDoNotAllocate)
{
    // Builds a note whose nested vectors differ in size from one LFO to the next. With the counts
    // used below, notes cycle through 0, 1 or 2 pitch LFOs paired with 1, 2 or 0 expression LFOs.
    auto withLfos = [] (NoteData n, int pitchLfos, int exprLfos)
    {
        for (int k = 0; k < pitchLfos; ++k)
        {
            PitchLfo lfo;
            lfo.startTime = 0.1 * k;
            lfo.endTime = 0.1 * k + 0.05;
            lfo.shapePoints.resize (5);
            lfo.generatedPoints.resize (40 + 10 * k);
            n.pitchLfos.push_back (lfo);
        }
        for (int k = 0; k < exprLfos; ++k)
        {
            ExprLfo lfo;
            lfo.lane = k % 3;
            lfo.generatedPoints.resize (30);
            lfo.depthPoints.resize (3);
            n.exprLfos.push_back (lfo);
        }
        n.chopOn = pitchLfos == 2;
        n.chop.cutPositions = {0.0, 0.5, 1.0};
        return n;
    };
    Rig rig;
    rig.settings.polyMode = true;
    for (int i = 0; i < 16; ++i)
        rig.played.push_back (withLfos (note (40 + i, i * 0.25, 0.5, i + 1), i % 3, (i + 1) % 3));
    // The cues share beats 1 to 4, so two slots draw on the same source notes.
    rig.publish ({cue (60, 0.0, 4.0, 2), cue (62, 1.0, 4.0)});
    const auto* cues = rig.state.pinCues();
    const auto* routes = rig.state.pinRoutes();
    TriggerTransportView view{false, 0.0, &rig.internal, &rig.trigger};
    // Results are gathered in plain variables and asserted after the loop, which keeps the test
    // macros out of the measured part.
    size_t mergedLfoNotes = 0;
    bool copiesExact = true;
    EXPECT_NO_ALLOCATION ({
        for (int b = 0; b < 24; ++b)
        {
            rig.midi.clear();
            if (b == 1)
                rig.midi.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 10);
            if (b == 5)
                rig.midi.addEvent (juce::MidiMessage::noteOn (3, 62, (juce::uint8)100), 10);
            rig.playback.handleIncomingMidi (rig.midi, rig.engineOut, cues, routes, rig.settings, view, rig.engine,
                                             rig.played);
            const auto merged = rig.playback.mergePolyNotes (rig.played, b * 0.25, b * 0.25 + 0.25, rig.settings);
            for (const auto& m : merged)
            {
                // The source is looked up by note number, which is unique here (40 to 55), because
                // a merged note's id no longer equals the id of its source.
                const auto source = std::find_if (rig.played.begin(), rig.played.end(),
                                                  [&] (const NoteData& p) { return p.noteNumber == m.noteNumber; });
                if (source == rig.played.end())
                    continue;
                mergedLfoNotes += m.pitchLfos.empty() ? 0 : 1;
                copiesExact = copiesExact && m.pitchLfos == source->pitchLfos && m.exprLfos == source->exprLfos &&
                              m.chop == source->chop && m.pitchPoints == source->pitchPoints;
            }
        }
    });
    rig.state.releaseCues();
    rig.state.releaseRoutes();
    // Without this check the test could pass with no LFO note merged at all, since copiesExact
    // starts out true.
    EXPECT_GT (mergedLfoNotes, 0u) << "the blocks merged notes with LFO records";
    EXPECT_TRUE (copiesExact);
}

// A mirror is a second copy of a slot, read through readMirror instead of the slot itself, so the
// two must agree field by field after a press.
TEST (TriggerPlayback, MirrorReadsGiveOneWriteOfEverySlotField)
{
    Rig rig;
    rig.settings.polyMode = true;
    std::vector<TriggerCue> cues { cue (60, 8.0, 12.0), cue (62, 16.0, 24.0) };
    cues[1].colorIndex = 5;
    rig.played = { note (40, 8.0, 4.0, 1), note (41, 16.0, 8.0, 2) };
    rig.publish (cues);
    rig.press (60, 2);
    rig.press (62, 3);
    for (int i = 0; i < 2; ++i)
    {
        TriggerSlotCopy copy;
        ASSERT_TRUE (rig.playback.readMirror (i, copy));
        const auto& slot = rig.playback.getSlot (i);
        EXPECT_TRUE (copy.active);
        EXPECT_EQ (copy.cue, slot.cue);
        EXPECT_DOUBLE_EQ (copy.start, slot.start);
        EXPECT_DOUBLE_EQ (copy.sourceStart, slot.sourceStart);
        EXPECT_DOUBLE_EQ (copy.length, slot.length);
        EXPECT_EQ (rig.playback.getMirror (i).sequence.load() % 2, 0u); // no write left open
    }
    TriggerSlotCopy second;
    rig.playback.readMirror (1, second);
    // The colour comes from the cue that the slot plays, set to 5 on the second cue above.
    EXPECT_EQ (second.colour, 5);
    rig.playback.resetAll();
    TriggerSlotCopy cleared;
    // After a reset the read still succeeds and reports an inactive slot; false is kept for an
    // index outside 0 to 7. A caller has to check both the return value and the active flag.
    ASSERT_TRUE (rig.playback.readMirror (0, cleared));
    EXPECT_FALSE (cleared.active);
    EXPECT_FALSE (rig.playback.readMirror (8, cleared)); // no such slot
}

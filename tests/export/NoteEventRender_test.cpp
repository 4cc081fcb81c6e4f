// The note-to-event renderer on message sequences, and its files read back by python's mido.

#include "export/NoteEventRender.h"

#include "support/NoteBuilders.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

using namespace quillotone;
using testenv::makeNote;

namespace
{
// Held as a double so that dividing a time stamp by it gives fractional beats.
constexpr double tpq = MidiExportOptions::ticksPerQuarterNote;

PitchPoint point (double t, double v)
{
    PitchPoint p;
    p.time = t;
    p.value = v;
    return p;
}

// The end stays at -1 when no matching note-off was found, so a hanging note is visible in the
// result.
struct Played
{
    int channel, note;
    double start, end; // beats
};

// Note-ons paired with their note-offs per channel and key.
std::vector<Played> notesIn (const juce::MidiMessageSequence& seq)
{
    std::vector<Played> out;
    // Holds the index of the sounding note in out for each channel and key. An index stays valid
    // when push_back moves the vector's storage, where a pointer or reference would not.
    std::map<std::pair<int, int>, size_t> open;
    for (const auto* e : seq)
    {
        const auto& m = e->message;
        const std::pair key { m.getChannel(), m.getNoteNumber() };
        if (m.isNoteOn())
        {
            // A second note-on for a key that is still open takes over its entry, so the next
            // note-off closes the later note and the earlier one keeps its end of -1.
            open[key] = out.size();
            out.push_back ({ key.first, key.second, m.getTimeStamp() / tpq, -1.0 });
        }
        else if (m.isNoteOff())
            if (const auto it = open.find (key); it != open.end())
            {
                out[it->second].end = m.getTimeStamp() / tpq;
                open.erase (it);
            }
    }
    return out;
}

// The bend a channel holds at a beat (the last one at or before it), 8192 when none came.
int bendAt (const juce::MidiMessageSequence& seq, int channel, double beat)
{
    // 8192 is the centre of the 14-bit bend range, which runs from 0 to 16383.
    int value = 8192;
    // Each match overwrites the one before, so of several bends at the same tick the last in the
    // sequence counts. This needs the events in time order. The small margin absorbs rounding when
    // beats are turned into ticks.
    for (const auto* e : seq)
        if (e->message.isPitchWheel() && e->message.getChannel() == channel && e->message.getTimeStamp() <= beat * tpq + 1e-6)
            value = e->message.getPitchWheelValue();
    return value;
}
} // namespace

TEST (NoteEventRender, CollectsWhatPlaysInTheRange)
{
    MidiExportOptions o;
    o.rangeStart = 4.0;
    o.rangeEnd = 8.0;
    auto ghost = makeNote (70, 5.0, 1.0);
    ghost.ghosted = true;
    auto cut = makeNote (72, 4.5, 2.0);
    cut.referenceEndBeat = 5.0; // its cut-off beat
    // With a range of 4 to 8, key 60 is left out because it starts at 3.5, even though it still
    // sounds at 4, and key 65 because a start at the range end is already outside. The ghosted
    // note and key 64, half a tick long, go too. Two notes remain, ordered by start rather than by
    // input order.
    const auto notes = collectExportNotes ({ makeNote (60, 3.5, 2.0), makeNote (62, 6.0, 4.0), ghost,
                                             makeNote (64, 5.0, 0.5 / tpq), cut, makeNote (65, 8.0, 1.0) },
                                           o);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].note.noteNumber, 72);
    EXPECT_DOUBLE_EQ (notes[0].exportStart, 0.5);
    // The cut-off beat of 5 ends this note before its own length would: 5 minus 4.5 leaves 0.5
    // beats.
    EXPECT_DOUBLE_EQ (notes[0].exportLength, 0.5);
    EXPECT_EQ (notes[1].note.noteNumber, 62);
    EXPECT_DOUBLE_EQ (notes[1].exportStart, 2.0);
    // Key 62 would run from 6 to 10, so the range end at 8 shortens it to 2 beats. Its export
    // start is 6 minus 4.
    EXPECT_DOUBLE_EQ (notes[1].exportLength, 2.0);
    EXPECT_EQ (notes[1].channel, 1);
    // The note's own beat at an export time.
    EXPECT_DOUBLE_EQ (notes[1].noteBeatAt (2.5), 6.5);
}

TEST (NoteEventRender, RegisteredParametersAndValues)
{
    juce::MidiMessageSequence seq;
    // Channel 20 and value 300 are both out of range and must be limited to 16 and 127.
    addRpnToSequence (seq, 20, 0, 300, 96.0);
    ASSERT_EQ (seq.getNumEvents(), 6);
    // Controllers 101 and 100 select the parameter, 6 and 38 carry its value, and the closing pair
    // of 127s deselects it, so a later data entry message can't change it by accident. The order
    // matters, because the value applies to whatever is selected at that moment.
    const int expected[6][2] = { { 101, 0 }, { 100, 0 }, { 6, 127 }, { 38, 0 }, { 101, 127 }, { 100, 127 } };
    for (int i = 0; i < 6; ++i)
    {
        const auto& m = seq.getEventPointer (i)->message;
        EXPECT_EQ (m.getChannel(), 16);
        EXPECT_EQ (m.getControllerNumber(), expected[i][0]);
        EXPECT_EQ (m.getControllerValue(), expected[i][1]);
        EXPECT_DOUBLE_EQ (m.getTimeStamp(), 96.0);
    }
    // Ties go to even: 0.5 / 48 × 8192 = 85.33 (85); 3 / 48 × 8192 = 512 exactly; 0.5 of 127 = 63.5 → 64.
    EXPECT_EQ (exportBendValue (0.5, 48), 8192 + 85);
    // Far below the range of 2 semitones, the bend stops at the lowest value instead of wrapping
    // around.
    EXPECT_EQ (exportBendValue (-100.0, 2), 0);
    EXPECT_EQ (exportUnitValue (0.5), 64);
    EXPECT_EQ (exportUnitValue (2.5 / 127.0), 2);
}

TEST (NoteEventRender, SteppedNotesFollowTheRoundedCurve)
{
    MidiExportOptions o;
    o.steppedStepBeats = 1.0 / 16.0;
    auto glide = makeNote (60, 0.0, 1.0);
    // The pitch rises evenly from 60 to 62 over one beat, so at beat t it is 60 + 2t.
    glide.pitchPoints = { point (0.0, 0.0), point (1.0, 2.0) };
    juce::MidiMessageSequence seq;
    renderSteppedNotes (seq, collectExportNotes ({ glide, makeNote (70, 2.0, 1.0) }, o), o);
    const auto played = notesIn (seq);
    ASSERT_EQ (played.size(), 4u);
    EXPECT_EQ (played[0].note, 60);
    EXPECT_EQ (played[1].note, 61);
    EXPECT_EQ (played[2].note, 62);
    EXPECT_DOUBLE_EQ (played[0].start, 0.0);
    // The first samples where the rounded pitch moves: 0.25 + 1/16 (0.5 rounds up at 0.25 exactly: 0.5 → 1).
    EXPECT_DOUBLE_EQ (played[1].start, 0.25);
    // At 0.75 the offset is 1.5, which rounds up to 2. Halves go up here, unlike the ties to even
    // of the value helpers: rounding 0.5 to even would keep key 60 until the next sample at
    // 0.3125.
    EXPECT_DOUBLE_EQ (played[2].start, 0.75);
    // Each step ends exactly where the next begins, leaving neither a gap nor an overlap.
    EXPECT_DOUBLE_EQ (played[1].start, played[0].end);
    EXPECT_DOUBLE_EQ (played[2].end, 1.0);
    EXPECT_EQ (played[3].note, 70);
    for (const auto* e : seq)
        EXPECT_EQ (e->message.getChannel(), 1);
}

TEST (NoteEventRender, TheSharedBendFollowsTheCurvedNoteOfAPair)
{
    MidiExportOptions o;
    o.bendRange = 12;
    auto curved = makeNote (60, 0.0, 2.0);
    // The curve is level at 3 semitones, so the expected bend doesn't depend on where it is
    // sampled: 3 / 12 × 8192 = 2048 above the centre.
    curved.pitchPoints = { point (0.0, 3.0), point (1.0, 3.0) };
    const auto later = makeNote (64, 0.5, 2.0); // later but flat
    juce::MidiMessageSequence seq;
    renderSharedBend (seq, collectExportNotes ({ curved, later }, o), o);
    // Both notes sound at beat 1. The curved one decides the bend although the other started
    // later.
    EXPECT_EQ (bendAt (seq, 1, 1.0), exportBendValue (3.0, 12));
    EXPECT_EQ (bendAt (seq, 1, 2.2), 8192) << "the flat note leads once the curved one ended";
    EXPECT_EQ (bendAt (seq, 1, 2.5), 8192) << "centred at the end";
    // The bend range goes first, then a centred bend.
    ASSERT_GE (seq.getNumEvents(), 7);
    // The range message takes six events, as addRpnToSequence lays them out. Index 2 is the coarse
    // value, and index 6 is the first event after the group.
    EXPECT_EQ (seq.getEventPointer (2)->message.getControllerValue(), 12);
    EXPECT_TRUE (seq.getEventPointer (6)->message.isPitchWheel());
}

TEST (NoteEventRender, PerNoteChannelsRotateAndOnlyUsedOnesGetTheBendRange)
{
    MidiExportOptions o;
    o.multiChannelLow = 16;
    o.multiChannelHigh = 2; // either order
    o.includePressure = o.includeSlide = o.includePan = false;
    auto fixed = makeNote (50, 0.5, 0.5);
    fixed.outputChannel = 9;
    // The first three start together and take channels 2, 3 and 4 in turn. The fixed note at 0.5
    // uses no turn of the rotation, so the note at 1.5 gets 5.
    auto notes = collectExportNotes ({ makeNote (60, 0.0, 2.0), makeNote (62, 0.0, 2.0), makeNote (64, 0.0, 1.0),
                                       fixed, makeNote (67, 1.5, 1.0) },
                                     o);
    juce::MidiMessageSequence seq;
    const auto used = assignExportChannels (seq, notes, o);
    // Keyed by note number, which works because no two notes here share a key.
    std::map<int, int> channelOf;
    for (const auto& p : notesIn (seq))
        channelOf[p.note] = p.channel;
    EXPECT_EQ (channelOf[60], 2);
    EXPECT_EQ (channelOf[62], 3);
    EXPECT_EQ (channelOf[64], 4);
    EXPECT_EQ (channelOf[50], 9) << "a fixed output channel is kept";
    EXPECT_EQ (channelOf[67], 5) << "channel 4 is free again, but the rotation goes on";
    EXPECT_EQ (used, (std::set<int> { 2, 3, 4, 5, 9 }));
    // Controller 6 carries the coarse part of the bend range, so the channels it appears on are
    // those that were set up. The fixed channel 9 must be among them, or its bends would be scaled
    // by whatever range the receiver already had.
    std::set<int> withRange;
    for (const auto* e : seq)
        if (e->message.isController() && e->message.getControllerNumber() == 6)
            withRange.insert (e->message.getChannel());
    EXPECT_EQ (withRange, used);
}

TEST (NoteEventRender, CurvesAreSampledOnlyWhenTheyChange)
{
    MidiExportOptions o;
    o.bendRange = 48;
    o.curveStepBeats = 0.25;
    o.includeSlide = o.includePan = false;
    auto bent = makeNote (60, 0.0, 1.0);
    // Rises one semitone over the first half and then holds, so the same note shows both changing
    // samples and repeated ones.
    bent.pitchPoints = { point (0.0, 0.0), point (0.5, 1.0), point (1.0, 1.0) };
    auto notes = collectExportNotes ({ bent }, o);
    ChannelWalk walk;
    juce::MidiMessageSequence seq;
    renderNoteCurves (seq, notes, o, walk);
    std::vector<std::pair<double, int>> bends;
    int pressures = 0;
    for (const auto* e : seq)
    {
        if (e->message.isPitchWheel())
            bends.push_back ({ e->message.getTimeStamp() / tpq, e->message.getPitchWheelValue() });
        pressures += e->message.isChannelPressure() ? 1 : 0;
    }
    // The start, then 0.25 and 0.5 (rising), nothing at 0.75 (held), and no end sample (held too).
    ASSERT_EQ (bends.size(), 3u);
    EXPECT_DOUBLE_EQ (bends[0].first, 0.0);
    EXPECT_EQ (bends[0].second, 8192);
    EXPECT_DOUBLE_EQ (bends[1].first, 0.25);
    // Half a semitone of 48 is 85.33 steps, written as 85; a full semitone two lines down is
    // 170.67, written as 171.
    EXPECT_EQ (bends[1].second, 8192 + 85);
    EXPECT_DOUBLE_EQ (bends[2].first, 0.5);
    EXPECT_EQ (bends[2].second, 8192 + 171);
    EXPECT_EQ (pressures, 2); // at the start, and again at the first sample, which forgets the start values
    // The note-on comes after its start values.
    int noteOnIndex = -1, firstBend = -1;
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        if (firstBend < 0 && seq.getEventPointer (i)->message.isPitchWheel())
            firstBend = i;
        if (noteOnIndex < 0 && seq.getEventPointer (i)->message.isNoteOn())
            noteOnIndex = i;
    }
    EXPECT_LT (firstBend, noteOnIndex);
}

/*
 * Drives PointerAudition directly and checks the exact MIDI it emits for single-note previews,
 * bends, scrubbing, group audition and MPE expression. The fixture installs a sink that appends
 * each message to a vector, so a test calls one audition method and then inspects the order,
 * channel and bytes of what arrived. That vector accumulates, so a test clears it between steps to
 * count only the messages of the latest call. The last two tests also build an instance with no
 * sink, which has nowhere to send.
 */
#include "pianoroll/mouse/Audition.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    struct AuditionRig : ::testing::Test
    {
        PointerAudition audition;
        std::vector<juce::MidiMessage> sent;

        void SetUp() override
        {
            audition.setSink ([this] (const juce::MidiMessage& m)
                              {
                                  sent.push_back (m);
                                  return true;
                              });
        }

        enum Kind { on, off, wheel };
        // JUCE counts a note-on with velocity 0 as a note-off here, so such a message would raise
        // the off count, not the on count.
        int count (Kind kind) const
        {
            return (int) std::count_if (sent.begin(), sent.end(),
                                        [kind] (const juce::MidiMessage& m)
                                        { return kind == on ? m.isNoteOn() : kind == off ? m.isNoteOff() : m.isPitchWheel(); });
        }
    };

    NoteData note (int id, int number, double start, double length, int velocity = 100)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        n.velocity = velocity;
        return n;
    }
} // namespace

TEST_F (AuditionRig, WheelValuesStayInRangeForEveryBendRange)
{
    struct
    {
        int range;
        double semitones;
        // The expected wheel is 8192 + semitones / range * 8192, rounded and held to 0..16383. For
        // example, 2.5 / 48 * 8192 = 426.7 gives 8619, while a full upward bend would reach 16384
        // and is cut to 16383. A range of 0 must still give a finite result.
        int wheel;
    } cases[] = {{48, 2.5, 8619}, {48, 0.0, 8192}, {1, 0.5, 12288}, {1, 5.0, 16383}, {1, -5.0, 0}, {96, 96.0, 16383},
                 {96, -96.0, 0},  {0, 1.0, 16383}, {500, 0.0, 8192}};
    for (const auto& c : cases)
    {
        audition.setBendRange (c.range);
        EXPECT_EQ (audition.wheelFor (c.semitones), c.wheel) << c.range << " " << c.semitones;
    }
}

TEST_F (AuditionRig, BendingTheAuditionNoteSendsOneWheelAndNoNoteOn)
{
    // The velocity of -1 means none was given, so the note goes out at the fallback of 80.
    audition.startNote (60, 0.0, PointerAudition::drawing, -1);
    ASSERT_EQ (sent.size(), 5u) << "wheel, the default pan, slide and pressure, the note";
    EXPECT_TRUE (sent[4].isNoteOn());
    EXPECT_EQ (sent[4].getChannel(), 16);
    EXPECT_EQ (sent[4].getVelocity(), 80);
    sent.clear();

    // The bend is measured from the sounding note: 62.5 - 60 = 2.5 semitones, which at the default
    // range of 48 is wheel 8619.
    audition.bendAuditionToPitch (62.5, 100);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].isPitchWheel());
    EXPECT_EQ (sent[0].getChannel(), 16);
    EXPECT_EQ (sent[0].getPitchWheelValue(), 8619);
}

TEST_F (AuditionRig, ReplayModeRetriggersOnANewRowOnly)
{
    audition.preferences.previewMoveReplay = true;
    audition.startNote (60, 0.0, PointerAudition::moving, 100);
    sent.clear();
    // 62.4 rounds to row 62, which differs from 60, so the old note ends and a new one starts. The
    // later 62.2 is still row 62 and only moves the wheel.
    audition.bendAuditionToPitch (62.4, 100);
    ASSERT_EQ (count (off), 1);
    ASSERT_EQ (count (on), 1);
    EXPECT_EQ (audition.auditionNote, 62);
    sent.clear();
    audition.bendAuditionToPitch (62.2, 100);
    EXPECT_EQ (count (on), 0);
    EXPECT_EQ (count (wheel), 1);
}

TEST_F (AuditionRig, PreviewVelocityAndContexts)
{
    EXPECT_EQ (audition.previewVelocityFor (0), 80);
    EXPECT_EQ (audition.previewVelocityFor (127), 80);
    audition.preferences.previewNoteVelocity = true;
    // Even with note velocity enabled, 0 falls back to 80, since a note-on with velocity 0 would
    // act as a note-off.
    EXPECT_EQ (audition.previewVelocityFor (0), 80);
    EXPECT_EQ (audition.previewVelocityFor (127), 127);
    EXPECT_EQ (audition.previewVelocityFor (300), 127);

    // Audition refused (not while playing, the processor's preview runs): only piano keys still sound.
    audition.preferences.auditionWhilePlaying = false;
    audition.previewBlocksAudition = [] { return true; };
    for (int context = 0; context <= 5; ++context)
        EXPECT_EQ (audition.isPreviewContextEnabled (context), context == PointerAudition::pianoKeys) << context;
}

TEST_F (AuditionRig, ScrubVoicesTakeTheirOwnChannelsAndEnd)
{
    NoteSequence::NoteList notes;
    for (int k = 0; k < 14; ++k)
        notes.push_back (note (k + 1, 40 + k, 0.0, 4.0));
    // Starts at beat 2, so it is not under the scrub at beat 1 and must get no voice.
    notes.push_back (note (20, 90, 2.0, 1.0));
    notes[3].ghosted = true;

    // Thirteen unghosted notes lie under beat 1 but only twelve voices exist, on channels 2 to 13,
    // so the note with id 14 is left waiting.
    audition.scrubAuditionAt (1.0, notes);
    ASSERT_EQ (audition.scrubVoices.size(), 12u);
    for (size_t i = 0; i < audition.scrubVoices.size(); ++i)
        EXPECT_EQ (audition.scrubVoices[i].channel, 2 + (int) i);
    EXPECT_EQ (audition.scrubVoices[3].noteId, 5) << "the ghosted note is skipped";
    EXPECT_EQ (count (on), 12);

    // Shorten one note under the beat away: its voice ends and its channel is reused by a waiting note.
    notes[0].lengthBeats = 0.5;
    sent.clear();
    audition.scrubAuditionAt (1.0, notes);
    EXPECT_EQ (count (off), 1);
    ASSERT_EQ (count (on), 1);
    // Note 1 now ends at beat 0.5, which frees channel 2. The waiting note 14 takes it and is
    // appended last, so voice order no longer follows channel order.
    EXPECT_EQ (audition.scrubVoices.back().channel, 2);

    sent.clear();
    audition.stopDragAudition();
    EXPECT_EQ (count (off), 12);
    // Each ended voice also sends one wheel message on top of its note-off.
    EXPECT_EQ (count (wheel), 12);
    EXPECT_TRUE (audition.scrubVoices.empty());
    EXPECT_EQ (audition.scrubBeat, -1.0);
}

TEST_F (AuditionRig, GroupAuditionSoundsEightAndEndsTheEarlierGroup)
{
    NoteSequence::NoteList notes;
    std::set<int> selected;
    for (int k = 0; k < 10; ++k)
    {
        notes.push_back (note (k + 1, 50 + k, 0.0, 2.0));
        selected.insert (k + 1);
    }
    // A micro pitch of 0.25 semitone is 0.25 / 48 * 8192 = 42.7, hence the 43 above centre
    // expected below.
    notes[0].microPitch = 0.25;
    audition.auditionSelectionAt (1.0, notes, selected);
    ASSERT_EQ (audition.groupVoices.size(), 8u);
    EXPECT_EQ (audition.groupVoices.front().channel, 2);
    EXPECT_EQ (audition.groupVoices.back().channel, 9);
    EXPECT_EQ (audition.groupVoices.front().wheel, 8192 + 43);

    sent.clear();
    audition.auditionSelectionAt (1.0, notes, selected);
    EXPECT_EQ (count (off), 8) << "no voice of the first group hangs";
    EXPECT_EQ (count (on), 8);
}

TEST (Audition, WithoutASinkNothingIsSent)
{
    PointerAudition audition;
    audition.startNote (60, 0.0, PointerAudition::drawing, 100);
    // -1 marks that no audition note is held; a start that cannot be sent must not leave one
    // recorded.
    EXPECT_EQ (audition.auditionNote, -1);
    NoteSequence::NoteList notes{note (1, 60, 0.0, 1.0)};
    audition.scrubAuditionAt (0.5, notes);
    EXPECT_FALSE (audition.stopAuditionNotes());
}

TEST_F (AuditionRig, PreviewExpressionSendsPanSlideThenPressure)
{
    // Copies the raw bytes out before clearing, because the pointers belong to the messages. Each
    // call therefore returns only what was sent since the previous one.
    const auto bytes = [this]
    {
        std::vector<std::vector<int>> out;
        for (const auto& m : sent)
            out.push_back (std::vector<int> (m.getRawData(), m.getRawData() + m.getRawDataSize()));
        sent.clear();
        return out;
    };
    using Bytes = std::vector<std::vector<int>>;

    audition.mpeDefaultsMode = 1;
    // The defaults are indexed pressure, slide, pan, the reverse of the order in which they are
    // sent. Status bytes carry the channel minus one, so channel 3 appears as 0xB2 and 0xD2.
    audition.mpeManualDefaults[0] = 1.0;
    audition.mpeManualDefaults[1] = 0.5;
    audition.mpeManualDefaults[2] = 0.5;
    audition.sendPreviewExpression (3);
    EXPECT_EQ (bytes(), (Bytes{{0xB2, 10, 64}, {0xB2, 74, 64}, {0xD2, 127}})) << "63.5 rounds to 64";

    audition.sendPreviewExpression (0);
    EXPECT_EQ (bytes().front()[0], 0xB0) << "channel 0 goes out on 1";
    audition.sendPreviewExpression (20);
    EXPECT_EQ (bytes().back()[0], 0xDF) << "channel 20 goes out on 16";

    audition.mpeDefaultsMode = 0; // Auto: the values last edited
    audition.mpeLastEdited[0] = 0.25;
    audition.mpeLastEdited[1] = 0.0;
    audition.mpeLastEdited[2] = 1.0;
    // Goes out on the audition channel 16. Pressure 0.25 * 127 = 31.75 rounds to 32.
    audition.sendAuditionExpression();
    EXPECT_EQ (bytes(), (Bytes{{0xBF, 10, 127}, {0xBF, 74, 0}, {0xDF, 32}}));

    // A note without curves: pressure 127, slide and pan 64, at any t.
    const auto plain = note (1, 60, 2.0, 1.0);
    audition.sendPreviewExpressionAt (plain, -3.0);
    EXPECT_EQ (bytes(), (Bytes{{0xBF, 10, 64}, {0xBF, 74, 64}, {0xDF, 127}}));

    PointerAudition detached;
    detached.sendPreviewExpression (3); // no processor: nothing, and no crash
    EXPECT_TRUE (sent.empty());
}

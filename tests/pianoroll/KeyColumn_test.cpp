// The key column: what sounds under the playhead, the activity tints, labels, and the signature the
// editor compares between ticks.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/PlayheadPitches.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData note (int number, double start, double length, double micro = 0.0)
{
    NoteData n;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    n.microPitch = micro;
    return n;
}

// A roll whose rows are r pixels high with C5 (72) near the top.
struct Keys
{
    rollrig::RollRig rig;
    explicit Keys (const NoteSequence::NoteList& notes, float rowHeight = 20.0f)
    {
        rig.sequence.setNotesRenumbered (notes);
        rig.tick();
        auto& v = rig.view();
        v.zoomY = rowHeight * 128.0f / (float) (v.height - v.noteAreaTop);
        v.scrollY = 55.0f;
    }
    float rowMid (int n) { return rig.view().noteNumberToY (n) + rig.view().getRowHeight() * 0.5f; }
    int kw() { return rig.view().keyColumnWidth; }
};

// Pixels of the row's label box that differ from the key's colour at its right end.
int labelPixels (const juce::Image& image, float top, float r, int x0, int x1)
{
    const auto base = image.getPixelAt (x1 + 1, (int) (top + r * 0.5f));
    int count = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = (int) top + 2; y < (int) (top + r) - 2; ++y)
            if (!rollrig::nearColour (image.getPixelAt (x, y), base, 40))
                ++count;
    return count;
}
} // namespace

TEST (SoundingPitches, IntensitiesTicksAndSignature)
{
    auto i = keySoundingIntensities ({ { 60.0, 0.25 } });
    EXPECT_FLOAT_EQ (i[60], 0.75f);
    EXPECT_FLOAT_EQ (i[61], 0.25f);
    i = keySoundingIntensities ({ { 60.0, 0.0 }, { 127.0, 0.5 } });
    EXPECT_FLOAT_EQ (i[60], 1.0f);
    EXPECT_FLOAT_EQ (i[61], 0.0f);
    EXPECT_FLOAT_EQ (i[127], 0.5f); // the key above 127 is not there

    // Ghosted notes never sound; stopped, nothing does.
    auto ghost = note (64, 0.0, 4.0);
    ghost.ghosted = true;
    const NoteSequence::NoteList notes { note (60, 0.0, 4.0), ghost, note (67, 2.0, 2.0) };
    EXPECT_EQ (collectPlayheadPitches (notes, true, 1.0).size(), 1u);
    EXPECT_EQ (collectPlayheadPitches (notes, true, 2.5).size(), 2u);
    EXPECT_TRUE (collectPlayheadPitches (notes, false, 1.0).empty());

    // Drifts that round to the same 1/50 semitone keep the signature; a real bend changes it.
    const auto sig = [] (double offset) { return hashPlayheadPitches ({ { 60.0, offset } }); };
    EXPECT_EQ (sig (0.001), sig (0.009));
    EXPECT_NE (sig (0.0), sig (0.03));
    EXPECT_NE (hashPlayheadPitches ({}), hashPlayheadPitches ({ { 0.0, 0.0 } }));
}

TEST (SoundingPitches, TriggerSlotLocalBeats)
{
    const struct
    {
        double start, offset, length, loopStart, transport;
        bool started;
        double local;
    } rows[] = {
        { 4.0, 8.0, -1.0, 0.0, 3.0, false, 0.0 },  // not started yet
        { 4.0, 8.0, -1.0, 0.0, 6.5, true, 10.5 },  // no length: runs on
        { 0.0, 8.0, 4.0, 0.0, 3.0, true, 11.0 },   // inside the cue
        { 0.0, 8.0, 4.0, 0.0, 5.0, true, 9.0 },    // wrapped to the cue's start
        { 0.0, 8.0, 4.0, 2.0, 5.0, true, 11.0 },   // wrapped to the loop start (2 .. 4)
        { 0.0, 8.0, 4.0, 4.0, 5.0, true, 9.0 },    // an empty loop span loops the whole cue
    };
    for (const auto& r : rows)
    {
        TriggerSlotView s { true, r.start, r.offset, r.length, r.loopStart, 0 };
        double local = 0.0;
        ASSERT_EQ (triggerSlotLocalBeat (s, r.transport, local), r.started) << r.transport;
        if (r.started)
        {
            EXPECT_DOUBLE_EQ (local, r.local) << r.start << " " << r.transport;
        }
    }
    // Notes sound at each playing slot's beat.
    std::array<TriggerSlotView, 8> slots {};
    slots[0] = { true, 0.0, 8.0, 4.0, 0.0, 0 };
    const NoteSequence::NoteList notes { note (60, 0.0, 4.0), note (72, 8.0, 4.0) };
    const auto p = collectPlayheadPitches (notes, true, 1.0, true, &slots);
    ASSERT_EQ (p.size(), 1u);
    EXPECT_DOUBLE_EQ (p[0].base, 72.0);
}

TEST (SoundingPitches, ChordLiveVoicesAndStillPreviews)
{
    NoteSequence::NoteList notes { note (60, 0.0, 4.0), note (64, 0.0, 4.0), note (67, 0.0, 4.0, 0.25), note (72, 8.0, 1.0) };
    for (int i = 0; i < 4; ++i)
        notes[(size_t) i].id = i + 1;
    std::array<float, 16> pitches {};
    pitches[3] = 48.5f;
    RollSelection none;
    auto s = getSoundingPitches (notes, true, 1.0, true, 1u << 3, pitches, none);
    ASSERT_EQ (s.size(), 4u);
    EXPECT_DOUBLE_EQ (s[2].pitch, 67.25);
    EXPECT_EQ (s[3].noteId, -1);
    EXPECT_DOUBLE_EQ (s[3].pitch, 48.5);
    EXPECT_FALSE (s[3].preview);

    // Stopped with two notes selected: two previews although the playhead stands on others.
    RollSelection two;
    two.noteIds = { 2, 4 };
    s = getSoundingPitches (notes, false, 1.0, false, 0, pitches, two);
    ASSERT_EQ (s.size(), 2u);
    EXPECT_TRUE (s[0].preview && s[1].preview);
    EXPECT_EQ (s[1].noteId, 4);
    EXPECT_DOUBLE_EQ (s[1].beat, 9.0); // the note's end
    RollSelection current;
    current.primaryNoteId = 1;
    EXPECT_EQ (getSoundingPitches (notes, false, 1.0, false, 0, pitches, current).size(), 1u);
    EXPECT_TRUE (getSoundingPitches (notes, false, 1.0, false, 0, pitches, none).empty());
}

TEST (KeyColumn, SoundingKeysAndOffSemitoneTick)
{
    Keys k ({ note (60, 0.0, 8.0, 0.25) });
    const auto still = k.rig.paint();
    k.rig->setExternalPlayheadActive (true);
    k.rig->setExternalPlayhead (2.0);
    const auto playing = k.rig.paint();
    k.rig.savePng (playing, "keys-sounding.png");
    const float x = 6.0f;
    // Key 60 is tinted more strongly (0.75) than key 61 (0.25), both differ from the still picture.
    const auto d = [&] (int n) {
        const auto a = still.getPixelAt ((int) x, (int) k.rowMid (n)), b = playing.getPixelAt ((int) x, (int) k.rowMid (n));
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    EXPECT_GT (d (60), d (61) + 20);
    EXPECT_GT (d (61), 5);
    EXPECT_EQ (d (63), 0);
    // The tick at the pitch's own height on the keys' right edge, in the accent colour.
    const float yc = k.rig.view().pitchToY (60.0) + k.rig.view().getRowHeight() / 2.0f - 0.25f * k.rig.view().getRowHeight();
    const auto tick = playing.getPixelAt (k.kw() - 5, (int) yc);
    EXPECT_TRUE (rollrig::nearColour (tick, juce::Colour (0xFF22C55Eu), 60)) << tick.toDisplayString (true);
    // The editor's check repaints the strip only when what sounds changes.
    k.rig->refreshSoundingPitchSignature();
    EXPECT_FALSE (k.rig->refreshSoundingPitchSignature());
    k.rig->setExternalPlayhead (9.0);
    EXPECT_TRUE (k.rig->refreshSoundingPitchSignature());
}

TEST (KeyColumn, LabelsOfThirteenPixelRowsAndBlackKeyBoxes)
{
    Keys k ({}, 13.0f);
    auto image = k.rig.paint();
    k.rig.savePng (image, "keys-13px.png");
    const auto& v = k.rig.view();
    const float r = v.getRowHeight();
    ASSERT_NEAR (r, 13.0f, 0.01f);
    EXPECT_GT (labelPixels (image, v.noteNumberToY (60), r, 2, k.kw() - 6), 10);  // C
    EXPECT_EQ (labelPixels (image, v.noteNumberToY (62), r, 2, k.kw() - 6), 0);   // D
    EXPECT_EQ (labelPixels (image, v.noteNumberToY (65), r, 2, k.kw() - 6), 0);   // F

}

TEST (KeyColumn, CustomRowsAndTheRealisticBlackKeyLabelBox)
{
    QuillotoneAudioProcessor processor;
    processor.getCustomNoteRows()[62] = { "Snare", 1, 0xFFEF4444u };
    processor.getCustomNoteRows()[61] = { "WWWWWWWWWWWWWWWWWWWW", 0, 0xFF22C55Eu };
    rollrig::RollRig rig (1000, 600, &processor);
    auto& v = rig.view();
    v.zoomY = 13.0f * 128.0f / (float) (v.height - v.noteAreaTop);
    v.scrollY = 55.0f;
    v.keyColumnWidth = 80;
    struct Realistic
    {
        Realistic() { AppSettings::instance().realisticPianoKeys = true; }
        ~Realistic() { AppSettings::instance().realisticPianoKeys = true; }
    } realistic;
    const auto image = rig.paint();
    rig.savePng (image, "keys-custom.png");
    const float r = v.getRowHeight();
    // A custom row is labelled even at 13 px and shows its colour dot.
    EXPECT_GT (labelPixels (image, v.noteNumberToY (62), r, 2, 60), 10);
    EXPECT_TRUE (rollrig::nearColour (image.getPixelAt (80 - 6, (int) v.noteNumberToY (62) + 4), juce::Colour (0xFFEF4444u), 40));
    // The black key's label stays inside 0.74 × 80 − 4 = 55 px: the white part beyond is bare.
    EXPECT_GT (labelPixels (image, v.noteNumberToY (61), r, 4, 50), 10);
    EXPECT_EQ (labelPixels (image, v.noteNumberToY (61), r, 62, 74), 0);
}

TEST (KeyColumn, ChordAuditionHidesStampGhostTints)
{
    Keys k ({});
    auto& in = k.rig->getTimelinePaint().in;
    auto& live = k.rig->getPlumbing();
    const auto plain = k.rig.paint();
    const auto at = [&] (const juce::Image& image, int n) { return image.getPixelAt (6, (int) k.rowMid (n)); };
    // The stamp's ghost and the chord audition's sounding notes, as the roll's live features hold them.
    live.stampGhost.notes = { { 1, 62, 0.0, 4.0 } };
    auto image = k.rig.paint();
    EXPECT_NE (at (image, 62), at (plain, 62));
    live.chord.soundingNotes = { 64 };
    live.chord.soundingChannels = { 15 };
    image = k.rig.paint();
    k.rig.savePng (image, "keys-chord-audition.png");
    EXPECT_EQ (at (image, 62), at (plain, 62));
    EXPECT_NE (at (image, 64), at (plain, 64));
    // Without a processor the MIDI-input mask is not read; the other tints still draw.
    EXPECT_EQ (in.midiInputMask[0] | in.midiInputMask[1], 0u);
    live.chord.soundingNotes.clear();
    live.chord.soundingChannels.clear();
}

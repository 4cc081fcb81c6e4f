// The playback labels over struck notes: spawning, release, expiry, the cap and the cents, on a
// fake clock, and the labels the roll's tick puts on screen.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/NoteStrikes.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
    // Beat b lies at x = 100 + 40b and rows are 10 high counting down from note 127, so beat 1 is
    // at x 140 and the top of row 60 at y 670.
    const strikes::Geometry geo {[] (double beat) { return 100.0f + 40.0f * (float) beat; },
                                 [] (int note) { return (127.0f - (float) note) * 10.0f; }, 1.0f};

    NoteData note (int id, int number, double start, double length)
    {
        NoteData n;
        n.id = id;
        n.noteNumber = number;
        n.startBeat = start;
        n.lengthBeats = length;
        return n;
    }

    // Keeps the label state from one step to the next, since a crossing is judged between two
    // playhead positions. The clock moves only when a test adds to now; it starts at 1000 because
    // a releaseMs of 0 means not released.
    struct StrikeRun
    {
        NoteStrikeState state;
        NoteSequence::NoteList notes;
        double now = 1000.0;
        juce::Rectangle<int> step (bool playing, double beat, bool enabled = true)
        {
            strikes::StepInputs in;
            in.playing = playing;
            in.enabled = enabled;
            in.playheadBeat = beat;
            in.nowMs = now;
            return strikes::update (state, notes, in, geo);
        }
    };
} // namespace

TEST (NoteStrikes, ALabelSpawnsWhenThePlayheadCrossesAStartAndFadesAfterTheStop)
{
    StrikeRun r;
    r.notes = {note (1, 60, 1.0, 1.0)};
    // The first step only gives the playhead a place to come from: the start at 1.0 is still
    // ahead, and the next step, 0.80 to 1.02, passes it.
    r.step (true, 0.80);
    EXPECT_TRUE (r.state.strikes.empty());
    r.now += 33;
    const auto dirty = r.step (true, 1.02);
    ASSERT_EQ (r.state.strikes.size(), 1u);
    EXPECT_FALSE (dirty.isEmpty());
    EXPECT_LT (dirty.getWidth(), 200) << "only the label's area, not the roll";
    EXPECT_EQ (r.state.strikes[0].releaseMs, 0.0);
    r.now += 33;
    r.step (true, 1.06);
    EXPECT_EQ (r.state.strikes.size(), 1u) << "one crossing, one label";

    // Stopped: released at the next step, gone 550 ms later.
    r.now += 33;
    r.step (false, 1.06);
    ASSERT_EQ (r.state.strikes.size(), 1u);
    const double released = r.state.strikes[0].releaseMs;
    EXPECT_EQ (released, r.now);
    // Checked on both sides of the 550 ms limit: at 540 the label is still held but nearly
    // transparent, at 560 it is gone.
    r.now = released + 540;
    r.step (false, 1.06);
    EXPECT_EQ (r.state.strikes.size(), 1u);
    // Starts opaque, so the check below holds only if labelBounds writes the faded value back.
    float alpha = 1.0f;
    strikes::labelBounds (r.state.strikes[0], r.now, alpha, geo);
    EXPECT_LT (alpha, 0.1f);
    r.now = released + 560;
    r.step (false, 1.06);
    EXPECT_TRUE (r.state.strikes.empty());

    // Seeking back passes no start: no label.
    r.step (true, 3.0);
    r.now += 33;
    r.step (true, 0.5);
    EXPECT_TRUE (r.state.strikes.empty());
}

TEST (NoteStrikes, ALongNoteReleasesAfterSixSecondsAndANewNoteNearThePlayheadGetsOne)
{
    StrikeRun r;
    r.notes = {note (1, 60, 1.0, 64.0)};
    r.step (true, 0.9);
    r.now += 33;
    r.step (true, 1.0);
    ASSERT_EQ (r.state.strikes.size(), 1u);
    // The label is now 5900 ms old, just under the limit, and the note runs to beat 65, so a
    // release can't come from the note's end.
    r.now += 5900;
    r.step (true, 5.0);
    EXPECT_EQ (r.state.strikes[0].releaseMs, 0.0);
    // Age 6100 ms: past six seconds.
    r.now += 200;
    r.step (true, 5.1);
    EXPECT_GT (r.state.strikes[0].releaseMs, 0.0) << "still sounding, released anyway";

    // A note recorded just behind the playhead shows up: it gets a label though no start was crossed.
    r.notes.push_back (note (2, 64, 4.8, 1.0));
    r.now += 33;
    r.step (true, 5.15);
    // The first label still counts, being only 33 ms into its fade; the new one is added behind
    // it. Note 2 starts 0.35 beats behind the playhead, whereas note 3 below starts 3.8 ahead.
    ASSERT_EQ (r.state.strikes.size(), 2u);
    EXPECT_EQ (r.state.strikes[1].noteId, 2);
    // One far from it does not.
    r.notes.push_back (note (3, 67, 9.0, 1.0));
    r.now += 33;
    r.step (true, 5.2);
    EXPECT_EQ (r.state.strikes.size(), 2u);
}

TEST (NoteStrikes, SwitchingTheSettingOffClearsEveryLabelAtTheNextStep)
{
    StrikeRun r;
    r.notes = {note (1, 60, 1.0, 2.0), note (2, 64, 1.0, 2.0)};
    r.step (true, 0.95);
    r.now += 33;
    r.step (true, 1.0);
    ASSERT_EQ (r.state.strikes.size(), 2u);
    r.now += 33;
    // With the setting off the labels go in this very step, without the fade that a stop gives
    // them.
    const auto dirty = r.step (true, 1.05, false);
    EXPECT_TRUE (r.state.strikes.empty());
    EXPECT_FALSE (dirty.isEmpty()) << "their places are painted again";
    EXPECT_EQ (r.state.previousPlayhead, -1.0);
}

TEST (NoteStrikes, BentNotesKeepTheirRowAndShowTheirCents)
{
    const juce::String cent = juce::String::charToString ((juce::juce_wchar) 0x00A2);
    EXPECT_EQ (strikes::centsText (60.25), "+25" + cent);
    EXPECT_EQ (strikes::centsText (59.75), "-25" + cent);
    EXPECT_EQ (strikes::centsText (60.0), "");
    NoteStrike up, down;
    up.pitch = 60.25;
    down.pitch = 59.75;
    up.startMs = down.startMs = 0.0;
    float a = 0.0f;
    // Both have the same start time and are measured at the same moment, so rise and drift are
    // equal and only the pitch could part them.
    const auto boxUp = strikes::labelBounds (up, 1000.0, a, geo), boxDown = strikes::labelBounds (down, 1000.0, a, geo);
    // Both pitches round to note 60; a label following the exact pitch would put these two 5
    // pixels apart.
    EXPECT_FLOAT_EQ (boxUp.getY(), boxDown.getY());
    // Over row 60: its top 670 less the rise and drift, 15 high.
    EXPECT_LT (boxUp.getBottom(), geo.rowTop (60));
    EXPECT_GT (boxUp.getBottom(), geo.rowTop (60) - 40.0f);
}

TEST (NoteStrikes, AtMostSixtyFourLabelsLive)
{
    StrikeRun r;
    // 65 notes on 40 rows, all at beat 1: 25 of them share a row and start with another, and still
    // count separately. One step strikes them all, so the oldest is the first in the list, id 1.
    for (int i = 0; i < 65; ++i)
        r.notes.push_back (note (i + 1, 40 + (i % 40), 1.0, 1.0));
    r.step (true, 0.95);
    r.now += 33;
    r.step (true, 1.0);
    ASSERT_EQ ((int) r.state.strikes.size(), 64);
    EXPECT_EQ (r.state.strikes.front().noteId, 2) << "the oldest went";
}

TEST (NoteStrikes, TheRollsTickPutsTheLabelAboveTheStruckNote)
{
    auto& settings = AppSettings::instance();
    const bool was = settings.noteStrikeAnim;
    settings.noteStrikeAnim = true;
    rollrig::RollRig rig;
    rig.addNote (70, 1.0, 2.0); // a row the first view shows
    rig->resyncFromSequence();
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (0.9);
    // Ticked once before the start, so that the tick at 1.05 has a crossing of 1.0 to find.
    rig.tick();
    rig->setExternalPlayhead (1.05);
    rig.advance (33);
    rig.tick();
    ASSERT_EQ (rig->getPanels().noteStrikes.strikes.size(), 1u);
    // Painted 300 ms into the label's life without another tick.
    rig.advance (300);
    const auto image = rig.paint();
    rig.savePng (image, "note-strike.png");
    const auto accent = juce::Colour (PianoColors::accent());
    const auto row = rig.at (1.0, 70.0);
    int lit = 0;
    // Looks from 45 to 8 pixels above the note's place, over the first 40 pixels from its start.
    // The tolerance of 40 lets in blended edges of the letters too.
    for (int y = (int) row.y - 45; y < (int) row.y - 8; ++y)
        for (int x = (int) row.x; x < (int) row.x + 40; ++x)
            lit += rollrig::nearColour (image.getPixelAt (x, y), accent, 40) ? 1 : 0;
    EXPECT_GT (lit, 10) << "accent-coloured name above the note";
    rig->setExternalPlayheadActive (false);
    settings.noteStrikeAnim = was;
}

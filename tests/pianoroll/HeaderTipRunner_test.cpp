// The header tip bubble (its size, placement and delay), the runner's pace, size and frames, and
// the scrub overlay's marks.
#include "pianoroll/RollRig.h"
#include "pianoroll/paint/HeaderTipPaint.h"
#include "pianoroll/paint/Runner.h"
#include "pianoroll/paint/ScrubOverlay.h"
#include "settings/ThemeColours.h"

#include <gtest/gtest.h>

using namespace quillotone;

TEST (HeaderTip, ATitleAloneGivesABubbleAtLeast170Wide)
{
    for (const float k : {1.0f, 1.5f})
    {
        SCOPED_TRACE (k);
        HeaderTip tip;
        headertip::show (tip, "Snap", "", "", {600, 300, 30, 20}, 0.0);
        const auto r = headertip::bubbleBounds (tip, 1000, 600, k);
        EXPECT_GE (r.getWidth(), 170.0f * k - 0.01f);
        EXPECT_FLOAT_EQ (r.getRight(), 630.0f) << "right-aligned to its control";
        EXPECT_LT (r.getBottom(), 300.0f) << "above it";
    }
    // Near the top it flips below the anchor; near the left edge it stays 4 px in.
    HeaderTip tip;
    headertip::show (tip, "Snap", "Moves notes onto the grid lines as you drag them.", "Alt: no snapping", {20, 10, 30, 20}, 0.0);
    const auto r = headertip::bubbleBounds (tip, 1000, 600, 1.0f);
    EXPECT_FLOAT_EQ (r.getY(), 30.0f + 8.0f);
    EXPECT_FLOAT_EQ (r.getX(), 4.0f);
    // A wrapped body makes it taller than the title alone.
    HeaderTip shortTip;
    headertip::show (shortTip, "Snap", "", "", {20, 10, 30, 20}, 0.0);
    EXPECT_GT (r.getHeight(), headertip::bubbleBounds (shortTip, 1000, 600, 1.0f).getHeight() + 20.0f);
}

TEST (HeaderTip, NewTextsWaitHalfASecondAndTheSameTextsDoNot)
{
    rollrig::RollRig rig;
    auto& tip = rig->getPanels().headerTip;
    const auto now = [&rig] { return rig.clocks.hiResMs; };
    headertip::show (tip, "Snap", "Moves notes onto the grid.", "", {700, 300, 30, 20}, now());
    auto before = rig.paint();
    EXPECT_FALSE (tip.visible);
    rig.advance (499);
    rig.paint();
    EXPECT_FALSE (tip.visible);
    rig.advance (2);
    const auto shown = rig.paint();
    EXPECT_TRUE (tip.visible);
    rig.savePng (shown, "header-tip.png");
    const auto r = headertip::bubbleBounds (tip, (float) rig.view().width, (float) rig.view().height, 1.0f);
    const auto inside = shown.getPixelAt ((int) r.getX() + 12, (int) r.getBottom() - 5);
    EXPECT_LT (inside.getPerceivedBrightness(), 0.12f) << "the dark bubble";

    // The same texts on another spot: still shown, only moved.
    headertip::show (tip, "Snap", "Moves notes onto the grid.", "", {500, 300, 30, 20}, now());
    rig.paint();
    EXPECT_TRUE (tip.visible);
    // Another control: hidden for the delay again.
    headertip::show (tip, "Points", "Shows the pitch points.", "", {500, 300, 30, 20}, now());
    rig.paint();
    EXPECT_FALSE (tip.visible);
    rig.advance (501);
    rig.paint();
    EXPECT_TRUE (tip.visible);
    juce::ignoreUnused (before);
}

TEST (Runner, PaceSizeAndFrames)
{
    EXPECT_FLOAT_EQ (runner::rate (90.0), 0.5f);
    EXPECT_FLOAT_EQ (runner::rate (74.0), 0.4f);
    EXPECT_FLOAT_EQ (runner::rate (40.0), 0.4f);
    EXPECT_FLOAT_EQ (runner::rate (202.0), 1.2f);
    EXPECT_FLOAT_EQ (runner::rate (300.0), 1.2f);
    EXPECT_NEAR (runner::rate (120.0), 0.6875f, 1e-6);
    // At 90 BPM half the cycle passes in a beat.
    EXPECT_EQ (runner::frameAt (0.5, 0.0), 0);
    EXPECT_EQ (runner::frameAt (0.5, 1.0), 18);
    EXPECT_EQ (runner::frameAt (0.5, 2.0), 0);
    EXPECT_EQ (runner::figureSize (8.0f), 28.0f);
    EXPECT_EQ (runner::figureSize (20.0f), 50.0f);

    // The embedded sheet cuts into 36 frames; tinting keeps alpha and scales the colour by the
    // pixel's brightest channel.
    RunnerState s;
    runner::loadRunnerFrames (s);
    ASSERT_EQ ((int) s.frames.size(), runner::frameCount);
    EXPECT_EQ (s.frames[0].getWidth(), 64);
    int inked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            inked += s.frames[5].getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT (inked, 60) << "a figure, not an empty frame";
    runner::tintRunnerFrames (s, juce::Colour (0xFFFF0000u));
    ASSERT_EQ (s.tinted.size(), s.frames.size());
    bool checked = false;
    for (int y = 0; y < 64 && !checked; ++y)
        for (int x = 0; x < 64 && !checked; ++x)
        {
            const auto c = s.frames[5].getPixelAt (x, y);
            if (c.getAlpha() < 250)
                continue;
            const auto t = s.tinted[5].getPixelAt (x, y);
            EXPECT_EQ (t.getAlpha(), c.getAlpha());
            EXPECT_EQ (t.getGreen(), 0);
            EXPECT_NEAR (t.getRed(), std::max ({c.getRed(), c.getGreen(), c.getBlue()}), 2);
            checked = true;
        }
    EXPECT_TRUE (checked);
}

TEST (Runner, RunsOnTheCurrentBentNoteOnlyWithItsFrames)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (68, 1.0, 4.0);
    rig.sequence.editNote (id, [] (NoteData& n) { n.pitchPoints = {{0.0, 0.0}, {1.0, 4.0}}; });
    rig->resyncFromSequence();
    rig->getState().selection.primaryNoteId = id;
    rig->getPanels().runner.on = true;
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (3.0);
    const auto shot = [&rig] (const char* name) {
        const auto image = rig.paint();
        rig.savePng (image, name);
        return image;
    };
    const auto withRunner = shot ("runner.png");
    const auto at = rig.at (3.0, 70.0); // the curve's middle: +2 at half the note
    const auto accent = juce::Colour (PianoColors::accent());
    const auto count = [&] (const juce::Image& image) {
        int n = 0;
        for (int y = (int) at.y - 34; y < (int) at.y - 4; ++y)
            for (int x = (int) at.x - 16; x < (int) at.x + 16; ++x)
                n += rollrig::nearColour (image.getPixelAt (x, y), accent, 50) ? 1 : 0;
        return n;
    };
    const int lit = count (withRunner);
    // Without pitch points: no runner.
    rig.sequence.editNote (id, [] (NoteData& n) { n.pitchPoints.clear(); });
    rig->resyncFromSequence();
    EXPECT_GT (lit, count (shot ("runner-flat.png")) + 20);
    // Without frames: nothing drawn.
    rig.sequence.editNote (id, [] (NoteData& n) { n.pitchPoints = {{0.0, 0.0}, {1.0, 4.0}}; });
    rig->resyncFromSequence();
    rig->getPanels().runner.frames.clear();
    rig->getPanels().runner.loadTried = true;
    EXPECT_GT (lit, count (shot ("runner-no-frames.png")) + 20);
    rig->setExternalPlayheadActive (false);
}

TEST (ScrubOverlay, SoundingNotesAreMarkedOnlyWhileTheScrubRuns)
{
    rollrig::RollRig rig;
    const int flat = rig.addNote (66, 1.0, 2.0), bent = rig.addNote (72, 4.0, 2.0);
    rig.sequence.editNote (bent, [] (NoteData& n) { n.pitchPoints = {{0.0, 0.0}, {1.0, 2.0}}; });
    rig->resyncFromSequence();
    auto& audition = rig->getMouse().audition;
    rig.paint(); // the first frame's fades settle
    const auto plain = rig.paint();
    const auto accent = juce::Colour (PianoColors::accent());
    const auto changedNear = [&] (const juce::Image& image, juce::Rectangle<int> r) {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += image.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        return n;
    };
    audition.scrubVoices = {{flat, 1, 66}, {bent, 2, 72}};
    audition.scrubBeat = -1.0;
    // (The keys light the listed voices themselves; the overlay's marks are in the note area.)
    const auto a = rig.view().getNoteArea();
    const auto noteArea = juce::Rectangle<float> (a[0], a[1], a[2], a[3]).toNearestInt();
    EXPECT_EQ (changedNear (rig.paint(), noteArea), 0) << "a beat of -1 draws nothing";

    // The flat note gets its outline; the bent one its dot at its pitch at the beat.
    audition.scrubBeat = 5.0; // half way through the bent note: +1
    const auto image = rig.paint();
    rig.savePng (image, "scrub.png");
    EXPECT_TRUE (scrub::isBent (rig->getLocalNotes()[1]));
    EXPECT_FALSE (scrub::isBent (rig->getLocalNotes()[0]));
    const auto dot = rig.at (5.0, 73.0).toInt();
    EXPECT_GT (image.getPixelAt (dot.x, dot.y).getPerceivedBrightness(), 0.9f) << "the white dot";
    const auto flatStart = rig.at (1.0, 66.0).toInt();
    EXPECT_GT (changedNear (image, {flatStart.x - 3, flatStart.y - 12, 6, 24}), 4) << "the outline at its left edge";
    EXPECT_EQ (changedNear (image, {flatStart.x + 20, flatStart.y - 2, 20, 4}), 0) << "no dot on the flat note";
    // The dot clamps to the note's end past it.
    EXPECT_DOUBLE_EQ (scrub::dotFraction (rig->getLocalNotes()[1], 9.0), 1.0);
    EXPECT_DOUBLE_EQ (scrub::dotFraction (rig->getLocalNotes()[1], 0.0), 0.0);

    // Inside the brush panel nothing is drawn.
    rig->getPanels().brushPanel = juce::Rectangle<float> ((float) dot.x - 30, (float) dot.y - 30, 60, 60);
    const auto covered = rig.paint();
    EXPECT_FALSE (rollrig::nearColour (covered.getPixelAt (dot.x, dot.y), juce::Colours::white, 20));
    rig->getPanels().brushPanel = {};

    // A deleted note's voice is skipped.
    rig.sequence.removeNote (bent);
    rig->resyncFromSequence();
    const auto gone = rig.paint();
    EXPECT_LT (gone.getPixelAt (dot.x, dot.y).getPerceivedBrightness(), 0.9f);
    audition.scrubVoices.clear();
    audition.scrubBeat = -1.0;
    juce::ignoreUnused (accent);
}

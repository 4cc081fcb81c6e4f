/*
 * Paints a test roll frame by frame and checks what a paint does to the view: canvas length and
 * zoom, scrolling after a playhead, a camera path or a note, and the shake added on top. The roll
 * tests set state on a rig, paint, and then read the view, because the changes land in the paint.
 * The last test needs no roll and evaluates camera paths directly. The settings are one shared
 * object, so tests that change them put them back in a guard's destructor.
 */
#include "pianoroll/RollRig.h"
#include "pianoroll/core/CameraPath.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
PitchPoint point (double beat, double value, double hiy = 0.0, double hoy = 0.0)
{
    PitchPoint p;
    p.time = beat;
    p.value = value;
    p.handleInY = hiy;
    p.handleOutY = hoy;
    return p;
}
} // namespace

TEST (FramePrep, AGrowingCanvasKeepsTheVisibleBeatSpan)
{
    rollrig::RollRig rig;
    rig.paint();
    ASSERT_EQ (rig.view().canvasLengthBeats, 64);
    const float visible = rig.view().getVisibleBeats();
    rig.addNote (60, 95.0, 1.0); // ends at 96: content 128 beats
    rig.paint();
    EXPECT_EQ (rig.view().canvasLengthBeats, 128);
    EXPECT_FLOAT_EQ (rig.view().zoomX, 4.0f); // doubled with the canvas
    // Canvas over zoom is the visible span: 64 / 2 and 128 / 4 both give 32 beats.
    EXPECT_FLOAT_EQ (rig.view().getVisibleBeats(), visible);
}

TEST (FramePrep, ANoteDragNeverShrinksTheCanvas)
{
    // Declared before the rig, so the setting is on before the roll exists and goes off after it
    // is gone, also when an ASSERT returns early.
    struct AutoExpand
    {
        AutoExpand() { AppSettings::instance().autoExpandTimeline = true; }
        ~AutoExpand() { AppSettings::instance().autoExpandTimeline = false; }
    } on;
    rollrig::RollRig rig;
    rig->resized(); // takes the setting in
    const int id = rig.addNote (60, 95.0, 1.0);
    rig.paint();
    ASSERT_EQ (rig.view().canvasLengthBeats, 128);
    rig.sequence.removeNote (id);
    // With the note removed, 64 beats would do again; a paint during the drag still has to keep
    // 128.
    rig->getState().dragMode = 3;
    rig.paint();
    EXPECT_EQ (rig.view().canvasLengthBeats, 128);
    rig->getState().dragMode = 0; // with the timeline auto-expanding it shrinks once the drag is over
    rig.paint();
    EXPECT_EQ (rig.view().canvasLengthBeats, 64);
}

TEST (FramePrep, FollowCentresThePlayheadAndStopPutsTheViewBackOnce)
{
    rollrig::RollRig rig;
    rig->setFollowMode (1);
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (20.0);
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollX, 4.0f); // 20 − 32 / 2
    rig->setExternalPlayhead (26.0);
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollX, 10.0f);

    // Stopping arms one restore: the next paint writes the last followed scroll, 10, over the 2
    // set here, and the paint after it leaves the 3 alone.
    rig->setExternalPlayheadActive (false);
    rig.view().scrollX = 2.0f; // moved by something else before the first frame after stop
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollX, 10.0f); // put back where following left it
    rig.view().scrollX = 3.0f;
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollX, 3.0f); // only once
}

TEST (FramePrep, CameraPathAndFollowedNoteMoveTheRows)
{
    rollrig::RollRig rig;
    auto& state = rig->getState();
    rig->setExternalPlayheadActive (true);
    rig->setExternalPlayhead (10.0);
    rig->setFollowMode (2);

    const float before = rig.view().scrollY;
    state.cameraPath = { point (0.0, -20.0) }; // one point: left alone
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollY, before);
    state.cameraPath = { point (0.0, -20.0), point (20.0, -10.0) };
    rig.paint();
    // At beat 10 the path is halfway from -20 to -10, so -15, which is added to 55 and gives row
    // 40.
    EXPECT_FLOAT_EQ (rig.view().scrollY, 55.0f - 15.0f);

    rig->setFollowMode (3);
    const int id = rig.addNote (80, 20.0, 2.0); // the playhead is more than a beat away
    state.followedNoteId = id;
    rig.view().scrollY = 30.0f;
    rig.paint();
    EXPECT_FLOAT_EQ (rig.view().scrollY, 30.0f);
    rig->setExternalPlayhead (20.5);
    rig.paint();
    // Target: row 47 − 12.5 = 34.5, approached by 1 − 0.5 × 0.98 of the way.
    EXPECT_NEAR (rig.view().scrollY, 30.0f + 0.51f * 4.5f, 1e-4);
}

TEST (FramePrep, TheCameraPanelsShakeAmountShakesTheFollowingView)
{
    struct Shake
    {
        explicit Shake (float a) { AppSettings::instance().setCameraPanelValue (a, false); }
        ~Shake() { AppSettings::instance().setCameraPanelValue (0.0f, false); }
    };
    const double tau = juce::MathConstants<double>::twoPi;
    // The three weights add up to 1, so full shake stays within 1.5 rows here and 0.8 beats below.
    const auto rowsAt = [tau] (double t) {
        return 1.5 * (0.2 * std::sin (tau * 4.13 * t + 0.9) + 0.5 * std::sin (tau * 0.37 * t + 1.7) + 0.3 * std::sin (tau * 1.41 * t + 2.3));
    };
    const auto beatsAt = [tau] (double t) {
        return 0.8 * (0.2 * std::sin (tau * 3.73 * t) + 0.3 * std::sin (tau * 1.17 * t) + 0.5 * std::sin (tau * 0.31 * t));
    };
    for (const float amount : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE (amount);
        const Shake shake (amount); // what the "CAMERA SHAKE" slider sets
        rollrig::RollRig rig;
        rig->setFollowMode (1);
        rig->setExternalPlayheadActive (true);
        rig->setExternalPlayhead (20.0);
        for (const int step : {0, 370, 1130})
        {
            rig.advance (step);
            const double t = rig.clocks.hiResMs / 1000.0;
            // Set back to 40 before the paint so the result holds this step's shake alone; scrollX
            // needs no reset, as following places it at 4.
            rig.view().scrollY = 40.0f;
            rig.paint();
            EXPECT_NEAR (rig.view().scrollY, 40.0 + amount * rowsAt (t), 1e-4) << t;
            EXPECT_NEAR (rig.view().scrollX, 4.0 + amount * beatsAt (t), 1e-4) << t;
        }
    }
}

TEST (CameraPath, LinesAndCurvesBetweenPoints)
{
    using quillotone::evaluateCameraPath;
    const std::vector<PitchPoint> line = { point (2.0, 0.0), point (6.0, 8.0) };
    struct Case { double beat, value; };
    for (auto c : { Case { 0.0, 0.0 }, Case { 2.0, 0.0 }, Case { 3.0, 2.0 }, Case { 6.0, 8.0 }, Case { 9.0, 8.0 } })
        EXPECT_DOUBLE_EQ (evaluateCameraPath (line, c.beat), c.value) << c.beat;

    // With handles the segment is the cubic over A, A + hiy of the first, B + hoy of the second, B.
    const std::vector<PitchPoint> curve = { point (0.0, 0.0, 4.0), point (4.0, 0.0, 0.0, -4.0) };
    // Halfway, the two handles cancel: 1.5 - 1.5 = 0. At a quarter they do not: 1.6875 - 0.5625 =
    // 1.125.
    EXPECT_DOUBLE_EQ (evaluateCameraPath (curve, 2.0), 3.0 * 0.25 * 0.5 * 4.0 + 3.0 * 0.5 * 0.25 * -4.0);
    EXPECT_DOUBLE_EQ (evaluateCameraPath (curve, 1.0), 3.0 * 0.75 * 0.75 * 0.25 * 4.0 + 3.0 * 0.75 * 0.0625 * -4.0);

    const std::vector<PitchPoint> zeroSpan = { point (1.0, 5.0), point (1.0, 7.0) };
    // Two points on one beat leave no span to divide by; the first one's value is expected.
    EXPECT_DOUBLE_EQ (evaluateCameraPath (zeroSpan, 1.0), 5.0);
}

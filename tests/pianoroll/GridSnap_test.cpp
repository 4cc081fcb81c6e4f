#include "pianoroll/RollRig.h"
#include "pianoroll/core/GridSnap.h"
#include "pianoroll/mouse/TimeSnapLabel.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
SnapInputs fourSteps()
{
    SnapInputs in;
    in.divisionChoice = 3;
    in.gridDivisions = 4;
    return in;
}
} // namespace

TEST (GridSnap, BeatsOntoTheGrid)
{
    auto in = fourSteps();
    EXPECT_DOUBLE_EQ (snapBeatToGrid (in, 1.125), 1.25); // 4.5 rounds away from zero
    EXPECT_DOUBLE_EQ (snapBeatToGrid (in, -1.125), -1.25);
    EXPECT_DOUBLE_EQ (snapBeat (in, 1.37, true), 1.37);
    in.timeSnapOn = false;
    EXPECT_DOUBLE_EQ (snapBeat (in, 1.37, false), 1.37);
    in.timeSnapOn = true;
    EXPECT_DOUBLE_EQ (snapBeat (in, 1.37, false), 1.25);
    EXPECT_DOUBLE_EQ (getGridStepBeats (in), 0.25);

    // Dotted steps restart at each bar and stop at it.
    SnapInputs dotted;
    dotted.dotted = true;
    dotted.divisionChoice = 1; // 1.5 beats
    struct Case { double beat, expected; };
    for (const auto& c : { Case { 2.9, 3.0 }, Case { 3.9, 4.0 }, Case { 5.4, 5.5 }, Case { 0.6, 0.0 }, Case { 0.8, 1.5 } })
        EXPECT_DOUBLE_EQ (snapBeatToGrid (dotted, c.beat), c.expected) << c.beat;
    EXPECT_DOUBLE_EQ (getGridStepBeats (dotted), 1.5);

    // No steps: whole bars (of 3/4 here).
    SnapInputs bars;
    bars.gridDivisions = 0;
    bars.numerator = 3;
    EXPECT_DOUBLE_EQ (snapBeatToGrid (bars, 4.4), 3.0);
    EXPECT_DOUBLE_EQ (snapBeatToGrid (bars, 4.6), 6.0);
    EXPECT_DOUBLE_EQ (getGridStepBeats (bars), 3.0);
}

TEST (GridSnap, ARunningGrooveSnapsOnTheStraightGridAndLandsGrooved)
{
    auto in = fourSteps();
    in.gridDivisions = 2;
    in.groove.running = true;
    in.groove.division = 2;
    in.groove.swing = 1.0f;
    // A beat near the swung off-beat snaps to it, not to the straight one.
    EXPECT_NEAR (snapBeat (in, 0.64, false), 0.5 + 1.0 / 6.0, 1e-9);
    EXPECT_NEAR (snapBeat (in, 0.95, false), 1.0, 1e-9);
}

TEST (GridSnap, PitchGridsAndSteps)
{
    SnapInputs twelve;
    SnapInputs edo19;
    edo19.edoDivisions = 19;
    EXPECT_DOUBLE_EQ (snapPitchToDivision (edo19, 60.3), 60.0);
    EXPECT_NEAR (snapPitchToDivision (edo19, 60.4), 60.631578947, 1e-8);
    EXPECT_DOUBLE_EQ (snapPitchToDivision (edo19, 140.0), 127.0);
    EXPECT_DOUBLE_EQ (snapPitchToDivision (twelve, 130.2), 130.0);
    EXPECT_NEAR (snapPitchDelta (edo19, 60.0, 0.4), 12.0 / 19.0, 1e-9);

    EXPECT_EQ (transposePitchBySteps (twelve, { 60, 0.3 }, 2), (NotePitch { 62, 0.0 }));
    const auto up = transposePitchBySteps (edo19, { 60, 0.0 }, 1);
    EXPECT_EQ (up.note, 61);
    EXPECT_NEAR (up.micro, 12.0 / 19.0 - 1.0, 1e-9);
    const auto top = transposePitchBySteps (edo19, { 127, 0.0 }, 5);
    EXPECT_LE (top.note + top.micro, 127.0 + 1e-9);

    EXPECT_DOUBLE_EQ (clampPitchDeltaForNote (120, 12.0), 7.0);
    EXPECT_DOUBLE_EQ (clampPitchDeltaForNote (3, -5.0), -3.0);
}

TEST (GridSnap, DraggedPitchesStayInTheScale)
{
    SnapInputs in;
    in.scaleHighlight = in.snapToScale = true;
    in.pitchSnapOn = false;
    EXPECT_NEAR (snapPitchOffsetToScale (in, 61, 0.0), -0.501, 1e-9); // the lower band on a tie
    EXPECT_NEAR (61 + snapPitchOffsetToScale (in, 61, 0.3), 61.501, 1e-9);
    EXPECT_DOUBLE_EQ (snapPitchOffsetToScale (in, 60, 0.3), 0.3); // inside C's band: free
    in.pitchSnapOn = true;
    EXPECT_DOUBLE_EQ (snapPitchOffsetToScale (in, 61, 0.3), -1.0); // jumps to C
    in.snapToScale = false;
    EXPECT_DOUBLE_EQ (snapPitchOffsetToScale (in, 61, 0.3), 0.3);

    SnapInputs edo;
    edo.edoDivisions = 24;
    edo.scaleHighlight = true;
    edo.root = 2;
    EXPECT_EQ (getEdoRootDegree (edo), 4);
    edo.scaleHighlight = false;
    EXPECT_EQ (getEdoRootDegree (edo), 0);
}

TEST (GridSnap, BendValues)
{
    NoteData up;
    up.pitchPoints = { { 0.0, 1.0 }, { 1.0, 1.0 } };
    EXPECT_EQ (pitchBendValueAt (up, 0.5, 0, false), 8363); // no processor: range 48
    EXPECT_EQ (pitchBendValueAt (up, 0.5, 2, true), 8192 + 4096);
    EXPECT_DOUBLE_EQ (getBendUnitsPerSemitone (500, true), 8192.0 / 96.0);
    EXPECT_DOUBLE_EQ (getBendUnitsPerSemitone (0, true), 8192.0);
    NoteData far;
    far.pitchPoints = { { 0.0, 40.0 } };
    EXPECT_EQ (pitchBendValueAt (far, 0.5, 2, true), 16383);
}

// The roll's own operations read its members.
TEST (GridSnap, TheRollSnapsWithItsOwnSettings)
{
    rollrig::RollRig rig;
    auto& state = rig->getState();
    state.gridDivisionChoice = 3; // quarters of a beat
    EXPECT_EQ (rig->getGridDivisions(), 4);
    EXPECT_DOUBLE_EQ (rig->snapBeat (1.125), 1.25);
    state.timeSnapOn = false;
    EXPECT_DOUBLE_EQ (rig->snapBeat (1.37), 1.37);
    state.scaleHighlight = state.snapToScale = true;
    EXPECT_EQ (rig->snapNoteToScale (66), 67);
    state.snapToScale = false;
    EXPECT_EQ (rig->snapNoteToScale (66), 66);
    EXPECT_FALSE (rig->isPitchInScale (66));
    const int id = rig.addNote (125, 0.0, 1.0);
    rig.tick();
    EXPECT_DOUBLE_EQ (rig->clampPitchDeltaForNote (id, 5.0), 2.0);
    EXPECT_DOUBLE_EQ (rig->clampPitchDeltaForNote (id + 100, 5.0), 5.0);
}

namespace
{
struct FakeMts final : quillotone::MtsClient
{
    bool master = true;
    bool isLibraryLoaded() const override { return true; }
    bool hasMaster() const override { return master; }
    juce::String getScaleName() const override { return master ? "Werckmeister III" : "12-TET"; }
};
} // namespace

// Without the microtuning library the roll's client is not connected and names 12-TET; the roll
// keeps one client for its lifetime.
TEST (GridSnap, TheMicrotuningClient)
{
    rollrig::RollRig rig;
    auto& client = rig->getMtsClient();
    EXPECT_FALSE (client.isLibraryLoaded());
    EXPECT_FALSE (client.hasMaster());
    EXPECT_EQ (client.getScaleName(), "12-TET");
    EXPECT_EQ (&rig->getMtsClient(), &client);

    rollrig::RollRig faked;
    faked->setMtsClientForTests (std::make_unique<FakeMts>());
    EXPECT_TRUE (faked->getMtsClient().hasMaster());
    EXPECT_EQ (faked->getMtsClient().getScaleName(), "Werckmeister III");
}

// The roll's own label follows its grid: the chosen division, dotted and triplet switches and the
// automatic division the zoom picks.
TEST (GridSnap, TheRollsTimeSnapLabelFollowsItsGrid)
{
    rollrig::RollRig rig;
    auto& s = rig->getState();
    // The label as a user reads it, worked out by hand; the automatic grid's division follows the
    // zoom, so its text is the one the grid uses, after "Auto ".
    struct Case
    {
        int choice;
        bool dotted, triplet;
        const char* label;
    };
    for (const auto& c : {Case {-1, false, false, nullptr}, Case {2, false, false, "1/8"}, Case {3, true, false, "1/16D"},
                          Case {1, true, false, "1/4D"}, Case {3, false, true, "1/16T"}, Case {-1, false, true, nullptr},
                          Case {0, false, false, "Bar"}})
    {
        s.gridDivisionChoice = c.choice;
        s.dottedGrid = c.dotted;
        s.tripletGrid = c.triplet;
        const int d = rig->getGridDivisions();
        const auto label = rig->getTimeSnapLabel();
        SCOPED_TRACE (label);
        if (c.label != nullptr)
            EXPECT_EQ (label, juce::String (c.label));
        else
            EXPECT_EQ (label, "Auto " + rig->formatGridDivision (d));
        EXPECT_EQ (rig->formatGridDivision (d), snaplabel::formatGridDivision (d, c.triplet));
    }
    s.tripletGrid = true;
    EXPECT_EQ (rig->formatGridDivision (6), "1/16T");
    s.tripletGrid = false;
    EXPECT_EQ (rig->formatGridDivision (6), "1/24");
    s.gridDivisionChoice = 3;
    s.dottedGrid = true;
    EXPECT_EQ (rig->getTimeSnapLabel(), "1/16D");
}

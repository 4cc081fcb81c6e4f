#include "pianoroll/RollRig.h"
#include "pianoroll/core/NoteJoin.h"

#include <gtest/gtest.h>

using namespace quillotone;

namespace
{
NoteData noteAt (int number, double start, double length)
{
    NoteData n;
    n.noteNumber = number;
    n.startBeat = start;
    n.lengthBeats = length;
    return n;
}

std::vector<std::pair<double, double>> pointsOf (const std::vector<PitchPoint>& curve)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& p : curve)
        out.push_back ({ std::round (p.time * 1e6) / 1e6, std::round (p.value * 1e6) / 1e6 });
    return out;
}
} // namespace

TEST (NoteJoin, TheJoinedCurveHoldsEachPitchAndSlidesBeforeEachStart)
{
    JoinSettings fixed; // 0.5-beat transitions
    using Curve = std::vector<std::pair<double, double>>;
    // C then E, end to start: hold C, slide over the half beat before E, hold E.
    EXPECT_EQ (pointsOf (joinedPitchCurve ({ noteAt (60, 0, 1), noteAt (64, 1, 1) }, fixed, 42)),
               (Curve { { 0.0, 0.0 }, { 0.25, 0.0 }, { 0.5, 4.0 }, { 1.0, 4.0 } }));
    // A note inside a longer one: up to it before its start, back down by its end.
    const auto inner = pointsOf (joinedPitchCurve ({ noteAt (60, 0, 4), noteAt (67, 1, 1) }, fixed, 42));
    EXPECT_EQ (inner, (Curve { { 0.0, 0.0 }, { 0.125, 0.0 }, { 0.25, 7.0 }, { 0.375, 7.0 }, { 0.5, 0.0 }, { 1.0, 0.0 } }));
    // Pitches 0.01 apart get no slide.
    auto near = noteAt (60, 1, 1);
    near.microPitch = 0.01;
    EXPECT_EQ (pointsOf (joinedPitchCurve ({ noteAt (60, 0, 1), near }, fixed, 42)), (Curve { { 0.0, 0.0 }, { 1.0, 0.0 } }));
    // A second note whose first point sits at its start brings that point instead of an arrival.
    auto bent = noteAt (64, 1, 1);
    bent.pitchPoints = { { 0.0, 1.0 }, { 1.0, 1.0 } };
    EXPECT_EQ (pointsOf (joinedPitchCurve ({ noteAt (60, 0, 1), bent }, fixed, 42)),
               (Curve { { 0.0, 0.0 }, { 0.25, 0.0 }, { 0.5, 5.0 }, { 1.0, 5.0 } }));
    // Random lengths: one seed, one curve; another seed, another.
    JoinSettings random;
    random.randomize = true;
    const std::vector<NoteData> three { noteAt (60, 0, 1), noteAt (64, 1, 1), noteAt (67, 2, 1) };
    EXPECT_EQ (pointsOf (joinedPitchCurve (three, random, 7)), pointsOf (joinedPitchCurve (three, random, 7)));
    EXPECT_NE (pointsOf (joinedPitchCurve (three, random, 7)), pointsOf (joinedPitchCurve (three, random, 8)));
    for (int k = 0; k < 20; ++k)
    {
        const double len = joinTransitionLengthAt (random, 7, k);
        EXPECT_GE (len, random.randomMinBeats);
        EXPECT_LE (len, random.randomMaxBeats);
    }
}

TEST (NoteJoin, ReplacesTheNotesInOnePublishCarryingLanesAndLooks)
{
    NoteSequence sequence;
    const int a = sequence.addNote (60, 0.0, 1.0);
    const int b = sequence.addNote (64, 1.0, 1.0);
    sequence.editNote (a, [] (NoteData& n) {
        n.velocity = 90;
        n.customColours = true;
        n.colourA = 0xFF112233;
        n.pressureEdited = true;
        n.pressurePoints = { { 0.2, 0.3 }, { 0.8, 0.7 } };
    });
    sequence.editNote (b, [] (NoteData& n) { n.releaseVelocity = 12; });
    const auto version = sequence.getVersion();
    const int joined = joinNoteGroup (sequence, { *sequence.findNote (b), *sequence.findNote (a) }, 42, {});
    ASSERT_GE (joined, 0);
    EXPECT_EQ (sequence.getVersion(), version + 1);
    const auto notes = sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u);
    const auto& n = notes.front();
    EXPECT_EQ (n.id, joined);
    EXPECT_EQ (n.noteNumber, 60);
    EXPECT_DOUBLE_EQ (n.startBeat, 0.0);
    EXPECT_DOUBLE_EQ (n.lengthBeats, 2.0);
    EXPECT_EQ (n.velocity, 90);
    EXPECT_EQ (n.colourA, 0xFF112233u);
    EXPECT_EQ (n.releaseVelocity, 12);
    EXPECT_TRUE (n.pressureEdited);
    EXPECT_FALSE (n.slideEdited);
    // The edited note's pressure in joined time, padded at both ends.
    EXPECT_EQ (pointsOf (n.pressurePoints), (std::vector<std::pair<double, double>> { { 0.0, 0.3 }, { 0.1, 0.3 }, { 0.4, 0.7 }, { 1.0, 0.7 } }));

    // One note, or no span: nothing happens.
    EXPECT_EQ (joinNoteGroup (sequence, { n }, 42, {}), -1);
    auto zero = n;
    zero.lengthBeats = 0.0;
    EXPECT_EQ (joinNoteGroup (sequence, { zero, zero }, 42, {}), -1);
    EXPECT_EQ (sequence.getNotes().size(), 1u);
}

// Alt and a click on the next note, with the first note's last point selected, joins the two on
// the real roll as one undo step.
TEST (NoteJoin, AltClickOnTheNextNoteJoinsOnTheRoll)
{
    rollrig::RollRig rig;
    const int a = rig.addNote (72, 1.0, 1.0);
    const int b = rig.addNote (74, 2.0, 1.0);
    rig.sequence.editNote (a, [] (NoteData& n) { n.pitchPoints = { { 0.0, 0.0 }, { 1.0, 0.0 } }; });
    rig.tick();
    rig.paint();
    rig->getMouse().selectedPoints = { { a, 1 } };
    const int depth = rig.sequence.getUndoDepth();
    rig.press (rig.at (2.1, 74), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    rig.release (rig.at (2.1, 74));
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 1u) << rig.statusMessages.joinIntoString (" | ");
    EXPECT_EQ (notes.front().noteNumber, 72);
    EXPECT_DOUBLE_EQ (notes.front().lengthBeats, 2.0);
    EXPECT_NEAR (notes.front().pitchPoints.back().value, 2.0, 1e-9);
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    EXPECT_TRUE (rig.statusMessages.contains ("Joined")) << rig.statusMessages.joinIntoString (" | ");
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 2u);
    (void) b;
}

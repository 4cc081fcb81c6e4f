#include "pianoroll/RollRig.h"
#include "pianoroll/core/NoteJoin.h"
#include "model/CurveEvaluation.h"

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

namespace
{
// Notes by pitch, each as (pitch, start, length) with its curve's points.
struct Joined
{
    int noteNumber;
    double start, length;
    std::vector<std::pair<double, double>> curve;
    bool operator== (const Joined&) const = default;
};

std::vector<Joined> joinedList (NoteSequence& sequence)
{
    std::vector<Joined> out;
    for (const auto& n : sequence.getNotes())
        out.push_back ({ n.noteNumber, n.startBeat, n.lengthBeats, pointsOf (n.pitchPoints) });
    std::sort (out.begin(), out.end(), [] (const Joined& a, const Joined& b) { return a.noteNumber < b.noteNumber; });
    return out;
}

std::vector<int> addAll (NoteSequence& sequence, const std::vector<std::tuple<int, double, double>>& notes)
{
    std::vector<int> ids;
    for (const auto& [number, start, length] : notes)
        ids.push_back (sequence.addNote (number, start, length));
    return ids;
}

std::vector<size_t> voiceSizes (const std::vector<std::vector<NoteData>>& voices)
{
    std::vector<size_t> sizes;
    for (const auto& v : voices)
        sizes.push_back (v.size());
    return sizes;
}
} // namespace

TEST (NoteJoin, SmartVoicesFollowTheChordTones)
{
    using Curve = std::vector<std::pair<double, double>>;
    NoteSequence sequence;
    // C-E-G then D-F-A, given in a shuffled order.
    const auto ids = addAll (sequence, { { 65, 1, 1 }, { 60, 0, 1 }, { 69, 1, 1 }, { 64, 0, 1 }, { 67, 0, 1 }, { 62, 1, 1 } });
    JoinSettings smart;
    const auto joined = joinNotesBySettings (sequence, ids, smart);
    EXPECT_EQ (joined.size(), 3u);
    EXPECT_EQ (joinedList (sequence), (std::vector<Joined> { { 60, 0, 2, Curve { { 0, 0 }, { 0.25, 0 }, { 0.5, 2 }, { 1, 2 } } },
                                                            { 64, 0, 2, Curve { { 0, 0 }, { 0.25, 0 }, { 0.5, 1 }, { 1, 1 } } },
                                                            { 67, 0, 2, Curve { { 0, 0 }, { 0.25, 0 }, { 0.5, 2 }, { 1, 2 } } } }));

    // Plain makes one note of all six.
    NoteSequence plain;
    const auto plainIds = addAll (plain, { { 60, 0, 1 }, { 64, 0, 1 }, { 62, 1, 1 }, { 65, 1, 1 } });
    JoinSettings one;
    one.smartVoices = false;
    EXPECT_EQ (joinNotesBySettings (plain, plainIds, one).size(), 1u);
    EXPECT_EQ (plain.getNotes().size(), 1u);
}

TEST (NoteJoin, VoiceSplittingTable)
{
    const auto notes = [] (const std::vector<std::tuple<int, double, double>>& list)
    {
        std::vector<NoteData> out;
        for (const auto& [number, start, length] : list)
            out.push_back (noteAt (number, start, length));
        sortForJoin (out);
        return out;
    };
    // A four-note chord after a triad: the extra tone starts a fourth voice.
    const auto four = splitJoinVoices (notes ({ { 60, 0, 1 }, { 64, 0, 1 }, { 67, 0, 1 }, { 60, 1, 1 }, { 64, 1, 1 }, { 67, 1, 1 }, { 72, 1, 1 } }));
    EXPECT_EQ (voiceSizes (four), (std::vector<size_t> { 2, 2, 2, 1 }));
    EXPECT_EQ (four[3].front().noteNumber, 72);
    // The chord window runs from its first note: 0, 0.015 and 0.03 are two chords.
    const auto window = splitJoinVoices (notes ({ { 60, 0, 1 }, { 64, 0.015, 1 }, { 67, 0.03, 1 } }));
    EXPECT_EQ (voiceSizes (window), (std::vector<size_t> { 1, 1, 1 })) << "the third note overlaps both voices";
    // A voice still sounding is not eligible; one that ended long ago is.
    const auto gap = splitJoinVoices (notes ({ { 60, 0, 1 }, { 61, 5, 1 } }));
    EXPECT_EQ (voiceSizes (gap), (std::vector<size_t> { 2 }));
    // The pitch decides: a descending line and a rising one cross without swapping voices.
    const auto lines = splitJoinVoices (notes ({ { 60, 0, 1 }, { 72, 0, 1 }, { 59, 1, 1 }, { 73, 1, 1 } }));
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].back().noteNumber, 59);
    EXPECT_EQ (lines[1].back().noteNumber, 73);
    // Derived seeds differ per voice.
    EXPECT_NE (joinVoiceSeed (42, 0), joinVoiceSeed (42, 1));
    EXPECT_NE (joinVoiceSeed (42, 0), 42u);
}

// The roll's join: one undo step, the selection the results, a lone voice keeping its id, and the
// sketch's transition length (the view record) used by the join.
TEST (NoteJoin, JoiningTheSelectionOnTheRoll)
{
    rollrig::RollRig rig;
    const int c = rig.addNote (60, 0.0, 1.0);
    const int e = rig.addNote (64, 1.0, 1.0);
    const int lone = rig.addNote (90, 0.0, 0.5);
    rig.tick();
    auto& values = rig->getViewValues();
    values.joinLength = 1.0;
    values.joinSmart = true;
    rig->getState().selection.noteIds = { c, e, lone };
    const int depth = rig.sequence.getUndoDepth();
    rig->joinSelectedNotes();
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    const auto notes = rig.sequence.getNotes();
    ASSERT_EQ (notes.size(), 2u);
    const auto joined = std::find_if (notes.begin(), notes.end(), [] (const NoteData& n) { return n.noteNumber == 60; });
    ASSERT_NE (joined, notes.end());
    using Curve = std::vector<std::pair<double, double>>;
    EXPECT_EQ (pointsOf (joined->pitchPoints), (Curve { { 0, 0 }, { 0.5, 4 }, { 1, 4 } })) << "the slide takes the whole beat";
    EXPECT_TRUE (rig.sequence.findNote (lone)) << "a lone note keeps its id";
    EXPECT_EQ (rig->getState().selection.noteIds, (std::set<int> { joined->id, lone }));
    EXPECT_EQ (rig->getState().selection.primaryNoteId, joined->id);

    // One selected: nothing, no undo step.
    rig->getState().selection.clear();
    rig->getState().selection.noteIds = { lone };
    rig->joinSelectedNotes();
    EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
    rig.sequence.undo();
    EXPECT_EQ (rig.sequence.getNotes().size(), 3u);
}

// Joining selected pitch points on the roll: a merge within a note, the Plain bridge across two
// notes (an automatic end point ignored), and the note join otherwise; one undo step each.
TEST (PointJoin, MergeBridgeAndNoteJoinTable)
{
    using Curve = std::vector<std::pair<double, double>>;
    {
        SCOPED_TRACE ("three points of one note become one at their mean, selected");
        rollrig::RollRig rig;
        const int id = rig.addNote (60, 0.0, 2.0);
        rig.sequence.setPitchPoints (id, { { 0.0, 0.0 }, { 0.2, 1.0 }, { 0.4, 2.0 }, { 0.6, 6.0 }, { 1.0, 0.0 } });
        rig.tick();
        rig->getMouse().selectedPoints = { { id, 1 }, { id, 2 }, { id, 3 } };
        const int depth = rig.sequence.getUndoDepth();
        rig->joinSelectedPoints();
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
        EXPECT_EQ (pointsOf (rig.sequence.findNote (id)->pitchPoints), (Curve { { 0, 0 }, { 0.4, 3 }, { 1, 0 } }));
        EXPECT_EQ (rig->getMouse().selectedPoints, (std::set<std::pair<int, int>> { { id, 1 } }));
    }
    for (const bool autoEnd : { false, true })
    {
        SCOPED_TRACE (autoEnd ? "bridge past an automatic end point" : "bridge C4 to D4 in Plain mode");
        rollrig::RollRig rig;
        const int a = rig.addNote (60, 0.0, 1.0);
        const int b = rig.addNote (62, 2.0, 1.0);
        std::vector<PitchPoint> lane { { 0.0, 0.0 }, { 0.5, 0.0 } };
        if (autoEnd)
        {
            PitchPoint end;
            end.time = 1.0;
            end.autoEndPoint = true;
            lane.push_back (end);
        }
        rig.sequence.setPitchPoints (a, lane);
        rig.sequence.setPitchPoints (b, { { 0.5, 0.0 }, { 1.0, 0.0 } });
        rig.tick();
        rig->getViewValues().joinSmart = false;
        rig->getMouse().selectedPoints = { { a, 1 }, { b, 0 } };
        const int depth = rig.sequence.getUndoDepth();
        rig->joinSelectedPoints();
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
        const auto notes = rig.sequence.getNotes();
        ASSERT_EQ (notes.size(), 1u);
        const auto& n = notes.front();
        EXPECT_EQ (n.noteNumber, 60);
        EXPECT_DOUBLE_EQ (n.startBeat, 0.0);
        EXPECT_DOUBLE_EQ (n.lengthBeats, 3.0);
        // A's point at beat 0.5 and B's at 2.5: the bridge at beat 1.5, half-way to D4.
        EXPECT_EQ (pointsOf (n.pitchPoints), (Curve { { 0, 0 }, { 0.5, 1 }, { 1, 2 } }));
        EXPECT_EQ (rig->getState().selection.noteIds, std::set<int> { n.id });
        EXPECT_EQ (rig->getMouse().selectedPoints, (std::set<std::pair<int, int>> { { n.id, 1 } }));
        rig.sequence.undo();
        EXPECT_EQ (rig.sequence.getNotes().size(), 2u);
    }
    for (const bool smart : { true, false })
    {
        SCOPED_TRACE (smart ? "Smart mode joins the owning notes" : "not a last/first pair joins the owning notes");
        rollrig::RollRig rig;
        const int a = rig.addNote (60, 0.0, 1.0);
        const int b = rig.addNote (62, 1.0, 1.0);
        rig.sequence.setPitchPoints (a, { { 0.0, 0.0 }, { 0.5, 0.0 }, { 1.0, 0.0 } });
        rig.sequence.setPitchPoints (b, { { 0.0, 0.0 }, { 1.0, 0.0 } });
        rig.tick();
        rig->getViewValues().joinSmart = smart;
        rig->getMouse().selectedPoints = { { a, smart ? 2 : 1 }, { b, 0 } };
        const int depth = rig.sequence.getUndoDepth();
        rig->joinSelectedPoints();
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth + 1);
        const auto notes = rig.sequence.getNotes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_DOUBLE_EQ (notes.front().lengthBeats, 2.0);
        EXPECT_NEAR (evaluatePitchPoints (notes.front().pitchPoints, 1.0), 2.0, 1e-9) << "the note join's slide to D";
        EXPECT_TRUE (rig->getMouse().selectedPoints.empty());
    }
    {
        SCOPED_TRACE ("one point: nothing");
        rollrig::RollRig rig;
        const int a = rig.addNote (60, 0.0, 1.0);
        rig.sequence.setPitchPoints (a, { { 0.0, 0.0 }, { 1.0, 0.0 } });
        rig->getMouse().selectedPoints = { { a, 0 } };
        const int depth = rig.sequence.getUndoDepth();
        rig->joinSelectedPoints();
        EXPECT_EQ (rig.sequence.getUndoDepth(), depth);
    }
}

// The Join key with the point tool runs the point join.
TEST (PointJoin, TheJoinKeyWithThePointToolJoinsPoints)
{
    rollrig::RollRig rig;
    const int id = rig.addNote (60, 0.0, 2.0);
    rig.sequence.setPitchPoints (id, { { 0.0, 0.0 }, { 0.25, 2.0 }, { 0.75, 4.0 }, { 1.0, 0.0 } });
    rig.tick();
    rig->getState().currentTool = 1;
    rig->getState().selection.noteIds = { id };
    rig->getMouse().selectedPoints = { { id, 1 }, { id, 2 } };
    EXPECT_TRUE (rig.key (juce::KeyPress ('j', 0, 'j')));
    EXPECT_EQ (rig.sequence.findNote (id)->pitchPoints.size(), 3u);
    EXPECT_NEAR (rig.sequence.findNote (id)->pitchPoints[1].value, 3.0, 1e-12);
}

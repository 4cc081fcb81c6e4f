/*
 * The tests ask the hit-test functions what lies at a pixel and compare the answer with a
 * hand-worked distance. Most build a view, an empty selection and a few notes, bundle them into a
 * Scene and probe just inside and just outside a limit. A miss comes back as -1, and a hit as a
 * note id or as a pair of note id and point or segment index. The HoverGeometry tests instead call
 * the hover functions directly, with plain values and counting callbacks in place of a window.
 * Probe positions come from the view's own conversions, so the expectations don't depend on its
 * zoom or scroll.
 */
#include "model/CurveEvaluation.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/mouse/HoverGeometry.h"
#include "pianoroll/paint/NoteHitTests.h"
#include "pianoroll/HitFixtures.h"

#include <gtest/gtest.h>

using namespace quillotone;
using namespace quillotone::notehits;

// The queries the hover and the press ask of the notes: reaches, tolerances and what shadows what.
namespace
{
    using hitfix::note;
    using hitfix::point;
    using hitfix::view;

    // Half a row is added to what pitchToY returns, so a probe starts at mid-row and its offsets
    // are true distances from a flat curve.
    float centreY (const RollView& v, double pitch) { return v.pitchToY (pitch) + v.getRowHeight() * 0.5f; }
} // namespace

TEST (HoverQueries, PointReachNarrowsBetweenCloseNeighboursAndGrowsWithTheInterfaceScale)
{
    // All lie on one horizontal line, so distances are differences in x. Left and right are 10 px
    // from mid: 0.4 x 10 = 4 is under the floor of 5 x scale, which gives 5, 10 and 15, the last
    // cut to 12. Far is 90 px away: 36, also cut to 12.
    const juce::Point<float> left (0, 0), mid (10, 0), right (20, 0), far (100, 0);
    struct Case
    {
        const char* name;
        // Null means that there is no neighbour on that side, as at either end of a curve.
        const juce::Point<float>* previous;
        const juce::Point<float>* next;
        float scale, radius;
    } cases[] = {
        {"a lone point", nullptr, nullptr, 1.0f, 12.0f},
        {"neighbours 10 px away: 4 raised to 5", &left, &right, 1.0f, 5.0f},
        {"at scale 2 the floor is 10", &left, &right, 2.0f, 10.0f},
        {"at scale 3 the cap of 12 holds", &left, &right, 3.0f, 12.0f},
        {"a far neighbour: 0.4 x 90 capped", nullptr, &far, 1.0f, 12.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (pointHitRadius (12.0f, c.previous, mid, c.next, c.scale), c.radius) << c.name;

    // Through the note: a lone point is found 11 px away, a crowded one not 6 px away.
    const auto v = view();
    RollSelection sel;
    auto lone = note (1, 64, 1.0, 4.0);
    // A point's first value is a fraction of the note's length, so 0.5 of four beats from beat 1
    // puts it at beat 3.
    lone.pitchPoints = {point (0.5, 0.0)};
    NoteSequence::NoteList notes{lone};
    const auto at = pitchPointPosition (v, lone, 0);
    EXPECT_EQ (hitTestNote ({v, sel, notes}, at.x + 11.0f, at.y), std::make_pair (1, 0));
    // Exactly 12 px already misses: the limit itself is outside the reach.
    EXPECT_EQ (hitTestNote ({v, sel, notes}, at.x + 12.0f, at.y).first, -1);

    // Half a beat holds three points, so neighbours are a quarter beat apart.
    auto crowded = note (2, 70, 1.0, 0.5);
    crowded.pitchPoints = {point (0.0, 0.0), point (0.5, 0.0), point (1.0, 0.0)};
    NoteSequence::NoteList close{crowded};
    const auto m = pitchPointPosition (v, crowded, 1);
    // Under 15 px apart the reach stays below 0.4 x 15 = 6, which makes the miss at 6 px certain.
    // The hit at 4 px rests on the floor of 5.
    ASSERT_LT (m.getDistanceFrom (pitchPointPosition (v, crowded, 0)), 15.0f) << "neighbours close enough to narrow the reach";
    // Probed vertically, so the pointer moves no closer to either neighbour on this flat curve.
    EXPECT_EQ (hitTestNote ({v, sel, close}, m.x, m.y - 4.0f).second, 1);
    EXPECT_EQ (hitTestNote ({v, sel, close}, m.x, m.y - 6.0f).first, -1);
}

TEST (HoverQueries, ACurveBadgeShadowsItsNotesPointsAndSegments)
{
    const auto v = view();
    auto n = note (3, 64, 1.0, 1.0);
    n.pitchPoints = {point (0.0, 0.0), point (1.0, 0.0)};
    RollSelection sel;
    NoteSequence::NoteList notes{n};
    juce::Rectangle<float> badge, hit;
    EXPECT_FALSE (getCurveBadgeRects ({v, sel, notes}, n, badge, hit)) << "only a current or selected note shows one";
    // Selecting the note is all that changes between the refused badge and the granted one.
    sel.noteIds = {3};
    const Scene scene{v, sel, notes};
    ASSERT_TRUE (getCurveBadgeRects (scene, n, badge, hit));

    // The badge is a row plus 2 px, at most 24; the hit area pads it to 28 px high, with at least
    // 4 px on each side. A 10 px row gives a badge of 12 and a pad of 8, so 28 high; a 30 px row
    // gives 24 and 4, so 32 high.
    const float s = std::min (v.getRowHeight() + 2.0f, 24.0f), pad = std::max ((28.0f - s) / 2.0f, 4.0f);
    EXPECT_FLOAT_EQ (badge.getX(), v.beatToX (2.0) + 12.0f);
    EXPECT_FLOAT_EQ (badge.getWidth(), s);
    EXPECT_NEAR (badge.getCentreY(), centreY (v, 64), 1e-3);
    // The left margin is 1 px and the right one the full pad, because the note's end point lies on
    // the left and needs that room.
    EXPECT_EQ (hit, juce::Rectangle<float> (badge.getX() - 1.0f, badge.getY() - pad, s + pad + 1.0f, s + 2.0f * pad));
    EXPECT_EQ (hitTestCurveBadge (scene, badge.getCentreX(), badge.getCentreY()), 3);
    EXPECT_EQ (hitTestCurveBadge (scene, hit.getRight(), badge.getCentreY()), -1) << "right edge outside";

    // The end point sits 12 px left of the badge, inside the point's reach but also inside the hit
    // area where the hit area begins: there the badge wins.
    const auto end = pitchPointPosition (v, n, 1);
    // The badge starts 12 px after the end point and its hit area 1 px earlier, so this probe is
    // 11.5 px from the point, within the 12 px reach of an uncrowded one.
    EXPECT_EQ (hitTestNote (scene, hit.getX() + 0.5f, end.y).first, -1);
    EXPECT_EQ (hitTestCurveSegment (scene, hit.getX() + 0.5f, end.y).first, -1);
    EXPECT_EQ (hitTestNote (scene, end.x + 2.0f, end.y), std::make_pair (3, 1)) << "outside the badge the point is hit";
}

TEST (HoverQueries, CurvesAreFoundWithinTwelvePixelsAndNotesAlongTheirCurve)
{
    const auto v = view();
    RollSelection sel;
    auto bent = note (4, 60, 2.0, 4.0);
    bent.pitchPoints = {point (0.0, 0.0), point (1.0, 4.0)};
    auto other = note (5, 60, 2.0, 4.0);
    other.pitchPoints = {point (0.0, 0.0), point (1.0, 4.0)};
    // The twin covers the same pixels, so a query that counted ghosted notes would have two
    // candidates at equal distance.
    other.ghosted = true;
    NoteSequence::NoteList notes{bent, other};
    const Scene scene{v, sel, notes};
    const float x = v.beatToX (4.0);
    // The offset is read from the note at the same beat as x instead of being assumed to be half
    // of 4 semitones, so the expectation holds whatever shape the curve has between its points.
    const float y = centreY (v, 60) + v.pitchSpanToPixels (60.0, bent.pitchOffsetAt (4.0));

    EXPECT_EQ (hitTestCurveSegment (scene, x, y + 6.0f), std::make_pair (4, 0)) << "ghosted notes are not curves to grab";
    EXPECT_EQ (hitTestCurveSegment (scene, x, y + 30.0f).first, -1);
    EXPECT_EQ (hitTestCurveSegment (scene, v.beatToX (6.0) + 1.5f, centreY (v, 64)).first, 4) << "2 px past the end still counts";

    // The body of a curved note follows its curve within max (8, row / 2).
    const float tolerance = std::max (8.0f, v.getRowHeight() / 2.0f);
    EXPECT_EQ (findNoteIdAt (scene, x, y + tolerance - 0.5f, false), 4);
    // The last argument limits the search to the body. Just past the tolerance a pointer may still
    // be within the 12 px curve reach: a tolerance of 9 puts it at 10.5.
    EXPECT_EQ (findNoteIdAt (scene, x, y + tolerance + 1.5f, false, true), -1) << "body only: the curve alone, vertically";
    // Three tolerances are at least 24 px, beyond the curve reach too, so this misses without the
    // body-only argument.
    EXPECT_EQ (findNoteIdAt (scene, x, y + 3.0f * tolerance, false), -1);
    EXPECT_TRUE (isOnNoteOrCurve (v, bent, v.beatToX (6.0), centreY (v, 64), true)) << "the end is inside the span";
    // Half a pixel past the end is out here, whereas hitTestCurveSegment still accepted 1.5 px
    // past it.
    EXPECT_FALSE (isOnNoteOrCurve (v, bent, v.beatToX (6.0) + 0.5f, centreY (v, 64), true));
}

TEST (HoverQueries, StartEdgesReachGhostedNotesAndScaleWithTheNote)
{
    auto v = view();
    RollSelection sel;
    auto ghost = note (6, 64, 1.0, 4.0);
    ghost.ghosted = true;
    NoteSequence::NoteList notes{ghost};
    const Scene scene{v, sel, notes};
    const float sx = v.beatToX (1.0), sy = centreY (v, 64);
    EXPECT_EQ (hitTestNoteStartEdge (scene, sx - 5.5f, sy), 6) << "both sides of the start, ghosted too";
    // With the hit at 5.5 px this brackets the reach of a wide note's start edge between 5.5 and
    // 6.5 px.
    EXPECT_EQ (hitTestNoteStartEdge (scene, sx + 6.5f, sy), -1);
    // The fourth argument decides whether ghosted notes count; the position is the same in both
    // calls.
    EXPECT_EQ (findNoteIdAt (scene, sx + 1.0f, sy, false), -1);
    EXPECT_EQ (findNoteIdAt (scene, sx + 1.0f, sy, true), 6);

    // A narrow note: 0.15 x width, at least 3 px.
    auto narrow = note (7, 64, 1.0, 0.1);
    NoteSequence::NoteList small{narrow};
    const float w = 0.1f * v.getPixelsPerBeat();
    // Makes sure that the 3 px minimum decides: a width under 20 px gives less than 3 from the
    // 0.15 share.
    ASSERT_LT (0.15f * w, 3.0f);
    EXPECT_EQ (hitTestNoteStartEdge ({v, sel, small}, sx - 2.9f, sy), 7);
    EXPECT_EQ (hitTestNoteStartEdge ({v, sel, small}, sx - 3.1f, sy), -1);
}

TEST (HoverQueries, TheSegmentUnderAnLfoIsFoundOnTheRawCurve)
{
    const auto v = view();
    RollSelection sel;
    auto n = note (8, 60, 1.0, 4.0);
    // The raw curve climbs 2 semitones by mid-note and then stays flat, so its second segment runs
    // along row 62.
    n.pitchPoints = {point (0.0, 0.0), point (0.5, 2.0), point (1.0, 2.0)};
    PitchLfo lfo;
    lfo.startTime = 0.5;
    lfo.endTime = 1.0;
    // The generated curve sits a semitone away from the raw one, on row 63, so the two can be told
    // apart under the LFO.
    lfo.generatedPoints = {point (0.5, 3.0), point (1.0, 3.0)};
    n.pitchLfos = {lfo};
    NoteSequence::NoteList notes{n};
    const Scene scene{v, sel, notes};
    const float x = v.beatToX (4.0), raw = centreY (v, 62);
    EXPECT_EQ (hitTestSegmentUnderLfo (scene, x, raw + 3.0f), std::make_pair (8, 1));
    EXPECT_EQ (hitTestSegmentUnderLfo (scene, x, raw + 13.0f).first, -1);

    NoteSequence::NoteList plain{note (9, 60, 1.0, 4.0)};
    EXPECT_EQ (hitTestSegmentUnderLfo ({v, sel, plain}, x, centreY (v, 60)).first, -1);
}

TEST (HoverQueries, PointsInsideTheLfoDialogRangeAreSkipped)
{
    const auto v = view();
    RollSelection sel;
    auto n = note (10, 60, 1.0, 4.0);
    n.pitchPoints = {point (0.0, 0.0), point (0.5, 0.0), point (1.0, 0.0)};
    NoteSequence::NoteList notes{n};
    // The range names the note by id and spans its whole length in the same fractions as the
    // points.
    const LfoDialogRange range{10, 0.0, 1.0};
    const Scene scene{v, sel, notes, 1.0f, &range};
    const auto mid = pitchPointPosition (v, n, 1);
    // A direct hit on the middle point still misses, because 0.5 lies strictly between the range's
    // ends.
    EXPECT_EQ (hitTestNote (scene, mid.x, mid.y).first, -1);
    EXPECT_EQ (hitTestNote (scene, pitchPointPosition (v, n, 0).x, mid.y), std::make_pair (10, 0)) << "the range's own ends stay";
    EXPECT_EQ (hitTestCurveSegment (scene, mid.x, mid.y).first, -1) << "segments inside the range are the dialog's";
}

TEST (HoverGeometry, LeavingTheRollRepaintsOnlyWhatTheHoverLeftBehind)
{
    const auto v = view();
    struct Count
    {
        int all = 0;
        std::vector<juce::Rectangle<int>> areas;
        hover::Repaint repaint()
        {
            // Both callbacks capture this, so the Count must outlive the Repaint it hands out.
            return {[this] { ++all; }, [this] (juce::Rectangle<int> r) { areas.push_back (r); }};
        }
    };

    // Nothing shown: nothing repainted, the tool hint still cleared.
    hover::Decorations quiet;
    quiet.sweepLastPointValid = true;
    Count none;
    int hintClears = 0;
    hover::exitRoll (quiet, v, false, [&] { ++hintClears; }, none.repaint());
    EXPECT_EQ (none.all, 0);
    EXPECT_TRUE (none.areas.empty());
    EXPECT_FALSE (quiet.sweepLastPointValid);
    EXPECT_EQ (hintClears, 1);

    // A hover hint: cleared with one whole repaint.
    hover::Decorations hinted;
    hinted.hoverHintTitle = "Ctrl + drag: select notes";
    Count whole;
    // The hint callback is empty here, so exitRoll has to manage without one.
    hover::exitRoll (hinted, v, false, {}, whole.repaint());
    EXPECT_EQ (whole.all, 1);
    EXPECT_TRUE (hinted.hoverHintTitle.isEmpty());

    // The Perform tool: its row and the 220 x 42 label, nothing else.
    hover::Decorations perform;
    perform.performHoverPitch = 60;
    perform.performLabelX = 300;
    perform.performLabelY = 200;
    Count parts;
    hover::exitRoll (perform, v, true, {}, parts.repaint());
    EXPECT_EQ (parts.all, 0);
    ASSERT_EQ (parts.areas.size(), 2u);
    // The strip starts 2 px above the row and is 5 px taller, which also absorbs the cut to whole
    // pixels. A row of 18 at 100.6 gives 98 to 121 and covers its bottom at 118.6.
    EXPECT_EQ (parts.areas[0], juce::Rectangle<int> (v.keyColumnWidth, (int) (v.noteNumberToY (60) - 2.0f), v.width - v.keyColumnWidth,
                                                     (int) v.getRowHeight() + 5));
    // The label is drawn beside its anchor: 300 + 8 and 200 - 20.
    EXPECT_EQ (parts.areas[1], juce::Rectangle<int> (308, 180, 220, 42));
    EXPECT_EQ (perform.performHoverPitch, hover::kNone);
    EXPECT_EQ (perform.performLabelX, hover::kNone);
}

TEST (HoverGeometry, TheLaneHintNamesAPointWithinTenPixelsAndTheCurveWithinTwelve)
{
    const auto v = view();
    const juce::Rectangle<float> lane (46, 400, 900, 100);
    auto n = note (1, 60, 1.0, 4.0);
    n.pressurePoints = {point (0.0, 0.2), point (1.0, 0.8)};
    const float x0 = v.beatToX (1.0), y0 = expressionValueToY (0.2, lane);
    juce::String hint;
    // The call may still return true, since at 10 px the curve's wider reach can supply a hint.
    // What must not appear is the point's text, and && reads the hint only after the call has
    // filled it.
    EXPECT_FALSE (hover::updateLaneHoverHint (v, lane, x0 + 10.0f, y0, n, 1, hint) && hint.startsWith ("Drag")) << "10 px: no point";
    hint = {};
    EXPECT_TRUE (hover::updateLaneHoverHint (v, lane, x0 + 9.9f, y0, n, 1, hint));
    EXPECT_EQ (hint, "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu");

    // Beat 3 is halfway through a note from beat 1 to 5, hence the curve's value at 0.5.
    const float mx = v.beatToX (3.0), my = expressionValueToY (evaluateUnitCurve (n.pressurePoints, 0.5), lane);
    hint = {};
    // The curve's limit is inclusive, unlike the point's: 12 px counts and 12.5 doesn't.
    EXPECT_TRUE (hover::updateLaneHoverHint (v, lane, mx, my + 12.0f, n, 1, hint));
    EXPECT_EQ (hint, "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point");
    hint = {};
    EXPECT_FALSE (hover::updateLaneHoverHint (v, lane, mx, my + 12.5f, n, 1, hint));
    EXPECT_FALSE (hover::updateLaneHoverHint (v, lane, mx, my, n, 2, hint)) << "the slide lane has no points";
}

TEST (HoverGeometry, OfTwoCandidatesAtOneDistanceTheOneFacingThePointerWins)
{
    const juce::Point<float> p (100, 100);
    hover::Candidate best;
    // Both 5 px away; the first's reference lies away from the pointer, the second's towards it.
    hover::pickCandidateByDirection (best, 1, 0, {105, 100}, {115, 100}, p, 12.0f);
    hover::pickCandidateByDirection (best, 2, 0, {95, 100}, {85, 100}, p, 12.0f);
    // The score is three times the cosine between the directions to the reference and to the
    // pointer, less the distance. Here both directions agree, so 3 - 5 = -2; opposite directions
    // give -3 - 5 = -8.
    hover::pickCandidateByDirection (best, 3, 0, {100, 105}, {100, 95}, p, 12.0f);
    EXPECT_EQ (best.id, 3);
    EXPECT_FLOAT_EQ (best.score, 3.0f - 5.0f);

    hover::Candidate tie;
    hover::pickCandidateByDirection (tie, 1, 0, {105, 100}, {105, 100}, p, 12.0f); // no direction: cos 0
    // Both candidates score 0 - 5 = -5, so a later one has to be strictly better to take over.
    hover::pickCandidateByDirection (tie, 2, 1, {95, 100}, {95, 100}, p, 12.0f);
    EXPECT_EQ (tie.id, 1) << "equal scores keep the earlier";
    hover::pickCandidateByDirection (tie, 4, 0, {112, 100}, {100, 100}, p, 12.0f);
    EXPECT_EQ (tie.id, 1) << "at the radius: not offered";
}

TEST (HoverGeometry, AHoverHintWithNewTextsWaits500MillisecondsAndTheSameTextsOnlyMove)
{
    hover::HoverHint h;
    int clears = 0;
    const auto clear = [&clears] { ++clears; };
    // The hint starts with empty texts, so the first call counts as a change and sets 1000 + 500.
    hover::setHoverHint (h, {10, 10, 50, 20}, "Segment", "Alt+Drag", "", 1000.0, clear);
    EXPECT_EQ (clears, 1);
    EXPECT_DOUBLE_EQ (h.showAtMs, 1500.0);
    hover::setHoverHint (h, {30, 10, 50, 20}, "Segment", "Alt+Drag", "", 1200.0, clear);
    EXPECT_EQ (clears, 1) << "the same texts: only the rectangle";
    // If a move restarted the wait, a pointer in steady motion would never see the hint.
    EXPECT_DOUBLE_EQ (h.showAtMs, 1500.0);
    EXPECT_EQ (h.rect.getX(), 30.0f);
    hover::setHoverHint (h, {30, 10, 50, 20}, "Point", "", "", 1300.0, clear);
    EXPECT_EQ (clears, 2);
    EXPECT_DOUBLE_EQ (h.showAtMs, 1800.0);
}

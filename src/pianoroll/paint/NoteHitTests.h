#pragma once

#include "model/NoteSequence.h"
#include "pianoroll/core/RollSelection.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <utility>

// The hit tests that share the note painter's geometry: what a press or the hover finds is what
// the painter drew there. The mouse code reaches them through the roll. Message thread.
namespace quillotone::notehits
{
    // The pitch points of one note between which the LFO dialog previews an LFO: points strictly
    // inside (t0, t1), each bound tightened by 0.0001, are not hit.
    struct LfoDialogRange
    {
        int noteId = -1;
        double t0 = 0.0, t1 = 0.0;
        bool contains (int id, double t) const noexcept { return id == noteId && t > t0 + 0.0001 && t < t1 - 0.0001; }
    };

    // The view, the selection and the roll's local notes a test looks at.
    struct Scene
    {
        const RollView& view;
        const RollSelection& selection;
        const NoteSequence::NoteList& notes;
        float uiScale = 1.0f;
        const LfoDialogRange* lfoRange = nullptr; // while the LFO dialog previews a range
    };

    // Whether a note's pitch curve is drawn: pitch points, or a pitch LFO with generated points.
    bool hasDrawnCurve (const NoteData& n) noexcept;

    // Whether (x, y) is on the note: inside its span (both ends included), on its row when flat; a
    // curved note within max (8, row / 2) of its curve or, unless bodyOnly, of its point polyline.
    bool isOnNoteOrCurve (const RollView&, const NoteData&, float x, float y, bool bodyOnly);

    // The note under (x, y) (isOnNoteOrCurve). Ghosted notes only when includeGhosted. Ties: the
    // current note, then selected over unselected, the later start, the higher note number, the
    // shorter length, the later place in the list. -1 none.
    int findNoteIdAt (const Scene&, float x, float y, bool includeGhosted, bool bodyOnly = false);

    // Where a pitch point's marker is drawn (auto end points at the curve's value).
    juce::Point<float> pitchPointPosition (const RollView&, const NoteData&, int index);
    // A pitch point's reach: maxRadius without neighbours, else min (max (0.4 x the nearer
    // neighbour's distance, 5 x uiScale), maxRadius).
    float pointHitRadius (float maxRadius, const juce::Point<float>* previous, juce::Point<float> point,
                          const juce::Point<float>* next, float uiScale = 1.0f) noexcept;

    // The first pitch point of the note within its pointHitRadius (maxRadius) of (x, y), skipping
    // points inside the LFO dialog range; nothing inside the note's curve badge. (id, index) or (-1, -1).
    std::pair<int, int> hitTestPitchPointsOfNote (const Scene&, const NoteData&, float x, float y, float maxRadius = 12.0f);

    // The pitch point under (x, y): current and selected unghosted notes first, then the other
    // unghosted notes; (note id, point index) or (-1, -1).
    std::pair<int, int> hitTestNote (const Scene&, float x, float y, float maxRadius = 12.0f);

    // The note whose start edge holds (x, y): within clamp (0.15 x width, 3, 6) px of the start,
    // on its row (flat) or within half a row of its curve's start; current and selected notes
    // first, ghosted notes included; -1 none.
    int hitTestNoteStartEdge (const Scene&, float x, float y);

    // The selected note whose end-point arrowhead hit area holds (x, y), as the notes pass draws it
    // (only while a current note exists); -1 none.
    int hitTestEndHandle (const Scene&, const RollState&, float x, float y);

    // The pitch-curve segment passing nearest (x, y) within `reach` px (hitTestCurveSegment).
    std::pair<int, int> hitTestPitchCurve (const Scene&, float x, float y, float reach = 5.0f);

    // The curve segment whose sampled curve passes nearest (x, y), below `reach` px: unghosted notes
    // with two or more points, not under their curve badge, segments the LFO dialog range overlaps
    // skipped; each segment in min (max (length / 4, 40), 200) + 1 samples. (note id, first point) or (-1, -1).
    std::pair<int, int> hitTestCurveSegment (const Scene&, float x, float y, float reach = 12.0f);

    // The pitch segment a pitch LFO covers nearest (x, y) (sampled on the raw point curve), below 12 px.
    std::pair<int, int> hitTestSegmentUnderLfo (const Scene&, float x, float y);

    // The curve badge after the end of a current or selected curved note: badge (s = min (row + 2, 24)
    // square 12 px past the end, centred on the curve's end) and the hit area around it. False when
    // the note shows none.
    bool getCurveBadgeRects (const Scene&, const NoteData&, juce::Rectangle<float>& badge, juce::Rectangle<float>& hit);
    // The first note in list order whose badge hit area holds (x, y); -1 none.
    int hitTestCurveBadge (const Scene&, float x, float y);

    // The pitch point of `noteId` whose Bezier handle end lies within 11 px; -1 none. inHandle
    // tells which of its two handles.
    int hitTestBezierHandle (const Scene&, int noteId, float x, float y, bool& inHandle);
    // The handle end drawn under (x, y), as the handle painter shows them (selected points and the
    // hovered segment's ends, with the Pencil, Point, Brush or Stamp tool), the current note first:
    // (note id, point index) or (-1, -1).
    std::pair<int, int> hitTestShownBezierHandle (const Scene&, const RollState&, const std::set<std::pair<int, int>>& selectedPoints,
                                                  float x, float y, bool& inHandle);

    // The link badge of a smart copy: a 20 px square ending 4 px left of the note's start, 10 px
    // above and below the start of its curve. The first unghosted grouped note hit; -1 none, and
    // none below 8 px per beat.
    juce::Rectangle<float> smartCopyBadge (const RollView&, const NoteData&);
    int hitTestSmartCopyBadge (const Scene&, float x, float y);

    // Whether an unghosted note already sounds at (pitch, beat): its exact pitch within half a
    // pitch step (0.5 semitone on 12 steps, else 6 / divisions, less 1e-6), its span holding the
    // beat, and flat or bent by at most 1 semitone there.
    bool isCoveredByNote (const NoteSequence::NoteList&, double pitch, double beat, int divisions = 12);

    // The grip of a current or selected curved note: a = the drawn grip left of its first pitch
    // point, b = the grip grown by 4 px, the area a press grabs. False when the note shows none.
    bool getNoteMoveHandleRects (const Scene&, const NoteData&, juce::Rectangle<float>& a, juce::Rectangle<float>& b);

    // Earliest and latest beat, lowest and highest pitch over the selected pitch points; all 0
    // when none is selected.
    struct PointBox
    {
        double earliestBeat = 0.0, latestBeat = 0.0, lowestPitch = 0.0, highestPitch = 0.0;
    };
    PointBox getPointBoxBounds (const NoteSequence::NoteList&, const std::set<std::pair<int, int>>& selectedPoints);

} // namespace quillotone::notehits

#pragma once

#include "model/PitchPoint.h"

#include <cstdint>
#include <utility>
#include <vector>

// A stop of a note's custom colour gradient (kept only with three or more stops).
struct ColourStop
{
    float position = 0.0f;    // 0..1 along the note
    std::uint32_t colour = 0; // ARGB

    bool operator== (const ColourStop&) const = default;
};

// A stop of a custom expression gradient.
struct ExprGradientStop
{
    float position = 0.0f;
    std::uint32_t colour = 0xFFFFFFFF; // ARGB; white when a stored stop carries no colour

    bool operator== (const ExprGradientStop&) const = default;
};

// An LFO over a span of the pitch curve. Times are fractions of the note; values are semitones.
// generatedPoints (in note time) replace the pitch points over the span when the curve is evaluated.
struct PitchLfo
{
    double startTime = 0.0;
    double endTime = 1.0;
    double startValue = 0.0; // offset of the line the LFO oscillates around, at the start
    double endValue = 0.0;
    int startAnchor = -1; // index of the pitch point at startTime, -1 = none
    int endAnchor = -1;
    double cycles = 2.0;
    double depth = 2.0; // semitones
    bool tied = true;   // the span follows its anchor points
    bool perpendicular = false;
    int speedMode = 0; // 0 free, 1 whole cycles, 2 keep the cycle count
    bool extended = false;
    std::vector<PitchPoint> shapePoints;     // one cycle, time = phase 0..1
    std::vector<PitchPoint> depthPoints;     // envelope across the span, time 0..1
    std::vector<PitchPoint> speedPoints;     // rate factors across the span, time 0..1
    std::vector<PitchPoint> generatedPoints; // the generated curve, in note time

    // The two parts of an LFO whose span holds note time s, for the halves of a cut note (see
    // NoteSplit.h). Their curves are left empty for the caller to generate.
    std::pair<PitchLfo, PitchLfo> splitAt (double s, double leftScale, double rightScale) const;

    bool operator== (const PitchLfo&) const = default;
};

// An LFO over a span of one expression lane (0 pressure, 1 slide, 2 pan).
struct ExprLfo
{
    int lane = 0;
    double startTime = 0.0;
    double endTime = 1.0;
    double startValue = 0.5;
    double endValue = 0.5;
    int startAnchor = -1;
    int endAnchor = -1;
    double cycles = 2.0;
    double depth = 2.0;
    bool tied = true;
    bool perpendicular = false;
    bool extended = false;
    std::vector<PitchPoint> shapePoints;
    std::vector<PitchPoint> depthPoints;
    std::vector<PitchPoint> speedPoints;
    std::vector<PitchPoint> generatedPoints; // replace the lane's points over the span

    // As PitchLfo::splitAt; expression LFOs always run free.
    std::pair<ExprLfo, ExprLfo> splitAt (double s, double leftScale, double rightScale) const;

    bool operator== (const ExprLfo&) const = default;
};

// How a chopped note is cut. Positions and ranges are fractions of the chop range
// [rangeStart, rangeEnd], which is a fraction of the note.
struct ChopSettings
{
    struct SliceRange
    {
        double start = 0.0;
        double end = 0.0;

        bool operator== (const SliceRange&) const = default;
    };

    int mode = 0;       // 0: slices between cut positions; above 0: sliceRanges when not empty
    int sliceCount = 4; // what the chop tools cut the range into
    double gap = 0.1;   // silent fraction at the end of every slice
    bool followCurve = true;
    std::vector<PitchPoint> speedPoints;    // kept for the chop tools
    std::vector<PitchPoint> velocityPoints; // velocity scale per slice position
    std::vector<PitchPoint> gapPoints;      // gap scale per slice position
    std::vector<double> cutPositions;       // ascending; n positions make n-1 slices
    std::vector<SliceRange> sliceRanges;    // explicit slices (rhythm mode)
    double rhythmLength = 4.0;
    double rhythmRate = 1.0;
    double rangeStart = 0.0;
    double rangeEnd = 1.0;
    int rangeStartAnchor = -1; // index of the pitch point at rangeStart, -1 = none
    int rangeEndAnchor = -1;

    bool operator== (const ChopSettings&) const = default;
};

// One note. A plain value: copies are independent (snapshots, undo steps, the roll's copies), a
// moved-from note keeps its scalars and is left with empty lists. Curve times are fractions of the note.
struct NoteData
{
    static constexpr double kMinLengthBeats = 0.015625; // shortest note an edit leaves (1/64 beat)

    int noteNumber = 60;
    double microPitch = 0.0; // semitones, -0.5..+0.5
    double startBeat = 0.0;
    double lengthBeats = 1.0;
    int velocity = 100;
    std::vector<PitchPoint> pitchPoints;    // semitones relative to noteNumber; empty = flat
    std::vector<PitchPoint> pressurePoints; // 0..1
    std::vector<PitchPoint> slidePoints;    // 0..1
    std::vector<PitchPoint> panPoints;      // 0..1, 0.5 = centre
    bool pressureEdited = false;
    bool slideEdited = false;
    bool panEdited = false;
    int releaseVelocity = 64;
    double referenceEndBeat = -1.0;   // runtime: above 0, the play engine ends the note here
    double referenceStartBeat = -1.0; // runtime: 0 or above, curves are evaluated from this beat
    int id = 0;                       // unique within a sequence; handed out by the sequence
    bool ghosted = false;
    bool solo = false;
    bool customColours = false;
    std::uint32_t colourA = 0xFF22C55E;
    int outputChannel = 0; // 0..15
    std::uint32_t colourB = 0xFF16A34A;
    bool designDefault = false;
    int exprColourMode = 0;   // 0..7, 0 = off
    int exprGradientMode = 0; // -1 = custom stop list
    std::vector<ExprGradientStop> exprGradientStops;
    std::vector<ColourStop> colourStops;
    int exprCCLane = -1;          // id of the CC lane that drives the expression colour, -1 = none
    float lineWidth = -1.0f;      // negative = default width
    int stackGroup = 0;           // unison group, 0 = none
    bool pendingSimplify = false; // runtime: recorded curves wait for record simplification
    float opacity = 1.0f;
    bool pointColourOn = false;
    std::uint32_t pointColour = 0xFFFBBF24;
    std::vector<PitchLfo> pitchLfos; // non-overlapping spans
    std::vector<ExprLfo> exprLfos;   // non-overlapping within one lane
    bool chopOn = false;
    ChopSettings chop;

    NoteData() = default;
    NoteData (const NoteData&) = default;
    NoteData& operator= (const NoteData&) = default;
    NoteData (NoteData&&) noexcept = default; // takes the lists, leaving the source's empty
    NoteData& operator= (NoteData&&) noexcept = default;
    ~NoteData() = default;

    bool operator== (const NoteData&) const = default;

    double endBeat() const noexcept { return startBeat + lengthBeats; }
    // Where playback ends the note: referenceEndBeat when the player set one, else its own end.
    double playedEndBeat() const noexcept { return referenceEndBeat > 0.0 ? referenceEndBeat : endBeat(); }

    // Repairs the anchor indices of the pitch LFOs and of the chop (when on) after the pitch points
    // changed: a valid matching anchor stays, a stale one is searched again within 0.001 of its time,
    // and a pair that does not come out ordered is dropped. Pairs that are both unset stay unset.
    void relinkLfoAnchors();

    // The note's curves at an absolute beat, evaluated from referenceStartBeat when it is set and
    // clamped to the note; LFO generated curves override the lanes over their spans.
    double pitchOffsetAt (double beat) const noexcept;
    double pressureAt (double beat) const noexcept; // 1.0 when there is no pressure lane and no LFO
    double slideAt (double beat) const noexcept;    // 0.5 when there is no slide lane and no LFO
    double panAt (double beat) const noexcept;      // 0.5 when there is no pan lane and no LFO

    // Semitones of the note as played without its curve.
    double exactPitch() const noexcept { return static_cast<double> (noteNumber) + microPitch; }
    // The lowest and highest offset (semitones, 0 included) of the pitch points' values and of the
    // pitch LFOs' generated curves: how far the drawn curve can reach from the note's row.
    std::pair<double, double> pitchOffsetRange() const noexcept;

    // Curve upkeep after points were inserted, moved, re-sorted or re-timed (see NoteCurveEditing.cpp).
    // Finds the pitch LFO and chop anchors again by time after the pitch points were replaced.
    void reanchorLfos();
    // Moves every LFO span (and the chop range) onto its anchor points and carries its curve along.
    void syncLfosToAnchors();
    // Gives every trailing auto end point the value of the last ordinary point, at time 1.
    void fixAutoEndPoints();
    // Maps pitch LFO and chop anchors through oldToNew (indexed by old point index).
    void remapAnchorIndices (const std::vector<int>& oldToNew);
    // Unanchored chop range: clamp ((t - offset) * scale, 0, 1).
    void remapChopRange (double offset, double scale);
    // Re-times all curves after the note's edges moved: t -> clamp ((t - offset) * scale, 0, 1).
    void remapCurveTimes (double offset, double scale);

    // Expression-lane points sitting on the note's edges, counted before a resize and put back on
    // the edges after it (pressure, slide, pan).
    struct PinnedLaneEnds
    {
        int startCount[3] = {0, 0, 0};
        int endCount[3] = {0, 0, 0};
    };
    PinnedLaneEnds countPinnedLaneEnds() const;
    void restorePinnedLaneEnds (const PinnedLaneEnds& pinned);

    // Expression lane by number: 0 pressure, 1 slide, anything else pan.
    std::vector<PitchPoint>& expressionLane (int lane) noexcept;
    const std::vector<PitchPoint>& expressionLane (int lane) const noexcept;

    // The pitch curve at note-relative time u (clamped to 0..1), with the LFO override.
    double pitchOffsetAtFraction (double u) const noexcept;

    // Whether the pitch curve between note-relative times t0 and t1 is a straight line within
    // tolerance semitones (no handles bend it, no LFO curve overlaps it).
    bool isPitchSpanLinear (double t0, double t1, double tolerance) const noexcept;

private:
    double fractionAt (double beat) const noexcept;
    double expressionAt (int lane, const std::vector<PitchPoint>& points, double emptyValue,
                         double beat) const noexcept;
};

/*
 * Turns a note with a chop setting into separate pieces: an optional lead-in, the slices inside
 * the chop range with their gaps, and an optional tail. Expansion writes pieces with negative
 * derived ids into a caller's reusable list and leaves the source notes as they are. Baking builds
 * notes with design fields and sampled curves, then puts them in the source's place in the
 * sequence under its mutex. Positions use two scales: fractions of the whole note, and fractions
 * of the chop range, in which cuts and slice ranges are stored.
 */
#include "model/ChopNotes.h"

#include "model/CurveEvaluation.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
    constexpr double kMinPiece = 0.001;
    constexpr double kLinearTolerance = 0.005;
    constexpr int kTailOffset = kChopIdBlock - 1;

    bool hasStableBlock (int noteId) noexcept
    {
        return noteId >= 1 && noteId <= kMaxStableChopNoteId;
    }

    // Ids of one expansion: stable per-note blocks, and a running count below the overflow base for
    // what does not fit in them.
    class DerivedIds
    {
    public:
        int leadIn (int noteId) noexcept { return hasStableBlock (noteId) ? chopLeadInId (noteId) : next(); }
        int tail (int noteId) noexcept { return hasStableBlock (noteId) ? chopTailId (noteId) : next(); }
        // Takes the slice index, not a count of written pieces, so a stable slice id stays the
        // same when another slice is skipped as too short.
        int slice (int noteId, std::size_t k) noexcept
        {
            if (hasStableBlock (noteId) && k < static_cast<std::size_t> (kMaxChopSlicesWithStableIds))
                return chopSliceId (noteId, static_cast<int> (k));
            return next();
        }

    private:
        int next() noexcept
        {
            // 2^30 - 1 numbers below the base before it would wrap; no expansion holds that many.
            const int id = -(kChopOverflowIdBase + overflowCount);
            overflowCount = overflowCount + 1 < kChopOverflowIdBase ? overflowCount + 1 : 0;
            return id;
        }

        int overflowCount = 0;
    };

    double clampTo (double x, double lo, double hi) noexcept
    {
        // Written as a negation so that NaN ends up at lo; std::clamp would pass it through.
        if (!(x > lo))
            return lo;
        return x < hi ? x : hi;
    }

    bool hasPitchCurve (const NoteData& n) noexcept
    {
        return !n.pitchPoints.empty() || !n.pitchLfos.empty();
    }

    int scaledVelocity (int velocity, double scale) noexcept
    {
        // The result never drops below 1, since a MIDI note-on with velocity 0 means note-off.
        // Velocity 100 with scale 0.5 gives 50, and with scale 0 gives 1.
        const long v = std::lround (velocity * clampTo (scale, 0.0, 1.0));
        return static_cast<int> (std::clamp<long> (v, 1, 127));
    }

    PitchPoint plainPoint (double time, double value) noexcept
    {
        PitchPoint p;
        p.time = time;
        p.value = value;
        return p;
    }

    int expansionSampleCount (double w) noexcept
    {
        // A quarter of a note gets 32 steps; anything narrower than a sixteenth still gets 8.
        return std::clamp (static_cast<int> (w * 128.0), 8, 256);
    }

    // Pitch of a piece over the note fractions t0..t1: a straight line when the source is straight
    // there (or when the caller asks for one), else n + 1 samples. Writes into existing storage.
    void fillPiecePitch (const NoteData& source, std::vector<PitchPoint>& out, double t0, double t1, bool sampled,
                         int n)
    {
        out.clear();
        if (!sampled)
        {
            out.push_back (plainPoint (0.0, source.pitchOffsetAtFraction (t0)));
            out.push_back (plainPoint (1.0, source.pitchOffsetAtFraction (t1)));
            return;
        }
        out.reserve (static_cast<std::size_t> (n) + 1);
        for (int i = 0; i <= n; ++i)
        {
            // Point times run from 0 to 1 within the piece. For t0 0.25, t1 0.75 and n 64, sample
            // 32 has f 0.5 and reads the source at 0.5.
            const double f = static_cast<double> (i) / n;
            out.push_back (plainPoint (f, source.pitchOffsetAtFraction (t0 + f * (t1 - t0))));
        }
    }

    // A lane of the expansion re-timed to t0..t1 with straight-line end values.
    void extractLaneRange (const std::vector<PitchPoint>& points, double t0, double t1, std::vector<PitchPoint>& out)
    {
        out.clear();
        if (t1 - t0 < 0.0001)
            return;
        const double fallback = points.empty() ? 0.0 : points.back().value;
        out.push_back (plainPoint (0.0, chopLinearValueAt (points, t0, fallback)));
        // Points within 0.001 of either end are left out, because the end values added here
        // already stand for them. For a range of 0.2 to 0.6, a point at 0.3 lands at (0.3 - 0.2) /
        // 0.4 = 0.25.
        for (const auto& p : points)
            if (p.time > t0 + 0.001 && p.time < t1 - 0.001)
                out.push_back (plainPoint (clampTo ((p.time - t0) / (t1 - t0), 0.0, 1.0), p.value));
        out.push_back (plainPoint (1.0, chopLinearValueAt (points, t1, fallback)));
    }

    void fillExpansionLanes (const NoteData& source, NoteData& piece, double t0, double t1)
    {
        if (!source.pressurePoints.empty())
            extractLaneRange (source.pressurePoints, t0, t1, piece.pressurePoints);
        if (!source.slidePoints.empty())
            extractLaneRange (source.slidePoints, t0, t1, piece.slidePoints);
        if (!source.panPoints.empty())
            extractLaneRange (source.panPoints, t0, t1, piece.panPoints);
    }

    // Turns an output element into a default note that keeps the storage of its four curve lists,
    // so sampling into it again does not allocate.
    void resetKeepingCurves (NoteData& slot)
    {
        // The lists are moved out first because assigning a default note would replace them.
        // Clearing a vector keeps its capacity, which is what gets handed back.
        auto pitch = std::move (slot.pitchPoints);
        auto pressure = std::move (slot.pressurePoints);
        auto slide = std::move (slot.slidePoints);
        auto pan = std::move (slot.panPoints);
        slot = NoteData{};
        pitch.clear();
        pressure.clear();
        slide.clear();
        pan.clear();
        slot.pitchPoints = std::move (pitch);
        slot.pressurePoints = std::move (pressure);
        slot.slidePoints = std::move (slide);
        slot.panPoints = std::move (pan);
    }

    // The scalar fields every expanded piece takes from its source.
    void copyPlaybackFields (const NoteData& source, NoteData& piece) noexcept
    {
        // Start, length, id and curves are set by expandChopped, and the chop settings are left
        // out, so a piece doesn't carry its source's chop.
        piece.noteNumber = source.noteNumber;
        piece.microPitch = source.microPitch;
        piece.velocity = source.velocity;
        piece.releaseVelocity = source.releaseVelocity;
        piece.ghosted = source.ghosted;
        piece.solo = source.solo;
        piece.outputChannel = source.outputChannel;
        piece.pressureEdited = source.pressureEdited;
        piece.slideEdited = source.slideEdited;
        piece.panEdited = source.panEdited;
    }

    // Fills a list from a given index, overwriting elements that exist and appending once they run
    // out. This lets repeated expansions reuse the storage of earlier results. Until finish cuts
    // the list at the written count, elements left from a longer earlier result remain behind it.
    class ExpansionWriter
    {
    public:
        ExpansionWriter (std::vector<NoteData>& o, bool prepare, std::size_t from = 0)
            : preparing (prepare), out (o), count (from)
        {
        }

        std::size_t written() const noexcept { return count; }

        void copy (const NoteData& n)
        {
            if (count < out.size())
                out[count] = n;
            else
                out.push_back (n);
            ++count;
        }

        // The reference holds only until the next copy or piece call, as appending may move the
        // whole list.
        NoteData& piece (const NoteData& source)
        {
            if (count < out.size())
                resetKeepingCurves (out[count]);
            else
                out.emplace_back();
            NoteData& p = out[count++];
            copyPlaybackFields (source, p);
            return p;
        }

        void finish() { out.resize (count); }

        // Set while a buffer is being prepared off the audio thread: pieces then reserve room for
        // the most their interval can need, so later edits of gaps and curves fit in place.
        bool preparing = false;

    private:
        std::vector<NoteData>& out;
        std::size_t count = 0;
    };

    // Room for a piece over an interval of width w of its source: the largest sampled pitch and the
    // source's lane points plus the two end values.
    void reserveForInterval (const NoteData& source, NoteData& piece, double w)
    {
        if (hasPitchCurve (source))
            piece.pitchPoints.reserve (static_cast<std::size_t> (expansionSampleCount (w)) + 1);
        piece.pressurePoints.reserve (source.pressurePoints.size() + 2);
        piece.slidePoints.reserve (source.slidePoints.size() + 2);
        piece.panPoints.reserve (source.panPoints.size() + 2);
    }

    // Writes the pieces of one note in time order. The caller must have ruled out settings with
    // too few cuts. Piece bounds are fractions of the note and become beats through its length: a
    // range start of 0.25 on a 4-beat note gives a lead-in of 1 beat.
    void expandChopped (const NoteData& n, ExpansionWriter& writer, DerivedIds& ids)
    {
        const ChopSettings& c = n.chop;
        const double rs = c.rangeStart, re = c.rangeEnd, span = re - rs;
        const double length = n.lengthBeats, start = n.startBeat;
        const bool pitched = hasPitchCurve (n);

        if (rs > kMinPiece)
        {
            NoteData& p = writer.piece (n);
            p.startBeat = start;
            p.lengthBeats = rs * length;
            p.id = ids.leadIn (n.id);
            if (writer.preparing)
                reserveForInterval (n, p, rs);
            if (pitched)
                fillPiecePitch (n, p.pitchPoints, 0.0, rs, !n.isPitchSpanLinear (0.0, rs, kLinearTolerance),
                                expansionSampleCount (rs));
            fillExpansionLanes (n, p, 0.0, rs);
        }

        const std::size_t slices = chopSliceCount (c);
        for (std::size_t k = 0; k < slices; ++k)
        {
            const auto [a, b] = chopSliceAt (c, k);
            if (b - a < kMinPiece)
                continue;
            // The slice centre as a fraction of the chop range, the scale used here to read the
            // gap and velocity curves. With a range of 0.2 to 0.8 and a slice of 0.2 to 0.5, the
            // centre 0.35 gives 0.15 / 0.6 = 0.25. A range too narrow to divide by uses the
            // middle.
            const double pos = span > 0.001 ? ((a + b) / 2.0 - rs) / span : 0.5;
            // The gap is taken off the end, so the slice start doesn't move. A slice of width 0.3
            // with gap 0.25 keeps 0.225.
            const double len = (1.0 - effectiveChopGap (c, pos)) * (b - a);
            // Checked again after the gap, since a gap close to 1 can leave next to nothing of a
            // wide slice.
            if (len < kMinPiece)
                continue;
            const double e = a + len;

            NoteData& p = writer.piece (n);
            p.startBeat = start + a * length;
            p.lengthBeats = len * length;
            if (!c.velocityPoints.empty())
                p.velocity = scaledVelocity (n.velocity, chopLinearValueAt (c.velocityPoints, pos, 1.0));
            p.id = ids.slice (n.id, k);
            // Reserves for the width before the gap is taken off, so closing the gap later needs
            // no more room.
            if (writer.preparing)
                reserveForInterval (n, p, b - a);
            if (pitched)
            {
                // Without followCurve the slice gets a straight line between the pitches at its
                // two ends, whatever the source does in between.
                const bool sampled = c.followCurve && !n.isPitchSpanLinear (a, e, kLinearTolerance);
                fillPiecePitch (n, p.pitchPoints, a, e, sampled, expansionSampleCount (e - a));
            }
            fillExpansionLanes (n, p, a, e);
        }

        if (re < 0.999)
        {
            NoteData& p = writer.piece (n);
            p.startBeat = start + re * length;
            p.lengthBeats = (1.0 - re) * length;
            p.id = ids.tail (n.id);
            if (writer.preparing)
                reserveForInterval (n, p, 1.0 - re);
            if (pitched)
                fillPiecePitch (n, p.pitchPoints, re, 1.0, !n.isPitchSpanLinear (re, 1.0, kLinearTolerance),
                                expansionSampleCount (1.0 - re));
            fillExpansionLanes (n, p, re, 1.0);
        }
    }

    // ---- Baking ----

    void copyDesignFields (const NoteData& source, NoteData& piece)
    {
        // The id stays unset until bakeChop assigns one. Release velocity and the edited flags
        // come from fillSliceLanes instead.
        piece.noteNumber = source.noteNumber;
        piece.microPitch = source.microPitch;
        piece.velocity = source.velocity;
        piece.ghosted = source.ghosted;
        piece.solo = source.solo;
        piece.customColours = source.customColours;
        piece.colourA = source.colourA;
        piece.outputChannel = source.outputChannel;
        piece.colourB = source.colourB;
        piece.colourStops = source.colourStops;
        piece.exprColourMode = source.exprColourMode;
        piece.exprGradientMode = source.exprGradientMode;
        piece.exprGradientStops = source.exprGradientStops;
        piece.exprCCLane = source.exprCCLane;
        piece.designDefault = source.designDefault;
        piece.pointColourOn = source.pointColourOn;
        piece.pointColour = source.pointColour;
        piece.lineWidth = source.lineWidth;
    }

    // Lead-in or tail of a bake over the note fractions t0..t1.
    NoteData makeBakedEdge (const NoteData& source, double t0, double t1)
    {
        NoteData piece;
        copyDesignFields (source, piece);
        piece.startBeat = source.startBeat + t0 * source.lengthBeats;
        piece.lengthBeats = (t1 - t0) * source.lengthBeats;
        if (hasPitchCurve (source))
            fillPiecePitch (source, piece.pitchPoints, t0, t1, !source.isPitchSpanLinear (t0, t1, kLinearTolerance),
                            chopBakeSampleCount (source, t1 - t0));
        fillSliceLanes (source, piece, t0, t1);
        return piece;
    }

    // The first match in list order wins, and both ends of an LFO count as covered. An LFO without
    // generated points is passed over, so the drawn lane shows through.
    const ExprLfo* laneLfoCovering (const NoteData& source, int lane, double t) noexcept
    {
        for (const auto& lfo : source.exprLfos)
            if (lfo.lane == lane && !lfo.generatedPoints.empty() && lfo.startTime <= t && t <= lfo.endTime)
                return &lfo;
        return nullptr;
    }

    // An LFO replaces the drawn curve inside its span instead of adding to it; outside, the drawn
    // points apply.
    double laneValueAt (const NoteData& source, const std::vector<PitchPoint>& points, int lane, double t) noexcept
    {
        if (const auto* lfo = laneLfoCovering (source, lane, t))
            return evaluateUnitCurve (lfo->generatedPoints, t);
        return evaluateUnitCurve (points, t);
    }

    std::vector<PitchPoint>& laneOf (NoteData& n, int lane) noexcept
    {
        return lane == 0 ? n.pressurePoints : (lane == 1 ? n.slidePoints : n.panPoints);
    }

    const std::vector<PitchPoint>& laneOf (const NoteData& n, int lane) noexcept
    {
        return lane == 0 ? n.pressurePoints : (lane == 1 ? n.slidePoints : n.panPoints);
    }

    // Lets a lane without drawn points still be baked when an LFO alone shapes it.
    bool hasLaneLfo (const NoteData& source, int lane) noexcept
    {
        return std::any_of (source.exprLfos.begin(), source.exprLfos.end(),
                            [lane] (const ExprLfo& l) { return l.lane == lane && !l.generatedPoints.empty(); });
    }
} // namespace

// ---- Ids ----

int chopLeadInId (int noteId) noexcept
{
    // 0 stands for no stable id. The range check comes before the multiplication, so only ids that
    // own a block are multiplied.
    return hasStableBlock (noteId) ? -(noteId * kChopIdBlock) : 0;
}

int chopTailId (int noteId) noexcept
{
    return hasStableBlock (noteId) ? -(noteId * kChopIdBlock + kTailOffset) : 0;
}

// Within a note's block, offset 0 is the lead-in, the slices follow from 1, and the last offset is
// the tail. For note 5 and block size B, the lead-in is -5B, slice 2 is -(5B + 3) and the tail is
// -(6B - 1).
int chopSliceId (int noteId, int sliceIndex) noexcept
{
    if (!hasStableBlock (noteId) || sliceIndex < 0 || sliceIndex >= kMaxChopSlicesWithStableIds)
        return 0;
    return -(noteId * kChopIdBlock + 1 + sliceIndex);
}

// Integer division drops the offset inside the block, so each piece of a note leads back to the
// same id. Ordinary positive ids and overflow ids give 0, because neither holds a source note.
int chopSourceNoteId (int derivedId) noexcept
{
    if (derivedId > -kChopIdBlock || derivedId <= -kChopOverflowIdBase)
        return 0;
    return -derivedId / kChopIdBlock;
}

// ---- Slices ----

std::size_t chopSliceCount (const ChopSettings& chop) noexcept
{
    // Explicit ranges need mode 1 or higher and at least one entry; otherwise neighbouring cuts
    // bound the slices, so 5 cuts make 4. buildChopPieces and chopSliceAt repeat this condition
    // and must change along with it.
    if (chop.mode >= 1 && !chop.sliceRanges.empty())
        return chop.sliceRanges.size();
    return chop.cutPositions.size() < 2 ? 0 : chop.cutPositions.size() - 1;
}

bool chopHasTooFewCuts (const ChopSettings& chop) noexcept
{
    if (chop.mode >= 1 && !chop.sliceRanges.empty())
        return false;
    return chop.cutPositions.size() < 2;
}

// Does no bounds check: k must be below chopSliceCount. Maps range fractions to note fractions, so
// with a range of 0.2 to 0.8 the cuts 0 and 0.25 become 0.2 and 0.35.
ChopSlice chopSliceAt (const ChopSettings& chop, std::size_t k) noexcept
{
    const double rs = chop.rangeStart, span = chop.rangeEnd - chop.rangeStart;
    double x, y;
    if (chop.mode >= 1 && !chop.sliceRanges.empty())
    {
        x = chop.sliceRanges[k].start;
        y = chop.sliceRanges[k].end;
    }
    else
    {
        x = chop.cutPositions[k];
        y = chop.cutPositions[k + 1];
    }
    return {x * span + rs, y * span + rs};
}

// Outside the points the nearest end value holds, and an empty list gives 0, not noSegment.
// Between (0.2, 0) and (0.6, 1), x = 0.3 gives 0.25.
double chopLinearValueAt (const std::vector<PitchPoint>& points, double x, double noSegment) noexcept
{
    if (points.empty())
        return 0.0;
    if (x <= points.front().time)
        return points.front().value;
    if (points.size() == 1 || x >= points.back().time)
        return points.back().value;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        if (a.time <= x && x <= b.time)
        {
            // Avoids dividing by a span of almost zero where two points share a time.
            if (std::abs (b.time - a.time) < 0.0001)
                return a.value;
            return a.value + (b.value - a.value) * (x - a.time) / (b.time - a.time);
        }
    }
    // Reached when no neighbouring pair encloses x, as with NaN.
    return noSegment;
}

// The gap curve only scales the base gap down: gap 0.5 with a curve value of 0.5 gives 0.25. Fewer
// than two curve points mean the base gap applies as it is.
double effectiveChopGap (const ChopSettings& chop, double pos) noexcept
{
    if (chop.gapPoints.size() < 2)
        return chop.gap;
    return chop.gap * clampTo (chopLinearValueAt (chop.gapPoints, pos, 1.0), 0.0, 1.0);
}

// ---- Expansion ----

namespace
{
    // One id source serves the whole list, so notes that need overflow ids draw from the same
    // count. The reserve is only a first guess, and many slices still grow the list. Input and
    // output must be different lists, since output is overwritten while input is being read.
    template <typename Input> void expandInto (const Input& input, std::vector<NoteData>& output, bool preparing)
    {
        output.reserve (input.size() * 2);
        ExpansionWriter writer (output, preparing);
        DerivedIds ids;

        for (const auto& n : input)
        {
            if (!n.chopOn || chopHasTooFewCuts (n.chop))
                writer.copy (n);
            else
                expandChopped (n, writer, ids);
        }
        writer.finish();
    }
} // namespace

void expandNotesForPlayback (const std::vector<NoteData>& input, std::vector<NoteData>& output)
{
    expandInto (input, output, false);
}

void expandNotesForPlayback (const SharedNoteList& input, std::vector<NoteData>& output)
{
    expandInto (input, output, false);
}

// Tells whether expanding the note may draw from the overflow count, either because its id has no
// block or because it has more slices than a block can number.
bool chopNeedsRunningIds (const NoteData& n) noexcept
{
    if (!n.chopOn || chopHasTooFewCuts (n.chop))
        return false;
    return !hasStableBlock (n.id) || chopSliceCount (n.chop) > static_cast<std::size_t> (kMaxChopSlicesWithStableIds);
}

// Writes from index at, which must not lie beyond the end of output, and returns the number of
// notes written. It doesn't call finish, so older elements behind them remain and the caller must
// keep track of the end. The overflow count starts anew at each call, so ids from it can repeat
// between calls.
std::size_t expandNoteInto (const NoteData& n, std::vector<NoteData>& output, std::size_t at)
{
    ExpansionWriter writer (output, false, at);
    DerivedIds ids;
    if (!n.chopOn || chopHasTooFewCuts (n.chop))
        writer.copy (n);
    else
        expandChopped (n, writer, ids);
    return writer.written() - at;
}

std::vector<NoteData> expandNotes (const std::vector<NoteData>& input)
{
    std::vector<NoteData> out;
    expandInto (input, out, false);
    return out;
}

// Runs a full expansion, so the buffer holds real pieces plus spare capacity. Later expansions
// into the same buffer get that capacity back through resetKeepingCurves.
void prepareExpansionBuffer (const std::vector<NoteData>& input, std::vector<NoteData>& output)
{
    expandInto (input, output, true);
}

// ---- Baking ----

int chopBakeSampleCount (const NoteData& source, double w) noexcept
{
    // The base is 128 samples per whole note, at least 8. A pitch LFO asks for 16 per cycle at the
    // fastest rate: 8 cycles over half the note are a rate of 16, so a piece of width 0.5 wants 16
    // * 0.5 * 16 = 128 instead of 64. The cap is 1024 with such an LFO and 256 without.
    const int base = std::max (static_cast<int> (w * 128.0), 8);
    double d = 0.0;
    for (const auto& lfo : source.pitchLfos)
        if (!lfo.generatedPoints.empty())
            d = std::max (d, lfo.cycles / std::max (lfo.endTime - lfo.startTime, 1e-6));
    if (d > 0.0)
    {
        const double wanted = std::ceil (d * w * 16.0);
        // Limited while still a double, because converting a value too large for int is undefined.
        const int fast = wanted > 1024.0 ? 1024 : static_cast<int> (wanted);
        return std::min (std::max (base, fast), 1024);
    }
    return std::min (base, 256);
}

// Bounds a and b are note fractions and g is the part of the slice lost to the gap. Appends one
// note, or nothing when the slice is too short before or after the gap.
void makeChopSliceNote (const NoteData& source, const ChopSettings& chop, double a, double b, double g,
                        std::vector<NoteData>& out)
{
    const double f = (1.0 - g) * (b - a);
    if (f < kMinPiece || b - a < kMinPiece)
        return;
    const double e = a + f;

    NoteData slice;
    copyDesignFields (source, slice);
    slice.startBeat = source.startBeat + a * source.lengthBeats;
    slice.lengthBeats = f * source.lengthBeats;
    if (!chop.velocityPoints.empty())
        slice.velocity = scaledVelocity (source.velocity, chopLinearValueAt (chop.velocityPoints, (a + b) / 2.0, 1.0));

    if (hasPitchCurve (source))
    {
        const bool sampled = chop.followCurve && !source.isPitchSpanLinear (a, e, kLinearTolerance);
        // Samples past the end of the note hold its last value.
        fillPiecePitch (source, slice.pitchPoints, a, e, sampled, chopBakeSampleCount (source, f));
    }
    fillSliceLanes (source, slice, a, e);
    out.push_back (std::move (slice));
}

// A lane with neither points nor an LFO is skipped, so the slice keeps its empty list.
void fillSliceLanes (const NoteData& source, NoteData& slice, double t0, double t1)
{
    for (int lane = 0; lane < 3; ++lane)
    {
        const auto& points = laneOf (source, lane);
        if (!points.empty() || hasLaneLfo (source, lane))
            laneOf (slice, lane) = extractLaneSegment (source, points, lane, t0, t1);
    }
    slice.pressureEdited = source.pressureEdited;
    slice.slideEdited = source.slideEdited;
    slice.panEdited = source.panEdited;
    slice.releaseVelocity = source.releaseVelocity;
}

std::vector<PitchPoint> extractLaneSegment (const NoteData& source, const std::vector<PitchPoint>& points, int lane,
                                            double t0, double t1)
{
    std::vector<PitchPoint> out;
    const bool lfoPresent = hasLaneLfo (source, lane);
    if (points.empty() && !lfoPresent)
        return out;

    // Has a floor because the sparse path divides by it.
    const double w = std::max (t1 - t0, 1e-6);
    // Handles and LFOs bend the curve between points, so copying the points alone would lose the
    // shape. Such lanes are sampled; the others keep their own points.
    const bool dense =
        lfoPresent || std::any_of (points.begin(), points.end(), [] (const PitchPoint& p) { return p.hasHandles(); });

    if (dense)
    {
        double rate = 0.0;
        for (const auto& lfo : source.exprLfos)
            if (lfo.lane == lane && !lfo.generatedPoints.empty())
                rate = std::max (rate, lfo.cycles / std::max (lfo.endTime - lfo.startTime, 1e-6));
        // Takes the larger of 96 samples per note and 10 per LFO cycle, then adds 8. An LFO of 20
        // cycles over half the note has rate 40, so width 0.25 gives max(24, 100) + 8 = 108,
        // within the limits of 12 and 160.
        const double byRate = std::ceil (rate * w * 10.0);
        const double wanted = std::max (std::floor (w * 96.0), byRate) + 8.0;
        const int n = static_cast<int> (clampTo (wanted, 12.0, 160.0));
        out.reserve (static_cast<std::size_t> (n) + 1);
        for (int k = 0; k <= n; ++k)
        {
            const double f = static_cast<double> (k) / n;
            out.push_back (plainPoint (f, laneValueAt (source, points, lane, t0 + f * w)));
        }
        return out;
    }

    out.push_back (plainPoint (0.0, laneValueAt (source, points, lane, t0)));
    for (const auto& p : points)
        if (p.time > t0 + 0.001 && p.time < t1 - 0.001)
            out.push_back (plainPoint (clampTo ((p.time - t0) / w, 0.0, 1.0), p.value));
    out.push_back (plainPoint (1.0, laneValueAt (source, points, lane, t1)));
    return out;
}

// Returns lead-in, slices and tail in time order, with ids still unset. The result is empty when
// the note isn't chopped or has too few cuts.
std::vector<NoteData> buildChopPieces (const NoteData& note)
{
    std::vector<NoteData> pieces;
    if (!note.chopOn || chopHasTooFewCuts (note.chop))
        return pieces;

    const ChopSettings& c = note.chop;
    const double rs = c.rangeStart, re = c.rangeEnd, span = re - rs;

    if (rs > kMinPiece)
        pieces.push_back (makeBakedEdge (note, 0.0, rs));

    const bool ranges = c.mode >= 1 && !c.sliceRanges.empty();
    const std::size_t slices = chopSliceCount (c);
    for (std::size_t k = 0; k < slices; ++k)
    {
        const double x = ranges ? c.sliceRanges[k].start : c.cutPositions[k];
        const double y = ranges ? c.sliceRanges[k].end : c.cutPositions[k + 1];
        // The centre is taken before mapping to the note, because the gap curve runs over the chop
        // range.
        const double g = effectiveChopGap (c, (x + y) / 2.0);
        makeChopSliceNote (note, c, x * span + rs, y * span + rs, g, pieces);
    }

    if (re < 0.999)
        pieces.push_back (makeBakedEdge (note, re, 1.0));
    return pieces;
}

// Copies the note under the lock, builds the pieces without it, then locks again and applies them
// only if the note still equals the copy. That keeps the slow sampling outside the mutex without
// overwriting an edit made meanwhile. Returns the ids of the new notes.
std::set<int> bakeChop (NoteSequence& sequence, int noteId, const std::function<void()>& beforeApply)
{
    constexpr int kAttempts = 4;
    // Call it only with the mutex held. The second lock needs a fresh search, since the note may
    // have moved or gone in between.
    auto findNote = [&sequence, noteId]()
    {
        return std::find_if (sequence.notes.begin(), sequence.notes.end(),
                             [noteId] (const NoteData& n) { return n.id == noteId; });
    };

    for (int attempt = 0; attempt < kAttempts; ++attempt)
    {
        NoteData copy;
        {
            std::lock_guard<std::mutex> lock (sequence.mutex);
            const auto it = findNote();
            if (it == sequence.notes.end() || !it->chopOn)
                return {};
            copy = *it;
        }
        if (chopHasTooFewCuts (copy.chop))
            return {};

        std::vector<NoteData> pieces = buildChopPieces (copy);
        // Runs without the mutex, which a callback could not lock a second time. It runs once for
        // each attempt that gets this far, even if that attempt then finds the note edited or
        // removed.
        if (beforeApply)
            beforeApply();

        std::lock_guard<std::mutex> lock (sequence.mutex);
        const auto it = findNote();
        if (it == sequence.notes.end())
            return {}; // removed while the pieces were built
        if (!(*it == copy))
            continue; // edited meanwhile: bake what is there now

        sequence.notes.erase (static_cast<std::size_t> (it - sequence.notes.begin()));
        std::set<int> ids;
        for (auto& piece : pieces)
        {
            // Ids are drawn only here, under the lock, so a discarded attempt uses none up.
            piece.id = sequence.nextNoteId++;
            ids.insert (piece.id);
            sequence.notes.push_back (std::move (piece));
        }
        // Comes after the source is out and all pieces are in, so no state in between is
        // published.
        sequence.publishNotes();
        return ids;
    }
    // Every attempt met an edit: the note stays as it is, and no ids are returned.
    return {};
}

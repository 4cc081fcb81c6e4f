/*
 * Turns the notes of a finished extraction into sequence notes ready for insertion.
 * buildExtractPreview walks the result once and, depending on the notes mode, gives a note its
 * extracted curve as pitch points, a flat pitch lane, or a flat lane plus a micro-pitch taken by
 * keptTuningSemitones. Cents become semitones on the way, and note number, velocity and length are
 * forced into range. Nothing is kept between calls, so a caller can rebuild from the same result
 * with another mode or bend range.
 */
#include "extraction/ExtractPreview.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        PitchPoint point (double time, double value)
        {
            PitchPoint p;
            p.time = time;
            p.value = value;
            return p;
        }

        // The curve read as a polyline in its stored order, held flat outside its ends.
        double curveAt (const std::vector<ExtractedPitchPoint>& curve, double t)
        {
            // The curve must not be empty, since front() and back() are read unchecked;
            // keptTuningSemitones returns earlier for an empty one.
            if (t <= curve.front().t)
                return curve.front().cents;
            for (size_t i = 1; i < curve.size(); ++i)
                if (t <= curve[i].t)
                {
                    const auto& a = curve[i - 1];
                    const auto& b = curve[i];
                    // The floor keeps two points at the same time from dividing by zero. With
                    // points at 0.0 (0 cents) and 0.5 (100 cents), t = 0.25 gives 50 cents.
                    const double span = std::max (1e-9, b.t - a.t);
                    return a.cents + (b.cents - a.cents) * std::clamp ((t - a.t) / span, 0.0, 1.0);
                }
            return curve.back().cents;
        }

        void fillEmptyLanes (NoteData& note)
        {
            auto flat = [] (std::vector<PitchPoint>& lane, double v)
            {
                if (lane.empty())
                    lane = {point (0.0, v), point (1.0, v)};
            };
            flat (note.pressurePoints, 1.0);
            flat (note.slidePoints, 0.5);
            flat (note.panPoints, 0.5);
        }
    } // namespace

    int notesModeFor (bool bent, bool keepTuning) noexcept
    {
        // Bent wins over keepTuning, so the tuning choice matters only while the notes are
        // straight.
        return bent ? notesBent : (keepTuning ? notesKeepTuning : notesStraight);
    }

    double keptTuningSemitones (const ExtractedNote& note)
    {
        const auto& curve = note.pitchCurve;
        if (curve.empty())
            return note.centsOffset / 100.0;
        if (curve.size() == 1)
            return curve.front().cents / 100.0;
        std::array<double, 121> samples{};
        // Reads the curve at even steps of 0.005 from 0.2 to 0.8, so a pitch counts by how long it
        // is held and not by how many points describe it.
        for (int k = 0; k <= 120; ++k)
            samples[(size_t)k] = curveAt (curve, 0.2 + 0.6 * k / 120.0);
        // With 121 readings index 60 is the exact middle, and nth_element puts the median there
        // without sorting the rest.
        std::nth_element (samples.begin(), samples.begin() + 60, samples.end());
        return samples[60] / 100.0;
    }

    ExtractPreview buildExtractPreview (const ExtractionResult& result, int notesMode, int bendRangeSemitones)
    {
        ExtractPreview out;
        const int range = std::max (1, bendRangeSemitones);
        const int mode = std::clamp (notesMode, 0, 2);
        out.notes.reserve (result.notes.size());
        for (size_t i = 0; i < result.notes.size(); ++i)
        {
            const auto& x = result.notes[i];
            NoteData note;
            note.noteNumber = std::clamp (x.midiNote, 0, 127);
            note.startBeat = x.startBeat;
            note.lengthBeats = std::max (0.001, x.lengthBeats);
            note.velocity = std::clamp (x.velocity, 1, 127);
            note.microPitch = 0.0;
            if (mode == notesBent && !x.pitchCurve.empty())
            {
                double maxBend = 0.0;
                for (const auto& c : x.pitchCurve)
                {
                    note.pitchPoints.push_back (point (std::clamp (c.t, 0.0, 1.0), c.cents / 100.0));
                    // Tracks the largest distance from the note number in either direction, in
                    // semitones. With a range of 2, a point at -250 cents gives 2.5 and is
                    // reported as 250 against 200.
                    maxBend = std::max (maxBend, std::abs (c.cents / 100.0));
                }
                auto& pts = note.pitchPoints;
                // Clamping can put several points at 0.0 or 1.0; the stable sort keeps those in
                // their extracted order.
                std::stable_sort (pts.begin(), pts.end(), [] (const auto& a, const auto& b) { return a.time < b.time; });
                // The lane has to span the whole note, so the end values are repeated at 0 and 1.
                // A single point at 0.5 becomes three points of equal value.
                if (pts.front().time > 0.0)
                {
                    auto first = pts.front();
                    first.time = 0.0;
                    pts.insert (pts.begin(), first);
                }
                if (pts.back().time < 1.0)
                {
                    auto last = pts.back();
                    last.time = 1.0;
                    pts.push_back (last);
                }
                // Kept as extracted: the user decides whether to split it or widen the range.
                if (maxBend > range + 1e-9)
                    out.warnings.push_back ("note " + std::to_string (i + 1) + " bends " + std::to_string (std::lround (maxBend * 100.0))
                                            + " cents, beyond the receiver's " + std::to_string (range * 100)
                                            + " - kept as extracted; split it or raise the bend range");
            }
            else
            {
                // A note without a curve also lands here in bent mode, and its micro-pitch then
                // stays at 0.
                note.pitchPoints = {point (0.0, 0.0), point (1.0, 0.0)};
                if (mode == notesKeepTuning)
                    note.microPitch = keptTuningSemitones (x);
            }
            fillEmptyLanes (note);
            out.notes.push_back (std::move (note));
        }
        out.warnings.insert (out.warnings.end(), result.warnings.begin(), result.warnings.end());
        return out;
    }
} // namespace quillotone::extract

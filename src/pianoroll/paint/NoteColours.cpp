/*
 * Turns a note's expression values into colours. The note's colour mode picks a source,
 * noteExpressionValueAt reduces it to 0..1 at a beat, and colourAtStops looks that value up in the
 * note's own stops or a preset's. makeNoteExpressionGradient repeats this along the note, and
 * getNoteColourAt samples the result at one place. The inputs from expressionColourInputsFor are
 * built before these calls, which only read them.
 */
#include "pianoroll/paint/NoteColours.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

const std::vector<ExpressionGradientPreset>& expressionGradientPresets()
{
    // Built once on first use, so the returned reference stays valid. Notes refer to a preset by
    // its index here, so reordering or inserting entries would recolour them.
    static const std::vector<ExpressionGradientPreset> presets {
        { "Cool \xe2\x86\x92 Hot", { { 0.0f, 0xFF0066FF }, { 0.25f, 0xFF00CCFF }, { 0.5f, 0xFF22C55E }, { 0.75f, 0xFFFBBF24 }, { 1.0f, 0xFFEF4444 } } },
        { "Ice \xe2\x86\x92 Fire", { { 0.0f, 0xFF0066FF }, { 0.35f, 0xFF00CCFF }, { 0.5f, 0xFFFFFFFF }, { 0.65f, 0xFFFFCC00 }, { 1.0f, 0xFFFF3300 } } },
        { "Neon Pulse", { { 0.0f, 0xFF00FF88 }, { 0.5f, 0xFFFF00FF }, { 1.0f, 0xFF00FF88 } } },
        { "Sunset", { { 0.0f, 0xFF4C1D95 }, { 0.33f, 0xFFEC4899 }, { 0.66f, 0xFFF97316 }, { 1.0f, 0xFFFBBF24 } } },
        { "Ocean", { { 0.0f, 0xFF0C4A6E }, { 0.5f, 0xFF0891B2 }, { 1.0f, 0xFF6EE7B7 } } },
        { "Mono Fade", { { 0.0f, 0xFF1A1A2E }, { 1.0f, 0xFF22C55E } } },
        { "Rainbow", { { 0.0f, 0xFFFF0000 }, { 0.167f, 0xFFFF8800 }, { 0.333f, 0xFFFFFF00 }, { 0.5f, 0xFF00FF00 }, { 0.667f, 0xFF0088FF }, { 0.833f, 0xFF8800FF }, { 1.0f, 0xFFFF0088 } } },
        { "Thermal", { { 0.0f, 0xFF000000 }, { 0.33f, 0xFFCC0000 }, { 0.66f, 0xFFFFCC00 }, { 1.0f, 0xFFFFFFFF } } },
    };
    return presets;
}

juce::Colour colourAtStops (const std::vector<ColourStop>& stops, float position)
{
    if (stops.empty())
        return juce::Colours::white;
    if (position <= stops.front().position)
        return juce::Colour (stops.front().colour);
    for (size_t i = 1; i < stops.size(); ++i)
    {
        const auto& a = stops[i - 1];
        const auto& b = stops[i];
        if (position <= b.position)
        {
            const float span = b.position - a.position;
            // For stops at 0.25 and 0.5, position 0.3 gives 0.05 / 0.25 = 0.2 of the way. Stops
            // closer than 1e-6 take the later colour instead of dividing by almost zero.
            const float f = span > 1e-6f ? (position - a.position) / span : 1.0f;
            return juce::Colour (a.colour).interpolatedWith (juce::Colour (b.colour), std::clamp (f, 0.0f, 1.0f));
        }
    }
    return juce::Colour (stops.back().colour);
}

namespace
{
// The note's own stops when it has any, else its preset's (an unknown index takes the first).
std::vector<ColourStop> stopsOf (const NoteData& n)
{
    if (!n.exprGradientStops.empty())
    {
        std::vector<ColourStop> own;
        own.reserve (n.exprGradientStops.size());
        for (const auto& s : n.exprGradientStops)
            own.push_back ({ s.position, s.colour });
        // colourAtStops needs ascending positions. The stable sort keeps the order of stops that
        // share a position, which decides the colour on each side of a hard edge.
        std::stable_sort (own.begin(), own.end(), [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
        return own;
    }
    const auto& presets = expressionGradientPresets();
    const int index = n.exprGradientMode >= 0 && n.exprGradientMode < (int) presets.size() ? n.exprGradientMode : 0;
    return presets[(size_t) index].stops;
}

double ccValueAt (const NoteData& n, double beat, const ExpressionColourInputs& in)
{
    // 0.5, the middle of the gradient, stands in when no lane is set, found or filled.
    if (n.exprCCLane < 0 || in.ccLanes == nullptr)
        return 0.5;
    for (const auto& lane : *in.ccLanes)
    {
        if (lane.id != n.exprCCLane)
            continue;
        // Generated LFO points replace the lane's own points, and the first LFO that has some
        // wins.
        for (const auto& l : lane.lfos)
            if (!l.generatedPoints.empty())
                return evaluateUnitCurve (l.generatedPoints, beat);
        return lane.points.empty() ? 0.5 : evaluateUnitCurve (lane.points, beat);
    }
    return 0.5;
}
} // namespace

ExpressionColourInputs expressionColourInputsFor (const NoteSequence::NoteList& notes, const NoteSequence::CCLaneList* ccLanes)
{
    ExpressionColourInputs in;
    in.ccLanes = ccLanes;
    // Without a note in pitch mode (3) the scan is skipped and the default range 0..12 stays.
    if (std::none_of (notes.begin(), notes.end(), [] (const NoteData& n) { return n.exprColourMode == 3; }))
        return in;
    // The limits start inverted so that the first pitch read can pull both into place.
    double lo = 127.0, hi = 0.0;
    for (const auto& n : notes)
    {
        if (n.pitchPoints.empty())
        {
            lo = std::min (lo, (double) n.noteNumber);
            hi = std::max (hi, (double) n.noteNumber);
        }
        for (const auto& p : n.pitchPoints)
        {
            lo = std::min (lo, n.noteNumber + p.value);
            hi = std::max (hi, n.noteNumber + p.value);
        }
    }
    // Notes all on pitch 60 would span nothing, so the range becomes 60..72 and they take value 0.
    if (hi - lo < 0.5)
        hi = lo + 12.0;
    in.pitchLow = lo;
    in.pitchHigh = hi;
    return in;
}

double noteExpressionValueAt (const NoteData& n, double beat, const ExpressionColourInputs& in)
{
    double v = 0.5;
    switch (n.exprColourMode)
    {
        case 1: return std::clamp (n.velocity / 127.0, 0.0, 1.0);
        case 2: return std::clamp (n.releaseVelocity / 127.0, 0.0, 1.0);
        case 3:
        {
            double lo = in.pitchLow, hi = in.pitchHigh;
            if (in.pitchBandOn)
            {
                // The band may be given upside down; it is ordered here and kept at least half a
                // semitone wide.
                lo = std::min (in.pitchBandLow, in.pitchBandHigh);
                hi = std::max (std::max (in.pitchBandLow, in.pitchBandHigh), lo + 0.5);
            }
            // With a range of 60..72, pitch 66 gives 6 / 12 = 0.5. Pitches outside the range are
            // clamped on return.
            v = (n.noteNumber + n.pitchOffsetAt (beat) - lo) / std::max (1e-9, hi - lo);
            break;
        }
        case 4: v = n.pressureAt (beat); break;
        case 5: v = n.slideAt (beat); break;
        case 6: v = n.panAt (beat); break;
        case 7: v = ccValueAt (n, beat, in); break;
        default: break;
    }
    return std::clamp (v, 0.0, 1.0);
}

juce::ColourGradient makeNoteExpressionGradient (const NoteData& n, juce::Rectangle<float> r, const ExpressionColourInputs& in)
{
    const auto stops = stopsOf (n);
    const auto colourAt = [&] (double beat) { return colourAtStops (stops, (float) noteExpressionValueAt (n, beat, in)); };
    const float midY = r.getCentreY();
    // Velocity and release velocity don't change along the note, so one sample serves both ends.
    if (n.exprColourMode == 1 || n.exprColourMode == 2)
    {
        const auto c = colourAt (n.startBeat);
        return juce::ColourGradient (c, r.getX(), midY, c, r.getRight(), midY, false);
    }
    // One segment per 6 pixels: a 300 pixel note gets 50, while short notes still get 8 and long
    // ones stop at 128.
    const int segments = std::clamp ((int) (r.getWidth() / 6.0f), 8, 128);
    juce::ColourGradient gradient (colourAt (n.startBeat), r.getX(), midY, colourAt (n.endBeat()), r.getRight(), midY, false);
    for (int i = 1; i < segments; ++i)
    {
        const double t = (double) i / segments;
        gradient.addColour (t, colourAt (n.startBeat + t * n.lengthBeats));
    }
    return gradient;
}

juce::Colour getNoteColourAt (const NoteData& n, double position, const ExpressionColourInputs& in, juce::Colour highlight,
                              juce::Colour themeNote)
{
    // The rectangle is only a sampling aid: 600 wide gives 100 segments, and position is a
    // fraction of it.
    if (n.exprColourMode != 0)
        return makeNoteExpressionGradient (n, { 0.0f, 0.0f, 600.0f, 10.0f }, in).getColourAtPosition (std::clamp (position, 0.0, 1.0));
    if (n.customColours)
        return juce::Colour (n.colourA).interpolatedWith (juce::Colour (n.colourB), 0.5f);
    return highlight.interpolatedWith (themeNote, 0.5f);
}

} // namespace quillotone

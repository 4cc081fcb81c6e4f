/*
 * Paints temporary layers over the roll's notes: dashed equation previews, outlines of where notes
 * stood before a timing or quantize change, and the bend that notes share where it differs from a
 * note's own. The state comes from NoteOverlays, and the drawing functions return early when their
 * layer has nothing to show. dragGhostSource picks the copies that drawDragGhosts outlines, and
 * sharedBendDeviates decides whether drawSharedBendDeviation paints at all. For the LFO dialog
 * nothing is painted here: lfoPreviewFor finds a note's preview and withLfoPreview builds a
 * changed copy, so the model's note stays as it is.
 */
#include "pianoroll/paint/NoteOverlays.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/paint/CurveHandles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
// createDashedStroke turns the dashes, 4 px long with 3 px gaps, into an outline of their own,
// which is why the result is filled and not stroked.
void fillDashed (juce::Graphics& g, const juce::Path& p, float thickness, juce::Colour c)
{
    if (p.isEmpty())
        return;
    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    juce::PathStrokeType (thickness).createDashedStroke (dashed, p, dashes, 2);
    g.setColour (c);
    g.fillPath (dashed);
}

// The y offset of a curve value from a note's row centre: through the rows when they are folded.
float curveOffset (const RollView& v, double base, double value)
{
    // Folded rows are not evenly spaced by pitch, so the offset is the difference of two looked-up
    // positions. Otherwise it is linear, and negative for upward bends because y grows downwards:
    // value 2 on 16 px rows gives -32.
    return v.foldedRowsActive ? v.pitchToY (base + value) - v.pitchToY (base) : (float) -value * v.getRowHeight();
}
} // namespace

void drawEquationPreviewNotes (juce::Graphics& g, const RollView& v, const NoteOverlays& o, float defaultFraction)
{
    if (!o.equationPreviewOn || o.equationPreviewNotes.empty())
        return;
    const juce::Colour green (0xFF22C55Eu);
    for (const auto& n : o.equationPreviewNotes)
    {
        const auto shape = getNoteShapePath (v, n, defaultFraction);
        if (shape.isEmpty())
            continue;
        g.setColour (green.withAlpha ((juce::uint8) 0x38));
        g.fillPath (shape);
        fillDashed (g, shape, 1.2f, green.withAlpha ((juce::uint8) 0xE6));
    }
}

const std::vector<NoteData>* dragGhostSource (const NoteOverlays& o) noexcept
{
    // An open timing dialog settles the answer: outside mode 0, or without kept copies, the result
    // is null even if quantize copies exist. The pointer refers into o and must not outlive it.
    if (o.adjustTimingOpen)
        return o.adjustTimingMode == 0 && !o.adjustTimingKept.empty() ? &o.adjustTimingKept : nullptr;
    return o.quantizeOpen && !o.quantizeKept.empty() ? &o.quantizeKept : nullptr;
}

void drawDragGhosts (juce::Graphics& g, const RollView& v, const NoteOverlays& o, const NoteSequence::NoteList& notes,
                     juce::Colour accent)
{
    const auto* kept = dragGhostSource (o);
    if (kept == nullptr)
        return;
    const float ppb = v.getPixelsPerBeat(), r = v.getRowHeight();
    g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
    for (const auto& copy : *kept)
    {
        // Copies are matched by id, since the order of the list may have changed. A copy whose
        // note is gone draws nothing.
        const auto it = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == copy.id; });
        if (it == notes.end())
            continue;
        // An outline appears only if the start or length has moved. A change of pitch alone does
        // not bring one up.
        if (std::abs (it->startBeat - copy.startBeat) < 1e-6 && std::abs (it->lengthBeats - copy.lengthBeats) < 1e-6)
            continue;
        const float x = v.beatToX (copy.startBeat), w = (float) copy.lengthBeats * ppb, y = v.pitchToY (copy.exactPitch());
        g.drawRoundedRectangle ({ x, y + 1.0f, w, r - 2.0f }, 2.0f, 1.0f);
    }
}

bool sharedBendDeviates (const RollView& v, const NoteData& n, const NoteSequence::NoteList& sharing)
{
    const float w = (float) n.lengthBeats * v.getPixelsPerBeat();
    // About one sample per 3 px, with at least 12 steps: a 300 px note is checked at 101 beats,
    // both ends included. The first difference above 0.05 ends the search.
    const int count = std::max ((int) (w / 3.0f), 12);
    for (int i = 0; i <= count; ++i)
    {
        const double beat = n.startBeat + n.lengthBeats * i / count;
        if (std::abs (sharedBendOffsetAt (sharing, beat) - ownBendOffsetAt (n, beat)) > 0.05)
            return true;
    }
    return false;
}

void drawSharedBendDeviation (juce::Graphics& g, const RollView& v, const NoteData& n, const NoteSequence::NoteList& sharing,
                              juce::Colour accent)
{
    if (!sharedBendDeviates (v, n, sharing))
        return;
    const juce::Colour c = n.customColours ? juce::Colour (n.colourA) : accent;
    const float rowH = v.getRowHeight(), half = rowH / 2.0f;
    const double base = n.exactPitch();
    const float centre = v.pitchToY (base) + half;
    const float w = (float) n.lengthBeats * v.getPixelsPerBeat();
    // The same sampling as in sharedBendDeviates, so the beat that triggered the drawing is also a
    // vertex of the drawn line. Change both together.
    const int count = std::max ((int) (w / 3.0f), 12);
    juce::Path band, line, upper, lower;
    // The points are kept because the band needs them twice, forwards for its upper edge and
    // backwards for its lower one.
    std::vector<juce::Point<float>> points ((size_t) count + 1);
    for (int i = 0; i <= count; ++i)
    {
        const double beat = n.startBeat + n.lengthBeats * i / count;
        points[(size_t) i] = { v.beatToX (beat), centre + curveOffset (v, base, sharedBendOffsetAt (sharing, beat)) };
    }
    for (int i = 0; i <= count; ++i)
    {
        const auto p = points[(size_t) i];
        if (i == 0)
        {
            band.startNewSubPath (p.x, p.y - half);
            line.startNewSubPath (p);
            upper.startNewSubPath (p.x, p.y - half);
            lower.startNewSubPath (p.x, p.y + half);
        }
        else
        {
            band.lineTo (p.x, p.y - half);
            line.lineTo (p);
            upper.lineTo (p.x, p.y - half);
            lower.lineTo (p.x, p.y + half);
        }
    }
    // Walking back along the lower edge makes the band one closed ring. Going forwards again would
    // cross the shape over itself.
    for (int i = count; i >= 0; --i)
        band.lineTo (points[(size_t) i].x, points[(size_t) i].y + half);
    band.closeSubPath();
    g.setColour (c.withAlpha ((juce::uint8) 0x1F));
    g.fillPath (band);
    fillDashed (g, line, 1.0f, c.withAlpha ((juce::uint8) 0x59));
    fillDashed (g, upper, 1.0f, c.withAlpha ((juce::uint8) 0x33));
    fillDashed (g, lower, 1.0f, c.withAlpha ((juce::uint8) 0x33));
}

void drawSharedBendDeviations (juce::Graphics& g, const RollView& v, const NoteSequence::NoteList& notes, juce::Colour accent)
{
    // Comparing a note samples the whole list at many beats, so the pass is dropped when no
    // unghosted note has pitch points.
    if (std::none_of (notes.begin(), notes.end(), [] (const NoteData& n) { return !n.ghosted && !n.pitchPoints.empty(); }))
        return;
    for (const auto& n : notes)
        if (!n.ghosted)
            drawSharedBendDeviation (g, v, n, notes, accent);
}

const std::vector<PitchLfo>* lfoPreviewFor (const NoteOverlays& o, int noteId)
{
    if (!o.lfoDialogOpen || o.lfoDialogNoteId < 0 || o.lfoPreviewByNote.empty())
        return nullptr;
    const auto it = o.lfoPreviewByNote.find (noteId);
    // The pointer refers to the entry inside o's map, so it holds only as long as that entry does.
    return it == o.lfoPreviewByNote.end() ? nullptr : &it->second;
}

NoteData withLfoPreview (const NoteData& n, const std::vector<PitchLfo>& lfos)
{
    NoteData copy = n;
    // A curve needs two points to span the note, so a flat or single-point note gets a level line
    // from 0 to 1. A single point of value 2 at time 0.3 becomes value 2 at both ends, and a note
    // without points gets 0.
    if (copy.pitchPoints.size() < 2)
    {
        const double value = copy.pitchPoints.empty() ? 0.0 : copy.pitchPoints.front().value;
        PitchPoint a, b;
        a.time = 0.0;
        a.value = value;
        b.time = 1.0;
        b.value = value;
        copy.pitchPoints = { a, b };
    }
    // The preview is added after the note's own LFOs, which stay in effect.
    copy.pitchLfos.insert (copy.pitchLfos.end(), lfos.begin(), lfos.end());
    return copy;
}
} // namespace quillotone

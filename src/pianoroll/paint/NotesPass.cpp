#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/DuplicateMarks.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/JoinMarks.h"
#include "pianoroll/paint/LayerPaintRun.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NoteOverlays.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PointMarkers.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillotone
{
namespace
{
bool hasCurve (const NoteData& n) noexcept { return !n.pitchPoints.empty() || !n.pitchLfos.empty(); }

} // namespace

// In reveal mode while playing only the part left of the playhead is drawn.
bool clipToRevealedSpan (juce::Graphics& g, const RollFrame& f)
{
    if (!f.state.revealMode || !f.playing || f.playheadBeat < 0.0)
        return false;
    const auto a = f.view.getNoteArea();
    const int x = juce::roundToInt (a[0]);
    const int xr = f.view.beatToXInt (f.playheadBeat) - x;
    if (xr < 1)
        return false;
    g.reduceClipRegion (x, juce::roundToInt (a[1]), xr, juce::roundToInt (a[3]));
    return true;
}

// The note area only: notes below its last row stay out of the bottom bar and the expression panel.
void clipToNotes (juce::Graphics& g, const RollFrame& f)
{
    const auto a = f.view.getNoteArea();
    const int top = (int) std::min (a[1], (float) f.view.height);
    const int bottom = (int) std::ceil (std::min (a[1] + a[3], (float) f.view.height));
    g.reduceClipRegion ((int) a[0], top, (int) a[2], std::max (0, bottom - top));
    clipToRevealedSpan (g, f);
}

void notesNear (const RollFrame& f, float left, float right, std::vector<std::uint32_t>& out)
{
    out.clear();
    const auto& v = f.view;
    const double ppb = v.getPixelsPerBeat();
    // A note spanning both ends of a reversed range meets it the other way round.
    if (right < left)
        std::swap (left, right);
    if (!(ppb > 0.0) || !std::isfinite (ppb) || !std::isfinite (left) || !std::isfinite (right))
    {
        // No mapping to beats to trust: every note, as a scan would visit them.
        out.resize (f.model.localNotes.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = (std::uint32_t) i;
        return;
    }
    const double spare = 4.0 / ppb;
    f.model.timeIndex().collect (v.xToBeat (left) - spare, v.xToBeat (right) + spare, out);
}

VisibleNotes gatherVisibleNotes (const RollFrame& f, juce::Rectangle<int> clipBounds)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    // Inside the note area and the clip (24 px wider), flat ones also within 8 rows.
    const auto clip = clipBounds.expanded (24);
    VisibleNotes out;
    std::vector<std::uint32_t> near;
    notesNear (f, std::max (area[0], (float) clip.getX()), std::min (area[0] + area[2], (float) clip.getRight()), near);
    out.unselected.reserve (near.size());
    for (const auto index : near)
    {
        const auto& n = f.model.localNotes[index];
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb;
        if (x + w < area[0] || x > area[0] + area[2] || x + w < (float) clip.getX() || x > (float) clip.getRight())
            continue;
        if (!hasCurve (n))
        {
            const float y = v.pitchToY (n.exactPitch());
            if (y + 8.0f * rowH < (float) clip.getY() || y - 8.0f * rowH > (float) clip.getBottom())
                continue;
        }
        (f.state.selection.isSelected (n.id) ? out.selected : out.unselected).push_back (&n);
    }
    sortForNotePainter (out.unselected);
    sortForNotePainter (out.selected);
    if (f.soloCount > 0)
    {
        moveSoloedNotesLast (out.unselected, out.soloed);
        moveSoloedNotesLast (out.selected, out.soloed);
    }
    return out;
}

void addNoteBodyZones (const RollFrame& f, const VisibleNotes& visible, HitZones& zones)
{
    // In drawing order (later is on top): the note's row span, its edges.
    const auto& v = f.view;
    const auto& notes = f.model.localNotes;
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    for (const auto* list : { &visible.unselected, &visible.selected, &visible.soloed })
        for (const auto* n : *list)
        {
            const float x = v.beatToX (n->startBeat), w = std::max (1.0f, (float) n->lengthBeats * ppb);
            const float y = v.pitchToY (n->exactPitch());
            const int index = (int) (n - notes.data());
            const juce::Rectangle<float> body (x, y, w, rowH);
            zones.add (body, HitRegion::noteBody, index, n->id);
            zones.add (body.withWidth (std::min (6.0f, w * 0.25f)), HitRegion::noteLeftEdge, index, n->id);
            zones.add (body.withLeft (x + w - std::min (6.0f, w * 0.25f)), HitRegion::noteRightEdge, index, n->id);
        }
}

void addEndHandleZones (const RollFrame& f, HitZones& zones)
{
    // The arrowheads of selected bent notes, in model order, while a note is the primary selection.
    if (f.state.selection.primaryNoteId < 0)
        return;
    const auto& notes = f.model.localNotes;
    std::vector<std::uint32_t> selected;
    selectedNoteIndexes (f, selected);
    for (const auto i : selected)
    {
        const auto& n = notes[i];
        EndHandle handle;
        const bool active = f.state.endHandleHoverNote == n.id || f.state.endHandlePressedNote == n.id;
        if (endHandleFor (f.view, n, active, handle))
            zones.add (handle.hitArea, HitRegion::noteEndHandle, (int) i, n.id);
    }
}

void recordNoteZones (const RollFrame& f, HitZones& zones)
{
    addNoteBodyZones (f, gatherVisibleNotes (f, notesClipRect (f)), zones);
    addEndHandleZones (f, zones);
}

// The whole notes layer drawn through the current clip (the layer cache draws it tile by tile, or
// over several frames after a zoom).
void paintNotesDirect (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    LayerPaintRun run;
    run.paintAll (g, f, zones);
}

namespace
{
// The notes being recorded: a body growing to the current beat, a pulsing outline and end bar, and
// the pitch, pressure and slide captured so far.
void drawLiveVoices (juce::Graphics& g, const RollFrame& f)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const float ppb = v.getPixelsPerBeat(), r = v.getRowHeight();
    const auto noteColour = f.noteStyle != nullptr ? f.noteStyle->noteColour : juce::Colour (f.colours.noteDefault);
    const float q = 0.5f + 0.5f * std::sin ((float) f.nowMs * 0.006f);
    for (const auto& voice : *f.liveVoices)
    {
        if (!voice.active || voice.current - voice.start < 0.01)
            continue;
        const float x = v.beatToX (voice.start), w = (float) (voice.current - voice.start) * ppb, y = v.noteNumberToY (voice.note);
        if (x + w < area[0] || x > area[0] + area[2] || y + r < area[1] || y > (float) v.height)
            continue;
        const juce::Rectangle<float> body (x, y + 1.0f, w, r - 2.0f);
        g.setColour (noteColour.withAlpha (0.45f));
        g.fillRoundedRectangle (body, 2.0f);
        g.setColour (juce::Colour (0xFFEF4444u).withAlpha (0.7f * q));
        g.drawRoundedRectangle (body, 2.0f, 1.5f);
        g.setColour (juce::Colour (f.colours.accent).withAlpha (0.7f + 0.3f * q));
        g.fillRect (juce::Rectangle<float> (x + w - 2.0f, y + 1.0f, 2.0f, r - 2.0f));
        const auto lane = [&] (const auto& samples, int count, int minimum, auto toY, juce::Colour colour, float thickness, bool toEnd) {
            if (count < minimum)
                return;
            juce::Path p;
            for (int i = 0; i < count; ++i)
            {
                const juce::Point<float> pt (x + w * samples[(size_t) i].first, toY (samples[(size_t) i].second));
                if (i == 0)
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);
            }
            if (toEnd)
                p.lineTo (x + w, toY (samples[(size_t) count - 1].second));
            g.setColour (colour);
            g.strokePath (p, juce::PathStrokeType (thickness));
        };
        const float mid = y + r / 2.0f;
        lane (voice.pitch, voice.pitchCount, 1, [&] (float off) { return mid + v.pitchSpanToPixels (voice.note, off); },
              noteColour.withAlpha (0.65f), 1.5f, true);
        lane (voice.pressure, voice.pressureCount, 2, [&] (float val) { return mid - 2.0f * r * val; },
              juce::Colour (0xFFF472B6u).withAlpha (0.4f), 1.0f, false);
        lane (voice.slide, voice.slideCount, 2, [&] (float val) { return mid + 2.0f * r * (val - 0.5f); },
              juce::Colour (0xFF60A5FAu).withAlpha ((juce::uint8) 0x66), 1.0f, false);
    }
}
} // namespace

// The layer, then what moves with time over it: the hold ring around a held handle and the notes
// being recorded.
void drawNotes (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    // The pass's decaying peak time, kept while the processor's statistics are on.
    const bool timed = f.notePass != nullptr && f.notePass->performanceStats;
    const double started = timed ? juce::Time::getMillisecondCounterHiRes() : 0.0;
    const struct TimingEnd
    {
        const RollFrame& frame;
        bool timed;
        double started;
        ~TimingEnd()
        {
            if (timed)
            {
                auto& t = frame.notePass->notePassTimeMs;
                t = std::max ((float) (juce::Time::getMillisecondCounterHiRes() - started), t * 0.995f);
            }
        }
    } timingEnd { f, timed, started };

    drawNotesLayer (g, f, zones);
    if (f.liveVoices != nullptr)
    {
        g.saveState();
        clipToNotes (g, f);
        drawLiveVoices (g, f);
        g.restoreState();
        // While notes are being recorded they grow every frame.
        const bool recording = std::any_of (f.liveVoices->begin(), f.liveVoices->end(), [] (const auto& voice) { return voice.active; });
        if (recording && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
    if (const auto ring = holdRingFor (f.view, f.state, f.model.localNotes, f.model.localCcLanes, 0, f.nowMs, f.uiScale))
    {
        g.saveState();
        clipToNotes (g, f);
        drawHoldProgressRing (g, *ring, f.uiScale);
        g.restoreState();
        if (!ring->completed && f.wantsAnotherFrame != nullptr)
            *f.wantsAnotherFrame = true;
    }
}

} // namespace quillotone

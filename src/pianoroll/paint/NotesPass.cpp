#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/DuplicateMarks.h"
#include "pianoroll/paint/GridCache.h"
#include "pianoroll/paint/JoinMarks.h"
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

namespace quillotone
{
namespace
{
NotePaintStyle fallbackStyle;

bool hasCurve (const NoteData& n) noexcept { return !n.pitchPoints.empty() || !n.pitchLfos.empty(); }

} // namespace

// In reveal mode while playing only the part left of the playhead is drawn.
bool clipToRevealedSpan (juce::Graphics& g, const RollFrame& f)
{
    if (!f.state.revealMode || !f.playing || f.playheadBeat < 0.0)
        return false;
    const auto a = f.view.getNoteArea();
    const int x = juce::roundToInt (a[0]);
    const int xr = (int) (f.view.beatToX (f.playheadBeat) - (float) x);
    if (xr < 1)
        return false;
    g.reduceClipRegion (x, juce::roundToInt (a[1]), xr, juce::roundToInt (a[3]));
    return true;
}

namespace
{

void clipToNotes (juce::Graphics& g, const RollFrame& f)
{
    // The note area only: notes below its last row stay out of the bottom bar and the expression panel.
    const auto a = f.view.getNoteArea();
    const int top = (int) std::min (a[1], (float) f.view.height);
    const int bottom = (int) std::ceil (std::min (a[1] + a[3], (float) f.view.height));
    g.reduceClipRegion ((int) a[0], top, (int) a[2], std::max (0, bottom - top));
    clipToRevealedSpan (g, f);
}

void drawBaseLines (juce::Graphics& g, const RollFrame& f)
{
    const auto& v = f.view;
    const auto a = v.getNoteArea();
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    g.setColour (juce::Colour (0xFF334155u).withAlpha (0.65f));
    // Only the dashes inside the clip are issued: a tile of the layer would otherwise send every
    // dash of every note through the renderer to be clipped away.
    const auto clip = g.getClipBounds().toFloat();
    const float left = std::max (a[0], clip.getX()), right = std::min (a[0] + a[2], clip.getRight());
    for (const auto& n : f.model.localNotes)
    {
        if (n.ghosted || n.pitchPoints.empty())
            continue;
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb;
        if (x + w < left || x > right)
            continue;
        const int y = (int) (v.pitchToY (n.exactPitch()) + rowH * 0.5f);
        if ((float) y + 1.0f <= clip.getY() || (float) y >= clip.getBottom())
            continue;
        const float t0w = w * (float) n.pitchPoints.front().time;
        const float xs = x + t0w;
        const float stop = std::min (right - xs, w - t0w);
        // Dashes keep their 8 px phase from the curve's start wherever the clip begins.
        for (float o = std::max (0.0f, std::floor ((left - xs) / 8.0f) * 8.0f); o < stop; o += 8.0f)
            g.fillRect (juce::Rectangle<float> (xs + o, (float) y, std::min (4.0f, stop - o), 1.0f));
    }
}

void drawSoloGlow (juce::Graphics& g, const RollFrame& f, const NoteData& n)
{
    const auto& v = f.view;
    const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * v.getPixelsPerBeat();
    const float y = v.pitchToY (n.exactPitch()), r = v.getRowHeight();
    for (int i = 4; i >= 1; --i)
    {
        const float k = 3.0f * (float) i;
        g.setColour (juce::Colour (0xFFFACC15u).withAlpha (0.08f + 0.04f * (float) (4 - i)));
        g.fillRoundedRectangle ({ x - k, y - k, w + 2.0f * k, r + 2.0f * k }, k + 4.0f);
    }
}

void drawChopCurves (juce::Graphics& g, const RollFrame& f)
{
    const auto& v = f.view;
    const float ppb = v.getPixelsPerBeat(), r = v.getRowHeight();
    for (const auto& n : f.model.localNotes)
    {
        if (!n.chopOn || n.pitchPoints.empty())
            continue;
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb, y = v.pitchToY (n.exactPitch());
        const double a = n.chop.rangeStart, b = n.chop.rangeEnd;
        const float ww = w * (float) (b - a);
        const int count = std::max (16, (int) (ww / 4.0f));
        juce::Path p;
        for (int i = 0; i <= count; ++i)
        {
            const double frac = a + (b - a) * i / count;
            const double val = evaluatePitchPoints (n.pitchPoints, frac);
            const float dy = v.foldedRowsActive ? v.pitchToY (n.exactPitch() + val) - y : (float) -val * r;
            const float px = x + w * (float) a + ww * (float) i / (float) count;
            if (i == 0)
                p.startNewSubPath (px, y + r / 2.0f + dy);
            else
                p.lineTo (px, y + r / 2.0f + dy);
        }
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, p, dashes, 2);
        g.setColour (juce::Colour (0xFFFBBF24u).withAlpha ((juce::uint8) 0x40));
        g.fillPath (dashed);
    }
}

} // namespace

VisibleNotes gatherVisibleNotes (const RollFrame& f, juce::Rectangle<int> clipBounds)
{
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    // Inside the note area and the clip (24 px wider), flat ones also within 8 rows.
    const auto clip = clipBounds.expanded (24);
    VisibleNotes out;
    out.unselected.reserve (f.model.localNotes.size());
    for (const auto& n : f.model.localNotes)
    {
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
    for (const auto& n : notes)
    {
        EndHandle handle;
        const bool active = f.state.endHandleHoverNote == n.id || f.state.endHandlePressedNote == n.id;
        if (f.state.selection.isSelected (n.id) && endHandleFor (f.view, n, active, handle))
            zones.add (handle.hitArea, HitRegion::noteEndHandle, (int) (&n - notes.data()), n.id);
    }
}

void recordNoteZones (const RollFrame& f, HitZones& zones)
{
    addNoteBodyZones (f, gatherVisibleNotes (f, notesClipRect (f)), zones);
    addEndHandleZones (f, zones);
}

// The whole notes layer drawn through the current clip (the layer cache draws it tile by tile).
void paintNotesDirect (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto& v = f.view;
    const auto& notes = f.model.localNotes;
    const auto& style = f.noteStyle != nullptr ? *f.noteStyle : fallbackStyle;
    NotePainter painter { v, f.state, style, f.chopCache, f.model.seenSequenceVersion, f.playing, f.selectedPoints };
    const NoteOverlays* overlays = f.notePass != nullptr ? &f.notePass->overlays : nullptr;
    painter.lfoTopEdges = f.notePass != nullptr ? &f.notePass->lfoTopEdges : nullptr;
    painter.overlays = overlays;
    painter.selectedLfoDrawnWhilePlaying = f.notePass != nullptr ? &f.notePass->selectedLfoDrawnWhilePlaying : nullptr;
    const juce::Colour accent (f.colours.accent);
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    // A note's paint box as the tiles of one repaint measured it (none outside a tile).
    const auto knownBox = [&] (const NoteData& n) -> const juce::Rectangle<int>* {
        if (f.noteBoxes == nullptr)
            return nullptr;
        const auto index = (size_t) (&n - notes.data());
        if (index >= f.noteBoxes->size())
            return nullptr;
        auto& box = (*f.noteBoxes)[index];
        if (box.isEmpty())
            box = notePaintBounds (v, n);
        return &box;
    };

    g.saveState();
    clipToNotes (g, f);
    if (!f.state.cleanUi)
        drawBaseLines (g, f);
    // One channel carries one bend: show where it leaves each note's own curve.
    if (f.notePass != nullptr && f.notePass->midiOutputMode == 1)
        drawSharedBendDeviations (g, v, notes, accent);

    auto visible = gatherVisibleNotes (f, g.getClipBounds());
    auto& unselected = visible.unselected;
    auto& selected = visible.selected;
    auto& soloed = visible.soloed;
    const bool solo = f.soloCount > 0;
    if (f.notePass != nullptr && !f.repaintOfLayer)
        updateJoinableNotePairs (f.notePass->joinable, notes);
    if (solo)
        g.beginTransparencyLayer (0.28f);
    // A note the LFO dialog previews on is drawn as its preview copy.
    const auto render = [&] (const NoteData& n, bool isSelected) {
        if (const auto* lfos = overlays != nullptr ? lfoPreviewFor (*overlays, n.id) : nullptr)
            painter.renderNote (g, withLfoPreview (n, *lfos), isSelected);
        else
            painter.renderNote (g, n, isSelected);
    };
    for (const auto* n : unselected)
    {
        // The preview's LFOs may reach further than the note's own curve: bound the copy.
        if (const auto* lfos = overlays != nullptr ? lfoPreviewFor (*overlays, n->id) : nullptr)
        {
            const auto copy = withLfoPreview (*n, *lfos);
            paintInsideNoteBounds (g, v, copy, f.selectedPoints, [&] { painter.renderNote (g, copy, false); });
        }
        else
            paintInsideNoteBounds (g, v, *n, f.selectedPoints, [&] { painter.renderNote (g, *n, false); }, knownBox (*n));
    }
    for (const auto* n : selected)
        render (*n, true);
    // Notes that could be joined into one: hatched, their partners outlined.
    if (f.notePass != nullptr && !f.notePass->joinable.empty())
    {
        const auto& j = f.notePass->joinable;
        for (const auto* list : { &unselected, &selected })
            for (const auto* n : *list)
            {
                const bool joinable = j.joinableNoteIds.count (n->id) > 0, partner = j.joinPartnerNoteIds.count (n->id) > 0;
                if (joinable || partner)
                    drawJoinMark (g, getNoteShapePath (v, *n, style.defaultLineWidthFraction), joinable, partner);
            }
    }
    // Notes stacked on one another: the duplicate and the note it lies on, each outlined.
    if (f.notePass != nullptr)
    {
        auto& d = f.notePass->duplicates;
        d.find (notes, f.model.seenSequenceVersion, f.state.selection.noteIds, f.state.selection.primaryNoteId);
        if (!d.duplicateNoteIds.empty() || !d.notesWithDuplicates.empty())
            for (const auto* list : { &unselected, &selected })
                for (const auto* n : *list)
                {
                    const bool duplicate = d.duplicateNoteIds.count (n->id) > 0;
                    if (duplicate || d.notesWithDuplicates.count (n->id) > 0)
                        drawDuplicateMark (g, getNoteShapePath (v, *n, style.defaultLineWidthFraction), duplicate);
                }
    }
    if (solo)
        g.endTransparencyLayer();
    if (overlays != nullptr)
        drawEquationPreviewNotes (g, v, *overlays, style.defaultLineWidthFraction);
    for (const auto* n : soloed)
    {
        drawSoloGlow (g, f, *n);
        const bool isSel = f.state.selection.isSelected (n->id);
        render (*n, isSel);
        const float x = v.beatToX (n->startBeat), w = (float) n->lengthBeats * ppb, y = v.pitchToY (n->exactPitch());
        g.setColour (juce::Colour (0xFFFACC15u).withAlpha (0.9f));
        g.drawRoundedRectangle ({ x - 1.0f, y - 1.0f, w + 2.0f, rowH + 2.0f }, 4.0f, 1.5f);
    }
    g.restoreState();

    addNoteBodyZones (f, visible, zones);

    // Pitch-point markers above every body, for every note in model order (the callee culls).
    if (!f.state.pointsHidden)
    {
        g.saveState();
        clipToNotes (g, f);
        const auto metrics = getNotePaintMetrics (v);
        const bool showPoints = showPitchPointsSetting();
        // A previewed note's markers reach as far as its preview: they paint unclipped.
        const auto previewed = [&] (const NoteData& n) { return overlays != nullptr && lfoPreviewFor (*overlays, n.id) != nullptr; };
        // A note's box reaches 16 px beside its body: a note further from the clip is passed over
        // before its box is measured (a tile of the layer would otherwise measure every note).
        const auto markerClip = g.getClipBounds();
        const bool pointsSelected = f.selectedPoints != nullptr && !f.selectedPoints->empty();
        for (const auto& n : notes)
        {
            if (f.state.selection.isSelected (n.id) || previewed (n))
                drawNotePitchPoints (g, v, f.state, style, n, metrics, solo, showPoints, overlays);
            else
            {
                const float x = v.beatToX (n.startBeat), w = std::max (0.0f, (float) n.lengthBeats * ppb);
                const bool beside = x + w + 17.0f < (float) markerClip.getX() || x - 17.0f > (float) markerClip.getRight();
                if (beside && !(pointsSelected && hasSelectedPoint (f.selectedPoints, n.id)))
                    continue;
                paintInsideNoteBounds (g, v, n, f.selectedPoints, [&] { drawNotePitchPoints (g, v, f.state, style, n, metrics, solo, showPoints, overlays); },
                                       knownBox (n));
            }
        }
        g.restoreState();
    }

    // End-point arrowheads of selected bent notes, while a note is the primary selection.
    if (f.state.selection.primaryNoteId >= 0)
    {
        g.saveState();
        clipToNotes (g, f);
        for (const auto& n : notes)
        {
            EndHandle handle;
            const bool active = f.state.endHandleHoverNote == n.id || f.state.endHandlePressedNote == n.id;
            if (!f.state.selection.isSelected (n.id) || !endHandleFor (v, n, active, handle))
                continue;
            const auto colour = n.pointColourOn ? juce::Colour (n.pointColour) : style.noteColourAt (n, 0.5);
            drawEndHandle (g, handle, colour, active);
        }
        g.restoreState();
        addEndHandleZones (f, zones);
    }

    // Where the notes an open timing dialog moves came from.
    if (overlays != nullptr && dragGhostSource (*overlays) != nullptr)
    {
        g.saveState();
        clipToNotes (g, f);
        drawDragGhosts (g, v, *overlays, notes, accent);
        g.restoreState();
    }

    g.saveState();
    clipToNotes (g, f);
    drawChopCurves (g, f);
    g.restoreState();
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

#include "pianoroll/paint/LayerPaintRun.h"

#include "pianoroll/core/RollSettings.h"
#include "pianoroll/paint/CurveHandles.h"
#include "pianoroll/paint/DrawOrder.h"
#include "pianoroll/paint/DuplicateMarks.h"
#include "pianoroll/paint/JoinMarks.h"
#include "pianoroll/paint/MarkerSprites.h"
#include "pianoroll/paint/NoteBounds.h"
#include "pianoroll/paint/NoteOverlays.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PointMarkers.h"
#include "pianoroll/paint/RollFrame.h"
#include "pianoroll/paint/RollPasses.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quillotone
{
namespace
{
NotePaintStyle fallbackStyle;

// The unsoloed notes fade under the soloed ones to this opacity.
constexpr float soloFade = 0.28f;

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
    std::vector<std::uint32_t> near;
    notesNear (f, left, right, near);
    for (const auto index : near)
    {
        const auto& n = f.model.localNotes[index];
        if (n.ghosted || n.pitchPoints.empty())
            continue;
        const float x = v.beatToX (n.startBeat), w = (float) n.lengthBeats * ppb;
        if (x + w < left || x > right)
            continue;
        // Whole pixels kept in float: a far or broken pitch is skipped, never converted to int.
        const float y = std::trunc (v.pitchToY (n.exactPitch()) + rowH * 0.5f);
        if (!(y + 1.0f > clip.getY() && y < clip.getBottom()))
            continue;
        const float t0w = w * (float) n.pitchPoints.front().time;
        const float xs = x + t0w;
        const float stop = std::min (right - xs, w - t0w);
        // Dashes keep their 8 px phase from the curve's start wherever the clip begins.
        for (float o = std::max (0.0f, std::floor ((left - xs) / 8.0f) * 8.0f); o < stop; o += 8.0f)
            g.fillRect (juce::Rectangle<float> (xs + o, y, std::min (4.0f, stop - o), 1.0f));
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

// The chop's pitch curve over its range, dashed.
void drawChopCurve (juce::Graphics& g, const RollFrame& f, const NoteData& n)
{
    if (!n.chopOn || n.pitchPoints.empty())
        return;
    const auto& v = f.view;
    const float ppb = v.getPixelsPerBeat(), r = v.getRowHeight();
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

// Whether the clock has reached the deadline: asked again only once another step was painted, and
// never before the first step of a call.
struct StepClock
{
    double deadlineMs;
    int paintedThisCall = 0;
    int askedAt = 0;
    bool up = false;

    bool timeUp()
    {
        if (paintedThisCall == 0 || deadlineMs == std::numeric_limits<double>::infinity())
            return false;
        if (askedAt != paintedThisCall)
        {
            askedAt = paintedThisCall;
            up = juce::Time::getMillisecondCounterHiRes() >= deadlineMs;
        }
        return up;
    }
};
} // namespace

void LayerPaintRun::paintAll (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    run (g, f, zones, std::numeric_limits<double>::infinity(), nullptr, 1.0f);
}

bool LayerPaintRun::paintSome (juce::Image& image, float scale, const RollFrame& f, double deadlineMs)
{
    if (stage != Stage::gather && (notesAt != (const void*) f.model.localNotes.data() || noteCount != f.model.localNotes.size()))
    {
        // The notes the run holds by address moved: what it painted may no longer be theirs.
        const int count = restarted + 1;
        *this = LayerPaintRun();
        restarted = count;
    }
    if (stage == Stage::gather)
    {
        image.clear (image.getBounds());
        recorded.clear();
    }
    {
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        run (ig, f, recorded, deadlineMs, &image, scale);
    }
    return finished();
}

void LayerPaintRun::run (juce::Graphics& g, const RollFrame& f, HitZones& zones, double deadlineMs, juce::Image* target, float scale)
{
    const auto& v = f.view;
    const auto& notes = f.model.localNotes;
    const auto& style = f.noteStyle != nullptr ? *f.noteStyle : fallbackStyle;
    NotePainter painter { v, f.state, style, f.chopCache, f.model.seenSequenceVersion, f.playing, f.selectedPoints };
    const NoteOverlays* overlays = f.notePass != nullptr ? &f.notePass->overlays : nullptr;
    painter.lfoTopEdges = f.notePass != nullptr ? &f.notePass->lfoTopEdges : nullptr;
    painter.overlays = overlays;
    painter.selectedLfoDrawnWhilePlaying = f.notePass != nullptr ? &f.notePass->selectedLfoDrawnWhilePlaying : nullptr;
    if (outputsRedirected)
    {
        painter.lfoTopEdges = outputs.lfoTopEdges;
        painter.selectedLfoDrawnWhilePlaying = outputs.selectedLfoDrawnWhilePlaying;
    }
    const juce::Colour accent (f.colours.accent);
    const float ppb = v.getPixelsPerBeat(), rowH = v.getRowHeight();
    const bool solo = f.soloCount > 0;
    StepClock clock { deadlineMs };
    const auto painted = [&] {
        ++clock.paintedThisCall;
        ++steps;
    };
    const auto advance = [&] (Stage s) {
        stage = s;
        next = 0;
    };
    // A note's paint box as the tiles of one repaint measured it (none outside a tile).
    const auto knownBox = [&] (const NoteData& n) -> const juce::Rectangle<int>* {
        if (sharedBoxes != nullptr)
        {
            const auto index = (size_t) (&n - notes.data());
            return index < sharedBoxes->size() && !(*sharedBoxes)[index].isEmpty() ? &(*sharedBoxes)[index] : nullptr;
        }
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
    // The join and duplicate marks go over the unselected notes, then the selected ones.
    const auto markedNote = [&] (size_t i) {
        return i < visible.unselected.size() ? visible.unselected[i] : visible.selected[i - visible.unselected.size()];
    };

    if (stage < Stage::bodyZones)
    {
        juce::Graphics::ScopedSaveState bodiesState (g);
        clipToNotes (g, f);
        if (stage == Stage::gather)
        {
            visible = gatherVisibleNotes (f, g.getClipBounds());
            notesAt = notes.data();
            noteCount = notes.size();
            if (f.notePass != nullptr && !f.repaintOfLayer)
                updateJoinableNotePairs (f.notePass->joinable, notes);
            advance (Stage::baseLines);
        }
        const size_t markedTotal = visible.unselected.size() + visible.selected.size();
        if (stage == Stage::baseLines)
        {
            if (!f.state.cleanUi)
            {
                drawBaseLines (g, f);
                painted();
            }
            advance (Stage::sharedBend);
        }
        if (stage == Stage::sharedBend && !clock.timeUp())
        {
            // One channel carries one bend: show where it leaves each note's own curve.
            if (f.notePass != nullptr && f.notePass->midiOutputMode == 1)
            {
                drawSharedBendDeviations (g, v, notes, accent);
                painted();
            }
            advance (Stage::unselected);
        }

        // The faded notes under the soloed ones: a transparency layer when the run goes to its end
        // now, an image of its own when it may stop on the way.
        std::optional<juce::Graphics> soloGraphics;
        juce::Graphics* lg = &g;
        const bool inLayer = stage >= Stage::unselected && stage < Stage::layerEnd;
        if (solo && inLayer && !clock.timeUp())
        {
            if (target == nullptr)
            {
                if (stage == Stage::unselected && next == 0)
                    g.beginTransparencyLayer (soloFade);
            }
            else
            {
                if (!soloLayer.isValid() || soloLayer.getBounds() != target->getBounds())
                    // Of the target's own kind: a column of the layer keeps only its own pixels.
                    soloLayer = juce::Image (juce::Image::ARGB, target->getWidth(), target->getHeight(), true,
                                             *target->getPixelData()->createType());
                soloGraphics.emplace (soloLayer);
                soloGraphics->addTransform (juce::AffineTransform::scale (scale));
                clipToNotes (*soloGraphics, f);
                lg = &*soloGraphics;
            }
        }
        auto& layerG = *lg;
        // A note the LFO dialog previews on is drawn as its preview copy.
        const auto render = [&] (juce::Graphics& gg, const NoteData& n, bool isSelected) {
            if (const auto* lfos = overlays != nullptr ? lfoPreviewFor (*overlays, n.id) : nullptr)
                painter.renderNote (gg, withLfoPreview (n, *lfos), isSelected);
            else
                painter.renderNote (gg, n, isSelected);
        };

        for (; stage == Stage::unselected; ++next)
        {
            if (next >= visible.unselected.size())
            {
                advance (Stage::selected);
                break;
            }
            if (clock.timeUp())
                break;
            const auto* n = visible.unselected[next];
            // The preview's LFOs may reach further than the note's own curve: bound the copy.
            if (const auto* lfos = overlays != nullptr ? lfoPreviewFor (*overlays, n->id) : nullptr)
            {
                const auto copy = withLfoPreview (*n, *lfos);
                paintInsideNoteBounds (layerG, v, copy, f.selectedPoints, [&] { painter.renderNote (layerG, copy, false); });
            }
            else
                paintInsideNoteBounds (layerG, v, *n, f.selectedPoints, [&] { painter.renderNote (layerG, *n, false); }, knownBox (*n));
            painted();
        }
        for (; stage == Stage::selected; ++next)
        {
            if (next >= visible.selected.size())
            {
                advance (Stage::joinMarks);
                break;
            }
            if (clock.timeUp())
                break;
            render (layerG, *visible.selected[next], true);
            painted();
        }
        // Notes that could be joined into one: hatched, their partners outlined.
        if (stage == Stage::joinMarks && (f.notePass == nullptr || f.notePass->joinable.empty()))
            advance (Stage::duplicateMarks);
        for (; stage == Stage::joinMarks; ++next)
        {
            if (next >= markedTotal)
            {
                advance (Stage::duplicateMarks);
                break;
            }
            if (clock.timeUp())
                break;
            const auto& j = f.notePass->joinable;
            const auto* n = markedNote (next);
            const bool joinable = j.joinableNoteIds.count (n->id) > 0, partner = j.joinPartnerNoteIds.count (n->id) > 0;
            if (joinable || partner)
            {
                drawJoinMark (layerG, getNoteShapePath (v, *n, style.defaultLineWidthFraction), joinable, partner);
                painted();
            }
        }
        // Notes stacked on one another: the duplicate and the note it lies on, each outlined.
        if (stage == Stage::duplicateMarks && next == 0)
        {
            if (f.notePass == nullptr)
                advance (Stage::layerEnd);
            else
            {
                auto& d = f.notePass->duplicates;
                d.find (notes, f.model.seenSequenceVersion, f.state.selection.noteIds, f.state.selection.primaryNoteId);
                if (d.duplicateNoteIds.empty() && d.notesWithDuplicates.empty())
                    advance (Stage::layerEnd);
            }
        }
        for (; stage == Stage::duplicateMarks; ++next)
        {
            if (next >= markedTotal)
            {
                advance (Stage::layerEnd);
                break;
            }
            if (clock.timeUp())
                break;
            const auto& d = f.notePass->duplicates;
            const auto* n = markedNote (next);
            const bool duplicate = d.duplicateNoteIds.count (n->id) > 0;
            if (duplicate || d.notesWithDuplicates.count (n->id) > 0)
            {
                drawDuplicateMark (layerG, getNoteShapePath (v, *n, style.defaultLineWidthFraction), duplicate);
                painted();
            }
        }
        soloGraphics.reset();
        if (stage == Stage::layerEnd)
        {
            if (solo && target == nullptr)
                g.endTransparencyLayer();
            else if (solo && soloLayer.isValid())
            {
                // As the transparency layer ends: a fresh context on the image, the layer blended
                // over it whole.
                auto context = target->createLowLevelContext();
                context->setOpacity (soloFade);
                context->drawImage (soloLayer, {});
                soloLayer = {};
                painted();
            }
            advance (Stage::equationPreview);
        }
        if (stage == Stage::equationPreview && !clock.timeUp())
        {
            if (overlays != nullptr)
                drawEquationPreviewNotes (g, v, *overlays, style.defaultLineWidthFraction);
            advance (Stage::soloed);
        }
        for (; stage == Stage::soloed; ++next)
        {
            if (next >= visible.soloed.size())
            {
                advance (Stage::bodyZones);
                break;
            }
            if (clock.timeUp())
                break;
            const auto* n = visible.soloed[next];
            drawSoloGlow (g, f, *n);
            render (g, *n, f.state.selection.isSelected (n->id));
            const float x = v.beatToX (n->startBeat), w = (float) n->lengthBeats * ppb, y = v.pitchToY (n->exactPitch());
            g.setColour (juce::Colour (0xFFFACC15u).withAlpha (0.9f));
            g.drawRoundedRectangle ({ x - 1.0f, y - 1.0f, w + 2.0f, rowH + 2.0f }, 4.0f, 1.5f);
            painted();
        }
    }

    if (stage == Stage::bodyZones)
    {
        addNoteBodyZones (f, visible, zones);
        advance (f.state.pointsHidden ? Stage::endHandles : Stage::points);
    }

    // Pitch-point markers above every body, for every note in model order (the callee culls).
    if (stage == Stage::points && !clock.timeUp())
    {
        juce::Graphics::ScopedSaveState pointsState (g);
        // The markers are laid band by band once the stage stops (nothing else draws in it).
        const MarkerSprites::Batch markerBatch (MarkerSprites::forThisThread());
        clipToNotes (g, f);
        const auto metrics = getNotePaintMetrics (v);
        const bool showPoints = showPitchPointsSetting();
        // A previewed note's markers reach as far as its preview: they paint unclipped.
        const auto previewed = [&] (const NoteData& n) { return overlays != nullptr && lfoPreviewFor (*overlays, n.id) != nullptr; };
        // A note's box reaches 16 px beside its body: a note further from the clip is passed over
        // before its box is measured (a tile of the layer would otherwise measure every note).
        const auto markerClip = g.getClipBounds();
        const bool pointsSelected = f.selectedPoints != nullptr && !f.selectedPoints->empty();
        if (next == 0)
        {
            // The notes near the clip, and those drawn wherever they are: the selected ones, those
            // with a selected point and the previewed ones.
            notesNear (f, (float) markerClip.getX() - 17.0f, (float) markerClip.getRight() + 17.0f, pointNotes);
            const auto& index = f.model.timeIndex();
            const auto size = pointNotes.size();
            if (f.state.selection.primaryNoteId >= 0)
                index.appendIndexesOf (f.state.selection.primaryNoteId, pointNotes);
            for (const int id : f.state.selection.noteIds)
                index.appendIndexesOf (id, pointNotes);
            if (pointsSelected)
                for (const auto& point : *f.selectedPoints)
                    index.appendIndexesOf (point.first, pointNotes);
            if (overlays != nullptr)
                for (const auto& preview : overlays->lfoPreviewByNote)
                    index.appendIndexesOf (preview.first, pointNotes);
            if (pointNotes.size() != size)
            {
                std::sort (pointNotes.begin(), pointNotes.end());
                pointNotes.erase (std::unique (pointNotes.begin(), pointNotes.end()), pointNotes.end());
            }
        }
        for (; next < pointNotes.size(); ++next)
        {
            if (clock.timeUp())
                break;
            const auto& n = notes[pointNotes[next]];
            if (f.state.selection.isSelected (n.id) || previewed (n))
                drawNotePitchPoints (g, v, f.state, style, n, metrics, solo, showPoints, overlays);
            else
            {
                const float x = v.beatToX (n.startBeat), w = std::max (0.0f, (float) n.lengthBeats * ppb);
                const bool beside = x + w + 17.0f < (float) markerClip.getX() || x - 17.0f > (float) markerClip.getRight();
                if (beside && !(pointsSelected && hasSelectedPoint (f.selectedPoints, n.id)))
                    continue;
                const auto* box = knownBox (n);
                if (pointsSelected && hasSelectedPoint (f.selectedPoints, n.id))
                    drawNotePitchPoints (g, v, f.state, style, n, metrics, solo, showPoints, overlays, box);
                else
                {
                    // Inside the note's box, as its body: the sprites cut their blits to it, and
                    // anything else the note draws applies it as a clip first.
                    const auto bounds = box != nullptr ? *box : notePaintBounds (v, n);
                    if (g.clipRegionIntersects (bounds))
                    {
                        PendingClip noteClip (g, bounds);
                        drawNotePitchPoints (g, v, f.state, style, n, metrics, solo, showPoints, overlays, &bounds, &noteClip);
                    }
                }
            }
            painted();
        }
        if (next >= pointNotes.size())
            advance (Stage::endHandles);
    }

    // End-point arrowheads of selected bent notes, while a note is the primary selection.
    if (stage == Stage::endHandles && !clock.timeUp())
    {
        if (f.state.selection.primaryNoteId >= 0)
        {
            juce::Graphics::ScopedSaveState handlesState (g);
            clipToNotes (g, f);
            // The selected notes alone, from the notes' id index, in model order.
            std::vector<std::uint32_t> handleNotes;
            selectedNoteIndexes (f, handleNotes);
            for (const auto index : handleNotes)
            {
                const auto& n = notes[index];
                EndHandle handle;
                const bool active = f.state.endHandleHoverNote == n.id || f.state.endHandlePressedNote == n.id;
                if (!endHandleFor (v, n, active, handle))
                    continue;
                const auto colour = n.pointColourOn ? juce::Colour (n.pointColour) : style.noteColourAt (n, 0.5);
                drawEndHandle (g, handle, colour, active);
            }
            addEndHandleZones (f, zones);
            painted();
        }
        advance (Stage::dragGhosts);
    }

    // Where the notes an open timing dialog moves came from.
    if (stage == Stage::dragGhosts && !clock.timeUp())
    {
        if (overlays != nullptr && dragGhostSource (*overlays) != nullptr)
        {
            juce::Graphics::ScopedSaveState ghostsState (g);
            clipToNotes (g, f);
            drawDragGhosts (g, v, *overlays, notes, accent);
            painted();
        }
        advance (Stage::chopCurves);
    }

    if (stage == Stage::chopCurves)
    {
        juce::Graphics::ScopedSaveState chopState (g);
        clipToNotes (g, f);
        // A chop curve stays within its note's span: only the notes near the clip.
        if (next == 0)
        {
            const auto clip = g.getClipBounds();
            notesNear (f, (float) clip.getX() - 8.0f, (float) clip.getRight() + 8.0f, chopNotes);
        }
        for (; next < chopNotes.size(); ++next)
        {
            if (clock.timeUp())
                break;
            const auto& n = notes[chopNotes[next]];
            if (n.chopOn && !n.pitchPoints.empty())
            {
                drawChopCurve (g, f, n);
                painted();
            }
        }
        if (next >= chopNotes.size())
            advance (Stage::finished);
    }
}

} // namespace quillotone

/*
 * Brings the view up to date once per frame, in an order where each step uses the one before it.
 * Row layout and canvas length settle first, then zoom, then the scroll that depends on them.
 * During playback the follow code sets the scroll and saves it in the roll state; the first
 * stopped frame puts that saved view back. The horizontal limit comes last, so it holds for
 * followed, shaken and restored positions alike.
 */
#include "pianoroll/core/FramePrep.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/core/CameraPath.h"
#include "pianoroll/core/FoldedRows.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
void growCanvas (RollContext& c, const FrameInputs& in)
{
    auto& v = c.view;
    const int n = std::max (1, v.computeCanvasLengthBeatsFrom (c.model.notesEnd, in.extraContentEnd));
    const int o = v.canvasLengthBeats;
    if (in.noteDrag)
    {
        // Under a drag the canvas may grow but never shrinks.
        if (n > o && o > 0)
        {
            // Visible beats are the canvas length over the zoom, so both grow by the same factor:
            // 64 to 80 beats takes zoom 4 to 5 and 16 beats stay in view.
            v.zoomX *= (float) n / (float) o;
            v.canvasLengthBeats = n;
        }
        return;
    }
    // With auto-expand on, the zoom is left alone outside a drag, so a longer canvas shows more
    // beats.
    if (!v.autoExpandTimeline && n > o && o > 0)
        v.zoomX *= (float) n / (float) o; // the visible beat span stays
    v.canvasLengthBeats = n;
}

void follow (RollContext& c, const FrameInputs& in)
{
    auto& v = c.view;
    auto& s = c.state;
    // Puts the playhead in the middle of the visible beats; near the start this goes negative
    // until prepareFrame clamps it.
    v.scrollX = (float) (in.playheadBeat - v.getVisibleBeats() * 0.5);

    if (s.followPlayhead == 2 && s.cameraPath.size() >= 2)
        v.scrollY = v.clampVerticalScroll ((float) (evaluateCameraPath (s.cameraPath, in.playheadBeat) + 55.0));

    if (s.followPlayhead == 3 && s.followedNoteId >= 0)
    {
        const auto& notes = c.model.localNotes;
        const auto it = std::find_if (notes.begin(), notes.end(), [&] (const NoteData& n) { return n.id == s.followedNoteId; });
        // The followed note steers the view from one beat before its start to one beat after its
        // end; outside that, or when its id is gone, the vertical scroll is left as it is.
        if (it != notes.end() && in.playheadBeat >= it->startBeat - 1.0 && in.playheadBeat <= it->endBeat() + 1.0)
        {
            const double rows = v.getVisibleRows();
            double target = v.pitchToRowPosition (it->noteNumber + it->pitchOffsetAt (in.playheadBeat)) - rows * 0.5;
            // The inner max keeps the upper bound at 0 or more when all rows fit, as std::clamp
            // needs ordered bounds.
            target = std::clamp (target, 0.0, std::max (0.0, v.getRowCount() - rows));
            // Moves a share of the remaining distance per frame: all of it at smoothing 0, 2% at
            // smoothing 1.
            v.scrollY += (float) ((1.0 - s.cameraFollowSmoothing * 0.98) * (target - v.scrollY));
        }
    }

    if (s.cameraShake > 0.0f)
    {
        const double t = in.hiResSeconds, a = s.cameraShake, tau = juce::MathConstants<double>::twoPi;
        // The sine weights add up to 1, so at shake 1 the added offset stays within 1.5 rows here
        // and 0.8 beats below.
        v.scrollY += (float) (a * 1.5
                              * (0.2 * std::sin (tau * 4.13 * t + 0.9) + 0.5 * std::sin (tau * 0.37 * t + 1.7)
                                 + 0.3 * std::sin (tau * 1.41 * t + 2.3)));
        v.scrollX += (float) (a * 0.8
                              * (0.2 * std::sin (tau * 3.73 * t) + 0.3 * std::sin (tau * 1.17 * t)
                                 + 0.5 * std::sin (tau * 0.31 * t)));
    }
    // Saved after the shake, so stopping returns to the last followed view. Clearing the flag arms
    // one restore in prepareFrame.
    s.savedScrollX = v.scrollX;
    s.savedScrollY = v.scrollY;
    s.scrollRestored = false;
}
} // namespace

bool rebuildFoldedRows (RollContext& c, bool referenceImageShown)
{
    FoldInputs in;
    const auto& s = c.state;
    in.foldToScale = s.foldToScale;
    in.scaleHighlight = s.scaleHighlight;
    in.keyRoot = s.scaleRoot;
    in.scaleIndex = s.scaleIndex;
    in.edoDivisions = c.view.edoDivisions;
    in.referenceImageShown = referenceImageShown;
    // Without a processor there are no scan layers to hold folding off.
    in.anyScanLayer = c.processor != nullptr && !c.processor->scanLayers.layers.empty();
    in.pitchesInUse = c.model.pitchesInUse;
    in.mouseButtonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    return quillotone::rebuildFoldedRows (c.view, c.state.foldKey, in);
}

void prepareFrame (RollContext& c, const FrameInputs& in)
{
    auto& v = c.view;
    // The resync goes first because the fold inputs and the canvas length are read from the model
    // right after it.
    c.resync();
    rebuildFoldedRows (c, in.referenceImageShown); // this frame already shows a new layout
    growCanvas (c, in);
    // Canvas growth may have multiplied the zoom, so the limit is applied after it and before
    // anything derives a scroll range.
    v.zoomX = std::clamp (v.zoomX, 1.0f, v.getMaxZoomX());

    const float maxScroll = std::max (0.0f, (float) v.canvasLengthBeats - (float) v.canvasLengthBeats / v.zoomX);
    if (c.state.followPlayhead != 0 && in.playing)
        follow (c, in);
    // Runs once per stop; after that the user can scroll freely while the transport rests.
    if (!in.playing && c.state.followPlayhead != 0 && !c.state.scrollRestored)
    {
        v.scrollX = c.state.savedScrollX;
        v.scrollY = c.state.savedScrollY;
        c.state.scrollRestored = true;
    }
    v.scrollX = v.clampHorizontalScroll (v.scrollX, maxScroll);
}

} // namespace quillotone

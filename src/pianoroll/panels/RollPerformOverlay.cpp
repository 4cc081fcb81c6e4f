// The roll's side of the Perform tool's overlay: what its painter reads.
#include "pianoroll/PianoRollEditor.h"

#include "pianoroll/paint/BrushPreview.h"
#include "pianoroll/paint/PerformOverlay.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

// Gathers what the painter reads into a view built anew on each call, while the rectangles in
// panels.performOverlay persist between paints.
void PianoRollEditor::drawPerformOverlay (juce::Graphics& g)
{
    using namespace quillotone;
    auto& overlay = panels.performOverlay;
    if (state.currentTool != 6) // another tool than Perform
    {
        // With another tool active the rectangles are emptied, so none from an earlier Perform
        // paint stays behind.
        overlay.gear = overlay.panel = overlay.pill = {};
        return;
    }
    const auto& settings = AppSettings::instance();
    PerformOverlayView v;
    v.noteArea = view.getNoteArea();
    v.rollWidth = getWidth();
    v.rowHeight = view.getRowHeight();
    v.beatToX = [this] (double beat) { return view.beatToX (beat); };
    v.pitchToY = [this] (double pitch) { return view.pitchToY (pitch); };
    // Passed by address, not copied, so the samples must outlive the painter's call.
    v.samples = &plumbing.perform.samples;
    v.recording = state.performCapturing;
    v.playing = isPlaying();
    v.playheadBeat = getPlayheadBeat();
    v.pointer = mouse.pointerAt;
    v.pointerPitch = view.yToCentredPitch (mouse.pointerAt.y);
    v.pointerLabel = brushpreview::pitchLabel (getKeySpelling(), v.pointerPitch);
    v.accent = juce::Colour (PianoColors::accent());
    v.mode = settings.recordSimplifyMode;
    v.strength = settings.recordSimplifyStrength;
    v.strengthExpr = settings.recordSimplifyStrengthExpr;
    v.captureLfos = settings.recordCaptureLFOs;
    // The qualifier is needed: the bare name would find this member function, which takes only the
    // graphics context.
    quillotone::drawPerformOverlay (g, overlay, v);
}

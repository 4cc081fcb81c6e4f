// The scan panel's hover hints: for the control under the pointer, a title, a body and a tip, tried
// in a fixed order. The settings controls answer only inside the content area; the tabs, the footer
// and the header buttons answer anywhere in the panel.
#include "pianoroll/scan/ScanPanel.h"

#include "extraction/ScanLayerList.h"

namespace quillotone::scan
{
    // Reads the rectangles of the last paint and the active analyser and changes no state, so a
    // resting pointer can call it again and again. RollExtraction::panelHover turns the result
    // into the cursor, the status text and the card. Title and clickable are separate answers, and
    // a control can have the second without the first.
    ScanPanelHint ScanPanel::hintAt (const ScanPanelScene& scene, juce::Point<float> p) const
    {
        ScanPanelHint out;
        // A collapsed panel gives no hint for its header either. Points outside the bounds are
        // dropped here because the entries not marked as body are later tested against their own
        // rectangle alone.
        if (bounds.isEmpty() || collapsed || !bounds.contains (p))
            return out;
        // Used twice: it lets the body entries take part in the search, and it decides at the end
        // whether a control without a hint counts as clickable.
        const bool inBody = viewport.contains (p);
        // Null when the scene has no layer list; the next line then skips the read and the level
        // curve gets the per-frame wording.
        const auto* analyser = scene.layers != nullptr ? scene.layers->getActiveAnalyser().get() : nullptr;
        // Picks the reference that the level curve's text names: the layer's loudest when this is
        // set, else the frame's peak.
        const bool whole = analyser != nullptr && analyser->wholeLayerReference;
        struct Entry
        {
            // Held by reference into the panel's rects, so an entry is good only within this call.
            const juce::Rectangle<float>& rect;
            // A true on a tab, footer or header entry would silence it, because the search skips
            // body entries whenever the pointer is outside the viewport.
            bool body;
            const char* title;
            juce::String text;
            const char* tip;
        };
        const auto& r = rects;
        // Searched from the top and the first match wins, so where two rectangles overlap the
        // earlier entry answers. The table is built anew at each call, which lets a text depend on
        // the current state, as the level curve's does. Controls of tabs that are not showing can
        // stay in it, since an unpainted rectangle cannot match. The r.tabs indices follow
        // ScanTab, from 0 for Layers to 4 for Extract. A new control needs an entry here to get a
        // card, or a place in the list after the search to get only the pointing hand.
        const Entry entries[] = {
            {r.curveBox, true, "Level curve",
             whole ? "x = dB below the layer's loudest, y = how strongly it draws, painted in the layer's colours."
                   : "x = dB below the frame's peak, y = how strongly it draws, painted in the layer's colours.",
             "TIP: Click to add a point, drag one out of the box to remove it."},
            {r.strip, true, "Colour strip",
             "The gradient along the level axis. Click a stop to pick its colour, drag to move it, right-click to remove; click the strip to add one.",
             "TIP: The first click keeps the preset's colours."},
            {r.simple, true, "Simple curve", "Threshold and Brightness sliders shape the curve.", "TIP: This is the way back from a custom curve."},
            {r.custom, true, "Custom curve", "Edit the curve by its points; the sliders hide.",
             "TIP: Starts from the current slider curve, nothing changes until you drag."},
            {r.fineView, true, "Fine view",
             "Draws the visible window from the scan's peak records at screen resolution - thin lines at their exact pitch.",
             "TIP: Off shows the coarser grid image."},
            {r.visibleRange, true, "Visible range", "Clips what the layer shows on the keyboard. Display only - not an extraction band.",
             "TIP: Full range = 0 / 0."},
            {r.advanced, true, "Advanced detail",
             "Line width, noise suppression and ridge smoothing - representation controls a level curve cannot express.",
             "TIP: MODIFIED means one of them is off its default."},
            {r.reset, true, "Reset detail", "Puts line width, noise suppression, ridge smoothing and the hidden knee back to their defaults.",
             "TIP: Only these four change."},
            {r.behindNotes, true, "Scan behind notes", "The heatmap draws under your notes.", "TIP: Roll-wide view setting."},
            {r.aboveNotes, true, "Scan above notes", "The heatmap draws over your notes, for tracing against dense material.",
             "TIP: Roll-wide view setting."},
            {r.dimNotes, true, "Dim unselected notes",
             "Unselected notes recede while a scan is loaded. Visual only - nothing is ghosted or muted.", "TIP: Select a note to bring it forward."},
            {r.stretch, true, "Stretch to BPM",
             "Fits this layer to the project tempo from its source BPM: the picture is re-placed and the monitor audio is time-stretched (pitch "
             "kept). Follows tempo changes. Off keeps the number but stops applying it.",
             "TIP: Per layer."},
            {r.snapAnchor, true, "Snap anchor", "The grab tab at the scan's start snaps to the grid while you drag it.", "TIP: Hold Alt for the finer step."},
            {r.octaveDown, true, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
             "TIP: Use it when a bass scan reads an octave off."},
            {r.octaveUp, true, "Octave", "Shifts the display by octaves - playback and your notes are untouched.",
             "TIP: Use it when a bass scan reads an octave off."},
            {r.audio, false, "Monitor: audio", "You hear the scanned reference audio alone.", "TIP: Reference level sets its volume."},
            {r.synth, false, "Monitor: synth", "You hear Quillotone's own output alone.", "TIP: Both stacks them for an A/B."},
            {r.both, false, "Monitor: both", "Reference audio and Quillotone's output together.", "TIP: Balance with Reference level."},
            {r.refLevel, false, "Reference level", "Volume of the scanned reference audio while monitoring.", "TIP: Not a master mix."},
            {r.trace, false, "Trace", "Pitch-point drags snap onto the scan's ridges.", "TIP: Smoothing and Quantize shape the snap."},
            {r.compare, false, "Compare layers",
             "Flips the top two scan layers and follows the newly visible one - LOOK, trace and monitoring follow it too.", "TIP: Needs two layers."},
            {r.fft, false, "FFT size", "Longer windows resolve pitch, shorter ones resolve time. Blend combines several.",
             "TIP: 1024 is the default; 4096 for chords, 512 for fast runs."},
            {r.clear, false, "Clear scan", "Removes every scan layer and its audio. The notes in the sketch are untouched.",
             "TIP: One layer goes with the x on its row."},
            {r.tabs[0], false, "Layers", "The scanned files: active layer, visibility, solo, colour, opacity, remove.",
             "TIP: Up to 8 layers; A|B flips the top two."},
            {r.tabs[1], false, "Look", "How the picture reads: level reference, the level curve and colour strip, detail.",
             "TIP: Drag the curve points; right-click a stop to remove it."},
            {r.tabs[2], false, "Notes", "Where the scan sits against the notes, dimming, and the trace shaping sliders.",
             "TIP: Trace on/off lives in the bar below."},
            {r.tabs[3], false, "Align", "Tempo, tuning and placement of the active layer: source BPM, stretch, anchor snap, octave.",
             "TIP: Drag the tab on the scan's top pitch to move it in time."},
            {r.tabs[4], false, "Extract",
             "Audio to MIDI with the new engine: analyze the active layer, preview the notes on the roll, accept them in one step.",
             "TIP: The classic extractor stays on the Scan tab."},
            {r.straight, true, "Straight", "Plain integer notes - no bends, no expression.", "TIP: Change this after analyzing; it never re-analyses."},
            {r.keepTuning, true, "Keep tuning", "Each straight note keeps one micro-pitch from its stable middle (JI and drift survive).",
             "TIP: Pitch points stay flat."},
            {r.bent, true, "Bent",
             "The pitch trajectory becomes pitch points: glides, vibrato, scoops. Bends beyond the receiver's range are kept and flagged.",
             "TIP: Warnings show under this row."},
            {r.native, true, "Native", "The new engine: pitch evidence + note segmenter, previewed on the roll before anything enters the sketch.",
             "TIP: Best on a dry, single-voice source."},
            {r.classic, true, "Classic",
             "The previous grid extractor: reads the heatmap on screen and inserts notes straight away, cleaned like a voice take.",
             "TIP: Undo reverts the whole insertion."},
            {r.analyze, true, "Analyze", "Runs the new engine on the whole active layer in the background; a newer request replaces an older one.",
             "TIP: Click again to cancel."},
            {r.accept, true, "Accept", "Inserts the previewed notes into the sketch as one undo step, if the sketch has not changed since the preview.",
             "TIP: Ctrl+Z removes all of them."},
            {r.discard, true, "Discard", "Drops the preview and cancels any analysis still running.", "TIP: Nothing in the sketch changes."},
        };
        // Shared by the search and both loops after it, so all of them keep the rule that an
        // unpainted rectangle is never hit. A button that PanelRows::panelButton draws disabled
        // falls under it too, as that method returns an empty rectangle for it.
        const auto over = [&p] (const juce::Rectangle<float>& c) { return !c.isEmpty() && c.contains (p); };
        // Becomes true when the matched entry lies outside the content area, so that it can count
        // as clickable although the viewport does not contain the pointer.
        bool anywhereControl = false;
        for (const auto& e : entries)
        {
            // Without this test a content control whose rectangle reaches past the viewport's edge
            // could answer for a point on the tabs or the footer.
            if (e.body && !inBody)
                continue;
            if (over (e.rect))
            {
                // The rectangle goes out with the texts because panelHover anchors the card to it.
                // The two octave buttons share their texts but not their rectangles, so each
                // anchors its own card.
                out.rect = e.rect;
                out.title = e.title;
                out.body = e.text;
                out.tip = e.tip;
                anywhereControl = !e.body;
                break;
            }
        }
        // Clickable controls without a hint: sliders, layer-row buttons and the rest.
        bool control = out.title.isNotEmpty();
        // None of these has an entry above, so they only raise the flag. Over the Threshold slider
        // no entry matches and the title stays empty, but clickable comes out true: panelHover
        // then shows the pointing hand with the general status line and sets no card.
        for (const auto* c : {&r.threshold, &r.brightness, &r.lineWidth, &r.noiseSuppression, &r.ridgeSmoothing, &r.traceSmoothing, &r.traceQuantize,
                              &r.bpm, &r.offsetBox, &r.tuneDown, &r.tuneUp, &r.channel, &r.eachFrame, &r.wholeLayer})
            control = control || over (*c);
        // The whole row is tested, so the buttons painted inside it need no test of their own.
        for (const auto& row : r.layerRows)
            control = control || over (row.row);
        // A hit alone is not enough. Over TRACE in the footer inBody is false but anywhereControl
        // is true, so it is clickable; where a layer row's rectangle reaches under the footer both
        // are false, and the hidden part is not.
        out.clickable = control && (anywhereControl || inBody);
        return out;
    }
} // namespace quillotone::scan

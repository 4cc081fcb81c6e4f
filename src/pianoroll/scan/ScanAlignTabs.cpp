// The scan panel's NOTES tab (where the scan sits against the notes, dimming, the trace shaping
// sliders) and ALIGN tab (the active layer's tempo, offset, anchor snap, octave, tuning and
// channel). Most ALIGN changes reload the layer: placement, tuning and channel apply when the audio
// is decoded and analysed.
#include "pianoroll/scan/ScanPanel.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/scan/ScanPanelRows.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quillotone::scan
{
    namespace
    {
        // An empty rectangle is never hit, so clearing a control's rectangle is enough to switch
        // it off for presses.
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }
    } // namespace

    // Offsets within 0.001 beats of zero read as a plain "0"; others keep their sign and two
    // decimals, so -1.5 gives "-1.50 b".
    juce::String formatOffsetBeats (double beats) { return std::abs (beats) > 0.001 ? juce::String (beats, 2) + " b" : juce::String ("0"); }

    // Only upward shifts need a sign added: 2 gives "+2", while -1 already carries its own and 0
    // stays "0".
    juce::String formatOctaveShift (int octave) { return octave > 0 ? "+" + juce::String (octave) : juce::String (octave); }

    // A tempo of zero or less means none is set and shows as "--"; 120 shows as "120.0".
    juce::String formatSourceBpm (double bpm) { return bpm > 0.0 ? juce::String (bpm, 1) : juce::String ("--"); }

    // The channel is clamped to 0..2 before it indexes the names, so an out-of-range stored value
    // still yields a valid name.
    juce::String channelName (int channel)
    {
        static const char* const names[] = {"Mono", "Left", "Right"};
        return names[juce::jlimit (0, 2, channel)];
    }

    // Lays out the rows from y downwards and hands the new y back to the caller. The rectangles
    // kept here are what pressNotesTab tests, so a press is matched against the last painted
    // layout.
    void ScanPanel::paintNotesTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y)
    {
        PanelRows rows {g, x, w, y, scene.scale, scene.accent};
        auto& settings = AppSettings::instance();
        const auto place = rows.choiceRow ("Scan", {"BEHIND NOTES", "ABOVE NOTES"}, settings.getScanOverlayOnTop() ? 1 : 0);
        rects.behindNotes = place[0];
        rects.aboveNotes = place[1];
        rects.dimNotes = rows.toggleRow ("Dim unselected notes", settings.getScanGhostNotes());
        // The cast truncates rather than rounds: 0.5 gives "50%" and 0.999 gives "99%".
        const auto percent = [] (double v) { return juce::String ((int)(v * 100.0)) + "%"; };
        const double smoothing = scene.traceSmoothing != nullptr ? *scene.traceSmoothing : 0.0;
        const double quantize = scene.traceQuantize != nullptr ? *scene.traceQuantize : 0.0;
        rects.traceSmoothing = rows.sliderRow ("Trace smoothing", (float)smoothing, percent (smoothing));
        rects.traceQuantize = rows.sliderRow ("Trace quantize", (float)quantize, percent (quantize));
        // With no value behind it the slider is still drawn, at zero, but its rectangle is emptied
        // so that a press on it falls through.
        if (scene.traceSmoothing == nullptr)
            rects.traceSmoothing = {};
        if (scene.traceQuantize == nullptr)
            rects.traceQuantize = {};
        y = rows.y;
    }

    // Returns true when the press landed on one of the tab's controls, false so that the caller
    // can try something else.
    bool ScanPanel::pressNotesTab (const ScanPanelScene& scene, juce::Point<float> p)
    {
        auto& settings = AppSettings::instance();
        if (hit (rects.behindNotes, p) || hit (rects.aboveNotes, p))
            settings.setScanOverlayOnTop (hit (rects.aboveNotes, p));
        else if (hit (rects.dimNotes, p))
            settings.setScanGhostNotes (!settings.getScanGhostNotes());
        else if (hit (rects.traceSmoothing, p) || hit (rects.traceQuantize, p))
        {
            // The mode is set before the value is applied because applySlider takes it to know
            // which slider the point belongs to.
            dragMode = hit (rects.traceSmoothing, p) ? dragTraceSmoothing : dragTraceQuantize;
            if (auto* a = scene.layers != nullptr ? scene.layers->getActiveAnalyser().get() : nullptr)
                applySlider (scene, *a, dragMode, p);
        }
        else
            return false;
        return true;
    }

    // Shows the given analyser's current values and records the control rectangles for
    // pressAlignTab. As on the NOTES tab, y comes in as the top of the first row and leaves below
    // the last.
    void ScanPanel::paintAlignTab (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& a, float x, float w, float& y)
    {
        PanelRows rows {g, x, w, y, scene.scale, scene.accent};
        const double bpm = a.fields.sourceBpm.load();
        rects.bpm = rows.valueRow ("BPM", formatSourceBpm (bpm), 56.0f);
        // Without a source BPM the toggle reads as off even if the stored flag is set, in line
        // with pressAlignTab, which refuses to flip it then.
        rects.stretch = rows.toggleRow ("Stretch to BPM", bpm > 0.0 && a.fields.stretchToBpm.load());
        rects.offsetBox = rows.valueRow ("Offset", formatOffsetBeats (a.fields.audioOffsetBeats.load()), 68.0f);
        // The scene's own snap value takes precedence; the saved setting is the fallback when the
        // scene supplies none.
        rects.snapAnchor = rows.toggleRow ("Snap anchor", scene.snapAnchor != nullptr ? *scene.snapAnchor : AppSettings::instance().getScanAnchorSnap());
        std::tie (rects.octaveDown, rects.octaveUp) = rows.stepperRow ("Octave", formatOctaveShift (a.octaveShift), 40.0f);
        std::tie (rects.tuneDown, rects.tuneUp) =
            rows.stepperRow ("Tune", juce::String (juce::roundToInt (a.fields.tuningReference)) + " Hz", 52.0f);
        rects.channel = rows.valueRow ("Channel", channelName (a.fields.channelChoice), 64.0f);
        y = rows.y;
    }

    bool ScanPanel::pressAlignTab (const ScanPanelScene& scene, SpectralAnalyzer& a, juce::Point<float> p, ScanPanelActions& actions)
    {
        // Used by the changes that need the audio decoded and analysed again. The new field value
        // must be stored before this is called, and the follow-up callback is optional.
        const auto reload = [&]
        {
            a.reloadSource();
            if (actions.followReload)
                actions.followReload();
        };
        if (hit (rects.bpm, p))
        {
            if (actions.openSourceBpmField)
                actions.openSourceBpmField (rects.bpm);
        }
        else if (hit (rects.stretch, p))
        {
            // Stretching needs a source tempo to work from, so without one the flag is left alone
            // and the user is told what to enter.
            if (a.fields.sourceBpm.load() > 0.0)
            {
                a.fields.stretchToBpm.store (!a.fields.stretchToBpm.load());
                reload();
            }
            else if (actions.toast)
                actions.toast ("No source BPM", "Type the file's BPM in the BPM pill first");
        }
        else if (hit (rects.offsetBox, p))
        {
            if (actions.openOffsetDialog)
                actions.openOffsetDialog();
        }
        else if (hit (rects.snapAnchor, p))
        {
            // Flips the same value the tab displays, then writes it to both the scene, if it has
            // one, and the saved setting, so the two agree afterwards.
            const bool snap = !(scene.snapAnchor != nullptr ? *scene.snapAnchor : AppSettings::instance().getScanAnchorSnap());
            if (scene.snapAnchor != nullptr)
                *scene.snapAnchor = snap;
            AppSettings::instance().setScanAnchorSnap (snap);
        }
        else if (hit (rects.octaveDown, p) || hit (rects.octaveUp, p))
        {
            // The shift stops at four octaves either way. It needs no reload: refreshing the
            // colour snapshot is the one follow-up here.
            a.octaveShift = juce::jlimit (-4, 4, a.octaveShift + (hit (rects.octaveUp, p) ? 1 : -1));
            a.refreshColourSnapshot();
        }
        else if (hit (rects.tuneDown, p) || hit (rects.tuneUp, p))
        {
            // Moves in 1 Hz steps within 420..460. A press at a limit leaves the value as it is
            // but still reloads.
            a.fields.tuningReference = juce::jlimit (420.0f, 460.0f, a.fields.tuningReference + (hit (rects.tuneUp, p) ? 1.0f : -1.0f));
            reload();
        }
        else if (hit (rects.channel, p))
        {
            // Cycles Mono, Left, Right and back to Mono. Clamping first keeps the step in range: a
            // stray 7 becomes 2, then (2 + 1) % 3 gives 0.
            a.fields.channelChoice = (juce::jlimit (0, 2, a.fields.channelChoice) + 1) % 3;
            reload();
        }
        else
            return false;
        return true;
    }
} // namespace quillotone::scan

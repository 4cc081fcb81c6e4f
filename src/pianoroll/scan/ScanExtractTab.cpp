// The scan panel's EXTRACT tab: what is analysed, the engine and notes choices, the flow's status
// and warnings, and Analyze (or the classic Extract), Accept and Discard. The actions are the
// extraction flow's; the tab only starts them and shows their state.
#include "pianoroll/scan/ScanPanel.h"

#include "extraction/ScanLayerList.h"
#include "pianoroll/scan/ScanPanelRows.h"

#include <cmath>

namespace quillotone::scan
{
    // Beats count from zero in quarter notes, while the printed bar and beat both start at 1. Beat
    // 5.5 in 4/4 has 4 quarters per bar, so bar index 1 and the text "2:2.5"; in 6/8 a bar is 3
    // quarters and the same beat reads "2:3.5".
    juce::String formatBarBeat (double beat, int numerator, int denominator)
    {
        // A denominator below 1 counts as 1, and the lower limit of one quarter per bar keeps the
        // divisions below from dividing by zero when the numerator is 0.
        const double perBar = std::max (1.0, (double)numerator * 4.0 / (double)std::max (1, denominator));
        const double bar = std::floor (beat / perBar);
        return juce::String ((juce::int64)bar + 1) + ":" + juce::String (beat - bar * perBar + 1.0, 1);
    }

    namespace
    {
        // An empty rectangle is never hit, so clearing a control's rectangle is enough to switch
        // it off for presses.
        bool hit (const juce::Rectangle<float>& r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }

        // An active analyser is not enough: until it has a snapshot there is nothing to analyse,
        // and the Analyze button stays disabled.
        bool hasAnalysis (const ScanLayerList& layers)
        {
            const auto analyser = layers.getActiveAnalyser();
            return analyser != nullptr && analyser->getAnalysisSnapshot() != nullptr;
        }
    } // namespace

    // Turns the flow's state into texts and enabled flags without drawing or changing anything.
    // Without a flow or a layer list it returns the view with its default values.
    ExtractTabView describeExtractTab (const ScanPanelScene& scene)
    {
        ExtractTabView v;
        const auto* flow = scene.flow;
        if (flow == nullptr || scene.layers == nullptr)
            return v;
        v.classic = flow->engine == extract::engineClassic;
        const bool classicRuns = flow->classicWorker != nullptr && flow->classicWorker->isRunning();
        const auto* layer = scene.layers->getActiveScanLayer();
        v.source = layer != nullptr ? layer->name : juce::String ("-");
        v.range = "whole layer";
        // The classic engine's text ignores the time selection. For the native one a selection of
        // 1e-6 beats or less counts as none, and the text stays "whole layer".
        if (v.classic)
            v.range = "whole layer (classic)";
        else if (const auto& sel = scene.timeSelection; sel && sel->second > sel->first + 1e-6)
            v.range = "selection " + formatBarBeat (sel->first, scene.numerator, scene.denominator) + " - "
                      + formatBarBeat (sel->second, scene.numerator, scene.denominator);
        if (v.classic)
            v.status = classicRuns ? "Classic: extracting..." : "Classic: grid extractor, inserts straight into the sketch (undo to revert).";
        else
            v.status = flow->scanStatusText.isNotEmpty() ? flow->scanStatusText
                                                         : juce::String ("Analyze the active layer with the new engine; preview appears on the roll.");
        // Only the first warning is spelled out, behind the total: three of them read "3 warnings:
        // " and then the first one's text.
        if (const auto n = (int)flow->previewWarnings.size(); n > 0)
            v.warning = juce::String (n) + " warning" + (n > 1 ? "s: " : ": ") + juce::String (flow->previewWarnings.front());

        const bool analysable = hasAnalysis (*scene.layers);
        const auto previewCount = (int)flow->previewNotes.size();
        v.discard = "Discard preview";
        v.analyzeEnabled = analysable;
        // The classic branch sets neither acceptEnabled nor discardEnabled, so both keep the
        // view's defaults; its notes go into the sketch without a preview to accept.
        if (v.classic)
        {
            v.analyze = classicRuns ? "Extracting...  (click to cancel)" : "Extract (classic)";
            v.accept = "Accept";
        }
        else
        {
            v.analyze = flow->busy ? "Analyzing...  (click to cancel)" : "Analyze";
            v.accept = previewCount > 0 ? "Accept " + juce::String (previewCount) + " notes" : juce::String ("Accept");
            v.acceptEnabled = previewCount > 0;
            // Discard also works during a run that has no preview notes yet, since its press goes
            // to cancelExtraction.
            v.discardEnabled = previewCount > 0 || flow->busy;
        }
        return v;
    }

    // Draws the rows from y downwards, keeps the rectangles that pressExtractTab tests, and hands
    // back the y below the last row.
    void ScanPanel::paintExtractTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y)
    {
        auto* flow = scene.flow;
        if (flow == nullptr)
            return;
        const float s = scene.scale;
        // The bend warnings follow a change of the receiver's bend range.
        if (flow->previewResult != nullptr && scene.processorBendRange >= 0 && scene.processorBendRange != flow->previewBendRange)
            flow->rebuildExtractPreview();
        // Described only after the possible rebuild above, so the note count and the warnings
        // belong to the preview as it now stands.
        const auto v = describeExtractTab (scene);
        PanelRows rows { g, x, w, y, s, scene.accent };

        rows.valueRow ("Source", v.source, 150.0f); // display only: no rectangle kept
        rows.valueRow ("Range", v.range, 150.0f);
        // The stored engine number is limited to the two choices the row has.
        const auto engines = rows.choiceRow ("Engine", {"NATIVE", "CLASSIC"}, juce::jlimit (0, 1, flow->engine));
        rects.native = engines[0];
        rects.classic = engines[1];
        const auto notes = rows.choiceRow ("Notes", {"STRAIGHT", "BENT"}, flow->notesMode == extract::notesBent ? 1 : 0);
        rects.straight = notes[0];
        rects.bent = notes[1];
        if (flow->notesMode != extract::notesBent)
            rects.keepTuning = rows.toggleRow ("Keep tuning", flow->keepTuning);
        else
            rows.y += 26.0f * s;
        if (v.classic) // drawn, but the classic engine inserts straight notes
            rects.straight = rects.bent = rects.keepTuning = {};

        rows.textLine (v.status, juce::Colour (panelcolours::label), 16.0f * s);
        rows.textLine (v.warning, juce::Colour (panelcolours::warning), 16.0f * s);
        rows.y += 6.0f * s;
        rects.analyze = rows.panelButton (v.analyze, v.analyzeEnabled, true);
        rects.accept = rows.panelButton (v.accept, v.acceptEnabled, true);
        rects.discard = rows.panelButton (v.discard, v.discardEnabled, false);
        y = rows.y;
    }

    // Tests the press against the rectangles kept by the last paint and starts the matching action
    // of the flow. True means that the press was used up; false leaves it to the caller.
    bool ScanPanel::pressExtractTab (const ScanPanelScene& scene, juce::Point<float> p, ScanPanelActions&)
    {
        auto* flow = scene.flow;
        if (flow == nullptr)
            return false;
        if (hit (rects.straight, p))
            flow->chooseStraight();
        else if (hit (rects.keepTuning, p))
            flow->toggleKeepTuning();
        else if (hit (rects.bent, p))
            flow->chooseBent();
        else if (hit (rects.native, p) || hit (rects.classic, p))
            flow->setEngine (hit (rects.classic, p) ? extract::engineClassic : extract::engineNative);
        else if (hit (rects.analyze, p))
            flow->analyzeActiveScanLayer();
        else if (hit (rects.accept, p))
            flow->acceptExtractPreview();
        else if (hit (rects.discard, p))
            flow->cancelExtraction();
        else
            return false;
        return true;
    }
} // namespace quillotone::scan

#pragma once

// The roll's in-canvas scan panel: a header (title, lock badge, clear, A|B, FFT size), five tabs,
// a scrolling content area showing the chosen tab, and a footer with the monitor chips, the
// reference level and TRACE. It is a painter, not a child component: each paint rewrites the hit
// rectangles that the next press reads, and an empty rectangle (not painted) is never hit. The
// EXTRACT tab fronts the extraction flow; the other tabs' rows come with their own features.
// Owned by the roll's extraction (scan/RollExtraction). Message thread only.

#include "extraction/ExtractionFlow.h"
#include "pianoroll/menus/MenuEntries.h"
#include "pianoroll/scan/ScanPanelRows.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class ScanLayerList;
class SpectralAnalyzer;
struct SpectralAnalysisFields;

namespace quillotone::scan
{
    enum ScanTab : int
    {
        tabLayers = 0,
        tabLook = 1,
        tabNotes = 2,
        tabAlign = 3,
        tabExtract = 4,
    };

    // The rectangles of the last paint (zero size: not painted).
    struct ScanPanelRects
    {
        juce::Rectangle<float> header, fft, clear, compare, viewport, footer;
        std::array<juce::Rectangle<float>, 5> tabs;
        juce::Rectangle<float> audio, synth, both, refLevel, trace;
        // EXTRACT
        juce::Rectangle<float> native, classic, straight, bent, keepTuning, analyze, accept, discard;
        // LAYERS: up to eight rows, top row first.
        struct LayerRow
        {
            juce::Rectangle<float> row, eye, swatch, opacity, solo, up, down, remove;
        };
        std::array<LayerRow, 8> layerRows;
        // LOOK
        juce::Rectangle<float> eachFrame, wholeLayer, threshold, brightness, curveBox, strip, simple, custom, fineView, visibleRange,
            advanced, reset, lineWidth, noiseSuppression, ridgeSmoothing;
        std::array<juce::Rectangle<float>, 16> curvePoints;
        int curvePointCount = 0;
        std::array<juce::Rectangle<float>, 8> stops;
        int stopCount = 0;
        // NOTES
        juce::Rectangle<float> behindNotes, aboveNotes, dimNotes, traceSmoothing, traceQuantize;
        // ALIGN
        juce::Rectangle<float> bpm, stretch, offsetBox, snapAnchor, octaveDown, octaveUp, tuneDown, tuneUp, channel;
    };

    // What the panel's drag mode names: the control being dragged.
    enum ScanPanelDrag : int
    {
        dragNone = -1,
        dragThreshold = 0,
        dragBrightness = 2,
        dragReferenceLevel = 4,
        dragTraceSmoothing = 5,
        dragTraceQuantize = 6,
        dragLineWidth = 7,
        dragNoiseSuppression = 9,
        dragLayerOpacity = 10,
        dragRidgeSmoothing = 11,
        dragCurvePoint = 100,   // + the point's index
        dragGradientStop = 200, // + the stop's index
    };

    // One hover hint of the panel: the control's rectangle and its three texts.
    struct ScanPanelHint
    {
        juce::Rectangle<float> rect;
        juce::String title, body, tip;
        bool clickable = false; // the pointer is over a control that takes a press
    };

    // What one paint or press of the panel reads, gathered by the roll.
    struct ScanPanelScene
    {
        juce::Rectangle<float> noteArea;
        float gridRight = 0.0f;
        float scale = 1.0f;
        juce::Colour accent { 0xFF22C55E };
        ScanLayerList* layers = nullptr;
        extract::ExtractionFlow* flow = nullptr; // null: no extraction yet
        std::optional<std::pair<double, double>> timeSelection;
        int numerator = 4, denominator = 4;
        int processorBendRange = -1;               // -1: no processor
        std::atomic<bool>* monitorOnly = nullptr;  // the processor's "reference audio alone" flag
        bool traceOn = false;
        juce::Point<float> pointer { -1.0f, -1.0f }; // for hover colours
        // The LAYERS list's first row and painted rows live with the roll's wheel; null: the panel's own.
        int* layerFirstRow = nullptr;
        juce::Rectangle<float>* layerListBounds = nullptr;
        // The trace shaping sliders (0..1), the roll's; null: not shown.
        double* traceSmoothing = nullptr;
        double* traceQuantize = nullptr;
        bool* snapAnchor = nullptr; // the roll's mirror of "scanAnchorSnap"; null: the setting alone
        juce::String displayRangeText { "Full" }; // the LOOK tab's "Visible range"
        int previewLayerId = -1;                  // the layer the shown extraction preview came from
    };

    // What the panel's presses do beyond its own state.
    struct ScanPanelActions
    {
        std::function<void()> clearLayers;
        std::function<void (const juce::String&, const juce::String&)> toast;
        std::function<void()> toggleTrace;
        std::function<void()> resyncActiveLayer;
        std::function<void()> repaint;
        // Shows a menu under the pointer; the choice (0: dismissed) comes back later, and only
        // while the roll still exists.
        std::function<void (const menus::MenuEntries&, std::function<void (int)>)> showMenu;
        // The analyser reloads with a new detail: the roll's tick follows the load.
        std::function<void()> followReload;
        std::function<void (const juce::String&, int)> statusMessage;
        std::function<void()> discardPreview;
        // The ALIGN tab's BPM box and offset box, the LOOK tab's visible range.
        std::function<void (juce::Rectangle<float>)> openSourceBpmField;
        std::function<void()> openOffsetDialog;
        std::function<void()> openDisplayRangeDialog;
        // The colour picker of one gradient stop of one layer.
        std::function<void (int layerId, int stopIndex)> openGradientStopPicker;
    };

    // The colour schemes' names, 0..4 ("Inferno" .. "Green"), out-of-range indices at the nearer end.
    juce::String colourSchemeName (int scheme);
    // A layer's colour menu: schemes 1..5, "Use custom gradient" 104, the three stop pickers 101..103,
    // "Copy custom gradient to all layers" 105.
    menus::MenuEntries layerColourMenuEntries (int scheme, bool customGradient);
    // Runs a choice of that menu for the layer; false when it or its analyser is gone.
    bool applyLayerColourChoice (ScanLayerList&, int layerId, int id, const std::function<void (int, int)>& openStopPicker);

    // The texts the tabs show.
    juce::String formatOffsetBeats (double beats); // "0" near 0, else two decimals and " b"
    juce::String formatOctaveShift (int octave);   // "0", "+2", "-3"
    juce::String formatSourceBpm (double bpm);     // one decimal, "--" when not above 0
    juce::String channelName (int channel);        // Mono, Left, Right

    // The panel's right-click menu: 1 hides or shows the settings, 2 locks or unlocks.
    menus::MenuEntries panelMenuEntries (bool collapsed, bool locked);
    // The FFT size menu, ticked at the analyser's detail (and blend mode while blending).
    menus::MenuEntries fftMenuEntries (int detail, int blendMode);
    // A choice of the FFT menu on the analyser's fields; true when one changed (the caller reloads).
    bool applyFftChoice (SpectralAnalysisFields& fields, int id);

    // "2:2.5" for beat 5.5 in 4/4: bar and beat in the bar, both from 1, the beat with one decimal.
    juce::String formatBarBeat (double beat, int numerator, int denominator);

    // What the EXTRACT tab shows for the flow's state: its texts and which buttons are live.
    struct ExtractTabView
    {
        juce::String source, range, status, warning;
        juce::String analyze, accept, discard;
        bool analyzeEnabled = false, acceptEnabled = false, discardEnabled = false;
        bool classic = false;
    };
    ExtractTabView describeExtractTab (const ScanPanelScene& scene);

    class ScanPanel
    {
    public:
        static constexpr float width = 320.0f;

        // Paints the panel (nothing, with empty bounds, while no layer is active) and rewrites the
        // rectangles, the bounds and the scroll limits.
        void paint (juce::Graphics& g, const ScanPanelScene& scene);
        // A press at p inside the bounds. True when the panel took it (everything inside it, except
        // left presses while locked).
        bool press (const ScanPanelScene& scene, juce::Point<float> p, bool left, ScanPanelActions& actions);
        // A header drag moves the panel; a slider drag sets its value. Both end on release.
        void drag (const ScanPanelScene& scene, juce::Point<float> p);
        void release();
        // Wheel over the viewport scrolls the content (delta as the framework gives it).
        bool wheel (juce::Point<float> p, float deltaY, float scale);
        // The hint of the control under p (empty title: none), from the last paint's rectangles.
        ScanPanelHint hintAt (const ScanPanelScene& scene, juce::Point<float> p) const;

        bool isShown() const noexcept { return !bounds.isEmpty(); }
        int chosenTab() const;
        void chooseTab (int tab);

        ScanPanelRects rects;
        juce::Rectangle<float> bounds, viewport;
        float scroll = 0.0f, maxScroll = 0.0f;
        juce::Point<float> offset, grab;
        bool moving = false, collapsed = false, locked = false;
        int dragMode = -1; // ScanPanelDrag
        bool extractTabOpen = false;
        bool advancedOpen = false;
        int layerFirstRow = 0; // used when the scene holds none
        juce::Rectangle<float> layerListBounds;
        std::array<int, 8> rowLayerIds { -1, -1, -1, -1, -1, -1, -1, -1 };
        int opacityDragLayer = -1;
        int stopDragIndex = -1, stopDragLayer = -1;
        bool stopDragMoved = false;
        float stopPressX = 0.0f;
        juce::String overflowLine; // the LAYERS list's hidden-rows line as last painted

    private:
        float contentHeight (const ScanPanelScene& scene) const;
        void clipToViewport();
        void paintHeader (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, float x, float y);
        void paintTabs (juce::Graphics& g, const ScanPanelScene& scene, float x, float y);
        void paintFooter (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Rectangle<float> footer);
        void paintExtractTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y);
        bool pressExtractTab (const ScanPanelScene& scene, juce::Point<float> p, ScanPanelActions& actions);
        void paintLayersTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y);
        bool pressLayersTab (const ScanPanelScene& scene, juce::Point<float> p, ScanPanelActions& actions);
        void paintLookTab (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, float x, float w, float& y);
        bool pressLookTab (const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Point<float> p, ScanPanelActions& actions);
        bool rightPressLookTab (const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Point<float> p, ScanPanelActions& actions);
        void dragLook (const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Point<float> p);
        void paintNotesTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y);
        bool pressNotesTab (const ScanPanelScene& scene, juce::Point<float> p);
        void paintAlignTab (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, float x, float w, float& y);
        bool pressAlignTab (const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Point<float> p, ScanPanelActions& actions);
        void applySlider (const ScanPanelScene& scene, SpectralAnalyzer& analyser, int mode, juce::Point<float> p);
        int& firstRow (const ScanPanelScene& scene) { return scene.layerFirstRow != nullptr ? *scene.layerFirstRow : layerFirstRow; }
        ScanPanelActions lastActions; // a drag's messages and a release's picker go where the press's went
        ColumnPicture lookLevels, lookStrip; // the LOOK tab's level plot and colour strip
        void setReferenceLevel (SpectralAnalyzer& analyser, float x);
    };
} // namespace quillotone::scan

#pragma once

// The roll's in-canvas scan panel: a header (title, lock badge, clear, A|B, FFT size), five tabs,
// a scrolling content area showing the chosen tab, and a footer with the monitor chips, the
// reference level and TRACE. It is a painter, not a child component: each paint rewrites the hit
// rectangles that the next press reads, and an empty rectangle (not painted) is never hit. The
// EXTRACT tab fronts the extraction flow; the other tabs' rows come with their own features.
// Owned by the roll's extraction (scan/RollExtraction). Message thread only.

#include "extraction/ExtractionFlow.h"
#include "pianoroll/menus/MenuEntries.h"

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
    };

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

        bool isShown() const noexcept { return !bounds.isEmpty(); }
        int chosenTab() const;
        void chooseTab (int tab);

        ScanPanelRects rects;
        juce::Rectangle<float> bounds, viewport;
        float scroll = 0.0f, maxScroll = 0.0f;
        juce::Point<float> offset, grab;
        bool moving = false, collapsed = false, locked = false;
        int dragMode = -1; // 4: the reference level
        bool extractTabOpen = false;

    private:
        float contentHeight (const ScanPanelScene& scene) const;
        void paintHeader (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, float x, float y);
        void paintTabs (juce::Graphics& g, const ScanPanelScene& scene, float x, float y);
        void paintFooter (juce::Graphics& g, const ScanPanelScene& scene, SpectralAnalyzer& analyser, juce::Rectangle<float> footer);
        void paintExtractTab (juce::Graphics& g, const ScanPanelScene& scene, float x, float w, float& y);
        bool pressExtractTab (const ScanPanelScene& scene, juce::Point<float> p, ScanPanelActions& actions);
        void setReferenceLevel (SpectralAnalyzer& analyser, float x);
    };
} // namespace quillotone::scan

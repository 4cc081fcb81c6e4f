#pragma once

#include "pianoroll/core/HitZones.h"
#include "pianoroll/paint/RollFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <utility>
#include <vector>

// The audio-scan layers over the note grid: each visible layer's prepared picture, stretched over
// its beats and the analysed pitch band, and the active layer's start handle, which the pointer
// drags to move the layer in time. Only prepared images are drawn; the layers' workers make them.
// Message thread.
struct SpectralAnalysisSnapshot;
struct SpectralFineSnapshot;

namespace quillotone
{
    void drawSpectrogramLayer (juce::Graphics&, const RollFrame&, HitZones&);

    // What the pass keeps between paints: the active layer's typical top row (recomputed only when
    // its analysis snapshot changes), the decaying peak of the pass's own time while the performance
    // overlay is on, and what the last paint drew (for the tests).
    struct ScanPaintCache
    {
        const void* voiceTopSnapshot = nullptr;
        int voiceTopRow = -1;
        float spectrogramPaintSeconds = 0.0f;
        int fineDrawn = 0, coarseDrawn = 0, fineRequested = 0, released = 0;
        // The visible layers' fine pictures blended into one, and the pictures and opacities it holds.
        juce::Image layerComposite;
        std::vector<std::pair<std::weak_ptr<const SpectralFineSnapshot>, float>> layerCompositeKey;
    };

    namespace scanpaint
    {
        // Fine pictures of all layers together stay within this many pixels per paint.
        inline constexpr long long fineBudgetPixels = 16777216;
        // The grid row of a snapshot's typical highest strong content (the 90th percentile of the
        // columns' top rows at 0.6 or more, over the columns at a quarter of the loudest or more);
        // -1 when none.
        int voiceTopRowOf (const SpectralAnalysisSnapshot& snapshot);
        // The start handle's rectangle for an anchor at x: 14 x 18 at scale 1, centred on x, its top
        // at the grid's top inset.
        juce::Rectangle<float> startHandleBounds (float anchorX, float gridTop, float uiScale);
    } // namespace scanpaint
} // namespace quillotone

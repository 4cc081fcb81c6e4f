#pragma once

// The two pictures of a scan layer: the coarse image (one pixel per analysis column and grid row)
// and the fine image of exactly the roll's visible area, drawn from the ridge peaks. Both run on the
// layer's render worker: software ARGB images only, abandoned as soon as the abort flag is set.

#include "extraction/SpectralGrid.h"
#include "extraction/SpectrogramColours.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <optional>
#include <vector>

namespace spectral
{
    constexpr uint32_t kDefaultAccentColour = 0xFF38BDF8;
    constexpr int kAbortPollInterval = 64; // columns or rows between looks at the abort flag
} // namespace spectral

struct SpectralGradientStop
{
    float position = 0.0f;
    uint32_t argb = 0;

    bool operator== (const SpectralGradientStop& o) const noexcept { return position == o.position && argb == o.argb; }
};

// A layer's look settings, copied by value into every render request.
struct SpectralRenderSettings
{
    bool customCurve = false;
    std::vector<LevelCurvePoint> curvePoints;
    float thresholdDb = -74.0f;
    float brightness = 4.0f;
    float lineWidth = 0.0f;
    float knee = 0.5f;
    float noiseSuppression = 0.2f;
    int octaveShift = 0;
    bool wholeLayerReference = false;
    int ridgeSmoothing = 1;
    int colourScheme = 0;
    std::vector<SpectralGradientStop> gradientStops;
    SpectralColourTable colourTable{};
    uint32_t accentColour = spectral::kDefaultAccentColour;
    uint32_t sequence = 0;
};

// The area a fine image covers, in beats and pitches, and its size in pixels.
struct SpectralFineView
{
    double startBeat = 0.0;
    double endBeat = 0.0;
    double topPitch = 0.0;
    double bottomPitch = 0.0;
    int width = 0;
    int height = 0;
    float blobScale = 1.0f;

    bool isValid() const noexcept { return width >= 1 && height >= 1 && endBeat > startBeat && topPitch > bottomPitch; }
    bool operator== (const SpectralFineView& o) const noexcept
    {
        return startBeat == o.startBeat && endBeat == o.endBeat && topPitch == o.topPitch &&
               bottomPitch == o.bottomPitch && width == o.width && height == o.height && blobScale == o.blobScale;
    }
};

// The coarse image: columns wide, rows high, grid row 0 at the bottom. None when the snapshot is not
// drawable or the abort flag was seen set. scratch is kept by the caller between renders.
std::optional<juce::Image> renderSpectrogramImage (const SpectralAnalysisSnapshot& source,
                                                   const SpectralRenderSettings& settings, std::vector<float>& scratch,
                                                   const std::atomic<bool>& abortFlag);

// Everything one fine render shares between its accumulation calls.
struct FineRenderContext
{
    const SpectralRenderSettings* settings = nullptr;
    const SpectralFineView* view = nullptr;
    const std::atomic<bool>* abortFlag = nullptr;
    float* buffer = nullptr; // width x height, row after row
    int width = 0, height = 0;
    double pxPerBeat = 0.0, pxPerPitch = 0.0, octaveSemitones = 0.0;
    float f = 0.0f, kneeWidth = 0.0001f, exponent = 1.0f, floorDb = -1.0f;
    bool wholeLayer = false;
    float maxRef = 0.0f;
    float sigma = 0.35f, gaussCoef = 1.0f;
    int radius = 2;
    float clarityFloor = 0.15f, loneFactor = 1.0f;

    // Per-peak work arrays, reused across the calls of one render.
    std::vector<float> strength, smoothedPitch;
    std::vector<int32_t> prev, next;
};

// Prepares the shared values of a fine render (line profile, noise handling, level reference).
FineRenderContext makeFineRenderContext (const SpectralAnalysisSnapshot& source, const SpectralRenderSettings& settings,
                                         const SpectralFineView& view, float* buffer,
                                         const std::atomic<bool>& abortFlag);

// Draws the ridges of one snapshot between two beats into the context's buffer. True unless it
// stopped on the abort flag (also true when there was nothing to draw).
bool accumulateRidgePeaks (FineRenderContext& context, const SpectralAnalysisSnapshot& snapshot, double fromBeat,
                           double toBeat);

// The fine image of view: the source's ridges, with detail (may be null) drawn inside its own beat
// span instead of the source. None for an undrawable source or view, or when aborted.
std::optional<juce::Image> renderFineSpectrogram (const SpectralAnalysisSnapshot& source,
                                                  const SpectralRenderSettings& settings, const SpectralFineView& view,
                                                  std::vector<float>& scratch, const std::atomic<bool>& abortFlag,
                                                  const SpectralAnalysisSnapshot* detail);

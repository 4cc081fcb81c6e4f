#pragma once

// Reassigned short-time spectrum of a scan, collected on a fixed quarter-semitone pitch grid,
// and the records that carry it between the loader, the render workers and the extraction.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace spectral
{
    constexpr int kRows = 348;             // 87 semitones x 4
    constexpr double kLowestNote = 21.0;   // row 0
    constexpr double kHighestNote = 108.0; // exclusive
    constexpr int kRowsPerSemitone = 4;
    constexpr double kMinFrequency = 20.0;
    constexpr double kMaxFrequency = 20000.0;
    constexpr int kMaxColumns = 8192;
    constexpr int kPeaksPerFrame = 24;
    constexpr int kPeaksPerColumn = 24;
    constexpr int kColumnPeakTrimAt = 48;

    // Level scale: -90 dB is 0, 0 dB is 1.
    inline float levelFromDb (double dB)
    {
        return (float)((dB + 90.0) / 90.0);
    }
} // namespace spectral

// Parameters and decoded samples of one scan; shared read-only once the loader has filled it.
struct SpectralSourceContext
{
    std::shared_ptr<std::vector<float>> samples;
    double sampleRate = 48000.0;
    int sampleCount = 0;
    int fftSize = 2048;
    int fftOrder = 11;
    int hop = 512;
    int blendMode = 0;     // 0 sharp, 1 bright, 2 bands
    int channelChoice = 0; // 0 mix, 1 first channel, 2 second channel
    bool blend = false;
    double projectBpm = 120.0;
    double beatOffset = 0.0;
    double audioBpm = -1.0;
    double audioOffsetBeats = 0.0;
    double decoderDelayBeats = 0.0;
    float tuningReference = 440.0f;
};

struct RidgePeak
{
    float pitch = 0.0f;   // fractional MIDI note of the reassigned frequency
    float level = 0.0f;   // level scale; 0..1 relative to the column's strongest peak once emitted
    float clarity = 0.0f; // agreement of the neighbouring bins' reassigned frequencies
};

// The tempo at which the source's samples advance through beats: a layer stretched to the sketch
// keeps its samples at the audio's own tempo (the grid is placed the same way), else the sketch's.
inline double sourceSampleTempo (const SpectralSourceContext& c) noexcept
{
    if (c.audioBpm > 0.0)
        return c.audioBpm;
    return c.projectBpm > 0.0 ? c.projectBpm : 120.0;
}

// The output of one analysis run at one resolution.
struct SpectralResolutionResult
{
    std::vector<float> grid; // columns x kRows, column after column
    std::vector<float> columnPeak;
    std::vector<RidgePeak> ridgePeaks;
    std::vector<int32_t> columnOffsets; // columns + 1 entries
    std::vector<float> columnRidgePeak;
    int columns = 0;
    double firstColumnBeat = 1e9;
    double lastFrameBeat = -1e9;
    double beatsPerHop = 0.0;
    double beatsPerColumn = 0.0;
};

// Immutable once published; readers hold it by shared pointer to const.
struct SpectralAnalysisSnapshot
{
    std::vector<float> grid;
    std::vector<float> columnPeak;
    std::vector<float> columnRidgePeak;
    int columns = 0;
    int rows = spectral::kRows;
    double startBeat = 0.0;
    double endBeat = 0.0;
    double sourceStartBeat = 0.0;
    double sourceEndBeat = 0.0;
    double beatsPerColumn = 0.0;
    double bpm = 120.0;
    uint32_t generation = 0;
    std::vector<RidgePeak> ridgePeaks;
    std::vector<int32_t> columnOffsets;
    std::shared_ptr<const SpectralSourceContext> context;

    bool isDrawable() const noexcept
    {
        return columns > 0 && rows > 0 && grid.size() >= (size_t)columns * (size_t)rows;
    }

    bool hasRidgeData() const noexcept { return !ridgePeaks.empty() && columnOffsets.size() == (size_t)columns + 1; }

    // Width of one column, with the fallback readers use when the stored width is unset.
    double columnWidthBeats() const noexcept
    {
        if (beatsPerColumn > 0.0)
            return beatsPerColumn;
        return columns > 0 ? (endBeat - startBeat) / columns : 0.0;
    }
};

// The analyser's settings and shared flags that an analysis run reads and writes. The scan layer's
// analyser owns one of these; the analysis itself needs nothing else of it.
struct SpectralAnalysisFields
{
    int detail = 1;  // "Detail (FFT)": 0..4, 5 = BLEND
    int overlap = 2; // 1..4
    // Read by the audio thread's monitor as well, hence atomic.
    std::atomic<bool> stretchToBpm{false};
    std::atomic<double> sourceBpm{-1.0};
    std::atomic<double> audioOffsetBeats{0.0};
    double decoderDelayBeats = 0.0;
    int blendMode = 0;
    int channelChoice = 0;
    float tuningReference = 440.0f;

    std::atomic<float> loadProgress{0.0f};
    std::atomic<bool> loadFailed{false};
    std::atomic<bool> loadCancel{false};
};

// FFT order, size and the BLEND flag for a "Detail (FFT)" setting.
struct SpectralResolution
{
    int fftOrder = 11;
    int fftSize = 2048;
    bool blend = false;
};
SpectralResolution resolutionForDetail (int detail) noexcept;
int hopForOverlap (int fftSize, int overlap) noexcept;

// A new context from the analyser's settings; samples, sampleRate and sampleCount are the loader's.
std::shared_ptr<SpectralSourceContext> makeSourceContext (const SpectralAnalysisFields& analyser, double projectBpm,
                                                          double beatOffset);

// One analysis run over samples at one resolution (windowSize = 2^fftOrder). Returns false when
// cancelled or when the result could not be allocated; the result is then not to be used.
// cancelFlag null means the analyser's load-cancel flag; context null means the analyser's fields.
bool analyseSpectrumAtResolution (SpectralAnalysisFields& analyser, const float* samples, int sampleCount,
                                  double sampleRate, double projectBpm, double beatOffset, int windowSize, int fftOrder,
                                  int hop, float progressBase, float progressSpan, SpectralResolutionResult& result,
                                  int sampleOffset, const std::atomic<bool>* cancelFlag, bool reportProgress,
                                  const SpectralSourceContext* context);

#pragma once

// YIN pitch evidence: per-hop pitch candidates with probabilities, voicing clarity, levels,
// spectral flatness and onset strengths, for the note segmenter.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quillotone::extract
{
    struct YinParams
    {
        int frameSize = 0; // below 1: automatic
        int hop = 0;       // below 1: automatic
        double minHz = 30.0;
        double maxHz = 4200.0;
        float threshold = 0.6f;
        int64_t maxSamples = 57600000;
        int threads = 0; // frames analysed on this many threads; below 1: up to four of the machine's cores
    };

    struct PitchCandidate
    {
        float frequency = 0.0f; // Hz
        float probability = 0.0f;
    };

    struct PitchEvidenceFrame
    {
        PitchCandidate candidates[4]{};
        int32_t candidateCount = 0;
        float clarity = 0.0f;
        float periodicity = 0.0f;
        float frameDb = -120.0f;
        float onsetStrength = 0.0f;
        float flatness = 1.0f;
        float blockDb = -120.0f;
        uint8_t shortWindowUsed = 0;
    };

    struct PitchEvidence
    {
        int32_t hop = 0;
        int32_t frameSize = 0;
        int32_t shortFrameSize = 0;
        int32_t centreOffset = 0;
        int32_t startOffset = 0;
        double sampleRate = 0.0;
        int64_t firstFrameSample = 0;
        int64_t sampleCount = 0;
        std::string label;
        std::vector<PitchEvidenceFrame> frames; // frame i is centred on input sample i x hop
    };

    struct YinLagCandidate
    {
        float lag = 0.0f;        // samples, fractional
        float difference = 1.0f; // cumulative mean normalised difference
    };

    struct YinWindowResult
    {
        std::vector<YinLagCandidate> candidates;
        float best = 1.0f;
        float flatness = 1.0f;
        uint8_t valid = 0;
    };

    inline constexpr const char* kYinLabel = "native-yin/2";

    // Tracks pitch over count samples. Invalid input gives evidence without frames; a set cancel flag
    // gives an entirely empty evidence. progress, when given, rises from 0 to 1 over the frames.
    PitchEvidence trackPitchYin (const float* samples, int64_t count, double sampleRate, const YinParams& params,
                                 const std::atomic<bool>* cancel, std::atomic<float>* progress = nullptr);

    // The automatic long window and hop for a sample rate and band floor.
    int automaticYinFrameSize (double sampleRate, double minHz) noexcept;
    int automaticYinHop (double sampleRate) noexcept;
    int shortYinFrameSize (double sampleRate, int longFrameSize) noexcept;
} // namespace quillotone::extract

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The voice engine's expression routes: eleven measures of the sung sound sent as controller
// streams while a note is held. The curves are written by the message thread into the inactive
// table and then flipped (one writer); the smoothing state belongs to the analysis thread; the
// display values are read by the panel's timer without locks.

namespace voiceroutes
{
    enum Route
    {
        loud = 0,
        mouth,
        jaw,
        tongue,
        noise,
        pitch,
        growl,
        reso,
        bend,
        clip,
        punch,
        count
    };

    static constexpr int curveSize = 33;

    // A double-buffered response curve (identity until a curve pad writes one). The writer fills
    // the inactive table and flips the selector, with the generation odd while it writes; the
    // values are relaxed atomics, and a reader whose lookup saw the generation move looks again,
    // so two quick rewrites never hand it a table being written.
    struct CurveTables
    {
        CurveTables();
        std::array<std::array<std::atomic<float>, curveSize>, 2> tables{};
        std::atomic<std::int32_t> selector{0};
        std::atomic<std::uint32_t> generation{0};
    };

    // Writes a curve of `count` equally spaced points into the inactive table, then flips.
    void setRouteCurveTable (CurveTables& curve, const float* points, int count) noexcept;
    float evaluateRouteCurve (const CurveTables& curve, float x) noexcept;
} // namespace voiceroutes

struct VoiceRouteState
{
    std::array<voiceroutes::CurveTables, voiceroutes::count> curves{};
    std::array<float, voiceroutes::count> smoothed{};
    std::array<std::int32_t, voiceroutes::count> runs{};
    std::array<std::int32_t, voiceroutes::count> lastSent{};
    std::array<std::int32_t, voiceroutes::count> releaseCountdown{};
    // Measure memories: the last non-negative openness, frontness and formant clarity.
    float openness = 0.5f, frontness = 0.5f, clarity = 0.3f;
    float punchLevel = 0.0f;

    VoiceRouteState()
    {
        lastSent.fill (-1);
        smoothed[voiceroutes::bend] = 0.5f; // the bend route rests on the note
    }
};

struct VoiceRouteDisplay
{
    std::array<std::atomic<float>, voiceroutes::count> value{};
    std::array<std::atomic<float>, voiceroutes::count> raw{};
    VoiceRouteDisplay()
    {
        for (auto& v : value)
            v.store (-1.0f);
        for (auto& v : raw)
            v.store (-1.0f);
    }
};

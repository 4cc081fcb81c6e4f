#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The voice engine's percussion triggers: the table of taught detectors the voice panel publishes,
// the hit being judged, and what the detector publishes. The table is written by the message
// thread between two raises of its change counter and copied by the analysis thread under that
// counter (a copy that saw the counter odd or moving is thrown away); the hit state belongs to the
// analysis thread; the records are read by the panel's timer and the audio thread without locks,
// each under its own counter.

struct VoiceTriggerEntry
{
    static constexpr int numFeatures = 33, maxTakes = 12;
    std::array<float, numFeatures> featureWeights{};
    std::array<std::array<float, numFeatures>, maxTakes> takeShapes{};
    std::int32_t takeCount = 0;
    std::array<float, 16> defaultShape{};
    float quietDb = -30.0f, loudDb = -6.0f, levelOffsetDb = 6.0f;
    float brightnessMin = 0.0f, brightnessMax = 1.0f;
    float similarityFloor = 0.7f;
    std::int32_t cooldownFrames = 5, minDecisionFrames = 2;
    float maxConfidence = 0.8f, quietMarginDb = 20.0f;
    float tiltLow = -2.0f, tiltHigh = 2.0f, brightnessMargin = 0.08f;
    bool hitOption = false;
    float decayRatio = 0.0f;
    bool silent = false;
    std::int32_t note = 36;
    bool velocityFromLevel = true, armed = false;
};
static_assert (std::is_trivially_copyable_v<VoiceTriggerEntry>, "the table copies entries word by word");

struct VoiceTriggerTable
{
    static constexpr int maxEntries = 8;

    // Message thread: replaces the table with `entryCount` entries (0..8), the change counter odd
    // while the words are written.
    void publish (const VoiceTriggerEntry* source, int entryCount) noexcept;

    // Any thread: copies the table; false (the copy torn, to be thrown away) when a rewrite was
    // under way or came between. `counterSeen` receives the counter the copy belongs to.
    bool copyTo (std::array<VoiceTriggerEntry, maxEntries>& destination, std::int32_t& entryCount,
                 std::uint32_t& counterSeen) const noexcept;

    // Raised before and after a rewrite (odd while the panel writes).
    std::atomic<std::uint32_t> changeCounter{0};

private:
    // The entries as words, each its own relaxed atomic: a reader racing a writer sees a mix of
    // words, never a torn word, and the counter tells it to throw such a copy away.
    static constexpr int wordsPerEntry = (int)((sizeof (VoiceTriggerEntry) + 3) / 4);
    std::atomic<std::int32_t> count{0};
    std::array<std::atomic<std::uint32_t>, (size_t)(wordsPerEntry * maxEntries)> words{};
};

// Why a hit fired or not.
enum class TriggerVerdict : std::int32_t
{
    noEntry = 0,
    fire = 1,
    belowFloor = 2,
    ambiguous = 3,
    tooQuiet = 4,
    sungTone = 5,
    brightness = 6,
    coolingDown = 7,
    tilt = 8,
    decayed = 9,
    silentEntry = 10
};

struct VoiceTriggerHitState
{
    bool hitOpen = false, hitResolved = true;
    float hitPeak = 0.0f;
    std::int32_t quietFrames = 0, waitFrames = 0;
    std::array<float, 16> bandSums{}, firstBands{};
    std::int32_t sumFrames = 0;
    float brightnessSum = 0.0f;
    std::int32_t brightnessCount = 0;
    float maxConfidence = 0.0f;
    std::array<float, 16> identityMean{}, identityDelta{};
    float identityBrightness = 0.0f, identityPeak = 0.0f;
    bool identityReady = false;
    std::int32_t captureRearmFrames = 0;
    std::array<std::int32_t, VoiceTriggerTable::maxEntries> cooldowns{};
    std::int32_t noteCountdown = 0;
    std::int32_t triggerNote = -1;
};

// What the detector publishes for the panel.
struct VoiceTriggerRecords
{
    std::atomic<std::uint32_t> fireCounter{0};
    std::atomic<std::int32_t> lastFired{-1};

    struct Hit
    {
        std::atomic<double> position{0.0};
        std::atomic<std::int32_t> note{0}, velocity{0};
    };
    static constexpr int hitLogSize = 256;
    std::array<Hit, hitLogSize> hitLog{};
    std::atomic<std::uint32_t> hitLogCounter{0};

    // The last decision: best similarity, its floor, hit level dB, its quiet dB, the hit's maximum
    // confidence, the verdict, mean brightness, tilt, best index, the best entry's brightness range
    // and tilt range.
    static constexpr int decisionSize = 13;
    std::atomic<std::uint32_t> decisionCounter{0};
    std::array<std::atomic<float>, decisionSize> decision{};
    // The features of that hit: 32 band features, mean brightness, hit level dB.
    std::atomic<std::uint32_t> featureCounter{0};
    std::array<std::atomic<float>, 34> features{};
    // A hit recorded in capture mode: 32 band features, hit peak, identity peak, mean brightness.
    std::atomic<std::uint32_t> captureCounter{0};
    std::array<std::atomic<float>, 35> capturedTake{};
};

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

// The settings part of the voice-to-MIDI engine. The voice panel changes one setting at a time while
// the analysis runs, so every field is its own atomic and written by exchange; readers on the
// analysis and audio threads read them without a lock and may see a mix of old and new values
// across fields for one analysis frame. The keyed fields are exactly the "Engine" section of a
// voice preset.

// (type, member, key or nullptr, default), in the order of the object.
// clang-format off
#define QUILLOTONE_VOICE_ENGINE_SETTINGS(X) \
    X (float,         sensitivity,         "sensitivity",         0.45f) \
    X (std::int32_t,  octaveShift,         "octaveShift",         0) \
    X (std::int32_t,  semitoneShift,       "semitoneShift",       0) \
    X (float,         gateOn,              "gateOn",              0.126f) \
    X (float,         gateOff,             "gateOff",             0.05f) \
    X (float,         releaseMs,           "releaseMs",           30.0f) \
    X (std::uint8_t,  pressureEnabled,     "pressureEnabled",     1) \
    X (float,         autoTuneAmount,      "autoTuneAmount",      1.0f) \
    X (float,         retuneMs,            "retuneMs",            10.0f) \
    X (float,         flexAmount,          "flexAmount",          0.5f) \
    X (float,         humanizeAmt,         "humanizeAmt",         0.4f) \
    X (std::uint16_t, tuneScaleMask,       "tuneScaleMask",       0x0FFF) \
    X (float,         reservedAfterMask,   nullptr,               0.0f) \
    X (float,         styleMaxSlew,        "styleMaxSlew",        45.0f) \
    X (float,         styleSolidClarity,   "styleSolidClarity",   0.75f) \
    X (float,         breathGuard,         "breathGuard",         0.0f) \
    X (float,         velLookaheadMs,      "velLookaheadMs",      15.0f) \
    X (float,         loudSmooth,          "loudSmooth",          0.35f) \
    X (float,         mouthSmooth,         "mouthSmooth",         0.1f) \
    X (std::uint8_t,  tuneGate,            "tuneGate",            1) \
    X (std::uint8_t,  slideFromBrightness, "slideFromBrightness", 1) \
    X (std::uint8_t,  noiseRouteOn,        "noiseRouteOn",        0) \
    X (float,         noiseSmooth,         "noiseSmooth",         0.25f) \
    X (std::uint8_t,  noiseInvert,         "noiseInvert",         0) \
    X (std::int32_t,  noiseCC,             "noiseCC",             2) \
    X (std::uint8_t,  offOnGateOffOnly,    "offOnGateOffOnly",    1) \
    X (std::int32_t,  loudTarget,          "loudTarget",          -1) \
    X (std::int32_t,  mouthTarget,         "mouthTarget",         74) \
    X (std::uint8_t,  jawRouteOn,          "jawRouteOn",          0) \
    X (float,         jawSmooth,           "jawSmooth",           0.1f) \
    X (std::int32_t,  jawTarget,           "jawTarget",           76) \
    X (std::uint8_t,  pitchRouteOn,        "pitchRouteOn",        0) \
    X (float,         pitchSmooth,         "pitchSmooth",         0.15f) \
    X (float,         pitchRouteLow,       nullptr,               36.0f) \
    X (float,         pitchRouteHigh,      nullptr,               84.0f) \
    X (float,         pitchRouteShape,     nullptr,               2.0f) \
    X (std::int32_t,  pitchTarget,         "pitchTarget",         11) \
    X (std::uint8_t,  growlRouteOn,        "growlRouteOn",        0) \
    X (float,         growlSmooth,         "growlSmooth",         0.15f) \
    X (std::int32_t,  growlTarget,         "growlTarget",         16) \
    X (float,         vowelTune,           "vowelTune",           0.0f) \
    X (std::uint8_t,  punchRouteOn,        "punchRouteOn",        0) \
    X (float,         punchSmooth,         "punchSmooth",         0.2f) \
    X (std::int32_t,  punchTarget,         "punchTarget",         16) \
    X (std::uint8_t,  clipRouteOn,         "clipRouteOn",         0) \
    X (float,         clipSmooth,          "clipSmooth",          0.35f) \
    X (std::int32_t,  clipTarget,          "clipTarget",          2) \
    X (std::uint8_t,  bendRouteOn,         "bendRouteOn",         0) \
    X (float,         bendSmooth,          "bendSmooth",          0.25f) \
    X (std::int32_t,  bendTarget,          "bendTarget",          1) \
    X (float,         bendRouteParamA,     nullptr,               0.5f) \
    X (float,         bendRouteParamB,     nullptr,               0.5f) \
    X (std::uint8_t,  resoRouteOn,         "resoRouteOn",         0) \
    X (float,         resoSmooth,          "resoSmooth",          0.3f) \
    X (std::int32_t,  resoTarget,          "resoTarget",          3) \
    X (float,         resoRouteParamA,     nullptr,               0.5f) \
    X (float,         resoRouteParamB,     nullptr,               0.5f) \
    X (float,         renoteStepBeats,     "renoteStepBeats",     0.0f) \
    X (float,         formantScale,        "formantScale",        1.0f) \
    X (std::uint8_t,  mapShowOut,          "mapShowOut",          1) \
    X (std::uint8_t,  mapShowMeas,         "mapShowMeas",         1) \
    X (std::uint8_t,  mapShowTmpl,         "mapShowTmpl",         1) \
    X (float,         vowelF1A,            nullptr,               0.14f) \
    X (float,         vowelF2A,            nullptr,               0.06f) \
    X (float,         vowelF1E,            nullptr,               0.59f) \
    X (float,         vowelF2E,            nullptr,               0.84f) \
    X (float,         vowelF1I,            nullptr,               0.64f) \
    X (float,         vowelF2I,            nullptr,               0.17f) \
    X (float,         vowelF1O,            nullptr,               0.93f) \
    X (float,         vowelF2O,            nullptr,               0.76f) \
    X (float,         vowelF1U,            nullptr,               0.35f) \
    X (float,         vowelF2U,            nullptr,               0.14f) \
    X (std::uint8_t,  tongueRouteOn,       "tongueRouteOn",       0) \
    X (float,         tongueSmooth,        "tongueSmooth",        0.1f) \
    X (std::int32_t,  tongueTarget,        "tongueTarget",        75) \
    X (float,         splitInterval,       "splitInterval",       24.0f) \
    X (std::int32_t,  bendPolicy,          "bendPolicy",          0) \
    X (float,         renoteCents,         "renoteCents",         60.0f) \
    X (std::uint8_t,  noteSnapKey,         "noteSnapKey",         1) \
    X (std::int32_t,  velSource,           "velSource",           0) \
    X (std::uint8_t,  renoteLegato,        "renoteLegato",        1) \
    X (std::uint8_t,  outputNoteOffRequest, nullptr,              0) \
    X (std::uint8_t,  cc14bit,             "cc14bit",             0) \
    X (std::uint8_t,  noiseStartsNotes,    "noiseStartsNotes",    1) \
    X (std::uint8_t,  triggersActive,      "triggersActive",      0) \
    X (std::int32_t,  trigWait,            "trigWait",            2) \
    X (float,         loudPeakMix,         "loudPeakMix",         0.0f) \
    X (std::int32_t,  noiseMode,           "noiseMode",           0) \
    X (std::int32_t,  noteEntryMode,       "noteEntryMode",       0) \
    X (std::uint8_t,  stacPreviewBend,     "stacPreviewBend",     1) \
    X (std::int32_t,  retrigGuardMs,       "retrigGuardMs",       40) \
    X (std::int32_t,  attackHoldMs,        "attackHoldMs",        60) \
    X (std::int32_t,  pitchSmoothWin,      "pitchSmoothWin",      5)
// clang-format on

class VoiceEngine
{
public:
    VoiceEngine();

#define QUILLOTONE_DECLARE_VOICE_SETTING(type, member, key, def) std::atomic<type> member{type (def)};
    QUILLOTONE_VOICE_ENGINE_SETTINGS (QUILLOTONE_DECLARE_VOICE_SETTING)
#undef QUILLOTONE_DECLARE_VOICE_SETTING

    // Puts every setting back to its default (each by exchange).
    void resetSettingsToDefaults() noexcept;

    // Visits every setting as (key or nullptr, atomic member, default value).
    template <typename Visitor> void forEachSetting (Visitor&& visit)
    {
#define QUILLOTONE_VISIT_VOICE_SETTING(type, member, key, def) visit (key, member, type (def));
        QUILLOTONE_VOICE_ENGINE_SETTINGS (QUILLOTONE_VISIT_VOICE_SETTING)
#undef QUILLOTONE_VISIT_VOICE_SETTING
    }

    // The preset's "Engine" section: one attribute per keyed setting. Reading leaves absent keys as
    // they are and stores each present one by exchange.
    void writeEngineSettings (juce::XmlElement& engine);
    void readEngineSettings (const juce::XmlElement& engine);

    // Transport, written by the audio block every block.
    std::atomic<double> tempoBpm{120.0};
    std::atomic<double> blockPositionBeats{0.0};
    std::atomic<std::uint8_t> transportPlaying{0};

    // A taught percussion trigger that fired: the analysis raises the counter after filling the rest.
    std::atomic<std::uint32_t> triggerEventCounter{0};
    std::atomic<std::int32_t> triggerPadIndex{0};
    std::atomic<std::int32_t> triggerVelocity{100};
    std::atomic<std::uint8_t> triggerChoke{0};

    // The response curve: 33 points over 0..1, double-buffered so that a reader never sees a half
    // written table.
    static constexpr int responseCurveSize = 33;
    struct CurvePoint
    {
        float x, y;
    };
    // Rebuilds the curve from the default five points (a straight line).
    void resetResponseCurve() noexcept;
    // Rebuilds the curve from piecewise-linear points (x ascending, values clamped to 0..1).
    void setResponseCurve (const CurvePoint* points, int numPoints) noexcept;
    // The active table (audio and analysis threads).
    const std::array<float, responseCurveSize>& getResponseCurve() const noexcept
    {
        return responseCurve[(size_t)activeResponseCurve.load (std::memory_order_acquire)];
    }
    // The curve's value at x (0..1), interpolated between the table's entries.
    float applyResponseCurve (float x) const noexcept;

private:
    std::array<std::array<float, responseCurveSize>, 2> responseCurve{};
    std::atomic<std::int32_t> activeResponseCurve{0};
};

// The singer's calibration record: measured vowels, levels and ranges.
struct VoiceProfile
{
    struct Vowel
    {
        float f1 = 0.0f, f2 = 0.0f, level = 0.0f, brightness = 0.0f;
    };

    VoiceProfile() = default;
    ~VoiceProfile() = default;

    std::array<Vowel, 5> vowels{};
    juce::String name;
    float noiseFloorDb = -100.0f;
    float speechLevelDb = 0.0f;
    float peakLevelDb = 0.0f;
    float lowestNote = 0.0f;
    float highestNote = 0.0f;
    float pitchUpperLimitHz = 999.0f;
    bool calibrated = false;
    bool vowelsTaught = false;
};

#pragma once

#include "processor/voicebus/VoiceRoutes.h"
#include "voice/InputLevelCurve.h"
#include "voice/PitchTracker.h"
#include "voice/VoiceProfile.h"
#include "voice/VoiceEngineState.h"
#include "voice/VoiceRoutes.h"
#include "voice/VoiceTriggers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// The settings part of the voice-to-MIDI engine. The voice panel changes one setting at a time while
// the analysis runs, so every field is its own atomic and written by exchange; readers on the
// analysis and audio threads read them without a lock and may see a mix of old and new values
// across fields for one analysis frame. The keyed fields are exactly the "Engine" section of a
// voice preset.

// X (type, member, key or nullptr, default) is a setting of the engine's own; R (type, member, key,
// default, route, field) one of the eleven routes' switches, targets and smoothings, which live in
// routeStore (the store a sketch saves and loads). In the order of the object.
// clang-format off
#define QUILLOTONE_VOICE_ENGINE_SETTINGS(X, R) \
    X (float,         sensitivity,         "sensitivity",         0.45f) \
    X (std::int32_t,  octaveShift,         "octaveShift",         0) \
    X (std::int32_t,  semitoneShift,       "semitoneShift",       0) \
    X (float,         gateOn,              "gateOn",              0.126f) \
    X (float,         gateOff,             "gateOff",             0.05f) \
    X (float,         releaseMs,           "releaseMs",           30.0f) \
    R (std::uint8_t,  pressureEnabled,     "pressureEnabled",     1,     loud,   on) \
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
    R (float,         loudSmooth,          "loudSmooth",          0.35f, loud,   smoothing) \
    R (float,         mouthSmooth,         "mouthSmooth",         0.1f,  mouth,  smoothing) \
    X (std::uint8_t,  tuneGate,            "tuneGate",            1) \
    R (std::uint8_t,  slideFromBrightness, "slideFromBrightness", 1,     mouth,  on) \
    R (std::uint8_t,  noiseRouteOn,        "noiseRouteOn",        0,     noise,  on) \
    R (float,         noiseSmooth,         "noiseSmooth",         0.25f, noise,  smoothing) \
    X (std::uint8_t,  noiseInvert,         "noiseInvert",         0) \
    R (std::int32_t,  noiseCC,             "noiseCC",             2,     noise,  target) \
    X (std::uint8_t,  offOnGateOffOnly,    "offOnGateOffOnly",    1) \
    R (std::int32_t,  loudTarget,          "loudTarget",          -1,    loud,   target) \
    R (std::int32_t,  mouthTarget,         "mouthTarget",         74,    mouth,  target) \
    R (std::uint8_t,  jawRouteOn,          "jawRouteOn",          0,     jaw,    on) \
    R (float,         jawSmooth,           "jawSmooth",           0.1f,  jaw,    smoothing) \
    R (std::int32_t,  jawTarget,           "jawTarget",           76,    jaw,    target) \
    R (std::uint8_t,  pitchRouteOn,        "pitchRouteOn",        0,     pitch,  on) \
    R (float,         pitchSmooth,         "pitchSmooth",         0.15f, pitch,  smoothing) \
    X (float,         rangeLowNote,        nullptr,               36.0f) \
    X (float,         rangeHighNote,       nullptr,               84.0f) \
    X (float,         pitchRouteShape,     nullptr,               2.0f) \
    R (std::int32_t,  pitchTarget,         "pitchTarget",         11,    pitch,  target) \
    R (std::uint8_t,  growlRouteOn,        "growlRouteOn",        0,     growl,  on) \
    R (float,         growlSmooth,         "growlSmooth",         0.15f, growl,  smoothing) \
    R (std::int32_t,  growlTarget,         "growlTarget",         16,    growl,  target) \
    X (float,         vowelTune,           "vowelTune",           0.0f) \
    R (std::uint8_t,  punchRouteOn,        "punchRouteOn",        0,     punch,  on) \
    R (float,         punchSmooth,         "punchSmooth",         0.2f,  punch,  smoothing) \
    R (std::int32_t,  punchTarget,         "punchTarget",         16,    punch,  target) \
    R (std::uint8_t,  clipRouteOn,         "clipRouteOn",         0,     clip,   on) \
    R (float,         clipSmooth,          "clipSmooth",          0.35f, clip,   smoothing) \
    R (std::int32_t,  clipTarget,          "clipTarget",          2,     clip,   target) \
    R (std::uint8_t,  bendRouteOn,         "bendRouteOn",         0,     bend,   on) \
    R (float,         bendSmooth,          "bendSmooth",          0.25f, bend,   smoothing) \
    R (std::int32_t,  bendTarget,          "bendTarget",          1,     bend,   target) \
    X (float,         bendRouteParamA,     nullptr,               0.5f) \
    X (float,         bendRouteParamB,     nullptr,               0.5f) \
    R (std::uint8_t,  resoRouteOn,         "resoRouteOn",         0,     reso,   on) \
    R (float,         resoSmooth,          "resoSmooth",          0.3f,  reso,   smoothing) \
    R (std::int32_t,  resoTarget,          "resoTarget",          3,     reso,   target) \
    X (float,         resoRouteParamA,     nullptr,               0.5f) \
    X (float,         resoRouteParamB,     nullptr,               0.5f) \
    X (double,        renoteStepBeats,     "renoteStepBeats",     0.0) \
    X (float,         formantScale,        "formantScale",        1.0f) \
    X (std::uint8_t,  mapShowOut,          "mapShowOut",          1) \
    X (std::uint8_t,  mapShowMeas,         "mapShowMeas",         1) \
    X (std::uint8_t,  mapShowTmpl,         "mapShowTmpl",         1) \
    R (std::uint8_t,  tongueRouteOn,       "tongueRouteOn",       0,     tongue, on) \
    R (float,         tongueSmooth,        "tongueSmooth",        0.1f,  tongue, smoothing) \
    R (std::int32_t,  tongueTarget,        "tongueTarget",        75,    tongue, target) \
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
    VoiceEngine (const VoiceEngine&) = delete;
    VoiceEngine& operator= (const VoiceEngine&) = delete;

    // The routes' switches, targets and smoothings: the sketch's "VoiceRoutes" reads and writes
    // these atomics, and the engine's route fields below are names for them.
    quillotone::VoiceRouteSettings routeStore;

#define QUILLOTONE_DECLARE_VOICE_SETTING(type, member, key, def) std::atomic<type> member{type (def)};
#define QUILLOTONE_DECLARE_VOICE_ROUTE_SETTING(type, member, key, def, route, field)                  \
    std::atomic<type>& member = routeStore.routes[(size_t)voiceroutes::route].field;
    QUILLOTONE_VOICE_ENGINE_SETTINGS (QUILLOTONE_DECLARE_VOICE_SETTING, QUILLOTONE_DECLARE_VOICE_ROUTE_SETTING)
#undef QUILLOTONE_DECLARE_VOICE_ROUTE_SETTING
#undef QUILLOTONE_DECLARE_VOICE_SETTING

    // Puts every setting back to its default (each by exchange).
    void resetSettingsToDefaults() noexcept;

    // The input level curve the voice panel draws (InputLevelCurve.h); message thread.
    void setInputLevelCurve (const float* values, int count) noexcept { inputLevelCurve.set (values, count); }
    quillotone::InputLevelCurve inputLevelCurve;

    // Visits every setting as (key or nullptr, atomic member, default value).
    template <typename Visitor> void forEachSetting (Visitor&& visit)
    {
#define QUILLOTONE_VISIT_VOICE_SETTING(type, member, key, def) visit (key, member, type (def));
#define QUILLOTONE_VISIT_VOICE_ROUTE_SETTING(type, member, key, def, route, field) visit (key, member, type (def));
        QUILLOTONE_VOICE_ENGINE_SETTINGS (QUILLOTONE_VISIT_VOICE_SETTING, QUILLOTONE_VISIT_VOICE_ROUTE_SETTING)
#undef QUILLOTONE_VISIT_VOICE_ROUTE_SETTING
#undef QUILLOTONE_VISIT_VOICE_SETTING
    }

    // The preset's "Engine" section: one attribute per keyed setting. Reading leaves absent keys as
    // they are and stores each present one by exchange.
    void writeEngineSettings (juce::XmlElement& engine);
    void readEngineSettings (const juce::XmlElement& engine);

    // Host transport, written by the audio block every block; resetRequested by its all-notes-off.
    std::atomic<double> hostBpm{120.0};
    std::atomic<double> hostPpq{0.0};
    std::atomic<bool> hostPlaying{false};
    std::atomic<bool> resetRequested{false};
    // The tempo the engine's beat-based windows follow outside the host's transport (a print sets
    // it): 120 when not positive, kept within 20..400.
    void setVoiceEngineTempo (double bpm) noexcept { hostBpm.exchange (std::clamp (bpm > 0.0 ? bpm : 120.0, 20.0, 400.0)); }

    // Settings without a preset key (the trusted range is rangeLowNote / rangeHighNote above).
    std::atomic<std::int32_t> scaleRoot{0};
    std::atomic<float> quietLevelDb{-34.0f}, loudLevelDb{-8.0f};
    // What the editor hands over for takes and live notes: the gate pedal (closed mutes new notes),
    // fixed-pitch (percussive) takes, the note and trigger modes, and the clarity a take's first
    // frame needs.
    std::atomic<bool> gateOpen{true};
    std::atomic<bool> fixedPitchMode{false};
    std::atomic<std::int32_t> noteMode{0}, triggerMode{0};
    std::atomic<float> clarityThreshold{0.4f};
    // Set by the first editor of the processor (it alone loads the default voice preset).
    std::atomic<bool> editorOpened{false};
    // The panel's two live uses of the input: hearing the voice through the engine and printing
    // notes while it sings; either makes the recorder's input wanted.
    std::atomic<bool> liveMonitorInput{false}, livePrintInput{false};
    // Output gates from the panel's live toggles.
    std::atomic<bool> notesMuted{false}, routesMuted{false}, triggersMuted{false};

    //==============================================================================================
    // Singing to MIDI (VoiceEngineNotes.cpp, VoiceEngineFollow.cpp). processFrame runs on the
    // recorder's analysis thread; endHeldNote also runs on the message thread, but only while no
    // frame is processed (the caller takes the frame callback away first).
    using MidiSink = std::function<void (const juce::MidiMessage&)>;
    static constexpr int voiceChannel = 16;

    // Starts an analysis run: the sink every message goes to, the hop and the synth's bend range
    // (48 when not positive). Sends nothing.
    void beginVoiceFrameAnalysis (double sampleRate, int hopSamples, double bendRange, MidiSink sink);
    void processFrame (const PitchTracker::Frame& frame);
    void endHeldNote (std::int64_t timeOffsetSamples);
    std::int32_t getHeldNote() const noexcept { return heldNote.load(); }

    void sendNoteMessage (const juce::MidiMessage& message);
    void sendPitchBend (double semitones);
    void sendSlewedPitchBend (double targetSemitones);

    float levelToUnit (float level) const noexcept;
    float levelToUnitFixed (float level) const noexcept;
    float loudnessUnit (const PitchTracker::Frame& frame) const noexcept;
    static float unvoicedWeight (float noisiness, float confidence) noexcept;
    int onsetWindowFrames() const noexcept;
    int snapToScale (double x) const noexcept;
    int nearestTuneTarget (double x) noexcept;
    double tuneWeight (double e) const noexcept;

    // Analysis-run fields.
    double bendRangeSemitones = 48.0;
    std::int32_t hopSamples = 256;
    double hopMs = 5.8;
    float hopMsForRelease = 2.67f;
    std::atomic<std::int64_t> clockSample{0};

    std::atomic<std::int32_t> heldNote{-1};
    // The last pitch bend sent with it (0..16383, 8192 centre), for the interface's chord readout.
    std::atomic<std::int32_t> heldBend{8192};
    std::atomic<bool> feedbackSuspected{false};
    VoiceDisplayState display;
    // The note state, for the panel's diagnostics and tests (analysis thread only).
    const VoiceNoteState& getNoteState() const noexcept { return note; }
    // Expression routes (VoiceEngineRoutes.cpp), in the index order of voiceroutes::Route.
    std::array<std::atomic<std::int32_t>, voiceroutes::count> routeReleaseMs{};
    std::array<std::atomic<bool>, voiceroutes::count> routeInvert{};
    std::array<std::atomic<std::int32_t>, voiceroutes::count> routeCcScope{};
    std::array<std::atomic<float>, 5> vowelOpenness{}, vowelFrontness{}; // OO, EE, EH, AH, OH
    // Which of the five vowel points came from the singer's calibration (bit i for slot i above);
    // written by applying a profile. The points themselves start as generic vowel positions.
    std::atomic<std::uint32_t> calibratedVowels{0};
    std::atomic<float> bendRouteRangeSemitones{2.0f};
    VoiceRouteDisplay routeDisplay;
    // A curve pad's points (equally spaced over 0..1) for one route; fewer than two change nothing.
    void setRouteCurve (int route, const float* points, int count) noexcept
    {
        if (route >= 0 && route < voiceroutes::count)
            voiceroutes::setRouteCurveTable (routes.curves[(size_t)route], points, count);
    }
    static float adaptiveSmooth (float previous, float target, float lag, double frameMs, std::int32_t& run) noexcept;
    void sendRouteValue (int target, float value, std::int32_t& lastSent, int route);
    // The display value of the first route switched on with this controller as target; -1 when none.
    float routeValueForCc (int controller) const noexcept;
    void pullTowardVowel (float& openness, float& frontness) const noexcept;
    // The printed jaw and tongue routes' vowel pull: like pullTowardVowel, but only toward the
    // calibrated vowels, and the pair passes unchanged while none is calibrated.
    void classifyVowel (float& openness, float& frontness) const noexcept;
    // The trigger guard's two-hit measurement: the panel sets the result to -1 and raises the
    // flag; the engine writes the measured guard and lowers it.
    std::atomic<float> guardResult{0.0f};
    std::atomic<std::int32_t> guardMeasuring{0};
    static const char* vowelHintText (int vowel) noexcept;
    const VoiceRouteState& getRouteState() const noexcept { return routes; }
    // A route's switch, lag and target (a controller, or -1 for channel pressure).
    struct RouteSettings
    {
        bool on = false;
        float lag = 0.0f;
        int target = 0;
    };
    RouteSettings routeSettings (int route) const noexcept;

    // A taught percussion trigger that fired: the analysis raises the counter after filling the rest.
    std::atomic<std::uint32_t> triggerEventCounter{0};
    std::atomic<std::int32_t> triggerPadIndex{0};
    std::atomic<std::int32_t> triggerVelocity{100};
    std::atomic<std::uint8_t> triggerChoke{0};

    // Percussion triggers (VoiceEngineTriggers.cpp): the panel publishes the table (publish); the
    // detector scores a copy taken under its counter. processFrame runs the detector while
    // triggersActive or the capture is armed.
    VoiceTriggerTable triggerTable;
    VoiceTriggerRecords triggerRecords;
    std::atomic<bool> triggerShortWindow{true}, triggerCaptureArmed{false};
    void detectTriggers (const PitchTracker::Frame& frame);
    // Fires an entry of the table copy the detector works from (analysis thread).
    void fireTrigger (int index);
    // The logged hits at or after a host position, oldest first (up to 256); their number.
    int collectTriggerHits (double* positions, std::int32_t* notes, std::int32_t* velocities, double fromPosition) const;
    const VoiceTriggerHitState& getTriggerState() const noexcept { return trig; }

private:
    int transposition() const noexcept { return 12 * octaveShift.load() + semitoneShift.load(); }
    void logEvent (std::int64_t sample, int kind) noexcept;
    void writeTrace (float tracked, float output, int noteNumber) noexcept;
    void processIdleFrame (const PitchTracker::Frame& f);
    void startUnpitchedNote (const PitchTracker::Frame& f);
    void startVoicedNote (const PitchTracker::Frame& f, int windowFrames);
    void processReleaseFrame (const PitchTracker::Frame& f);
    void followHeldNote (const PitchTracker::Frame& f);
    void endWithFreshOnset (const PitchTracker::Frame& f);
    int velocityFromOnset() const noexcept;

    void showRoute (int route, float smoothedValue) noexcept;
    void startRoutes (float loudValue, float mouthValue, float noiseValue) noexcept;
    void updateMeasureMemories (const PitchTracker::Frame& f, float& pulledOpenness, float& pulledFrontness) noexcept;
    void runRoutes (const PitchTracker::Frame& f);
    void releaseRoutes (const PitchTracker::Frame& f);
    void armRouteReleases() noexcept;
    void runRouteReleaseCountdowns();
    VoiceRouteState routes;

    // The analysis thread's copy of the trigger table: two copies, the staging one filled under the
    // table's counter and made active only when whole.
    bool refreshTriggerTable() noexcept;
    const VoiceTriggerEntry& triggerEntry (int index) const noexcept
    {
        return triggerCopies[(size_t)activeTriggerCopy][(size_t)index];
    }
    std::array<std::array<VoiceTriggerEntry, VoiceTriggerTable::maxEntries>, 2> triggerCopies{};
    int activeTriggerCopy = 0;
    std::int32_t triggerCount = 0;
    std::uint32_t triggerTableSeen = 0;
    float triggerOpenThreshold() const noexcept;
    void judgeTriggerHit (const PitchTracker::Frame& f, const std::array<float, 16>& bands, bool quietEnd, int window, int wait);
    void runTriggerCountdowns();
    void resetTriggers();

    MidiSink midiSink;
    VoiceNoteState note;
    VoiceTriggerHitState trig;
};


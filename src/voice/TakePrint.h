#pragma once

#include "model/NoteSequence.h"
#include "voice/VoiceFrameIn.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Printing analysed voice frames into finished notes: where notes start and end from the frames'
// level and pitch, each note's tracked (optionally auto-tuned) pitch, its number and velocity, a
// simplified pitch curve and pressure, slide and pan curves. All notes of one print are one undo
// step. Message thread.

namespace quillotone
{
// What the print reads of the roll: the sketch tempo, the expression lanes' point spacing, the
// pitch curve's tolerance and the re-note settings. The roll fills it when there is one; the
// defaults stand in otherwise.
struct TakePrintRollSettings
{
    double tempoBpm = 120.0;
    // Points per beat of the expression lanes: a base and one per lane (0 uses the base).
    double lanePointsPerBeat = 16.0, pressurePointsPerBeat = 0.0, slidePointsPerBeat = 0.0, panPointsPerBeat = 0.0;
    double pitchTolerance = 0.1; // semitones
    // Re-note: a note splits where the sung pitch settles at least this far (cents) from it on
    // another note (optionally a scale note), only at the first frame of each cell of the step
    // (beats; 0 lets every frame split); legato pieces reach one frame into the next.
    bool renoteOn = false;
    double renoteCents = 60.0, renoteStepBeats = 0.0;
    bool renoteSnapToScale = false, renoteLegato = false;
};

// The printer's rules for single analysis frames (time, pitch, clarity and level).
namespace takeframes
{
    // Voiced: clarity and level at their gates and the pitch strictly inside 20..120. The lenient
    // form, which keeps a note going, asks for 0.8 of the clarity gate.
    bool isVoicedStrict (const VoiceFrameIn&, float clarityGate, float levelGate) noexcept;
    bool isVoicedLenient (const VoiceFrameIn&, float clarityGate, float levelGate) noexcept;
    // A linear level as 0..1: 0 below 0.0001, else its dB (floored at -60) placed on -34..-8 dB
    // (fixed) or on low..high dB (adjustable, the range at least 1 dB).
    double levelFixed (double level) noexcept;
    double levelAdjustable (double level, double lowDb, double highDb) noexcept;
    // Frame i's time inside a span from t0, 0..1.
    double relativePosition (std::span<const VoiceFrameIn>, int i, double t0, double span) noexcept;
    // Where a note whose last frame is i - 1 ends: one hop after that frame, two with the
    // extend-last-frame switch while another frame follows.
    double frameEnd (std::span<const VoiceFrameIn>, int i, double hop, bool extendLastFrame) noexcept;
    // Frames between curve points of lane k over `total` frames: the lane's points per unit (the
    // default below 1) times the factor, 4..512 of them, and at least one frame a step.
    int framesPerStep (int k, std::span<const double> windowSizes, double defaultWindow, double factor, int total) noexcept;
} // namespace takeframes

// The print's own parameters, as the voice engine and the editor's routes give them.
struct TakePrintSettings
{
    float gateOn = 0.126f, gateOff = 0.05f; // peak levels that start and keep a note (linear)
    float autoTuneAmount = 0.0f;            // 0..1; 0.001 or less leaves the pitch alone
    float retuneMs = 10.0f;
    bool flatNotes = false; // notes get no pitch curve
    int transpose = 0;
    float velLookaheadMs = 15.0f;
    std::uint16_t scaleMask = 0x0FFF;
    int scaleRoot = 0;
    // Route values for the expression lanes (empty: level for pressure, timbre for slide, no pan).
    // They are called outside the model's lock.
    std::function<float (const VoiceFrameIn&)> pressureRoute, slideRoute, panRoute;
    float loudFloorDb = -34.0f, loudCeilDb = -8.0f; // velocity loudness range

    TakePrintRollSettings roll;

    // After the print, with the polish pass on ("voicePolishPass"): the note-defaults hook runs
    // with (id, true) for each main note made (split pieces excepted). None by default.
    bool polishPass = false;
    std::function<void (int noteId, bool fromVoice)> applyNoteExpressionDefaults;

    // The recorded-note clean-up (vibrato into LFOs, smoothing, polish) of every note printed, run
    // while both switches are on: a sung take, with LFO capture allowed. The roll hands the
    // program's own; none by default.
    bool sungTake = true, captureLfos = true;
    std::function<int (int noteId, bool sungTake, bool allowLfoCapture)> cleanUpNote;
};

// Prints the frames (time order) as notes into the sequence as one undo step; the number of notes
// made (split pieces not counted). madeIds, when given, receives the ids of every note added.
int printTakeToNotes (NoteSequence& sequence, const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& settings,
                      std::vector<int>* madeIds = nullptr);

// The pieces, for tests: the note spans (first and last frame) the frames segment into.
std::vector<std::pair<int, int>> segmentTakeFrames (const std::vector<VoiceFrameIn>& frames, const TakePrintSettings& settings);
} // namespace quillotone

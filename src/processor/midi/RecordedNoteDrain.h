#pragma once

#include "model/NoteData.h"
#include "transforms/TakePolish.h"
#include "transforms/TakeSimplify.h"
#include "processor/midi/VibratoCapture.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

class NoteSequence;

namespace quillotone
{
    using LfoCaptureParams = LfoDetectParams;

    // The three clean-up routines a recorded take goes through. Whoever builds the drain may swap
    // them (tests count calls); the defaults are the program's own.
    struct TakeCleanup
    {
        // Returns how many LFOs it turned vibrato into.
        std::function<int (NoteData&, const LfoCaptureParams&)> captureVibratoLfos;
        // note, high-sample capture, mode (0 musical, 1 geometric, 2 off), grid beats, pitch
        // strength, lane strength, LFOs captured.
        std::function<void (NoteData&, bool, int, double, double, double, bool)> smoothRecordedCurve;
        std::function<void (NoteData&, const TakePolishParams&)> polishPitchCurve;

        static TakeCleanup standard();
    };

    // The user's record settings as the drain reads them once per tick.
    struct DrainSettings
    {
        bool captureLfos = true;      // "recordCaptureLFOs"
        int simplifyMode = 0;         // "recordSimplifyMode"
        double strength = 1.0;        // "recordSimplifyStrength"
        double strengthExpr = 0.75;   // "recordSimplifyStrengthExpr"
        bool preserveFineTuning = false;
        bool highSample = false;      // the processor's copy of "mpeHighSampleRecording"
        bool diagnostics = false;     // ghost copies and breadcrumbs

        static DrainSettings fromAppSettings();
    };

    // Where drained notes go and what the roll adds to them (absent without an editor).
    struct DrainTarget
    {
        NoteSequence* sketch = nullptr;  // the processor's sketch model (undo, ghosts)
        NoteSequence* pattern = nullptr; // the current pattern's model, else null (then the sketch)
        std::function<bool (NoteData&)> pop;
        std::function<void (int id, int noteNumber)> applyRollDefaults;
        std::function<double()> pitchStepSemitones;             // 1.0 without a roll
        std::function<double (int note, double micro)> edoOffset; // 0.0 without a roll
        std::function<void (const juce::String&)> breadcrumb;
    };

    struct DrainOutcome
    {
        int notes = 0;
        int lfos = 0;
        int ghosts = 0;
    };

    // One tick's share of the recorded notes: at most maxPerTick, one undo step before the first,
    // each note cleaned up and inserted. Message thread.
    class RecordedNoteDrain
    {
    public:
        static constexpr int maxPerTick = 48;

        explicit RecordedNoteDrain (TakeCleanup cleanupToUse = TakeCleanup::standard()) : cleanup (std::move (cleanupToUse)) {}
        DrainOutcome run (const DrainTarget& target, const DrainSettings& settings);

        TakeCleanup cleanup;
    };

    // The status text of a tick's captured LFOs ("1 LFO captured from the take").
    juce::String lfoCaptureMessage (int count);
    // "Recording started with C#4 held (ch 2)" for a packed start note (bits 0-7 note, 8-15 channel).
    juce::String recordingStartNotice (int packedStartNote);
    // Appends a stamped line (inner line feeds as CR LF) to "record_drain_breadcrumbs.log"; the
    // callers write only while drain diagnostics are on. On the first call of a run a log over
    // drainBreadcrumbRotationBytes is replaced by a single "(rotated)" line.
    inline constexpr juce::int64 drainBreadcrumbRotationBytes = 1048576;
    void appendDrainBreadcrumb (const juce::String& text);
} // namespace quillotone

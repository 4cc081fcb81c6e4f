#pragma once

#include "processor/midi/MidiBookkeeping.h"

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quillotone
{
    // One curve sample of a note being recorded: an absolute beat and a value.
    struct RecordedPoint
    {
        double beat = 0.0;
        double value = 0.0;
    };

    // A controller, bend or pressure value of a lane chosen for CC recording.
    struct RecordedEvent
    {
        int source = 0; // controller number, -1 pitch bend, -2 channel pressure
        int channel = 1;
        double beat = 0.0;
        double value = 0.0; // 0..1
    };

    struct CcRecordLane
    {
        int source = 0;
        int channel = 1;
        int laneId = -1; // the sketch's lane the controller records into (two lanes may share one)
        bool operator== (const CcRecordLane&) const = default;
    };

    // What the message thread sets for recording; copied once per block.
    struct RecorderSettings
    {
        bool armed = false;
        bool mpeRecord = false;
        bool fineCapture = false;
        bool recordPitch = true, recordPressure = true, recordSlide = true, recordPan = true;
        bool managerWheel = false;     // "mpeWheelEnabled"
        int managerBendRange = 2;      // "mpeManagerBendRange"
        double memberBendRange = 48.0; // the effective pitch-bend range
        int inputOffsetMs = 0;         // timing offset of played input
    };

    // The record switches the interface sets (message thread) and the block loads (audio thread).
    struct RecorderControls
    {
        std::atomic<bool> armed{false}, mpeRecord{true}, fineCapture{false}, recordNotes{true};
        std::atomic<bool> recordPitch{true}, recordPressure{true}, recordSlide{true}, recordPan{true};

        RecorderSettings load() const noexcept
        {
            RecorderSettings s;
            s.armed = armed.load();
            s.mpeRecord = mpeRecord.load();
            s.fineCapture = fineCapture.load();
            s.recordPitch = recordPitch.load();
            s.recordPressure = recordPressure.load();
            s.recordSlide = recordSlide.load();
            s.recordPan = recordPan.load();
            return s;
        }
    };

    // The block as the recorder sees it.
    struct RecorderBlock
    {
        bool plays = false;
        bool effectivePlaying = false; // plays, or the stop tail still runs (for the trace)
        bool auditionActive = false;
        double startBeat = 0.0;
        double lengthBeats = 0.0;
        int numSamples = 0;
        double sampleRate = 44100.0;
        double tempo = 120.0;
        double nowMs = 0.0;        // millisecond clock at sample 0
        double overrideEnd = -1.0; // the range override's end when on and valid, else -1
        double loopEnd = -1.0;     // the loop end, else -1
        uint32_t blockCounter = 0;
        const std::array<float, 17>* channelBend = nullptr; // per channel, -1..1
    };

    // Turns played MIDI into notes with pitch, pressure, slide and pan curves (MPE member channels, and
    // the manager channel with MPE record), plain notes (other channels) and CC-lane events. Runs on the
    // audio thread; closed notes and events go through fixed rings that the message thread drains.
    // Nothing allocates after construction: point lists are reserved up front and thinned in place.
    class MidiRecorder
    {
    public:
        static constexpr int maxCurveNotes = 32;
        static constexpr int pointCapacity = 4096; // per list; a full list is thinned by half
        static constexpr int noteRingSize = 256;
        static constexpr int eventRingSize = 4096;
        static constexpr int pointArenaSize = 1 << 17;
        static constexpr int maxCcLanes = 1024;
        static constexpr int previewCount = 16;
        static constexpr int previewPoints = 128;

        MidiRecorder();

        // Audio thread. instrumentStream receives the note-ons of keys held when recording starts;
        // heldInput (may be null) records them as held; sent (may be null) gives back precise values of
        // the processor's own expression output.
        void recordBlock (const RecorderBlock& block, const RecorderSettings& settings, const juce::MidiBuffer& midi,
                          juce::MidiBuffer& instrumentStream, ChannelNoteSet* heldInput,
                          SentExpressionTable* sent) noexcept;
        // Audio thread: the panic branch drops everything open.
        void resetOpenNotes() noexcept;
        // Audio thread: fills the live preview every eighth block while armed.
        void publishPreview (bool armed, double currentBeat, uint32_t blockCounter) noexcept;

        // Message thread.
        void setCcRecordLanes (const std::vector<CcRecordLane>& lanes);
        std::vector<CcRecordLane> getCcRecordLanes();
        int drainRecordedNotes (std::vector<NoteData>& out);
        int drainRecordedEvents (std::vector<RecordedEvent>& out);
        // One at a time, oldest first; false (and out untouched) when the ring is empty. A note
        // recorded with curves comes with pendingSimplify set, so the take clean-up knows it.
        bool popRecordedNote (NoteData& out);
        bool popRecordedEvent (RecordedEvent& out);

        // Counters the audio thread only raises, for the interface's runaway guard and trace.
        struct TraceCounters
        {
            std::uint32_t noteOn = 0, noteOff = 0, opened = 0, closed = 0, scanRuns = 0;
            bool operator== (const TraceCounters&) const = default;
        };
        TraceCounters getTraceCounters() const noexcept;
        // Notes handed to the ring so far.
        std::uint32_t getEmittedNoteCount() const noexcept { return emittedNotes.load (std::memory_order_relaxed); }
        // Raised each time recording starts; the note then held (bits 0-7 note, 8-15 channel), or -1.
        std::uint32_t getStartNoticeCounter() const noexcept { return startNotices.load (std::memory_order_acquire); }
        std::int32_t getStartNote() const noexcept { return startNote.load (std::memory_order_relaxed); }

        struct PreviewNote
        {
            bool active = false;
            int note = 0;
            int velocity = 100;
            double start = 0.0, current = 0.0;
            std::array<std::pair<float, float>, previewPoints> pitch{}, pressure{}, slide{};
            int pitchCount = 0, pressureCount = 0, slideCount = 0;
        };
        using PreviewSet = std::array<PreviewNote, previewCount>;
        // Message thread, one reader: the newest complete preview. The audio thread writes into a
        // buffer no reader holds and hands it over with one exchange, so a paint never sees half a
        // voice and the audio thread never waits.
        const PreviewSet& readPreview() noexcept;
        uint32_t getPreviewCounter() const noexcept { return previewCounter.load (std::memory_order_acquire); }

        int getNoteOnsRecorded() const noexcept { return noteOnsRecorded.load(); }
        int getPlainNotesClosed() const noexcept { return plainNotesClosed.load(); }
        int getOpenCurveNoteCount() const noexcept;
        // Any thread: whether the last block recorded (published for the interface).
        bool isRecording() const noexcept { return recordingShown.load (std::memory_order_relaxed); }

        // Appends a curve point with the recorder's thinning rules (exposed for tests).
        static void appendRecordedPoint (std::vector<RecordedPoint>& list, double beat, double value,
                                         double timeThreshold, double valueThreshold) noexcept;

    private:
        struct CurveNote
        {
            bool active = false;
            int channel = 0, note = 0, velocity = 0;
            double start = 0.0;
            double bend = 0.0; // current channel bend, semitones
            std::vector<RecordedPoint> pitch, pressure, slide, pan;
        };
        struct PlainNote
        {
            bool active = false;
            int note = 0, velocity = 0;
            double start = 0.0;
        };
        struct HeldKey
        {
            bool on = false;
            int velocity = 0, channel = 0;
        };
        struct Pending
        {
            double pressure, slide, pan, timeMs;
        };
        struct RingNote
        {
            int note = 60, velocity = 100;
            double start = 0.0, length = 0.0;
            uint64_t begin = 0;          // arena position of the first point
            std::array<int, 4> counts{}; // pitch, pressure, slide, pan points (t, value)
            std::array<bool, 4> edited{};
            bool curves = false; // recorded as a curve note (MPE), not a plain one
            uint64_t end = 0;
        };

        CurveNote* findOpenNote (int channel, int note) noexcept;
        CurveNote* findLatestOpenNote (int channel) noexcept;
        CurveNote* findFreeRecord() noexcept;
        void resetRecord (CurveNote& r) noexcept;
        void openCurveNote (CurveNote& r, int channel, int note, int velocity, double start) noexcept;
        void closeAndPush (CurveNote& r, double endBeat) noexcept;
        void pushPlain (int note, int velocity, double start, double length) noexcept;
        void pushRecordedEvent (const RecordedEvent& e) noexcept;
        void handleEvent (const juce::MidiMessage& m, double beat, double timeMs, SentExpressionTable* sent) noexcept;
        void recordCc (const juce::MidiMessage& m, double beat) noexcept;
        static double clampLength (double length) noexcept;

        RecorderSettings cfg;
        std::array<HeldKey, 128> held{};
        int heldOnsSeen = 0, heldOffsSeen = 0;
        std::array<PlainNote, 128> plain{};
        std::array<CurveNote, maxCurveNotes> curves;
        std::array<Pending, 17> pending{};
        double managerBend = 0.0;
        double lastRecordBeat = -1.0;
        bool lastActive = false, lastArmed = false;
        std::atomic<bool> recordingShown{false};

        // Closed notes: a single-producer ring of records whose points live in a ring arena.
        std::array<RingNote, noteRingSize> noteRing{};
        std::atomic<uint64_t> noteWrite{0}, noteRead{0};
        std::vector<RecordedPoint> arena;
        uint64_t arenaWrite = 0;
        std::atomic<uint64_t> arenaRead{0};

        std::array<RecordedEvent, eventRingSize> eventRing{};
        std::atomic<uint64_t> eventWrite{0}, eventRead{0};

        std::mutex laneMutex;
        std::vector<CcRecordLane> laneSource;
        std::array<CcRecordLane, maxCcLanes> lanes{};
        int laneCount = 0;

        // Three preview sets: the audio thread's back set, the reader's front set and the one between,
        // whose index travels with a "fresh" bit.
        static constexpr uint8_t previewFresh = 4;
        std::array<PreviewSet, 3> previewSets{};
        uint8_t previewBack = 0, previewFront = 1;
        std::atomic<uint8_t> previewMiddle{2};
        std::atomic<uint32_t> previewCounter{0};
        void handOverPreview() noexcept;

        std::atomic<int> noteOnsRecorded{0}, plainNotesClosed{0};
        std::atomic<std::uint32_t> emittedNotes{0}, traceNoteOns{0}, traceNoteOffs{0}, closedNotes{0}, scanRuns{0};
        std::atomic<std::uint32_t> startNotices{0};
        std::atomic<std::int32_t> startNote{-1};
        void readRingNote (const RingNote& e, NoteData& n) const;
    };
} // namespace quillotone

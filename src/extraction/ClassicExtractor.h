#pragma once

// The classic engine: notes read straight off a scan layer's pitch grid (one row per quarter
// semitone, one column per frame) rather than from the audio. A column pass finds harmonic peaks,
// picks pitches and joins them into tracks; finished tracks are octave-corrected, cut where the
// pitch moves to a new note and built into notes with a simplified curve. The same pieces follow a
// stroke the user draws over the spectrogram (traceExtractAlongStroke).

#include "model/NoteData.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace quillotone::extract
{
    // A read-only pitch grid: the level of column c and row r is data[c * rows + r].
    struct SpectralGridView
    {
        const float* data = nullptr;
        int columns = 0;
        int rows = 348;
        double rowsPerSemitone = 4.0;
        double baseNote = 21.0; // MIDI note of row 0
        double startBeat = 0.0, endBeat = 0.0;
        double tempo = 120.0;
        const float* columnLevels = nullptr; // one absolute level per column, or null
    };

    // Linear between the two neighbouring rows; 0 outside the grid.
    float sampleSpectralGrid (const SpectralGridView& view, int column, double row) noexcept;

    struct ClassicExtractorSettings
    {
        bool monophonic = true;
        int maxVoices = 4;
        float minPeakLevel = 0.04f;
        float minSalience = 0.06f;
        double maxFlatness = 0.45;
        int harmonics = 8;
        double harmonicExponent = 0.8;
        double octaveRatio = 0.35;
        double harmonicToleranceCents = 60.0;
        double maxJumpCents = 85.0;
        int confirmColumns = 3;
        double maxGapMs = 45.0;
        double minNoteMs = 60.0;
        double splitJumpCents = 80.0;
        double transitionMs = 90.0;
        double stableMs = 70.0;
        bool splitAtSemitones = false;
        double medianMs = 35.0;
        double curveToleranceCents = 5.0;
        double handleToleranceCents = 8.0;
        bool smoothHandles = true;
        int pitchReference = 0; // 0 median, 1 first column, 2 after the median window
        int velocityMin = 60;
        int velocityMax = 115;
        // Clean-up of real recordings, where every column is normalised to its loudest row: an
        // upper partial within this many cents of a harmonic of a lower candidate at least this
        // loud (absolute and relative to the partial) and salient is that candidate's, not a note.
        double explainedHarmonicCents = 80.0;
        float explainingLevel = 0.1f;
        double explainingSalience = 0.5; // of the partial's own salience
        // In monophonic mode a new pitch the live track cannot reach, held for confirmColumns,
        // ends that track and starts its own.
        bool monoHandover = true;
        // Monophonic tidying: a note shorter than lineBlipMs at least lineBlipSemitones from both
        // neighbours goes; neighbours at most lineJoinGapMs apart, one of them shorter than lineBlipMs,
        // whose mean pitches lie within lineJoinSemitones join when no attack lies at the join
        // (lineJoinGapMs 0: off).
        double lineBlipMs = 150.0;
        double lineBlipSemitones = 19.0;
        double lineJoinGapMs = 45.0;
        double lineJoinSemitones = 0.6;
        // Polyphonic mode drops a note on a harmonic of another within this time (0: keeps all).
        double harmonicNoteMs = 60.0;
        // In monophonic mode a candidate the live track can reach is kept over a stronger pick
        // elsewhere while it has this share of that pick's salience (0: the strongest wins).
        double lineHoldShare = 0.8;
        // The most a track may move across a gap, however long (0: the per-column jump times the
        // gap, unbounded).
        double maxBridgeCents = 200.0;
        // Attacks: a column where more than onsetMinShare of the rows rose by onsetRowRise in
        // absolute level, a peak at onsetOverMedian times the median around it (onsetContextMs
        // each side). A note played again is cut there; a note starting up to onsetLeadMs after
        // one starts at it. Needs the column levels; onsetRowRise 0 turns attacks off.
        float onsetRowRise = 0.08f;
        float onsetMinShare = 0.07f;
        float onsetOverMedian = 3.0f;
        double onsetContextMs = 250.0;
        double onsetLeadMs = 60.0;
    };

    struct ClassicGridContext
    {
        SpectralGridView view;
        ClassicExtractorSettings settings;
        double secondsPerColumn = 0.0;
        int maxGapColumns = 1, minNoteColumns = 1, medianColumns = 1;
        std::vector<double> harmonicOffsets; // rows above the fundamental, index h - 1
        std::vector<double> harmonicWeights;
        std::vector<float> columnWeights;    // empty without column levels
        std::vector<int> onsetColumns;       // attacks, earliest first (findOnsetColumns)
    };
    ClassicGridContext makeClassicGridContext (const SpectralGridView& view, const ClassicExtractorSettings& settings);

    struct ClassicTrack
    {
        int startColumn = 0;
        std::vector<double> pitches;
        std::vector<float> saliences; // 0 for a filled gap
        int gap = 0;
        int count = 0;
        bool confirmed = false;
    };

    struct PickedPitch
    {
        double pitch = 0.0; // MIDI, fractional
        float salience = 0.0f;
    };

    struct ClassicCurvePoint
    {
        double t = 0.0, value = 0.0;
        bool hasHandles = false;
        double outDx = 0.0, outDy = 0.0, inDx = 0.0, inDy = 0.0;
    };

    struct ClassicNote
    {
        int pitch = 60;
        double start = 0.0, length = 1.0;
        int velocity = 100;
        double confidence = 1.0;
        std::vector<ClassicCurvePoint> curve;
    };

    // The column pass's pieces.
    double columnFlatness (const ClassicGridContext& ctx, int column);
    std::vector<double> findColumnPeaks (const ClassicGridContext& ctx, int column); // row positions, lowest first
    double harmonicSalience (const ClassicGridContext& ctx, int column, double row);
    bool isOctaveError (const ClassicGridContext& ctx, int column, double row, double salience);
    // Candidates (lowest first) without those a lower candidate explains as its harmonic.
    std::vector<double> dropExplainedHarmonics (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates);
    std::vector<PickedPitch> pickMonoPitch (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates);
    std::vector<PickedPitch> pickPolyPitches (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates);
    // Extends, ends and starts the live tracks with one column's picks; ended tracks worth a note
    // join `finished`.
    void continueTracks (const ClassicGridContext& ctx, int column, const std::vector<PickedPitch>& picked,
                         std::vector<ClassicTrack>& live, std::vector<ClassicTrack>& finished);

    // The monophonic pick, held on the live track's line while that line still sounds.
    std::vector<PickedPitch> keepMonoLine (const ClassicGridContext& ctx, int column, const std::vector<double>& candidates,
                                           std::vector<PickedPitch> picked, const std::vector<ClassicTrack>& live);
    // The monophonic hand-over: `challenger` gathers the picks the live track did not take.
    void handOverMonoTrack (const ClassicGridContext& ctx, int column, const std::vector<PickedPitch>& picked, bool liveTookPick,
                            std::vector<ClassicTrack>& live, std::vector<ClassicTrack>& finished, ClassicTrack& challenger);
    // The grid's attack columns, earliest first (none without column levels).
    std::vector<int> findOnsetColumns (const SpectralGridView& view, const ClassicExtractorSettings& settings);
    // Cuts a piece at the attacks inside it, each part at least a shortest note long.
    std::vector<ClassicTrack> splitAtReattacks (const ClassicGridContext& ctx, const ClassicTrack& piece);
    // The attack a note starting at this column began with, or the column itself.
    int onsetBefore (const ClassicGridContext& ctx, int column);

    // The single voice tidied: harmonic blips dropped, pieces of one held note joined again
    // (notes sorted by start).
    void tidyMonoLine (std::vector<ClassicNote>& notes, const ClassicGridContext& ctx);
    // Polyphonic clean-up: a note a harmonic above another note sounding within nearBeats of it
    // is that note's partial.
    void dropHarmonicNotes (std::vector<ClassicNote>& notes, double nearBeats);

    // From tracks to notes.
    double trackPathLevel (const ClassicGridContext& ctx, const ClassicTrack& track, double shiftSemitones);
    // Moves the whole track an octave when that octave's path is clearly louder; the shift made.
    double correctTrackOctave (const ClassicGridContext& ctx, ClassicTrack& track);
    std::vector<double> runningMedian (const std::vector<double>& values, int window);
    std::vector<ClassicTrack> splitTrack (const ClassicGridContext& ctx, const ClassicTrack& track);
    ClassicNote buildClassicNote (const ClassicGridContext& ctx, const ClassicTrack& piece);
    void assignClassicVelocities (std::vector<ClassicNote>& notes, const ClassicExtractorSettings& settings);

    // The whole layer; empty when the grid is empty or the cancel flag is seen. progress, when
    // given, rises from 0 to 1 as the columns and then the tracks are done.
    std::vector<ClassicNote> extractClassicNotes (const SpectralGridView& view, const ClassicExtractorSettings& settings,
                                                  const std::atomic<bool>* cancel, std::atomic<float>* progress = nullptr);

    NoteData classicNoteToNoteData (const ClassicNote& note);
    std::vector<NoteData> convertClassicNotes (const std::vector<ClassicNote>& notes);

    // A stroke over the grid: (fractional column, fractional MIDI pitch) points in any order.
    struct StrokePoint
    {
        double column = 0.0, pitch = 0.0;
    };
    std::vector<ClassicNote> traceExtractAlongStroke (const SpectralGridView& view, const ClassicExtractorSettings& settings,
                                                      std::vector<StrokePoint> stroke, double toleranceSemitones);
} // namespace quillotone::extract

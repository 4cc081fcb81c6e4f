#pragma once

// A voice keeps much the same harmonic shape from note to note within a register: how strong its
// first few harmonics stand against one another. The passes that move a note to the key whose
// shape its sound has compare a note's spectrum, taken at some key, with the shape the take's
// other notes have near that key. The notes' span spectra are taken once, and only the levels
// the pass asks for are kept.

#include "extraction/NoteSegmenter.h"
#include "extraction/NoteSpanSpectrum.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quillotone::extract
{
    // The first harmonics' levels of a key, in dB under the band's strongest bin.
    using VoiceShape = std::array<double, 6>;

    // The mean distance, harmonic by harmonic, between two shapes.
    double voiceShapeDistanceDb (const VoiceShape& a, const VoiceShape& b);

    // The key semitones off a read, in Hz: octaves as the read's frequency halved or doubled.
    double voiceShapeKeyHz (double read, int semitones);

    // A span's spectrum at the bin spacing and band the voice shapes are read in.
    class VoiceShapeSpectrum
    {
    public:
        VoiceShapeSpectrum (double longestSec, double sampleRate);

        // False where the span is too short to part one harmonic from the next, or the band
        // holds no power.
        bool take (const float* samples, int64_t from, int span);

        // The span's shape taken at the key of keyHz.
        VoiceShape shapeAt (double keyHz) const;

        // Whether a span of that many samples is long enough to be taken.
        static bool isLongEnough (int span) noexcept;

    private:
        NoteSpanSpectrum spectrum;
    };

    // A short window of a span and its shapes at the keys it was read at.
    struct VoiceStretch
    {
        double at; // the window's start, in seconds from sample 0
        std::vector<VoiceShape> shapes;
    };

    // Windows of lengthSec (the longest spectrum takes) hopSec apart, the first at fromSec, as long
    // as they end by toSec, each taken at every key of keysHz; a window off the samples, or whose
    // band holds no power, is left out. For where a held sound's shape turns from one key's to
    // another's. Read one at a time, so that a look settled by its first windows reads no more.
    class VoiceStretchReader
    {
    public:
        VoiceStretchReader (VoiceShapeSpectrum& spectrum, const float* samples, int64_t count, double sampleRate,
                            double fromSec, double toSec, double lengthSec, double hopSec,
                            std::span<const double> keysHz);

        // Reads on until there are at least n windows; false where they run out first.
        bool reach (size_t n);

        // Reads one window more; false where none is left.
        bool next();

        std::vector<VoiceStretch> read;

    private:
        VoiceShapeSpectrum& spectrum;
        const float* samples;
        int64_t count;
        double sampleRate, fromSec, toSec, lengthSec, hopSec;
        int span;
        std::span<const double> keysHz;
        int k = 0;
        bool done = false;
    };

    // All of those windows at once.
    std::vector<VoiceStretch> readVoiceStretches (VoiceShapeSpectrum& spectrum, const float* samples, int64_t count,
                                                  double sampleRate, double fromSec, double toSec, double lengthSec,
                                                  double hopSec, std::span<const double> keysHz);

    // A note cut in two where its sound turns from one key to another: the part before atSec moves
    // earlierSemitones off its read, the part after laterSemitones.
    struct KeyTurnSplit
    {
        size_t note;
        double atSec, earlierSemitones, laterSemitones;
    };

    // Cuts the notes at the splits (in note order, at most one a note), decided on the notes as
    // they stood: a split outside its note, or a part that cannot move, leaves the note whole.
    // notes are in beats at tempoBpm, startBeat being sample 0.
    void splitNotesWhereTheirKeyTurns (std::vector<ExtractedNote>& notes, std::span<const KeyTurnSplit> splits,
                                       double tempoBpm, double startBeat);

    // Each note's shape, over the opening of its span, at keys a few semitones off its read, and
    // the voice's shape near a key from the take's other notes.
    class VoiceShapes
    {
    public:
        // keys are semitones from the read; 0 must be among them. notes are in beats at
        // tempoBpm, startBeat being sample 0 of samples.
        VoiceShapes (const std::vector<ExtractedNote>& notes, std::span<const int> keys, const float* samples,
                     int64_t count, double sampleRate, double tempoBpm, double startBeat);

        // Whether note n's span could be read.
        bool has (size_t n) const { return shapes[n].has_value(); }

        // Note n's shape taken at the key semitones off its read, as the read stood when taken.
        const VoiceShape& shapeAt (size_t n, int semitones) const { return (*shapes[n])[keyIndex (semitones)]; }

        // Note n's shape at its read.
        const VoiceShape& readShapeOf (size_t n) const { return (*shapes[n])[readKey]; }

        // The voice's shape about a key, from every note but one; none where too few notes lie
        // there.
        std::optional<VoiceShape> voiceNear (double key, size_t except) const;

        // How far, in dB, the notes about a key lie from the voice's shape there (the median of
        // their distances), from every note but one: how much the voice's own notes vary in that
        // register. None where too few notes lie there.
        std::optional<double> voiceSpreadNear (double key, size_t except) const;

        // The shape of the take's notes read at that very key, from every note but one: the
        // median over them, none where no other note is read there. A key played again by the
        // same voice sounds its own sample again, so its shape is the sharper reference where the
        // take has one.
        std::optional<VoiceShape> keyNear (int key, size_t except) const;

        // Note n now reads the key semitones off its read: its shape there counts as its read's.
        void rereadAt (size_t n, int semitones);

        // The notes' reads changed: finds each register's notes anew.
        void sortByRead (const std::vector<ExtractedNote>& notes);

        // A pass moved, split or retimed some of the notes: the notes whose span and read are as
        // they were keep their shapes, the others are taken anew, so a later pass takes no
        // spectrum twice. notes must be of the take these shapes were taken from.
        void follow (const std::vector<ExtractedNote>& notes);

    private:
        using Shapes = std::optional<std::vector<VoiceShape>>;
        // What a note's shapes were taken from.
        struct Taken
        {
            double startBeat, lengthBeats, read;
            bool operator== (const Taken&) const = default;
        };

        using ReadRange = std::pair<std::vector<std::pair<double, size_t>>::const_iterator,
                                    std::vector<std::pair<double, size_t>>::const_iterator>;

        static Taken takenOf (const ExtractedNote& note);
        // The median shape, harmonic by harmonic, of the notes in reads but one; none where fewer
        // than fewest (and at least one) lie there.
        std::optional<VoiceShape> medianShapeOf (ReadRange reads, size_t except, size_t fewest) const;
        // The notes read within a register of key.
        ReadRange registerAbout (double key) const;
        Shapes take (const ExtractedNote& note);
        size_t keyIndex (int semitones) const;

        std::vector<int> keys;
        const float* samples;
        int64_t count;
        double sampleRate, tempoBpm, startBeat;
        VoiceShapeSpectrum spectrum;
        std::vector<Shapes> shapes;
        std::vector<Taken> taken;
        size_t readKey = 0;
        // The notes with a shape, by their reads, so that a register's notes are found without
        // going through the whole take for each one.
        std::vector<std::pair<double, size_t>> byRead;
    };
} // namespace quillotone::extract

/*
 * Measures how strongly a note's first six harmonics stand at given keys, and what the take's
 * other notes show around the same pitch. VoiceShapes takes one spectrum per note, reads it at
 * each requested key and files the notes by read, so that register and same-key medians come from
 * a sorted range. VoiceStretchReader does the same over short sliding windows with a spectrum its
 * caller lends it. Shapes, what they were taken from and the sorted reads are parallel by note
 * index, so after the notes change they have to be brought up to date before they are asked again.
 * Splitting notes works on the notes alone and leaves any shapes to be followed up.
 */
#include "extraction/VoiceShapes.h"

#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillotone::extract
{
    namespace
    {
        // The spectrum is taken from kVoiceSpanSkipSec in (past the opening's transient and the
        // last key's release) over at most kVoiceSpanLongestSec, zero-padded to bins at most
        // kVoiceSpanBinHz apart; spans under kVoiceSpanFewestSamples hold too few periods to part
        // one harmonic from the next.
        constexpr double kVoiceSpanSkipSec = 0.03;
        // Together with the skip this ends the reading at most 0.5 s after the note's start,
        // however long it is held.
        constexpr double kVoiceSpanLongestSec = 0.47;
        constexpr double kVoiceSpanBinHz = 48000.0 / 16384.0;
        constexpr int kVoiceSpanFewestSamples = 256;
        // A partial's level is the strongest bin within kVoicePartialTolerance of its frequency,
        // in dB under the strongest bin from kVoiceBandLowestHz to kVoiceBandHighestHz, and no
        // lower than kVoiceLevelFloorDb: under that a partial is simply absent, and how far under
        // tells nothing. Six harmonics tell odd from even harmonics and partials between them,
        // and stay under the band's top.
        constexpr double kVoicePartialTolerance = 0.015;
        constexpr double kVoiceBandLowestHz = 40.0;
        constexpr double kVoiceBandHighestHz = 5000.0;
        constexpr double kVoiceLevelFloorDb = -60.0;
        // The voice's shape at a key is the median, harmonic by harmonic, of the take's other
        // notes within kVoiceRegisterSemitones of it, at least kVoiceFewestShapes of them: a
        // sampled voice changes its shape from one sample to the next, and a few notes read wrong
        // must not set it.
        constexpr double kVoiceRegisterSemitones = 5.0;
        constexpr size_t kVoiceFewestShapes = 3;
    } // namespace

    // The plain mean of the absolute differences: shapes alike but for 12 dB in one of the six
    // harmonics lie 2 dB apart.
    double voiceShapeDistanceDb (const VoiceShape& a, const VoiceShape& b)
    {
        double sum = 0.0;
        for (size_t h = 0; h < a.size(); ++h)
            sum += std::abs (a[h] - b[h]);
        return sum / (double)a.size();
    }

    double voiceShapeKeyHz (double read, int semitones)
    {
        const double readHz = hzOfMidi (read);
        if (semitones == 0)
            return readHz;
        // A shift of whole octaves scales the frequency by a power of two, which is exact: +24
        // gives ldexp (hz, 2), four times the read, and -12 gives half. Other shifts go through
        // the pitch formula.
        return semitones % 12 == 0 ? std::ldexp (readHz, semitones / 12) : hzOfMidi (read + semitones);
    }

    VoiceShapeSpectrum::VoiceShapeSpectrum (double longestSec, double sampleRate)
        : spectrum (longestSec, sampleRate, kVoiceSpanBinHz)
    {
    }

    bool VoiceShapeSpectrum::isLongEnough (int span) noexcept { return span >= kVoiceSpanFewestSamples; }

    // The length is tested first, so a short or even negative span never reaches the spectrum.
    // Call shapeAt only after this returned true, as it reads what the last take left.
    bool VoiceShapeSpectrum::take (const float* samples, int64_t from, int span)
    {
        return isLongEnough (span) && spectrum.take (samples, from, span, kVoiceBandLowestHz, kVoiceBandHighestHz);
    }

    // The floor keeps absent partials from counting as a difference: at -70 dB in one note and -90
    // dB in another, both read -60 and lie 0 dB apart.
    VoiceShape VoiceShapeSpectrum::shapeAt (double keyHz) const
    {
        VoiceShape shape {};
        for (size_t h = 0; h < shape.size(); ++h)
            shape[h] = std::max (kVoiceLevelFloorDb, spectrum.levelDb (keyHz * (double)(h + 1), kVoicePartialTolerance));
        return shape;
    }

    // The spectrum, the samples and keysHz are held by reference or view, so they must outlive the
    // reader. Each window overwrites the spectrum's contents.
    VoiceStretchReader::VoiceStretchReader (VoiceShapeSpectrum& spectrum_, const float* samples_, int64_t count_,
                                            double sampleRate_, double fromSec_, double toSec_, double lengthSec_,
                                            double hopSec_, std::span<const double> keysHz_)
        : spectrum (spectrum_), samples (samples_), count (count_), sampleRate (sampleRate_), fromSec (fromSec_),
          toSec (toSec_), lengthSec (lengthSec_), hopSec (hopSec_), span ((int)std::llround (lengthSec_ * sampleRate_)),
          keysHz (keysHz_)
    {
    }

    // Windows already read stay in the list, so asking again for as many or fewer reads nothing.
    bool VoiceStretchReader::reach (size_t n)
    {
        while (read.size() < n && !done)
            next();
        return read.size() >= n;
    }

    bool VoiceStretchReader::next()
    {
        while (!done)
        {
            // Worked out from the window's number rather than by adding hops, so rounding does not
            // build up over a long stretch.
            const double at = fromSec + k * hopSec;
            // Counted before the tests below, so a window that is left out still moves the reader
            // on.
            ++k;
            // The small allowance keeps a last window that ends right at toSec. From 0 to 0.3 with
            // windows of 0.1 every 0.05, the fifth ends at 0.2 + 0.1, which in doubles comes out
            // just above 0.3.
            if (at + lengthSec > toSec + 1e-9)
            {
                done = true;
                break;
            }
            const auto a = (int64_t)std::llround (at * sampleRate);
            if (a < 0 || a + span > count || !spectrum.take (samples, a, span))
                continue;
            VoiceStretch stretch {at, std::vector<VoiceShape> (keysHz.size())};
            for (size_t key = 0; key < keysHz.size(); ++key)
                stretch.shapes[key] = spectrum.shapeAt (keysHz[key]);
            read.push_back (std::move (stretch));
            return true;
        }
        return false;
    }

    std::vector<VoiceStretch> readVoiceStretches (VoiceShapeSpectrum& spectrum, const float* samples, int64_t count,
                                                  double sampleRate, double fromSec, double toSec, double lengthSec,
                                                  double hopSec, std::span<const double> keysHz)
    {
        VoiceStretchReader reader (spectrum, samples, count, sampleRate, fromSec, toSec, lengthSec, hopSec, keysHz);
        while (reader.next())
        {
        }
        // The list is a member of a local, which a plain return would copy, hence the explicit
        // move.
        return std::move (reader.read);
    }

    // keys is declared before readKey and so is filled by the time keyIndex (0) searches it; keep
    // that order. The samples are not copied, and follow reads them again, so they must outlive
    // this object.
    VoiceShapes::VoiceShapes (const std::vector<ExtractedNote>& notes, std::span<const int> keysOffRead,
                              const float* samplesToRead, int64_t sampleCount, double rate, double tempo,
                              double firstBeat)
        : keys (keysOffRead.begin(), keysOffRead.end()),
          samples (samplesToRead),
          count (sampleCount),
          sampleRate (rate),
          tempoBpm (tempo),
          startBeat (firstBeat),
          spectrum (kVoiceSpanLongestSec, rate),
          readKey (keyIndex (0))
    {
        shapes.reserve (notes.size());
        taken.reserve (notes.size());
        for (const auto& note : notes)
        {
            shapes.push_back (take (note));
            taken.push_back (takenOf (note));
        }
        sortByRead (notes);
    }

    // A key not among keys gives keys.size(), one past the last shape, so ask only for keys the
    // constructor was given.
    size_t VoiceShapes::keyIndex (int semitones) const
    {
        return (size_t)(std::find (keys.begin(), keys.end(), semitones) - keys.begin());
    }

    // Compared for exact equality in follow, so the slightest change of start, length or read
    // counts as a changed note.
    VoiceShapes::Taken VoiceShapes::takenOf (const ExtractedNote& note)
    {
        return {note.startBeat, note.lengthBeats, pitchOf (note)};
    }

    // At 48000 Hz a note of 0.2 s starting at 1 s is read from sample 49440 to 57600, 8160
    // samples. A note shorter than the skip gives b below a, a negative span that take refuses, so
    // it has no shape. The end is also cut to the samples there are.
    VoiceShapes::Shapes VoiceShapes::take (const ExtractedNote& note)
    {
        const NoteClock clock (tempoBpm, startBeat);
        const double t0 = clock.startOf (note);
        const double t1 = t0 + clock.lengthOf (note);
        const auto a = (int64_t)std::llround ((t0 + kVoiceSpanSkipSec) * sampleRate);
        const auto b = std::min (count, (int64_t)std::llround (std::min (t1, t0 + kVoiceSpanSkipSec + kVoiceSpanLongestSec)
                                                               * sampleRate));
        if (a < 0 || !spectrum.take (samples, a, (int)(b - a)))
            return std::nullopt;
        const double read = pitchOf (note);
        std::vector<VoiceShape> s (keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
            s[k] = spectrum.shapeAt (voiceShapeKeyHz (read, keys[k]));
        return s;
    }

    // Walks old and new notes side by side, was being the next old note not yet matched. With A,
    // B, C and B split in two, A keeps its shapes, the first part of B shares B's start and so is
    // taken anew and steps past B, the second part is taken anew with was left at C, and C then
    // matches.
    void VoiceShapes::follow (const std::vector<ExtractedNote>& notes)
    {
        std::vector<Shapes> nextShapes;
        std::vector<Taken> nextTaken;
        nextShapes.reserve (notes.size());
        nextTaken.reserve (notes.size());
        // The notes keep their order, a split's later part coming right after its earlier one.
        size_t was = 0;
        for (const auto& note : notes)
        {
            const Taken now = takenOf (note);
            if (was < taken.size() && taken[was] == now)
                nextShapes.push_back (std::move (shapes[was++]));
            else
            {
                nextShapes.push_back (take (note));
                if (was < taken.size() && taken[was].startBeat == now.startBeat)
                    ++was;
            }
            nextTaken.push_back (now);
        }
        shapes = std::move (nextShapes);
        taken = std::move (nextTaken);
        // Positions may have shifted, and byRead holds note indices, so it is rebuilt even where
        // every shape was kept.
        sortByRead (notes);
    }

    // The reads come from byRead, which lists only notes with a shape, so readShapeOf is never
    // asked for an absent one. The median holds off outliers: levels of -3, -5 and -40 dB give -5.
    std::optional<VoiceShape> VoiceShapes::medianShapeOf (ReadRange reads, size_t except, size_t fewest) const
    {
        std::array<std::vector<double>, std::tuple_size_v<VoiceShape>> byHarmonic;
        for (auto it = reads.first; it != reads.second; ++it)
            if (it->second != except)
                for (size_t h = 0; h < byHarmonic.size(); ++h)
                    byHarmonic[h].push_back (readShapeOf (it->second)[h]);
        // Every harmonic gets one value per note, so the first list's size counts the notes.
        // Asking for at least one keeps medianOf from an empty list.
        if (byHarmonic[0].size() < std::max<size_t> (fewest, 1))
            return std::nullopt;
        VoiceShape shape {};
        for (size_t h = 0; h < shape.size(); ++h)
            shape[h] = medianOf (byHarmonic[h]);
        return shape;
    }

    // Both ends are included: about key 60 it runs from reads of 55 to 65. The lowest and highest
    // possible indices in the pairs take in every note read exactly at an end.
    VoiceShapes::ReadRange VoiceShapes::registerAbout (double key) const
    {
        // From the first read at key - kVoiceRegisterSemitones to the last at key + that.
        return {std::lower_bound (byRead.begin(), byRead.end(), std::pair {key - kVoiceRegisterSemitones, size_t {0}}),
                std::upper_bound (byRead.begin(), byRead.end(),
                                  std::pair {key + kVoiceRegisterSemitones, std::numeric_limits<size_t>::max()})};
    }

    std::optional<VoiceShape> VoiceShapes::voiceNear (double key, size_t except) const
    {
        return medianShapeOf (registerAbout (key), except, kVoiceFewestShapes);
    }

    // The same range and the same left-out note serve the voice and the distances, so once there
    // is a voice the distances cannot be empty.
    std::optional<double> VoiceShapes::voiceSpreadNear (double key, size_t except) const
    {
        const auto reads = registerAbout (key);
        const auto voice = medianShapeOf (reads, except, kVoiceFewestShapes);
        if (!voice)
            return std::nullopt;
        std::vector<double> distances;
        for (auto it = reads.first; it != reads.second; ++it)
            if (it->second != except)
                distances.push_back (voiceShapeDistanceDb (readShapeOf (it->second), *voice));
        return medianOf (distances);
    }

    // The range is half open, so a read belongs to one key only: 59.5 counts for key 60, while
    // 60.5 counts for 61. A single other note is enough here.
    std::optional<VoiceShape> VoiceShapes::keyNear (int key, size_t except) const
    {
        // The reads that round to key.
        const ReadRange reads {std::lower_bound (byRead.begin(), byRead.end(), std::pair {key - 0.5, size_t {0}}),
                               std::lower_bound (byRead.begin(), byRead.end(), std::pair {key + 0.5, size_t {0}})};
        return medianShapeOf (reads, except, 1);
    }

    // Note n must have a shape. Only the slot for the read changes: the other slots still count
    // from the old read, byRead keeps the old pitch until sortByRead, and the recorded read stays,
    // so follow takes the note anew once its pitch has changed.
    void VoiceShapes::rereadAt (size_t n, int semitones)
    {
        auto& s = *shapes[n];
        s[readKey] = s[keyIndex (semitones)];
    }

    // notes must match shapes index by index, since the index stored here is used for both.
    void VoiceShapes::sortByRead (const std::vector<ExtractedNote>& notes)
    {
        byRead.clear();
        for (size_t n = 0; n < notes.size(); ++n)
            if (shapes[n])
                byRead.push_back ({pitchOf (notes[n]), n});
        std::sort (byRead.begin(), byRead.end());
    }
    void splitNotesWhereTheirKeyTurns (std::vector<ExtractedNote>& notes, std::span<const KeyTurnSplit> splits,
                                       double tempoBpm, double startBeat)
    {
        if (splits.empty())
            return;
        const NoteClock clock (tempoBpm, startBeat);
        // A part that stays at its read needs no move and counts as done.
        auto moved = [] (ExtractedNote& part, double semitones)
        { return semitones == 0.0 || moveNoteToPitch (part, pitchOf (part) + semitones, pitchOf (part)); };
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size() + splits.size());
        size_t next = 0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            // Splits name notes by their index before any cut, which is why the result goes to a
            // separate list. They are used up in order: one out of order, or a second for the same
            // note, would never match and would hold back all after it.
            if (next >= splits.size() || splits[next].note != n)
            {
                kept.push_back (std::move (notes[n]));
                continue;
            }
            const auto& split = splits[next++];
            const double splitBeat = clock.beatAt (split.atSec);
            const double endBeat = notes[n].startBeat + notes[n].lengthBeats;
            // The cut must fall strictly inside, so both parts have a length. At 120 bpm from beat
            // 0, a cut at 2.5 s is beat 5: a note from 4 to 6 becomes 4 to 5 and 5 to 6, while one
            // starting at 5 stays whole.
            if (splitBeat <= notes[n].startBeat || splitBeat >= endBeat)
            {
                kept.push_back (std::move (notes[n]));
                continue;
            }
            // Both parts are made as new notes and the original is left untouched, so it can still
            // be kept whole if either cannot move.
            auto earlier = retimeExtractedNote (notes[n], notes[n].startBeat, splitBeat);
            auto later = retimeExtractedNote (notes[n], splitBeat, endBeat);
            if (!moved (earlier, split.earlierSemitones) || !moved (later, split.laterSemitones))
            {
                kept.push_back (std::move (notes[n]));
                continue;
            }
            kept.push_back (std::move (earlier));
            kept.push_back (std::move (later));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract

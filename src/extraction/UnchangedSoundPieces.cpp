#include "extraction/UnchangedSoundPieces.h"

#include "extraction/FrameFft.h"
#include "extraction/HalfSizeSpectrum.h"
#include "extraction/HarmonicSum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/RunStrokeClicks.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // The most a piece may start after the note before ends and still be that note sounding
        // on: a slip of the read leaves the notes touching, a voicing gap a few frames between
        // them. Longer reaches rests, where the spectrum before is the note's release.
        constexpr double kLongestGapSec = 0.1;
        // Spectra this alike across the change are one sound. A real change of key moves the
        // partials (a semitone step moves the upper ones by several bins, an octave leap up loses
        // every other one, down brings in new ones between them): real changes touching the note
        // before lie at 0.6 to 0.75 (median), slips at 0.85 to 0.9. Higher keeps more real
        // legato steps apart (near keys and quiet upper partials blur them together); lower takes
        // in more slips.
        constexpr double kSameSoundLikeness = 0.93;
        // And the level climbs at most this much into the piece: a key played again, even legato,
        // most often climbs into its attack; a held voice's swing stays within a few dB.
        constexpr double kMostRiseDb = 4.0;
        // The spectra: windows of about this long (a power of two of samples), ending this long
        // before the change and starting this long after it, over this band.
        constexpr double kWindowSec = 0.0853;
        constexpr double kBeforeGapSec = 0.01;
        constexpr double kAfterSkipSec = 0.03;
        constexpr double kLowestHz = 50.0, kHighestHz = 6000.0;
        // The level: blocks this long, each the mean power over kLevelSmoothSec from it; the
        // quietest from kRiseBeforeSec before the change to kRiseFloorAfterSec after it, the
        // loudest over kRiseReachSec from it.
        constexpr double kLevelBlockSec = 256.0 / 48000.0;
        constexpr double kLevelSmoothSec = 0.012;
        constexpr double kRiseBeforeSec = 0.03, kRiseFloorAfterSec = 0.02, kRiseReachSec = 0.08;

        // A slip of the read brings no stroke; a key struck again over its own ring does, and its
        // partials are the ring's, so that the spectrum reads the same while the pitch read of the
        // new attack strays. A stroke: the band from kStrokeLowHz to kStrokeHighHz climbs
        // kStrokeBandRiseDb, within kStrokeReachSec of the piece's start, over the frame ending
        // there (frames of 2^kStrokeOrder samples, kStrokeHopSec apart), and is heard (no further
        // than kStrokeHeardUnderDb under the frame's whole level). Such a piece stays apart; it is
        // the note's key played again where that key's harmonics (a 2^kKeyOrder window from
        // kKeyAfterSec into it, or as late as it allows) sound stronger than the read key's: in a
        // quick run the next key's stroke over the last one's ring reads alike too. A higher climb
        // misses softer strokes; a lower one takes more of a held voice's breath, which swings by
        // several dB.
        constexpr int kStrokeOrder = 10;
        constexpr double kStrokeLowHz = 4000.0, kStrokeHighHz = 12000.0;
        constexpr double kStrokeBandRiseDb = 15.0;
        constexpr double kStrokeReachSec = 0.02, kStrokeHopSec = 0.005;
        constexpr double kStrokeHeardUnderDb = 70.0;
        constexpr int kKeyOrder = 12;
        constexpr double kKeyAfterSec = 0.03;
        constexpr HarmonicSumShape kKeyShape {8, 0.03, 6000.0};
        // Which of the two keys a slip of a step or two names is the note's: the read slips both
        // ways, from a sharp attack (a low piano's or a slapped string's first tenths of a second)
        // down to the key the body settles on, and from the body off to a neighbour. The joined
        // note takes the piece's key where that key's harmonics sound kPieceKeyLouder (log, about
        // 2.2x) or more over the note's in the middle of the note and of the piece alike. The
        // windows are long (2^kBodyOrder samples, about 6 Hz a bin) and the harmonics read between
        // bins: at low keys a semitone's lower harmonics lie a bin or two apart. Where the note's
        // own key was right the ratio stayed under about 0.6 at low keys; the sharp openings lay
        // from about 0.9 up, so a higher ratio leaves them and a lower one nears the right keys.
        // Only up to kHighestBodyKey (middle C), where the sharp openings lie: above it a struck
        // bar's ringing neighbour outweighs its key as often. Only where the note lasts
        // kShortestBodySec or more, so that the window in its middle is mostly its own: else it
        // reaches over the piece, and a fast run's two keys joined take the second one's.
        // A piece a run's step away (kMostRunClickStep semitones or less) that clicks like a run's
        // next stroke in a ringing voice (RunStrokeClicks.h) stays apart at its own key. Wider
        // steps are a bell's or a bar's other modes, which a voice-wide mode reading keys after.
        constexpr double kMostRunClickStep = 7.5;
        constexpr int kBodyOrder = 13;
        constexpr int kMostBodyStep = 2;
        constexpr int kHighestBodyKey = 60;
        constexpr double kShortestBodySec = 0.15;
        constexpr double kPieceKeyLouder = 0.8;
        constexpr int kBodyHarmonics = 8;
        constexpr double kBodyHighestHz = 6000.0;
        // A voice whose opening is brighter than its body (a pipe's upper ranks speak before its
        // foundation) can read its first moments at the octave or the twelfth (kOctave, kTwelfth
        // semitones) over the key its body then reads at, the sound running on alike. The joined
        // note takes the body's key where the opening is short (kLongestOpeningSec or less, and the
        // body kLeastBodyShare times as long or more) and the body holds the level the opening
        // ended on, falling no more than kMostBodyFallDb from the 2^kKeyOrder window ending
        // kBeforeGapSec before the cut to the one centred in the body. A real leap down an octave
        // in a pad, or a note's release tail read at its octave under, falls on through the body
        // (by 6 dB and more on the train melodies; the bright openings held within 1 dB). A larger
        // fall takes in more of them; a smaller one leaves bodies whose ranks beat. An opening a
        // fifth over is left alone: a fifth is a step melodies make.
        constexpr long kOctave = 12, kTwelfth = 19;
        constexpr double kLongestOpeningSec = 0.25;
        constexpr double kLeastBodyShare = 1.5;
        constexpr double kMostBodyFallDb = 3.0;

        struct SpectrumReader
        {
            explicit SpectrumReader (int order) : fft (order), size (fft.getSize()), buffer (2 * (size_t)size), window ((size_t)size)
            {
                for (int i = 0; i < size; ++i)
                    window[(size_t)i] = 0.5f - 0.5f * (float)std::cos (2.0 * M_PI * i / (size - 1));
            }
            // The square-rooted magnitudes of bins [lo, hi) of the window starting at sample a.
            void read (const float* samples, int64_t a, int lo, int hi, std::vector<double>& out)
            {
                for (int i = 0; i < size; ++i)
                    buffer[(size_t)i] = samples[a + i] * window[(size_t)i];
                std::fill (buffer.begin() + size, buffer.end(), 0.0f);
                fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
                out.resize ((size_t)std::max (0, hi - lo));
                for (int k = lo; k < hi; ++k)
                    out[(size_t)(k - lo)] = std::sqrt ((double)buffer[(size_t)k]);
            }
            FrameFft fft;
            int size;
            std::vector<float> buffer, window;
        };

        int windowOrder (double sampleRate)
        {
            return std::clamp ((int)std::lround (std::log2 (kWindowSec * sampleRate)), 6, 16);
        }

        double likeness (SpectrumReader& reader, const float* samples, int64_t count, double sampleRate, double atSec,
                         double untilSec, std::vector<double>& u, std::vector<double>& v)
        {
            const int size = reader.size;
            const double span = size / sampleRate;
            const double beforeAt = atSec - kBeforeGapSec - span;
            const double afterAt = std::min (atSec + kAfterSkipSec, std::max (atSec, untilSec - span));
            const auto a = (int64_t)std::floor (beforeAt * sampleRate), b = (int64_t)std::floor (afterAt * sampleRate);
            if (beforeAt < 0.0 || a < 0 || b < 0 || a + size > count || b + size > count)
                return -1.0;
            const int lo = std::max (1, (int)std::floor (kLowestHz * size / sampleRate) + 1);
            const int hi = std::min (size / 2 + 1, (int)std::ceil (kHighestHz * size / sampleRate));
            if (hi <= lo)
                return -1.0;
            reader.read (samples, a, lo, hi, u);
            reader.read (samples, b, lo, hi, v);
            double uv = 0.0, uu = 0.0, vv = 0.0;
            for (size_t k = 0; k < u.size(); ++k)
            {
                uv += u[k] * v[k];
                uu += u[k] * u[k];
                vv += v[k] * v[k];
            }
            return uv / (std::sqrt (uu) * std::sqrt (vv) + 1e-12);
        }
    } // namespace

    double spectrumLikenessAcross (const float* samples, int64_t count, double sampleRate, double atSec, double untilSec)
    {
        if (samples == nullptr || !(sampleRate > 0.0))
            return -1.0;
        SpectrumReader reader (windowOrder (sampleRate));
        std::vector<double> u, v;
        return likeness (reader, samples, count, sampleRate, atSec, untilSec, u, v);
    }

    double levelRiseAt (const float* samples, int64_t count, double sampleRate, double atSec, double untilSec)
    {
        if (samples == nullptr || !(sampleRate > 0.0) || count < 1)
            return 0.0;
        const double blockSamples = std::max (1.0, std::round (kLevelBlockSec * sampleRate));
        const double h = blockSamples / sampleRate;
        const int64_t blocks = count / (int64_t)blockSamples;
        const int span = std::max (1, (int)std::lround (kLevelSmoothSec / h));
        if (blocks < 1)
            return 0.0;
        auto blockAt = [&] (double t) { return std::clamp ((int64_t)std::llround (t / h), (int64_t)0, blocks - 1); };
        auto levelOf = [&] (int64_t j)
        {
            const int64_t last = std::min (j + span, blocks);
            double power = 0.0;
            for (int64_t s = j * (int64_t)blockSamples; s < last * (int64_t)blockSamples; ++s)
                power += (double)samples[s] * samples[s];
            return 10.0 * std::log10 (power / (double)((last - j) * (int64_t)blockSamples) + 1e-30);
        };
        double quietest = 1e9, loudest = -1e9;
        for (int64_t j = blockAt (atSec - kRiseBeforeSec); j <= blockAt (atSec + kRiseFloorAfterSec); ++j)
            quietest = std::min (quietest, levelOf (j));
        for (int64_t j = blockAt (atSec); j <= blockAt (std::min (untilSec, atSec + kRiseReachSec)); ++j)
            loudest = std::max (loudest, levelOf (j));
        return loudest - quietest;
    }

    namespace
    {
        // Whether a stroke sounds at atSec (see kStrokeBandRiseDb).
        bool strokeAt (HannFrames& frames, const float* samples, int64_t count, double sampleRate, double atSec)
        {
            auto& [size, spectrum, window, binHz] = frames;
            const int lo = std::max (1, (int)std::ceil (kStrokeLowHz / binHz));
            const int hi = std::min (size / 2, (int)(kStrokeHighHz / binHz));
            if (hi <= lo)
                return false;
            auto read = [&] (int64_t from)
            {
                spectrum.transform (window, samples, count, from);
                double band = 0.0, whole = 0.0;
                for (int k = 1; k <= size / 2; ++k)
                {
                    const double p = std::norm (spectrum.bin (k));
                    whole += p;
                    if (k >= lo && k <= hi)
                        band += p;
                }
                return std::pair (10.0 * std::log10 (band + 1e-20), 10.0 * std::log10 (whole + 1e-20));
            };
            const auto at = (int64_t)std::llround (atSec * sampleRate);
            const double before = read (at - size).first;
            const auto hop = std::max<int64_t> (1, std::llround (kStrokeHopSec * sampleRate));
            for (int64_t from = at; from <= at + (int64_t)std::llround (kStrokeReachSec * sampleRate); from += hop)
            {
                const auto [band, whole] = read (from);
                if (band - before >= kStrokeBandRiseDb && band >= whole - kStrokeHeardUnderDb)
                    return true;
            }
            return false;
        }

        // The whole level (dB) of the window of frames starting at sample from.
        double wholeLevelAt (HannFrames& frames, const float* samples, int64_t count, int64_t from)
        {
            auto& [size, spectrum, window, binHz] = frames;
            spectrum.transform (window, samples, count, from);
            double whole = 0.0;
            for (int k = 1; k <= size / 2; ++k)
                whole += std::norm (spectrum.bin (k));
            return 10.0 * std::log10 (whole + 1e-20);
        }
    } // namespace

    void joinPiecesWhoseSoundDoesNotChange (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempo, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempo))
            return;
        const NoteClock clock (tempo, startBeat);
        SpectrumReader reader (windowOrder (sampleRate));
        auto strokeFrames = hannFrames (kStrokeOrder, sampleRate);
        auto keyFrames = hannFrames (kKeyOrder, sampleRate);
        auto bodyFrames = hannFrames (kBodyOrder, sampleRate);
        std::vector<float> bodyMagnitudes ((size_t)bodyFrames.size / 2 + 1);
        // log (piece key's sum / the note key's) in the window centred at atSec.
        auto pieceKeyOverNoteKey = [&] (double atSec, double noteKey, double pieceKey)
        {
            auto& [size, spectrum, window, binHz] = bodyFrames;
            spectrum.magnitudesOf (window, samples, count, (int64_t)std::llround (atSec * sampleRate) - size / 2,
                                   bodyMagnitudes);
            const double own = interpolatedHarmonicSum (bodyMagnitudes, binHz, hzOfMidi (noteKey), kBodyHarmonics, kBodyHighestHz);
            const double other = interpolatedHarmonicSum (bodyMagnitudes, binHz, hzOfMidi (pieceKey), kBodyHarmonics, kBodyHighestHz);
            return std::log ((other + 1e-12) / (own + 1e-12));
        };
        const StrikeTransients clicks (samples, count, sampleRate);
        // Asked only where a piece would join.
        int rings = -1;
        const auto voiceRings = [&]
        {
            if (rings < 0)
                rings = voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempo, startBeat) ? 1 : 0;
            return rings == 1;
        };
        std::vector<double> u, v;
        for (size_t k = 0; k + 1 < notes.size();)
        {
            auto& note = notes[k];
            const auto& piece = notes[k + 1];
            const double b0 = clock.startOf (piece), b1 = clock.endOf (piece);
            bool join = b0 - clock.endOf (note) <= kLongestGapSec && std::lround (pitchOf (piece) - pitchOf (note)) != 0;
            if (join)
                join = likeness (reader, samples, count, sampleRate, b0, b1, u, v) >= kSameSoundLikeness;
            const double rise = join ? levelRiseAt (samples, count, sampleRate, b0, b1) : 0.0;
            if (join)
                join = rise <= kMostRiseDb;
            if (join && std::abs (pitchOf (piece) - pitchOf (note)) <= kMostRunClickStep
                && rise >= kLeastRunClickLevelRiseDb && voiceRings() && clicksLikeARunsNextStroke (clicks, b0, rise))
                join = false;
            if (join && strokeAt (strokeFrames, samples, count, sampleRate, b0))
            {
                auto& [size, spectrum, window, binHz] = keyFrames;
                const double at = std::min (b0 + kKeyAfterSec, std::max (b0, b1 - size / sampleRate));
                spectrum.transform (window, samples, count, (int64_t)std::floor (at * sampleRate));
                const double noteKey = (double)soundingKeyOf (note), read = pitchOf (piece);
                if (harmonicSum (spectrum, noteKey, binHz, size, kKeyShape)
                    > harmonicSum (spectrum, (double)std::lround (read), binHz, size, kKeyShape))
                    moveNoteToPitch (notes[k + 1], pitchOf (note), read);
                join = false;
            }
            if (!join)
            {
                ++k;
                continue;
            }
            // The note takes the piece's key where the piece's key sounds the stronger throughout:
            // the note's opening read was the slip.
            {
                const double noteKey = (double)soundingKeyOf (note), pieceKey = (double)soundingKeyOf (piece);
                if (std::abs (pieceKey - noteKey) <= kMostBodyStep && std::max (noteKey, pieceKey) <= kHighestBodyKey
                    && clock.endOf (note) - clock.startOf (note) >= kShortestBodySec
                    && pieceKeyOverNoteKey (0.5 * (clock.startOf (note) + clock.endOf (note)), noteKey, pieceKey) >= kPieceKeyLouder
                    && pieceKeyOverNoteKey (0.5 * (b0 + b1), noteKey, pieceKey) >= kPieceKeyLouder)
                    moveNoteToPitch (note, pitchOf (piece), pitchOf (note));
                else if ((std::lround (noteKey - pieceKey) == kOctave || std::lround (noteKey - pieceKey) == kTwelfth)
                         && clock.endOf (note) - clock.startOf (note) <= kLongestOpeningSec
                         && b1 - b0 >= kLeastBodyShare * (clock.endOf (note) - clock.startOf (note)))
                {
                    const int size = keyFrames.size;
                    const double ending = wholeLevelAt (
                        keyFrames, samples, count, (int64_t)std::llround ((clock.endOf (note) - kBeforeGapSec) * sampleRate) - size);
                    const double body = wholeLevelAt (
                        keyFrames, samples, count, (int64_t)std::llround (0.5 * (b0 + b1) * sampleRate) - size / 2);
                    if (body >= ending - kMostBodyFallDb)
                        moveNoteToPitch (note, pitchOf (piece), pitchOf (note));
                }
            }
            // Else the note keeps its key and its own curve, stretched over the longer span: the
            // piece's read was the slip.
            const double end = std::max (note.startBeat + note.lengthBeats, piece.startBeat + piece.lengthBeats);
            const double length = std::max (end - note.startBeat, note.lengthBeats);
            const double share = note.lengthBeats / length;
            for (auto& p : note.pitchCurve)
                p.t = std::clamp (p.t * share, 0.0, 1.0);
            if (!note.pitchCurve.empty() && note.pitchCurve.back().t < 1.0)
                note.pitchCurve.push_back ({1.0, note.pitchCurve.back().cents, note.pitchCurve.back().clarity});
            note.lengthBeats = length;
            notes.erase (notes.begin() + (std::ptrdiff_t)k + 1);
        }
    }
} // namespace quillotone::extract

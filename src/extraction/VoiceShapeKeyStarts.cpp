#include "extraction/VoiceShapeKeyStarts.h"

#include "extraction/NoteClock.h"
#include "extraction/PitchChangeRefine.h"
#include "extraction/VoiceShapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        // Key changes of kFewestSemitones to kMostSemitones, the later note starting at most
        // kLongestGapSec after the earlier one ends: a step or leap within the octave, played on.
        constexpr double kFewestSemitones = 0.5;
        constexpr double kMostSemitones = 12.5;
        constexpr double kLongestGapSec = 0.05;

        // Windows of kStretchSec, kStretchHopSec apart, from kLeadSec before the found start to
        // kFarthestSec after it (and within the later note): long enough to part a low key's
        // harmonics, short enough to place the turn within an onset's tolerance.
        constexpr double kStretchSec = 0.1;
        constexpr double kStretchHopSec = 0.02;
        constexpr double kLeadSec = -0.03;
        constexpr double kFarthestSec = 0.45;

        // The found opening is the windows starting up to kOpeningSec past kLeadSec: where the
        // later key lies kUnheardDb or more off its voice there and the earlier one within
        // kStillHeldDb of its own, the later key has not sounded yet. Lower, right starts whose
        // new key comes in softly under the old one's release moved; higher, few wrong ones did.
        constexpr double kOpeningSec = 0.045;
        constexpr size_t kFewestOpeningStretches = 2;
        constexpr double kUnheardDb = 14.0;
        constexpr double kStillHeldDb = 6.0;

        // The turn is the first window starting past the opening from which on, over
        // kTurnStretches windows, the later key lies within kHeardDb of its voice.
        constexpr double kHeardDb = 10.0;
        constexpr size_t kTurnStretches = 2;
        // A key that swells in lets its shape grow window by window from the found start: the
        // later key must stay within kPlateauDb of its distance in the opening until kSharpTurnSec
        // before the turn's window. Wider, right starts of pads and ensembles moved.
        constexpr double kPlateauDb = 4.0;
        constexpr double kSharpTurnSec = 0.06;
        // The key sounds from a little into the first window that reads it (it fills most of it).
        constexpr double kStartInStretchSec = 0.01;
        // A turn under kShortestMoveSec past the found start is what a slow key found right shows
        // too, its soft opening letting its shape come in over the first windows: such a start
        // stays. The turns lie on the windows' grid (0.04 s past the found start, then every
        // 0.02 s); lower, right starts of pads and ensembles moved; higher, fewer early ones did.
        constexpr double kShortestMoveSec = 0.13;

        struct Turn
        {
            size_t note;
            double atSec;
        };

        std::optional<double> turnOf (VoiceStretchReader& reader, double foundSec, const VoiceShape& earlierVoice,
                                      const VoiceShape& laterVoice)
        {
            const double openingEnd = foundSec + kLeadSec + kOpeningSec + 1e-9;
            const auto& stretches = reader.read;
            std::vector<double> later;
            size_t opening = 0;
            double plateau = 1e9, earlierWorst = 0.0;
            // The opening: the windows up to its end (they come in time order).
            while (reader.next())
            {
                const auto& stretch = stretches.back();
                later.push_back (voiceShapeDistanceDb (stretch.shapes[1], laterVoice));
                if (stretch.at > openingEnd)
                    break;
                ++opening;
                plateau = std::min (plateau, later.back());
                earlierWorst = std::max (earlierWorst, voiceShapeDistanceDb (stretch.shapes[0], earlierVoice));
            }
            if (opening < kFewestOpeningStretches || plateau < kUnheardDb || earlierWorst > kStillHeldDb)
                return std::nullopt;
            for (size_t c = opening; reader.reach (c + kTurnStretches); ++c)
            {
                while (later.size() < stretches.size())
                    later.push_back (voiceShapeDistanceDb (stretches[later.size()].shapes[1], laterVoice));
                if (!std::all_of (later.begin() + (long)c, later.begin() + (long)(c + kTurnStretches),
                                  [] (double d) { return d <= kHeardDb; }))
                    continue;
                for (size_t k = 0; k < c && stretches[k].at <= stretches[c].at - kSharpTurnSec + 1e-9; ++k)
                    if (later[k] < plateau - kPlateauDb)
                        return std::nullopt;
                const double start = stretches[c].at + kStartInStretchSec;
                if (start - foundSec < kShortestMoveSec)
                    return std::nullopt;
                return start;
            }
            return std::nullopt;
        }
    } // namespace

    void startKeyChangesWhereTheNewKeysShapeComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat, const VoiceShapes& shapes)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm)
            || !VoiceShapeSpectrum::isLongEnough ((int)std::llround (kStretchSec * sampleRate)))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        VoiceShapeSpectrum spectrum (kStretchSec, sampleRate);
        std::vector<Turn> turns;
        for (size_t n = 0; n + 1 < notes.size(); ++n)
        {
            const double earlierKey = pitchOf (notes[n]), laterKey = pitchOf (notes[n + 1]);
            const double apart = std::abs (laterKey - earlierKey);
            const double found = clock.startOf (notes[n + 1]);
            if (apart < kFewestSemitones || apart > kMostSemitones || found - clock.endOf (notes[n]) > kLongestGapSec)
                continue;
            const auto earlierVoice = shapes.voiceNear (earlierKey, n);
            const auto laterVoice = shapes.voiceNear (laterKey, n + 1);
            if (!earlierVoice || !laterVoice)
                continue;
            const std::array<double, 2> keyHz {voiceShapeKeyHz (earlierKey, 0), voiceShapeKeyHz (laterKey, 0)};
            VoiceStretchReader reader (spectrum, samples, count, sampleRate, found + kLeadSec,
                                       std::min (clock.endOf (notes[n + 1]), found + kFarthestSec), kStretchSec,
                                       kStretchHopSec, keyHz);
            if (const auto at = turnOf (reader, found, *earlierVoice, *laterVoice))
                turns.push_back ({n, *at});
        }
        // Decided on the notes as they stood. The earlier note keeps its end: moved on to the turn, it
        // ran past its key's sound about as often as it reached it.
        for (const auto& [n, at] : turns)
        {
            auto& later = notes[n + 1];
            later = retimeExtractedNote (later, clock.beatAt (at), later.startBeat + later.lengthBeats);
        }
    }

    void startKeyChangesWhereTheNewKeysShapeComesIn (std::vector<ExtractedNote>& notes, const float* samples,
                                                     int64_t count, double sampleRate, double tempoBpm,
                                                     double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const int readKey[] = {0};
        const VoiceShapes shapes (notes, readKey, samples, count, sampleRate, tempoBpm, startBeat);
        startKeyChangesWhereTheNewKeysShapeComesIn (notes, samples, count, sampleRate, tempoBpm, startBeat, shapes);
    }
} // namespace quillotone::extract

#include "extraction/StrokelessPieces.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/StruckVoice.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A piece this close (seconds) after the end of the note before can be its ring; further
        // on, the ring has died and a piece there was played.
        constexpr double kMostGapSec = 0.15;
        // Short frames of 2^kClickOrder samples (about 11 ms at 48 kHz), kClickHopSec apart: short
        // enough that a click stands out of the ring in the frame it falls in.
        constexpr int kClickOrder = 9;
        constexpr double kClickHopSec = 0.00267;
        // The click's band: over the partials that carry a mallet voice's level, under the
        // rendering's top.
        constexpr double kClickLowHz = 2000.0, kClickHighHz = 16000.0;
        // A frame's click: the median over the band's bins of its level (dB) over the loudest of
        // the kClickBackFrames frames before it. A ring only decays, so it stays under 0.
        constexpr int kClickBackFrames = 4;
        // The piece's opening is looked for this far (seconds) either side of its start: the
        // frames place a stroke's start a few tens of milliseconds off.
        constexpr double kOpeningSec = 0.03;
        // The level's climb: the loudest frame about the start over the loudest of the
        // kLevelBackFrames frames before.
        constexpr int kLevelBackFrames = 8;
        // Bins this quiet (power) count at this floor, so a silent bin does not read as a rise.
        constexpr double kPowerFloor = 1e-14;
        // The piece's own key: frames of 2^kKeyOrder samples (about 85 ms at 48 kHz) centred
        // kKeySideSec before and after its start, each of its first kKeyPartials partials taken as
        // the strongest bin within kKeyTolerance of it. Its partials' power after over before
        // (dB).
        constexpr int kKeyOrder = 12;
        constexpr double kKeySideSec = 0.045;
        constexpr int kKeyPartials = 4;
        constexpr double kKeyTolerance = 0.03;
        // A piece opens without a stroke where its loudest click stays at most kMostClickDb, its
        // key's partials grow at most kMostKeyRiseDb, and the level climbs at most kMostLevelRiseDb.
        // Higher drops more ring pieces, and more soft strokes played under a loud ring.
        constexpr double kMostClickDb = -0.5;
        constexpr double kMostKeyRiseDb = 1.0;
        constexpr double kMostLevelRiseDb = 1.0;
        // A bell's ring beats as it dies, its partials trading the lead, so a piece read at one of
        // them can see its key's partials grow out of a beat's trough. It is still the ring where
        // those partials sounded louder earlier in the ring of the last stroke, over frames
        // kRingHopSec apart from kKeySideSec after that stroke's start (at most kMostRingSec back)
        // up to the piece: its key's partials at the piece at least kLeastRingFallDb under the
        // loudest of them there, and the whole level at least kLeastRingLevelFallDb under its
        // loudest, the ring having decayed on. A key newly struck brings its partials fresh,
        // loudest at its own start; a held voice (a synth lead) does not decay so far. Lower drops
        // more beats, and more soft strokes of a key the ring already held. Such a piece may climb
        // up to kMostRingLevelRiseDb, a beat lifting the whole level a little; a piece opening
        // with a click, or climbing more, is the stroke later pieces ring from.
        constexpr double kRingHopSec = 0.02;
        constexpr double kMostRingSec = 4.0;
        constexpr double kLeastRingFallDb = 6.0;
        constexpr double kLeastRingLevelFallDb = 12.0;
        constexpr double kMostRingLevelRiseDb = 3.0;

        // The voice's partials: over a frame of 2^kKeyOrder samples kVoiceSkipSec into each note of
        // at least kVoiceLeastNoteSec (up to kVoiceMostNotes of them, spread over the melody), the
        // share of the power from 1.5 times the note's pitch up to kVoiceTopHarmonic times it (and
        // under kVoiceTopHz) that lies at whole harmonics (within kVoiceHarmonicShare of the
        // harmonic, or kVoiceHarmonicBins bins). A bar's or a bell's modes lie off the harmonics;
        // a string's, a hammered or plucked one's too, lie on them, and its soft strokes under a
        // loud ring open with no click: a voice whose median share is over kMostVoiceHarmonicShare
        // is left alone, as one with fewer than kVoiceLeastNotes notes to tell by.
        constexpr double kVoiceSkipSec = 0.05, kVoiceLeastNoteSec = 0.15;
        constexpr size_t kVoiceMostNotes = 15, kVoiceLeastNotes = 3;
        constexpr double kVoiceTopHarmonic = 12.5, kVoiceTopHz = 10000.0;
        constexpr double kVoiceHarmonicShare = 0.03, kVoiceHarmonicBins = 1.5;
        constexpr double kMostVoiceHarmonicShare = 0.9;

        double decibels (double power) { return 10.0 * std::log10 (power + kPowerFloor); }
    } // namespace

    void dropPiecesThatOpenWithoutAStroke (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                           double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        bool anyNear = false;
        for (size_t k = 1; k < notes.size() && !anyNear; ++k)
            anyNear = clock.startOf (notes[k]) - clock.endOf (notes[k - 1]) <= kMostGapSec;
        if (!anyNear || !voiceRingsLikeAStruckOne (notes, samples, count, sampleRate, tempoBpm, startBeat))
            return;

        auto click = hannFrames (kClickOrder, sampleRate);
        auto key = hannFrames (kKeyOrder, sampleRate);
        {
            std::vector<size_t> held;
            for (size_t k = 0; k < notes.size(); ++k)
                if (clock.endOf (notes[k]) - clock.startOf (notes[k]) >= kVoiceLeastNoteSec)
                    held.push_back (k);
            if (held.size() < kVoiceLeastNotes)
                return;
            const size_t weighed = std::min (held.size(), kVoiceMostNotes);
            std::vector<double> shares;
            for (size_t w = 0; w < weighed; ++w)
            {
                const auto& n = notes[held[weighed == 1 ? 0 : (held.size() - 1) * w / (weighed - 1)]];
                const auto from = std::llround ((clock.startOf (n) + kVoiceSkipSec) * sampleRate);
                if (from < 0 || from + key.size > count)
                    continue;
                key.spectrum.transform (key.window, samples, count, from);
                const double f0 = hzOfMidi (pitchOf (n));
                const double top = std::min (kVoiceTopHz, kVoiceTopHarmonic * f0);
                double all = 0.0, onHarmonics = 0.0;
                for (int k = (int)std::floor (1.5 * f0 / key.binHz) + 1; k <= key.size / 2 && k * key.binHz < top; ++k)
                {
                    const double m = key.spectrum.magnitude (k);
                    const double r = k * key.binHz / f0, whole = std::round (r);
                    all += m * m;
                    if (std::abs (r - whole) < kVoiceHarmonicShare * whole + kVoiceHarmonicBins * key.binHz / f0)
                        onHarmonics += m * m;
                }
                if (all > 0.0)
                    shares.push_back (onHarmonics / all);
            }
            if (shares.size() < kVoiceLeastNotes || !(medianOf (std::move (shares)) <= kMostVoiceHarmonicShare))
                return;
        }
        const int loBin = std::max (1, (int)std::ceil (kClickLowHz / click.binHz));
        const int hiBin = std::min (click.size / 2, (int)std::floor (kClickHighHz / click.binHz));
        if (hiBin < loBin)
            return;
        const int bands = hiBin - loBin + 1;
        const double hop = kClickHopSec;
        const int around = (int)std::ceil (2.0 * kOpeningSec / hop);
        const int back = std::max (kClickBackFrames, kLevelBackFrames);
        const int frames = back + around;
        std::vector<float> bandDb ((size_t)frames * (size_t)bands), levelDb ((size_t)frames), rises ((size_t)bands);

        // The largest click and the level's climb about time t.
        auto openingAt = [&] (double t, double& mostClick, double& levelRise)
        {
            const double first = t - kOpeningSec - back * hop;
            for (int f = 0; f < frames; ++f)
            {
                const double centre = first + f * hop;
                click.spectrum.transform (click.window, samples, count, std::llround (centre * sampleRate) - click.size / 2);
                double total = 0.0;
                for (int k = 0; k <= click.size / 2; ++k)
                {
                    const double m = click.spectrum.magnitude (k);
                    total += m * m;
                    if (k >= loBin && k <= hiBin)
                        bandDb[(size_t)f * (size_t)bands + (size_t)(k - loBin)] = (float)decibels (m * m);
                }
                levelDb[(size_t)f] = (float)decibels (total);
            }
            mostClick = -1e9;
            double mostLevel = -1e9, levelBefore = -1e9;
            for (int f = back - kLevelBackFrames; f < back; ++f)
                levelBefore = std::max (levelBefore, (double)levelDb[(size_t)f]);
            for (int f = back; f < frames; ++f)
            {
                for (int b = 0; b < bands; ++b)
                {
                    float before = -1e30f;
                    for (int j = f - kClickBackFrames; j < f; ++j)
                        before = std::max (before, bandDb[(size_t)j * (size_t)bands + (size_t)b]);
                    rises[(size_t)b] = bandDb[(size_t)f * (size_t)bands + (size_t)b] - before;
                }
                auto middle = rises.begin() + bands / 2;
                std::nth_element (rises.begin(), middle, rises.end());
                mostClick = std::max (mostClick, (double)*middle);
                mostLevel = std::max (mostLevel, (double)levelDb[(size_t)f]);
            }
            levelRise = mostLevel - levelBefore;
        };
        // The power of the key's first partials in the frame centred at t.
        auto keyPowerAt = [&] (double midi, double t)
        {
            key.spectrum.transform (key.window, samples, count, std::llround (t * sampleRate) - key.size / 2);
            const double f0 = hzOfMidi (midi);
            double power = 0.0;
            for (int h = 1; h <= kKeyPartials; ++h)
            {
                const double f = f0 * h;
                const int k0 = (int)std::floor (f * (1.0 - kKeyTolerance) / key.binHz);
                const int k1 = (int)std::ceil (f * (1.0 + kKeyTolerance) / key.binHz);
                if (k0 < 1 || k1 > key.size / 2)
                    break;
                double strongest = 0.0;
                for (int k = k0; k <= k1; ++k)
                    strongest = std::max (strongest, (double)key.spectrum.magnitude (k));
                power += strongest * strongest;
            }
            return power;
        };

        // The whole level (dB) of the frame keyPowerAt last read.
        auto levelOfLastKeyFrame = [&]
        {
            double power = 0.0;
            for (int k = 1; k <= key.size / 2; ++k)
                power += (double)key.spectrum.magnitude (k) * key.spectrum.magnitude (k);
            return decibels (power);
        };
        // Whether, somewhere in the ring from the stroke at from up to the piece at t0, the key's
        // partials sounded at least kLeastRingFallDb over their power at the piece and the whole
        // level at least kLeastRingLevelFallDb over it there.
        auto ringSoundedLouder = [&] (double midi, double from, double t0)
        {
            const double keyAfter = decibels (keyPowerAt (midi, t0 + kKeySideSec));
            const double levelAfter = levelOfLastKeyFrame();
            double keyFall = -1e300, levelFall = -1e300;
            for (double t = from + kKeySideSec; t <= t0 - kKeySideSec; t += kRingHopSec)
            {
                keyFall = std::max (keyFall, decibels (keyPowerAt (midi, t)) - keyAfter);
                levelFall = std::max (levelFall, levelOfLastKeyFrame() - levelAfter);
                if (keyFall >= kLeastRingFallDb && levelFall >= kLeastRingLevelFallDb)
                    return true;
            }
            return false;
        };

        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        kept.push_back (notes[0]);
        size_t stroke = 0; // in kept
        for (size_t k = 1; k < notes.size(); ++k)
        {
            const auto& piece = notes[k];
            const double t0 = clock.startOf (piece);
            bool struck = true;
            if (t0 - clock.endOf (notes[k - 1]) <= kMostGapSec && t0 > clock.startOf (notes[k - 1]))
            {
                double mostClick = 0.0, levelRise = 0.0;
                openingAt (t0, mostClick, levelRise);
                struck = mostClick > kMostClickDb || levelRise > kMostRingLevelRiseDb;
                if (!struck)
                {
                    const double midi = pitchOf (piece);
                    const double after = decibels (keyPowerAt (midi, t0 + kKeySideSec));
                    // The note before keeps its end: the ring read on outlasts the key.
                    if (levelRise <= kMostLevelRiseDb
                        && after - decibels (keyPowerAt (midi, t0 - kKeySideSec)) <= kMostKeyRiseDb)
                        continue;
                    // A key struck again under the ring of its own last note (the stroke, one since,
                    // or one still ringing into it) brings partials the ring already held: only a
                    // piece at a key not sounding there goes.
                    const double from = std::max (clock.startOf (kept[stroke]), t0 - kMostRingSec);
                    bool played = false;
                    for (size_t j = kept.size(); j-- > 0 && !played && clock.startOf (kept[j]) >= from - kMostRingSec;)
                        played = clock.endOf (kept[j]) >= from - kMostGapSec
                                 && soundingKeyOf (kept[j]) == soundingKeyOf (piece);
                    if (!played && ringSoundedLouder (midi, from, t0))
                        continue;
                }
            }
            kept.push_back (piece);
            if (struck)
                stroke = kept.size() - 1;
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract

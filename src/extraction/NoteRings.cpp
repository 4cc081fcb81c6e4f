#include "extraction/NoteRings.h"

#include "extraction/BlockLevels.h"
#include "extraction/FrameFft.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A second piece whose attack climbs less than this (dB) above the quietest sound between
        // the pieces has no attack of its own. Higher joins more soft restrikes of a ringing note;
        // lower keeps more rings that waver (beating partials) apart.
        constexpr double kRingRiseDb = 3.0;
        // A ring is found again only after its pitch was lost for a while: a note played again
        // straight after itself can ring on through a gap this short, its attack barely lifting the
        // level, and stays apart. Longer keeps more restrikes apart and joins fewer rings.
        constexpr double kLeastGapSec = 0.05;
        // The first piece's level where it ended: the median over its last stretch, its attack
        // left out; a ring sounds below it.
        constexpr double kTailSec = 0.1;
        constexpr double kTailSkipSec = 0.03;
        constexpr double kShortestTailSec = 0.04;
        // A note that held its level to its end (its tail within kHeldWithinDb of its peak) and
        // then fell more than kReleaseFallDb was let go there: a faint piece in the quiet after it
        // is not its ring, and the note keeps its end. Shorter than kShortestHeldSec a note cannot
        // show whether it held or was already fading (a bar's stroke cut short by a lost pitch).
        // A higher kHeldWithinDb or a lower kReleaseFallDb keeps more released ends and joins fewer
        // rings of notes that fade slowly.
        constexpr double kHeldWithinDb = 12.0;
        constexpr double kReleaseFallDb = 30.0;
        constexpr double kShortestHeldSec = 0.12;

        // A ring's later piece at another pitch (the pitch read off an upper partial or a bar's
        // higher mode that outlasts the fundamental) goes when the note's own sound holds a partial
        // there within this many dB of its strongest: a quieter one explains nothing. Higher drops
        // more such pieces and more soft notes of their own in a note's tail.
        constexpr double kPartialWithinDb = 20.0;
        // The note's sound is read over its last stretch up to this long (2^13 samples, 170 ms at
        // 48 kHz: bins of about 6 Hz, fine enough for a low note's partials), 50 Hz to 6 kHz.
        constexpr int kSpectrumOrder = 13;
        constexpr double kLowHz = 50.0, kHighHz = 6000.0;
        // A partial lies within a quarter tone of the piece's pitch.
        constexpr double kPartialReachSemitones = 0.5;
        constexpr double kShortestBodySamples = 512;

        // How far (dB) below the strongest partial of [fromSec, toSec) the strongest one near
        // midi lies; -300 when the stretch is too short to read.
        double partialBelowStrongestDb (const float* samples, int64_t count, double sampleRate, double fromSec,
                                        double toSec, double midi)
        {
            const int size = 1 << kSpectrumOrder;
            int64_t a = std::clamp<int64_t> ((int64_t)(fromSec * sampleRate), 0, count);
            const int64_t b = std::clamp<int64_t> ((int64_t)(toSec * sampleRate), 0, count);
            if (b - a > size)
                a = b - size;
            const int length = (int)std::max<int64_t> (0, b - a);
            if (length < kShortestBodySamples)
                return -300.0;
            std::vector<float> buffer ((size_t)size * 2, 0.0f);
            for (int i = 0; i < length; ++i)
            {
                const double w = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / (length - 1));
                buffer[(size_t)i] = (float)(samples[a + i] * w);
            }
            FrameFft fft (kSpectrumOrder);
            fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
            const double binHz = sampleRate / size;
            const double lowPartial = hzOfMidi (midi - kPartialReachSemitones), highPartial = hzOfMidi (midi + kPartialReachSemitones);
            double strongest = 0.0, near = 0.0;
            int nearBin = -1;
            for (int k = 0; k <= size / 2; ++k)
            {
                const double hz = k * binHz, m = buffer[(size_t)k];
                if (hz >= kLowHz && hz <= kHighHz)
                    strongest = std::max (strongest, m);
                if (hz >= lowPartial && hz <= highPartial && m > near)
                {
                    near = m;
                    nearBin = k;
                }
            }
            // Only a peak of its own is a partial there: the flank of a partial a semitone away (a
            // step to the next key) reaches into the span too, strongest at the span's edge.
            if (nearBin <= 0 || nearBin >= size / 2 || !(buffer[(size_t)nearBin - 1] < near)
                || !(buffer[(size_t)nearBin + 1] < near))
                return -300.0;
            if (!(strongest > 0.0) || !(near > 0.0))
                return -300.0;
            return 20.0 * std::log10 (near / strongest);
        }
    } // namespace

    void joinRingsToTheNoteBefore (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                   double sampleRate, double tempoBpm, double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const BlockLevels level (samples, count, sampleRate);
        if (level.db.empty())
            return;
        const NoteClock clock (tempoBpm, startBeat);
        std::vector<ExtractedNote> kept;
        kept.reserve (notes.size());
        for (auto& note : notes)
        {
            if (!kept.empty())
            {
                const auto& a = kept.back();
                const double a0 = clock.startOf (a), a1 = clock.endOf (a);
                const double b0 = clock.startOf (note);
                if (b0 >= a1 + kLeastGapSec)
                {
                    const double between = level.quietestBefore (a1, b0);
                    const double attack = level.attackPeak (b0);
                    const double tail = a1 - a0 > kShortestTailSec ? level.median (std::max (a0 + kTailSkipSec, a1 - kTailSec), a1)
                                                                   : level.highest (a0, a1);
                    if (attack - between < kRingRiseDb && attack < tail)
                    {
                        if (soundingKeyOf (a) == soundingKeyOf (note))
                        {
                            const double peak = level.highest (a0, a1);
                            const bool released = a1 - a0 >= kShortestHeldSec && peak - tail < kHeldWithinDb
                                                  && peak - between > kReleaseFallDb;
                            if (!released)
                                joinExtractedNotes (kept.back(), note);
                            continue;
                        }
                        else
                        {
                            const double bodyFrom = a1 - a0 > kShortestBodySamples / sampleRate + kTailSkipSec ? a0 + kTailSkipSec : a0;
                            if (partialBelowStrongestDb (samples, count, sampleRate, bodyFrom, a1,
                                                         note.midiNote + note.centsOffset / 100.0)
                                > -kPartialWithinDb)
                                continue;
                        }
                    }
                }
            }
            kept.push_back (std::move (note));
        }
        notes = std::move (kept);
    }
} // namespace quillotone::extract

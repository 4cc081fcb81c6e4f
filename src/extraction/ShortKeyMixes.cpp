#include "extraction/ShortKeyMixes.h"

#include "extraction/KeyMixes.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillotone::extract
{
    using namespace keymixes;

    namespace
    {
        // Notes shorter than this are judged: longer ones hold enough periods for the pitch read.
        constexpr double kShortMixLongestSec = 0.2;
        // The note before's own sound: its frames centred from kBeforeFromHops to kBeforeToHops
        // hops before the short note's start (the last just short of its key's attack), none
        // earlier than kOpeningFromSec into the note before (there it is the one before it again).
        constexpr int kBeforeFromHops = 13;
        constexpr int kBeforeToHops = 4;
        // The short note's frames: centred from kFitEdgeSec after its start to kFitEdgeSec before
        // its end (at least one), where the 85 ms frames reach least into its neighbours.
        constexpr double kFitEdgeSec = 0.03;
        // The keys a short note may sound, in semitones off its read.
        constexpr std::array<int, 10> kShortMixSteps{-1, 1, -2, 2, -3, 3, -4, 4, -12, 12};
        // A key the note moves to is played at least this often elsewhere in the take: a sound
        // from one note is as often that note misread. With one, nearly as many more right reads
        // moved as misreads were righted.
        constexpr size_t kShortMixLeastTemplates = 2;
        // The key's mix must leave under kMostResidualShare of the read's residual. At 0.7 a third
        // more misreads were righted for twice the right reads moved; at 0.5 a fifth fewer were
        // righted.
        constexpr double kMostResidualShare = 0.6;
        // A longer note read at the note before's key may be that note's ring read on through its
        // opening: judged up to kHeldMixLongestSec, over its opening to kHeldMixOpeningSec in,
        // where the ring is loudest, and moved where the mix leaves under
        // kHeldMixMostResidualShare of the read's. Notes read at another key were not judged: their
        // openings' fits moved as many right reads as they righted misreads. At 0.8 a third more
        // misreads were righted for as many right reads moved and as many moved to a wrong key.
        constexpr double kHeldMixLongestSec = 0.6;
        constexpr double kHeldMixOpeningSec = 0.15;
        constexpr double kHeldMixMostResidualShare = 0.7;
        // The note before must last this long for its frames before the note to be its own sound:
        // a shorter one is a piece of the same held key, and the pieces after such pieces moved
        // off their key.
        constexpr double kHeldMixLeastBeforeSec = 0.2;
        // Sounds this alike cannot be told apart in a mix.
        constexpr double kLeastParting = 1e-6;
    } // namespace

    void moveShortNotesToTheKeyTheirMixWithTheNoteBeforeFits (std::vector<ExtractedNote>& notes, const float* samples,
                                                              int64_t count, double sampleRate, double tempoBpm,
                                                              double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        Frames frames (samples, count, sampleRate);
        KeySounds sounds (notes, clock, frames);

        Spectrum frame, before, sound;
        std::vector<Spectrum> fitted;
        // The frames' residual fitted as a mix of the note before's sound and sound.
        auto residualWith = [&] { return mixResidualOf (fitted, before, sound, kLeastParting); };

        std::vector<std::pair<size_t, int>> moves;
        for (size_t n = 1; n < notes.size(); ++n)
        {
            const double t0 = clock.startOf (notes[n]), t1 = clock.endOf (notes[n]);
            const int key = soundingKeyOf (notes[n]);
            const int keyBefore = soundingKeyOf (notes[n - 1]);
            const bool isShort = t1 - t0 < kShortMixLongestSec;
            if (!isShort && (t1 - t0 >= kHeldMixLongestSec || key != keyBefore
                             || clock.endOf (notes[n - 1]) - clock.startOf (notes[n - 1]) < kHeldMixLeastBeforeSec))
                continue;
            if (!sounds.soundOf (key, n, t0, t1, 1, sound))
                continue;
            const double b0 = clock.startOf (notes[n - 1]);
            soundJustBefore (frames, t0, b0, kBeforeFromHops, kBeforeToHops, frame, before);
            double fitSpan = t1 - t0 - 2.0 * kFitEdgeSec;
            if (!isShort)
                fitSpan = std::min (fitSpan, kHeldMixOpeningSec - kFitEdgeSec);
            const int fitCount = std::max (0, (int)std::floor (fitSpan / kHopSec + 1e-6)) + 1;
            fitted.resize ((size_t)fitCount);
            for (int i = 0; i < fitCount; ++i)
                frames.take (t0 + kFitEdgeSec + i * kHopSec, fitted[(size_t)i]);

            const double atRead = residualWith();
            int bestStep = 0;
            double best = atRead * (isShort ? kMostResidualShare : kHeldMixMostResidualShare);
            for (const int step : kShortMixSteps)
            {
                if (key + step == keyBefore || !sounds.soundOf (key + step, n, t0, t1, kShortMixLeastTemplates, sound))
                    continue;
                if (const double residual = residualWith(); residual < best)
                {
                    best = residual;
                    bestStep = step;
                }
            }
            if (bestStep != 0)
                moves.push_back ({n, bestStep});
        }
        // Decided on the reads as they stood, so one move does not change the key sounds another
        // is fitted with.
        for (const auto& [n, step] : moves)
            moveNoteToPitch (notes[n], pitchOf (notes[n]) + step, pitchOf (notes[n]));
    }
} // namespace quillotone::extract

#include "extraction/HeldHarmonicKeys.h"

#include "extraction/Medians.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"
#include "extraction/NoteSpanSpectrum.h"
#include "extraction/ShortLowNotes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillotone::extract
{
    namespace
    {
        using namespace shortlow;

        // The voice's held notes, kHeldSec or longer, are measured from kHeldFromSec to
        // kHeldToSec into each, their settled tone; kFewestHeld of them at least, so that one odd
        // note does not speak for the voice.
        constexpr double kHeldSec = 0.5;
        constexpr double kHeldFromSec = 0.05;
        constexpr double kHeldToSec = 0.35;
        constexpr int kFewestHeld = 2;
        // The voice: its held notes' median fundamental at least kHeldFundamentalDb and median
        // second harmonic at least kHeldSecondDb. Bowed strings, organs and pads whose fundamental
        // lies under their upper harmonics are kept out; anywhere from -1 to -6 and -3 to -8 let
        // in the same voices.
        constexpr double kHeldFundamentalDb = -3.0;
        constexpr double kHeldSecondDb = -5.0;
        // The read: its fundamental at least kReadFundamentalDb (the stray partial is the loudest
        // thing in the note) and its second harmonic kReadSecondGapDb or more under it. At 15 dB
        // right reads of ensembles, organs and strings whose held notes sound like a plucked bass
        // moved with the misreads; the misreads lie 19 dB and more under.
        constexpr double kReadFundamentalDb = -10.0;
        constexpr double kReadSecondGapDb = 18.0;
        // The key taken: of those kLowestStep to kHighestStep semitones up (a semitone to a fourth
        // is another pass's to settle, the octave the octave passes'), the one whose weaker of
        // fundamental and second harmonic is strongest, and that at least kKeySoundsDb. Right
        // reads of synth leads and ensembles find a key up there at -16 dB; the misreads' at -14
        // or over.
        constexpr int kLowestStep = 5;
        constexpr int kHighestStep = 11;
        constexpr double kKeySoundsDb = -14.0;
        // A voice whose held notes' median first three harmonics all lie within kHeldFullDb of
        // the top (a slapped or synth bass) can sound its read's second harmonic from the stray
        // partial itself; there the key taken is the one whose weakest of its first three
        // harmonics is strongest, at least kFullKeySoundsDb and kFullMarginDb over the read's
        // weakest. The voices let in at -2.5 hold their three within about 1 dB; brass and
        // chromatic percussion lie some 4 dB down and had right reads that moved. The misreads'
        // keys sound their three at -7 dB or over, 9 dB and more over their reads'; no right read
        // of those voices moved with either bar anywhere from -8 to -14 dB and 4 to 8 dB.
        constexpr double kHeldFullDb = -2.5;
        constexpr double kFullKeySoundsDb = -10.0;
        constexpr double kFullMarginDb = 6.0;
    } // namespace

    void keyShortLowNotesByTheHarmonicsTheirVoiceHolds (std::vector<ExtractedNote>& notes, const float* samples,
                                                        int64_t count, double sampleRate, double tempoBpm,
                                                        double startBeat)
    {
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        NoteSpanSpectrum spectrum (std::max (kLongestSec, kHeldToSec - kHeldFromSec), sampleRate, kBinHz);
        auto levelAt = [&] (double hz) { return spectrum.levelDb (hz, kTolerance); };
        auto take = [&] (double fromSec, double toSec)
        {
            const auto a = (int64_t)std::llround (fromSec * sampleRate);
            const auto b = std::min (count, (int64_t)std::llround (toSec * sampleRate));
            return a >= 0 && b - a >= 32 && spectrum.take (samples, a, (int)(b - a), kLowestHz, kHighestHz);
        };

        // Only the held notes' first three levels are kept, one triple per held note.
        std::vector<double> heldLevels[3];
        for (const auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            if (clock.lengthOf (note) < kHeldSec || !take (t0 + kHeldFromSec, t0 + kHeldToSec))
                continue;
            const double hz = hzOfMidi (pitchOf (note));
            for (int h = 0; h < 3; ++h)
                heldLevels[h].push_back (levelAt ((h + 1) * hz));
        }
        if ((int)heldLevels[0].size() < kFewestHeld)
            return;
        const double heldFirst = medianOf (heldLevels[0]), heldSecond = medianOf (heldLevels[1]);
        const double heldThird = medianOf (heldLevels[2]);
        const bool leadingVoice = heldFirst >= kHeldFundamentalDb && heldSecond >= kHeldSecondDb;
        const bool fullVoice = std::min ({heldFirst, heldSecond, heldThird}) >= kHeldFullDb;
        if (!leadingVoice && !fullVoice)
            return;
        // The weakest of the first `harmonics` harmonics of a pitch, and the step up to the key
        // whose weakest is strongest.
        auto weakestOf = [&] (double midi, int harmonics)
        {
            double weakest = 0.0;
            for (int h = 1; h <= harmonics; ++h)
                weakest = std::min (weakest, levelAt (h * hzOfMidi (midi)));
            return weakest;
        };
        auto bestStepOver = [&] (double read, int harmonics, double& best)
        {
            int bestStep = 0;
            best = -1e9;
            for (int step = kLowestStep; step <= kHighestStep; ++step)
                if (const double weakest = weakestOf (read + step, harmonics); weakest > best)
                {
                    best = weakest;
                    bestStep = step;
                }
            return bestStep;
        };

        for (auto& note : notes)
        {
            const double t0 = clock.startOf (note);
            const double length = clock.lengthOf (note);
            if (soundingKeyOf (note) > kHighestKey || length < kShortestSec || length > kLongestSec
                || !take (t0 + kAttackSec, t0 + length))
                continue;
            const double read = pitchOf (note);
            const double readHz = hzOfMidi (read);
            const double fundamental = levelAt (readHz);
            double best = 0.0;
            if (leadingVoice && fundamental >= kReadFundamentalDb
                && levelAt (2.0 * readHz) <= fundamental - kReadSecondGapDb)
            {
                if (const int step = bestStepOver (read, 2, best); step != 0 && best >= kKeySoundsDb)
                {
                    moveNoteToPitch (note, read + step, read);
                    continue;
                }
            }
            if (fullVoice)
            {
                const int step = bestStepOver (read, 3, best);
                if (step != 0 && best >= kFullKeySoundsDb && best - weakestOf (read, 3) >= kFullMarginDb)
                    moveNoteToPitch (note, read + step, read);
            }
        }
    }
} // namespace quillotone::extract

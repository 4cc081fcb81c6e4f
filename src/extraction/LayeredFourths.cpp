#include "extraction/LayeredFourths.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NotePitchSalience.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // One window of 2^kOrder samples (about 85 ms at 48 kHz, fine enough to part a fourth at
        // C2) from kPastAttackSec into the note, past a lead's chiff; the window before the note
        // tells what was already sounding. A run's note shorter than kPastChiffSec has no body
        // past its chiff: its window starts with it, or the next note fills it. Notes shorter
        // than kShortestSec are left alone: lower reads a note's attack alone, the next note
        // filling the window.
        constexpr int kOrder = 12;
        constexpr double kPastAttackSec = 0.03;
        constexpr double kPastChiffSec = 0.08;
        constexpr double kShortestSec = 0.06;
        constexpr double kFourth = 4.0 / 3.0;
        // Both voices are about as loud: the read's partial and the one a fourth above it each reach
        // kLayerShare of the strongest partial. Lower takes a tone's weak fundamental under a strong
        // upper partial (a horn's, a guitar's) for a layer; higher misses layers mixed unevenly.
        constexpr double kLayerShare = 0.7;
        // The upper voice sounds its own octave (kUpperOctaveShare of the strongest or more): a lone
        // partial a fourth up is no voice.
        constexpr double kUpperOctaveShare = 0.15;
        // Nothing sounds at a third or two thirds of the read (each under kCommonPeriodShare of the
        // strongest): there the two partials are the third and fourth harmonics of one low tone,
        // which no layer explains better.
        constexpr double kCommonPeriodShare = 0.1;
        // The upper partial began with the note, or sounded before it with the read's own (the same
        // layered key struck again): over the window before the note, the upper partial sounding
        // under kUpperBeforeShare of what it does in the note had not begun (an earlier note a
        // fourth up whose lower voice lay on this key fades under the new attack; a ring holds its
        // level), and the read's partial sounding at kLowerBeforeShare of it or more had. A higher
        // upper share takes the ring of an earlier note a fourth up for the layer, a lower one
        // misses keys a fourth under the note before; a lower read share misses a repeated
        // layered key.
        constexpr double kUpperBeforeShare = 0.75;
        constexpr double kLowerBeforeShare = 0.5;
        // A voice that layers every key shows it on its line: at least kFewestLayeredNotes of the
        // notes, and kLayeredVoiceShare of those measured, sound the even pair as above at their
        // read. A plain voice's notes hardly ever do; a higher share misses layered lines whose
        // reads mostly took the key, or whose pairs a neighbour's ring muddies.
        constexpr int kFewestLayeredNotes = 4;
        constexpr double kLayeredVoiceShare = 0.15;
        // On such a line a note is read at its lower voice when the partial a fourth above sounds at
        // kLayeredLineShare of the strongest or more, the read's own partial does too and the upper
        // octave reaches kLayeredLineOctaveShare, while the fourth under the read (where the lower
        // voice would lie, were the read the key) stays under kOwnLowerVoiceShare. That silence
        // tells the layer from a key a fourth under a ringing one, and from the last note's lower
        // voice ringing at two thirds of the read, which the common-period check above turns away.
        // A lower line share moves a note under a loud neighbour's leak; a higher own-voice share
        // moves keys whose lower voice a ring covers. A short or held note read at its lower voice
        // can still hold the last key's ring a fourth under the read at over half the strongest
        // partial, while a key read right sounds its lower voice there at about the strongest's
        // level and its upper partial faintly, which the line share turns away.
        constexpr double kLayeredLineShare = 0.4;
        constexpr double kLayeredLineOctaveShare = 0.05;
        constexpr double kOwnLowerVoiceShare = 0.65;

        // A note's partials about its read, in its window, against its strongest partial.
        struct PairReading
        {
            bool measured = false;
            bool octaveUnder = false;
            bool plainPair = false; // the even pair a plain voice's note needs
            bool linePair = false;  // the pair a layered line's note needs
            bool ringBefore = false;
        };
    } // namespace

    void raiseNotesReadUnderALayeredFourth (std::vector<ExtractedNote>& notes, const float* samples, int64_t count,
                                            double sampleRate, double tempoBpm, double startBeat,
                                            LayeredLineVoice* voice)
    {
        // A run again looks only at a layered line's notes: a plain voice's pairs were read on the
        // notes as first placed, and the passes since move notes for reasons of their own.
        if (notes.empty() || !canReadTake (samples, count, sampleRate, tempoBpm) ||
            (voice != nullptr && voice->known && !voice->layered))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
        auto partial = [&] (double hz) {
            return strongestBinNear (hz, kPartialTolerance, binHz, size / 2,
                                     [&] (int k) { return spectrum.magnitude (k); });
        };
        const auto pastAttack = (int64_t)std::llround (kPastAttackSec * sampleRate);
        const auto shortest = (int64_t)std::llround (kShortestSec * sampleRate);
        const auto pastChiff = (int64_t)std::llround (kPastChiffSec * sampleRate);
        std::vector<PairReading> readings (notes.size());
        int measured = 0, paired = 0;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& note = notes[i];
            auto& r = readings[i];
            const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
            const auto length = (int64_t)std::llround (clock.lengthOf (note) * sampleRate);
            const double pitch = note.midiNote + note.centsOffset / 100.0;
            const double readHz = hzOfMidi (pitch);
            const auto into = length < pastChiff ? (int64_t)0 : pastAttack;
            if (length < shortest || a < 0 || a + into + size > count || pitch + 5.0 > 127.0 ||
                2.0 * kFourth * readHz > kPartialsToHz)
                continue;
            spectrum.transform (window, samples, count, a + into);
            const float strongest = strongestPartial (binHz, size / 2, [&] (int k) { return spectrum.magnitude (k); });
            if (!(strongest > 0.0f))
                continue;
            r.measured = true;
            ++measured;
            // A read whose own partial hardly sounds, an octave under the lower voice (the frames'
            // period doubled over the pair), looks for the pair an octave up.
            r.octaveUnder = partial (readHz) < (float)kCommonPeriodShare * strongest &&
                            partial (2.0 * readHz) >= (float)kLayerShare * strongest &&
                            4.0 * kFourth * readHz <= kPartialsToHz && pitch + 17.0 <= 127.0;
            const double hz = r.octaveUnder ? 2.0 * readHz : readHz;
            const float lower = partial (hz), upper = partial (kFourth * hz);
            const float upperOctave = partial (2.0 * kFourth * hz);
            const bool noCommonPeriod = partial (hz / 3.0) < (float)kCommonPeriodShare * strongest;
            r.plainPair = lower >= (float)kLayerShare * strongest && upper >= (float)kLayerShare * strongest &&
                          upperOctave >= (float)kUpperOctaveShare * strongest && noCommonPeriod &&
                          partial (2.0 * hz / 3.0) < (float)kCommonPeriodShare * strongest;
            r.linePair = lower >= (float)kLayeredLineShare * strongest &&
                         upper >= (float)kLayeredLineShare * strongest &&
                         upperOctave >= (float)kLayeredLineOctaveShare * strongest && noCommonPeriod &&
                         partial (hz / kFourth) < (float)kOwnLowerVoiceShare * strongest;
            if (!r.plainPair)
                continue;
            ++paired;
            spectrum.transform (window, samples, count, a - size);
            r.ringBefore = partial (kFourth * hz) >= (float)kUpperBeforeShare * upper &&
                           partial (hz) < (float)kLowerBeforeShare * lower;
        }
        const bool layeredLine = voice != nullptr && voice->known
                                     ? voice->layered
                                     : paired >= kFewestLayeredNotes && paired >= kLayeredVoiceShare * measured;
        if (voice != nullptr)
            *voice = {true, layeredLine};
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& r = readings[i];
            // On a layered line the silence a fourth under the read already tells a ring from the
            // layer; the ring check would turn away a key a fourth under a note as loud before it,
            // whose lower voice lay on this key.
            if (!r.measured || (r.ringBefore && !layeredLine) || !(layeredLine ? r.linePair : r.plainPair))
                continue;
            auto& note = notes[i];
            const double pitch = pitchOf (note);
            moveNoteToPitch (note, pitch + (r.octaveUnder ? 12.0 : 0.0) + 12.0 * std::log2 (kFourth), pitch);
        }
    }
} // namespace quillotone::extract

#include "extraction/StringHarmonicRuns.h"

#include "extraction/HalfSizeSpectrum.h"
#include "extraction/LineTuning.h"
#include "extraction/MidiPitch.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteSpanSpectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace quillotone::extract
{
    namespace
    {
        // The harmonic sounds at the string's fifth partial: 12 log2 5 semitones over the string.
        const double kFifthPartialSemitones = 12.0 * std::log2 (5.0);
        // Each partial, of the string or of a read, is the strongest bin within this share of its
        // frequency: the string's partials are read in a window of 43 ms, a bin or two wide.
        constexpr double kPartialReach = 0.03;

        // Held notes, at least kShortestHeldSec long, show whether the voice opens with a pluck:
        // one window of 2^kOrder samples (about 43 ms at 48 kHz) from the note's start, where the
        // string's first three partials (a fifth, two and three fifths of the note's pitch) each
        // reach kOpeningShare of the strongest partial, and one from kSettledSec in, where the
        // first two stay under kDiedShare of it. Most voices' held notes sound nothing under their
        // pitch, and a previous note ringing into the opening is one partial, not three. The string's
        // fourth partial rings on longer, so it is not asked to die.
        constexpr double kShortestHeldSec = 0.25;
        constexpr int kOrder = 11;
        constexpr double kOpeningShare = 0.1;
        constexpr double kSettledSec = 0.15;
        constexpr double kDiedShare = 0.1;
        // At least kFewestPlucked held notes open so, and at least kPluckedShare of them: on the
        // train melodies this passed the harmonics voice's takes and a few dozen others (a
        // distorted guitar's dense opening can look alike), which the per-note test below then
        // leaves alone. Stricter shares lost harmonics takes whose held notes' pluck rings longer.
        constexpr int kFewestPlucked = 3;
        constexpr double kPluckedShare = 0.5;

        // Only run notes at most kLongestRunNoteSec long: a longer note outlasts its pluck and is
        // read at its harmonic. Each is read from kPastOpeningSec in to its end (its last
        // kFewestSec where it is shorter), under one window padded to bins at most kMostBinHz
        // apart, at the read's first kPartials partials.
        constexpr double kLongestRunNoteSec = 0.15;
        constexpr double kPastOpeningSec = 0.03;
        constexpr double kFewestSec = 0.03;
        constexpr double kMostBinHz = 1.5;
        constexpr int kPartials = 10;
        // The read's second partial reaches at least kSecondShare of its fundamental: the string's
        // first partials all sound. A distorted guitar's short notes read right, whose fourth and
        // fifth partials can lead, lack their second.
        constexpr double kSecondShare = 0.5;
        // The fifth partial lies 14 cents under two octaves and a major third, so a run note read
        // at the string sits that far sharp of the line's keys and its harmonic lands on them: the
        // raised read lies within kNearTuning of the line's tuning. On the train melodies every
        // such note landed within 0.06; a low synth bass's note read between keys did not.
        constexpr double kNearTuning = 0.1;
    } // namespace

    void raiseRunNotesReadAtTheStringUnderTheirHarmonic (std::vector<ExtractedNote>& notes, const float* samples,
                                                         int64_t count, double sampleRate, double tempoBpm,
                                                         double startBeat)
    {
        if (notes.size() < 2 || !canReadTake (samples, count, sampleRate, tempoBpm))
            return;
        const NoteClock clock (tempoBpm, startBeat);
        bool anyRunNote = false;
        for (const auto& note : notes)
            anyRunNote = anyRunNote || clock.lengthOf (note) <= kLongestRunNoteSec;
        if (!anyRunNote)
            return;

        // Whether the voice's held notes open with the string plucked under them.
        {
            auto [size, spectrum, window, binHz] = hannFrames (kOrder, sampleRate);
            const auto magnitude = [&] (int b) { return spectrum.magnitude (b); };
            const auto share = [&] (double hz, float strongest)
            { return strongestBinNear (hz, kPartialReach, binHz, size / 2, magnitude) / strongest; };
            int held = 0, plucked = 0;
            for (const auto& note : notes)
            {
                if (clock.lengthOf (note) < kShortestHeldSec)
                    continue;
                const auto a = (int64_t)std::llround (clock.startOf (note) * sampleRate);
                const auto b = (int64_t)std::llround ((clock.startOf (note) + kSettledSec) * sampleRate);
                const double noteHz = hzOfMidi (pitchOf (note));
                if (a < 0 || b + size > count || noteHz > kPartialsToHz)
                    continue;
                ++held;
                spectrum.transform (window, samples, count, a);
                float strongest = strongestPartial (binHz, size / 2, magnitude);
                if (!(strongest > 0.0f))
                    continue;
                bool opens = true;
                for (int k = 1; k <= 3; ++k)
                    opens = opens && share (noteHz * k / 5.0, strongest) >= (float)kOpeningShare;
                if (!opens)
                    continue;
                spectrum.transform (window, samples, count, b);
                strongest = strongestPartial (binHz, size / 2, magnitude);
                if (strongest > 0.0f && share (noteHz / 5.0, strongest) < (float)kDiedShare &&
                    share (2.0 * noteHz / 5.0, strongest) < (float)kDiedShare)
                    ++plucked;
            }
            if (plucked < kFewestPlucked || plucked < kPluckedShare * held)
                return;
        }

        const auto tuning = lineTuning (notes);
        if (!tuning)
            return;
        NoteSpanSpectrum span (kLongestRunNoteSec, sampleRate, kMostBinHz);
        std::vector<std::pair<size_t, double>> moves;
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& note = notes[k];
            if (clock.lengthOf (note) > kLongestRunNoteSec)
                continue;
            const double read = pitchOf (note);
            const double raised = read + kFifthPartialSemitones;
            const double readHz = hzOfMidi (read);
            if (raised > 127.0 || kPartials * readHz > kPartialsToHz || offTuning (*tuning, raised) > kNearTuning)
                continue;
            const double end = clock.endOf (note);
            const double from =
                std::max (clock.startOf (note), std::min (clock.startOf (note) + kPastOpeningSec, end - kFewestSec));
            const auto a = std::max<int64_t> (0, (int64_t)(from * sampleRate));
            const auto b = std::min<int64_t> (count, (int64_t)(end * sampleRate));
            if (b - a < 256 || !span.take (samples, a, (int)(b - a), kPartialsFromHz, kPartialsToHz))
                continue;
            std::array<double, kPartials> db{};
            for (int h = 1; h <= kPartials; ++h)
                db[(size_t)h - 1] = span.levelDb (h * readHz, kPartialReach);
            // The string's partial just under the harmonic leads; the harmonic outsounds the read's
            // fundamental and every partial over it; the string's own first partials sound.
            const bool fourthLeads = std::max_element (db.begin(), db.end()) == db.begin() + 3;
            const bool fifthOver = db[4] >= db[0] && *std::max_element (db.begin() + 5, db.end()) <= db[4];
            const bool secondSounds = db[1] >= db[0] + 20.0 * std::log10 (kSecondShare);
            if (fourthLeads && fifthOver && secondSounds)
                moves.emplace_back (k, raised);
        }
        for (const auto& [k, pitch] : moves)
            setNotePitch (notes[k], pitch, pitchOf (notes[k]));
    }
} // namespace quillotone::extract

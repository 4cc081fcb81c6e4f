// A note of a clean line read a semitone off the key its whole body sounds takes that key; a note
// whose sounding key is the next note's, a note sounding both keys alike, a note that sounds the
// other key only over its opening, a line too short to measure its voice by, and a voice whose
// other notes sound a neighbour over their read as well, all stay as read.

#include "JobOnSamples.h"
#include "extraction/MidiPitch.h"
#include "extraction/WholeBodySemitones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quillotone::extract;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr double kNoteSec = 0.15; // each key sounds this long, then rings out under a short gap
    constexpr double kGapSec = 0.02;
    constexpr double kRingSec = 0.03;

    // One key as heard: the pitches sounding together from `share` of the way into the note (a
    // pitch listed twice sounds at twice the level).
    struct Sound
    {
        std::vector<double> pitches;
        double from = 0.0;
    };

    // Each note's sounds, four harmonics each, the notes read at the read pitches; returns the
    // notes after the pass.
    std::vector<ExtractedNote> readLine (const std::vector<std::vector<Sound>>& sounding, const std::vector<double>& read)
    {
        const double step = kNoteSec + kGapSec;
        const double length = step * (double)sounding.size() + 0.3;
        std::vector<float> samples ((size_t)(length * kRate), 0.0f);
        const double partials[] = {1.0, 0.6, 0.4, 0.25};
        for (size_t k = 0; k < sounding.size(); ++k)
        {
            const double onset = 0.1 + step * (double)k, to = onset + kNoteSec;
            for (size_t s = 0; s < sounding[k].size(); ++s)
            {
                const double from = onset + sounding[k][s].from * kNoteSec;
                const double until = s + 1 < sounding[k].size() ? onset + sounding[k][s + 1].from * kNoteSec : to;
                for (const double pitch : sounding[k][s].pitches)
                    for (auto i = (size_t)(from * kRate); i < samples.size(); ++i)
                    {
                        const double t = (double)i / kRate;
                        const double level = std::min (1.0, (t - from) / 0.005) * (t < until ? 1.0 : std::exp (-(t - until) / kRingSec));
                        if (t >= until && level < 1e-4)
                            break;
                        double x = 0.0;
                        for (int h = 1; h <= 4; ++h)
                            x += partials[h - 1] * std::sin (2.0 * M_PI * h * hzOfMidi (pitch) * (t - onset) + 0.3 * h);
                        samples[i] += (float)(0.1 * level * x);
                    }
            }
        }
        std::vector<ExtractedNote> notes;
        for (size_t k = 0; k < read.size(); ++k)
        {
            const double onset = 0.1 + step * (double)k;
            auto n = jobtest::noteAt ((int)std::lround (read[k]), onset, onset + kNoteSec);
            n.centsOffset = (read[k] - n.midiNote) * 100.0;
            notes.push_back (n);
        }
        keyNotesByASemitoneTheirWholeBodySoundsLouder (notes, samples.data(), (int64_t)samples.size(), kRate, 120.0, 0.0);
        return notes;
    }

    const std::vector<double> kLine{60, 62, 64, 67, 65, 64, 62, 60, 59, 60, 62, 64};

    // The line, each key sounding as read, but for the notes `changed` names.
    std::vector<std::vector<Sound>> lineSounding (const std::vector<double>& line,
                                                  const std::vector<std::pair<size_t, std::vector<Sound>>>& changed)
    {
        std::vector<std::vector<Sound>> sounding;
        for (const double key : line)
            sounding.push_back ({{{key}, 0.0}});
        for (const auto& [k, sounds] : changed)
            sounding[k] = sounds;
        return sounding;
    }
} // namespace

TEST (WholeBodySemitones, ANoteOfACleanLineReadASemitoneOffTakesTheKeyItsWholeBodySounds)
{
    struct Case
    {
        const char* what;
        size_t note;
        double sounds;
        double read;
    };
    const Case cases[] = {
        {"read a semitone under, at its key's centre", 3, 68.0, 67.0},
        {"read a semitone over, off its key's centre", 6, 62.0, 63.1},
        {"read under, past a leap", 8, 59.0, 58.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto line = kLine;
        line[c.note] = c.sounds;
        auto read = line;
        read[c.note] = c.read;
        const auto notes = readLine (lineSounding (line, {}), read);
        ASSERT_EQ (notes.size(), line.size());
        EXPECT_EQ (notes[c.note].midiNote, (int)c.sounds) << jobtest::describe (notes);
        EXPECT_NEAR (jobtest::pitchOf (notes[c.note]), c.sounds + (c.read - std::round (c.read)), 1e-9) << jobtest::describe (notes);
        for (size_t k = 0; k < line.size(); ++k)
        {
            if (k == c.note)
                continue;
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), line[k], 1e-9) << k << ": " << jobtest::describe (notes);
        }
    }
}

TEST (WholeBodySemitones, NotesWhoseBodyDoesNotPlainlySoundTheOtherKeyAllThroughStay)
{
    struct Case
    {
        const char* what;
        std::vector<double> line;
        std::vector<std::pair<size_t, std::vector<Sound>>> sounding;
        size_t note;
        double read;
    };
    const Case cases[] = {
        // The next key (65) swelling in early, and the last (64) ringing on, over a softer key
        // the frames read.
        {"sounding the next note's key", kLine, {{3, {{{65.0, 65.0, 65.0, 65.0, 66.0}, 0.0}}}}, 3, 66.0},
        {"sounding the last note's key", kLine, {{3, {{{64.0, 64.0, 64.0, 64.0, 63.0}, 0.0}}}}, 3, 63.0},
        {"sounding both keys alike", kLine, {{3, {{{67.0, 68.0}, 0.0}}}}, 3, 67.0},
        // A scoop from the key over down into the one read.
        {"sounding the other key over its opening only", kLine, {{3, {{{68.0}, 0.0}, {{67.0}, 0.4}}}}, 3, 67.0},
        {"in a line of six notes", {60, 62, 64, 67, 65, 64}, {{3, {{{68.0}, 0.0}}}}, 3, 67.0},
        // Two more of the voice's notes sound a key a semitone over their read, louder than it.
        {"in a voice whose other notes sound a neighbour as well",
         kLine,
         {{3, {{{68.0}, 0.0}}}, {0, {{{60.0, 61.0, 61.0}, 0.0}}}, {10, {{{62.0, 63.0, 63.0}, 0.0}}}},
         3,
         67.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto read = c.line;
        read[c.note] = c.read;
        const auto notes = readLine (lineSounding (c.line, c.sounding), read);
        ASSERT_EQ (notes.size(), c.line.size());
        for (size_t k = 0; k < c.line.size(); ++k)
            EXPECT_NEAR (jobtest::pitchOf (notes[k]), read[k], 1e-9) << k << ": " << jobtest::describe (notes);
    }
}

// A soft pluck cut out of the last note's ring but keyed as that ringing note moves to the key its
// pluck raised; a real repeat of the ringing key, a voice whose attacks raise another key's
// partials, and a line with too few key changes to learn the voice from, stay as read.

#include "JobOnSamples.h"
#include "StruckStrokes.h"
#include "extraction/RingReadRepeats.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillotone::extract;

namespace
{
    // A plucked string's partials: harmonic, falling off upwards.
    const std::vector<std::pair<double, double>> kPluck{{1.0, 1.0}, {2.0, 0.5}, {3.0, 0.3}, {4.0, 0.2}};
    // A voice sounding a partial eight semitones over its key louder than the key: the key each
    // attack raises most is not the one its notes are read at.
    const std::vector<std::pair<double, double>> kOffPartialVoice{{1.0, 0.6}, {1.587401, 1.0}, {2.0, 0.3}, {3.0, 0.2}};
    constexpr double kStep = 0.3; // seconds from one pluck to the next
    const std::vector<int> kLeadIn{60, 62, 64, 65, 67, 69, 71, 72, 74, 72};

    struct Line
    {
        std::vector<float> samples;
        std::vector<ExtractedNote> notes;
    };

    // The lead-in's first `leadIn` keys plucked kStep apart and read right, then a loud pluck of
    // ringing and a soft pluck of plucked after it; the last two read as ringing and readLast.
    Line lineEndingUnderARing (const std::vector<std::pair<double, double>>& voice, size_t leadIn, int ringing,
                               int plucked, int readLast, double softness = 0.5)
    {
        Line line;
        const double end = kStep * (double)(leadIn + 2);
        line.samples.assign ((size_t)((end + 0.3) * struck::kRate), 0.0f);
        for (size_t k = 0; k < leadIn; ++k)
        {
            struck::addStroke (line.samples, kLeadIn[k], kStep * (double)k, voice, 0.6);
            line.notes.push_back (struck::noteAt (kStep * (double)k, kStep * (double)(k + 1), kLeadIn[k]));
        }
        const double ringAt = kStep * (double)leadIn, pluckAt = ringAt + kStep;
        struck::addStroke (line.samples, ringing, ringAt, voice, 1.5);
        std::vector<float> soft (line.samples.size(), 0.0f);
        struck::addStroke (soft, plucked, pluckAt, voice, 0.6);
        for (size_t i = 0; i < soft.size(); ++i)
            line.samples[i] += (float)softness * soft[i];
        line.notes.push_back (struck::noteAt (ringAt, pluckAt, ringing));
        line.notes.push_back (struck::noteAt (pluckAt, end, readLast));
        return line;
    }

    std::vector<ExtractedNote> keyed (Line line)
    {
        keyRepeatsReadFromTheLastNotesRingByTheirPluck (line.notes, line.samples.data(), (int64_t)line.samples.size(),
                                                        struck::kRate, struck::kTempo, 0.0);
        return line.notes;
    }

    // Every note but the last keeps its read key.
    void expectLeadInAndRingKept (const std::vector<ExtractedNote>& notes, const Line& line)
    {
        ASSERT_EQ (notes.size(), line.notes.size()) << jobtest::describe (notes);
        for (size_t k = 0; k + 1 < notes.size(); ++k)
            EXPECT_EQ (notes[k].midiNote, line.notes[k].midiNote) << k << ": " << jobtest::describe (notes);
    }
} // namespace

TEST (RingReadRepeats, ASoftPluckReadAtTheRingingKeyMovesToTheKeyItRaised)
{
    for (const int plucked : {69, 64, 70, 63})
    {
        SCOPED_TRACE (plucked);
        const auto line = lineEndingUnderARing (kPluck, kLeadIn.size(), 67, plucked, 67);
        const auto notes = keyed (line);
        expectLeadInAndRingKept (notes, line);
        EXPECT_EQ (notes.back().midiNote, plucked) << jobtest::describe (notes);
    }
}

TEST (RingReadRepeats, RepeatsReadRightAndVoicesThatTellNothingKeepTheirKeys)
{
    struct Row
    {
        const char* what;
        const std::vector<std::pair<double, double>>& voice;
        size_t leadIn;
        int plucked;
        double softness;
    };
    const Row rows[] = {
        {"the ringing key plucked again", kPluck, kLeadIn.size(), 67, 0.5},
        {"the ringing key plucked again loudly", kPluck, kLeadIn.size(), 67, 1.0},
        {"a voice whose attacks raise another key", kOffPartialVoice, kLeadIn.size(), 69, 0.5},
        {"too few key changes to learn the voice from", kPluck, 3, 69, 0.5},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto line = lineEndingUnderARing (row.voice, row.leadIn, 67, row.plucked, 67, row.softness);
        const auto notes = keyed (line);
        expectLeadInAndRingKept (notes, line);
        EXPECT_EQ (notes.back().midiNote, 67) << jobtest::describe (notes);
    }
}

TEST (RingReadRepeats, APluckReadAtItsOwnKeyAfterAnotherStaysAsRead)
{
    const auto line = lineEndingUnderARing (kPluck, kLeadIn.size(), 67, 69, 69);
    const auto notes = keyed (line);
    expectLeadInAndRingKept (notes, line);
    EXPECT_EQ (notes.back().midiNote, 69) << jobtest::describe (notes);
}

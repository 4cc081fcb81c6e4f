#include "extraction/NotePitchSteps.h"

#include "extraction/AttackReplay.h"
#include "extraction/Medians.h"
#include "extraction/NoteClock.h"
#include "extraction/NoteSegmenter.h"
#include "extraction/PitchChangeRefine.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // Each side of a step is judged on this much of the track, this far from the step itself
        // (where the analysis window straddles both notes and reads a mixture).
        constexpr double kSideSec = 0.03;
        constexpr double kStraddleSec = 0.01;
        // A side is steady when its pitch spans no more than this (semitones): a vibrato's slopes
        // move further in a side's time.
        constexpr double kSteadySpan = 0.35;
        // The two levels lie at least this far apart: less is a wavering of one note.
        constexpr double kLeastStep = 0.8;
        // A vibrato's turning points look like two steady levels; the pitch coming back to the
        // first level this soon after the step says it was one.
        constexpr double kReturnSec = 0.15;
        constexpr double kReturnWithin = 0.3;
        // A step of an octave or two is the tracker slipping between a note's harmonics.
        constexpr double kOctaveWithin = 0.5;
        // A note that begins touching the one before it reads that note's pitch at its head while
        // the analysis window still holds both: a first level this close to the note before is that.
        constexpr double kTouchSec = 0.015;
        constexpr double kSameAsBefore = 0.5;
    } // namespace

    void splitNotesAtPitchSteps (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts,
                                 const PitchEvidence& ev, const std::vector<double>& pitch, double tempoBpm,
                                 double startBeat, double minNoteSec)
    {
        if (notes.size() != facts.size() || pitch.empty() || !(ev.sampleRate > 0.0) || ev.hop < 1 || !(tempoBpm > 0.0))
            return;
        const double h = ev.hop / ev.sampleRate;
        const int n = (int)pitch.size();
        const int side = std::max (2, (int)std::lround (kSideSec / h));
        const int straddle = std::max (1, (int)std::lround (kStraddleSec / h));
        const int back = std::max (1, (int)std::lround (kReturnSec / h));
        const NoteClock clock (tempoBpm, startBeat);
        auto frameAt = [&] (double t)
        {
            return (int)std::ceil ((t * ev.sampleRate - ev.centreOffset - ev.firstFrameSample) / ev.hop - 1e-9);
        };
        auto voiced = [&] (int i) { return i >= 0 && i < n && pitch[(size_t)i] >= 0.0; };
        std::vector<double> left, right;
        // The median of [from, to) when every frame there is voiced and the pitch spans little.
        auto steadyLevel = [&] (int from, int to, std::vector<double>& values, double& level)
        {
            values.clear();
            for (int j = from; j < to; ++j)
            {
                if (!voiced (j))
                    return false;
                values.push_back (pitch[(size_t)j]);
            }
            const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
            if (values.empty() || *hi - *lo > kSteadySpan)
                return false;
            level = upperMedianOf (values);
            return true;
        };

        std::vector<ExtractedNote> outNotes;
        std::vector<SegmentedNoteFacts> outFacts;
        outNotes.reserve (notes.size());
        outFacts.reserve (facts.size());
        for (size_t k = 0; k < notes.size(); ++k)
        {
            const bool touchesBefore = k > 0 && facts[k].start - facts[k - 1].end <= kTouchSec;
            const double pitchBefore = k > 0 ? notes[k - 1].midiNote + notes[k - 1].centsOffset / 100.0 : -100.0;
            ExtractedNote rest = notes[k];
            SegmentedNoteFacts restFacts = facts[k];
            const double t1 = clock.endOf (rest);
            int c = frameAt (clock.startOf (rest) + minNoteSec);
            const int last = frameAt (t1 - minNoteSec);
            for (; c <= last; ++c)
            {
                double a = 0.0, b = 0.0;
                if (!steadyLevel (c - straddle - side, c - straddle, left, a)
                    || !steadyLevel (c + straddle, c + straddle + side, right, b) || std::abs (b - a) < kLeastStep)
                    continue;
                const double octaves = std::abs (b - a) / 12.0;
                if (std::abs (octaves - std::round (octaves)) * 12.0 <= kOctaveWithin)
                    continue;
                bool returns = false;
                for (int j = c + straddle + side; j < std::min (n, c + back) && !returns; ++j)
                    returns = voiced (j) && std::abs (pitch[(size_t)j] - a) <= kReturnWithin;
                if (returns)
                    continue;
                // Every frame from here to the far side of the mixture passes as the step: the
                // step lies in the middle of that run.
                int through = c;
                for (double a2 = 0.0, b2 = 0.0; through + 1 <= last
                                                && steadyLevel (through + 1 - straddle - side, through + 1 - straddle, left, a2)
                                                && steadyLevel (through + 1 + straddle, through + 1 + straddle + side, right, b2)
                                                && std::abs (a2 - a) <= kSteadySpan && std::abs (b2 - b) <= kSteadySpan;)
                    ++through;
                c = (c + through) / 2;
                const double cutSec = frameCentreTime (ev, c);
                const double restStart = clock.startOf (rest);
                if (cutSec - restStart < minNoteSec || t1 - cutSec < minNoteSec)
                    continue;
                if (touchesBefore && outNotes.size() == k && !outNotes.empty() && std::abs (a - pitchBefore) <= kSameAsBefore)
                {
                    // The note before sounds on to the step: the boundary moves there.
                    auto& before = outNotes.back();
                    const double cutBeat = clock.beatAt (cutSec);
                    before = retimeExtractedNote (before, before.startBeat, cutBeat);
                    outFacts.back().end = cutSec;
                    rest = retimeExtractedNote (rest, cutBeat, rest.startBeat + rest.lengthBeats);
                    restFacts.start = cutSec;
                    c += straddle + side;
                    continue;
                }
                auto [first, second] = splitExtractedNote (rest, clock.beatAt (cutSec));
                // Each part takes the pitch of its own level; the second's curve follows its note.
                first.midiNote = (int)std::lround (a);
                first.centsOffset = (a - first.midiNote) * 100.0;
                const int shift = (int)std::lround (b) - rest.midiNote;
                second.midiNote = rest.midiNote + shift;
                second.centsOffset = (b - second.midiNote) * 100.0;
                for (auto& p : second.pitchCurve)
                    p.cents -= shift * 100.0;
                const int firstShift = first.midiNote - rest.midiNote;
                for (auto& p : first.pitchCurve)
                    p.cents -= firstShift * 100.0;
                SegmentedNoteFacts firstFacts = restFacts;
                firstFacts.end = cutSec;
                restFacts.start = cutSec;
                restFacts.pitch = b;
                restFacts.startedByOnset = false;
                outNotes.push_back (std::move (first));
                outFacts.push_back (firstFacts);
                rest = std::move (second);
                c += straddle + side; // the next step lies beyond this one's steady side
            }
            outNotes.push_back (std::move (rest));
            outFacts.push_back (restFacts);
        }
        notes = std::move (outNotes);
        facts = std::move (outFacts);
    }
} // namespace quillotone::extract

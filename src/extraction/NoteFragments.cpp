#include "extraction/NoteFragments.h"

#include <algorithm>
#include <cmath>

namespace quillotone::extract
{
    namespace
    {
        // A piece this short that runs straight into a neighbour is part of that note's attack.
        constexpr double kScoopFragmentSec = 0.07;
        // An octave slip of the pitch evidence at an attack may last a little longer.
        constexpr double kOctaveFragmentSec = 0.1;
        // Touching: the fragment ends where its neighbour begins.
        constexpr double kTouchSec = 0.015;
        // A ring after a release (a damper, a breath's end): the same pitch again this soon, briefly,
        // with no onset. A note played again rises out of the decay and has one. Touching the note
        // before, such a piece is that note sounding on and joins it.
        constexpr double kTailGapSec = 0.3;
        constexpr double kTailLongestSec = 0.25;
        // ...unless its body moves on to a neighbouring key: a note reached by a glide, whose head
        // still reads the note before. Further off (an octave, a twelfth) the body is the ring's
        // own slip, not a key played.
        constexpr double kGlideBodyNearest = 1.0;
        constexpr double kGlideBodyFurthest = 6.0;
        // A note reached through a stretch where the pitch was lost but the sound went on (two
        // voices overlapping at a change of note) began where the note before it broke off.
        constexpr double kBlurredGapSec = 0.15;
        constexpr double kBlurredGapDb = 12.0;
        // Pieces whose heads round to the same note are one note drifting, unless their bodies lie
        // this many semitones apart or more: the split was placed at the level's onset, before the
        // frames' pitch jumped an octave, so the later piece's head still reads the note before it.
        // Nearer, a body can be a drift's or a vibrato's.
        constexpr double kDriftBodiesApart = 11.0;
        // A note's own swell comes this soon after its onset.
        constexpr double kSwellSec = 0.25;
        // An attack may rise twice; a note played again this soon falls away first.
        constexpr double kSecondRiseSec = 0.15;
        constexpr double kSecondRiseDipDb = 6.0;

        bool isOctaveSlip (double a, double b)
        {
            const double d = std::abs (a - b);
            return std::abs (d - 12.0) < 1.0 || std::abs (d - 24.0) < 1.0;
        }

        // Moves the note's start back to startSec (seconds), keeping its curve's points at the same
        // moments; the stretch before them holds the curve's first value.
        void extendStartTo (ExtractedNote& note, double startSec, double tempoBpm, double startBeat)
        {
            const double newStartBeat = startSec * tempoBpm / 60.0 + startBeat;
            const double endBeat = note.startBeat + note.lengthBeats;
            if (!(newStartBeat < note.startBeat) || !(endBeat > newStartBeat))
                return;
            const double oldLength = note.lengthBeats;
            const double newLength = endBeat - newStartBeat;
            const double lead = (note.startBeat - newStartBeat) / newLength;
            for (auto& p : note.pitchCurve)
                p.t = std::clamp (lead + p.t * oldLength / newLength, 0.0, 1.0);
            if (!note.pitchCurve.empty() && note.pitchCurve.front().t > 0.0)
            {
                auto first = note.pitchCurve.front();
                first.t = 0.0;
                note.pitchCurve.insert (note.pitchCurve.begin(), first);
            }
            note.startBeat = newStartBeat;
            note.lengthBeats = newLength;
        }
    } // namespace

    // a followed by b as one note: a's pitch, both curves at their moments.
    void joinExtractedNotes (ExtractedNote& a, const ExtractedNote& b)
    {
        const double start = a.startBeat;
        const double end = std::max (a.startBeat + a.lengthBeats, b.startBeat + b.lengthBeats);
        const double length = std::max (end - start, 1e-9);
        std::vector<ExtractedPitchPoint> curve;
        curve.reserve (a.pitchCurve.size() + b.pitchCurve.size());
        for (const auto& p : a.pitchCurve)
            curve.push_back ({std::clamp (p.t * a.lengthBeats / length, 0.0, 1.0), p.cents, p.clarity});
        const double shift = (b.midiNote - a.midiNote) * 100.0;
        for (const auto& p : b.pitchCurve)
            curve.push_back ({std::clamp ((b.startBeat - start + p.t * b.lengthBeats) / length, 0.0, 1.0),
                              p.cents + shift, p.clarity});
        std::stable_sort (curve.begin(), curve.end(), [] (const auto& x, const auto& y) { return x.t < y.t; });
        if (!curve.empty() && curve.back().t < 1.0)
            curve.push_back ({1.0, curve.back().cents, curve.back().clarity});
        a.pitchCurve = std::move (curve);
        a.lengthBeats = length;
        a.confidence = std::max (a.confidence, b.confidence);
    }

    void joinTheNextOrStepOn (std::vector<ExtractedNote>& notes, size_t& k, bool join)
    {
        if (join)
        {
            joinExtractedNotes (notes[k], notes[k + 1]);
            notes.erase (notes.begin() + (std::ptrdiff_t)k + 1);
        }
        else
        {
            ++k;
        }
    }

    void joinNoteFragments (std::vector<ExtractedNote>& notes, std::vector<SegmentedNoteFacts>& facts, double tempoBpm,
                            double startBeat)
    {
        if (notes.size() != facts.size() || notes.size() < 2)
            return;

        std::vector<char> drop (notes.size(), 0);
        for (size_t k = 0; k + 1 < notes.size(); ++k)
        {
            const auto& a = facts[k];
            auto& b = facts[k + 1];
            const double length = a.end - a.start;
            const bool touches = b.start - a.end <= kTouchSec;

            // A scoop or an octave slip at an attack: the following note began where this one did.
            const bool scoop = length <= kScoopFragmentSec && std::abs (b.pitch - a.pitch) < 1.0;
            const bool slip = length <= kOctaveFragmentSec && isOctaveSlip (a.pitch, b.pitch);
            if (touches && (scoop || slip))
            {
                extendStartTo (notes[k + 1], a.start, tempoBpm, startBeat);
                b.start = a.start;
                b.startedByOnset = b.startedByOnset || a.startedByOnset;
                b.peakDb = std::max (b.peakDb, a.peakDb);
                b.loudestDb = std::max (b.loudestDb, a.loudestDb);
                b.leadInDb = a.leadInDb;
                drop[k] = 1;
                continue;
            }
        }

        // Each note still kept, after the one kept before it (last): visit (last, k) says whether
        // k is dropped, and a dropped note is never the one before.
        auto eachKeptAfterTheLast = [&] (auto&& visit)
        {
            size_t last = notes.size();
            for (size_t k = 0; k < notes.size(); ++k)
            {
                if (drop[k])
                    continue;
                if (last < notes.size() && visit (last, k))
                    continue;
                last = k;
            }
        };
        // Note k joins the note kept before it, whose facts take in its end and its loudness.
        auto joinToTheLast = [&] (size_t last, size_t k)
        {
            joinExtractedNotes (notes[last], notes[k]);
            facts[last].end = std::max (facts[last].end, facts[k].end);
            facts[last].loudestDb = std::max (facts[last].loudestDb, facts[k].loudestDb);
        };

        // The ring of a released note heard again at its pitch, without an onset of its own.
        eachKeptAfterTheLast (
            [&] (size_t last, size_t k)
            {
                const auto& a = facts[last];
                const auto& b = facts[k];
                const double bodyOff = std::abs (pitchOf (notes[k]) - a.pitch);
                const bool bodyElsewhere = bodyOff >= kGlideBodyNearest && bodyOff < kGlideBodyFurthest;
                if (!b.startedByOnset && b.start - a.end <= kTailGapSec && b.end - b.start <= kTailLongestSec &&
                    std::abs (b.pitch - a.pitch) < 0.5 && !bodyElsewhere)
                {
                    // With no gap before it there was no release: the note itself sounds on.
                    if (b.start - a.end <= kTouchSec)
                        joinToTheLast (last, k);
                    drop[k] = 1;
                    return true;
                }
                return false;
            });

        eachKeptAfterTheLast (
            [&] (size_t last, size_t k)
            {
                const auto& a = facts[last];
                auto& b = facts[k];
                const double gap = b.start - a.end;
                if (!b.startedByOnset && gap > 0.0 && gap <= kBlurredGapSec && b.leadInDb >= b.peakDb - kBlurredGapDb)
                {
                    extendStartTo (notes[k], a.end, tempoBpm, startBeat);
                    b.start = a.end;
                }
                return false;
            });

        // Pieces of one held note: a pitch-change split between pieces that round to the same
        // note, or a weak re-attack (a swell of a sung or bowed attack) soon after a note began.
        eachKeptAfterTheLast (
            [&] (size_t last, size_t k)
            {
                const auto& a = facts[last];
                const auto& b = facts[k];
                const bool touching = b.start - a.end <= kTouchSec;
                const bool samePitch = std::abs (b.pitch - a.pitch) < 0.5;
                const bool driftOnly = !b.startedByOnset && std::lround (a.pitch) == std::lround (b.pitch)
                                       && std::abs (pitchOf (notes[last]) - pitchOf (notes[k])) < kDriftBodiesApart;
                const bool swell = samePitch && b.startedByOnset
                                   && ((b.weakStart && b.start - a.start < kSwellSec)
                                       || (b.start - a.start < kSecondRiseSec && b.startDipDb < kSecondRiseDipDb));
                if (!(touching && (driftOnly || swell)))
                    return false;
                joinToTheLast (last, k);
                drop[k] = 1;
                return true;
            });

        size_t out = 0;
        for (size_t k = 0; k < notes.size(); ++k)
            if (!drop[k])
            {
                if (out != k)
                {
                    notes[out] = std::move (notes[k]);
                    facts[out] = facts[k];
                }
                ++out;
            }
        notes.resize (out);
        facts.resize (out);
    }
} // namespace quillotone::extract

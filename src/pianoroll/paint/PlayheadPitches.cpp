/*
 * Works out which pitches sound at a beat, for the key column and other views. Playing notes are
 * looked up at the transport beat or at each active slot's own beat, and the result can be hashed
 * to notice a change. getSoundingPitches also adds live voices and falls back to previews of the
 * selection. The functions keep no state, so the caller passes in everything they read.
 */
#include "pianoroll/paint/PlayheadPitches.h"

#include "model/CurveEvaluation.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

bool triggerSlotLocalBeat (const TriggerSlotView& s, double b, double& local) noexcept
{
    const double x = b - s.start;
    if (x < 0.0)
        return false;
    const double L = s.length;
    if (L <= 0.0)
    {
        local = s.offset + x;
        return true;
    }
    // As in triggerCursorBeat, an empty loop range becomes the whole slot. Here the slot wraps
    // without a loop flag and without the hold at the end: with length 4 and loop start 1, 5.5
    // beats after the start gives 2.5 past the offset.
    double ls = s.loopStart, y = L - ls;
    if (y <= 0.0)
    {
        y = L;
        ls = 0.0;
    }
    local = x < L ? s.offset + x : std::fmod (x - L, y) + s.offset + ls;
    return true;
}

namespace
{
void addSoundingAt (std::vector<PlayheadPitch>& out, const NoteSequence::NoteList& notes, double b)
{
    for (const auto& n : notes)
    {
        // The end beat is excluded, so of two notes that meet only the later one sounds at the
        // joint.
        if (n.ghosted || n.noteNumber > 127 || b < n.startBeat || b >= n.startBeat + n.lengthBeats)
            continue;
        // Guards the division for a note of almost no length, which reads its curve at the start.
        const double u = n.lengthBeats <= 1e-9 ? 0.0 : std::clamp ((b - n.startBeat) / n.lengthBeats, 0.0, 1.0);
        out.push_back ({ n.exactPitch(), n.pitchOffsetAtFraction (u) });
    }
}
} // namespace

std::vector<PlayheadPitch> collectPlayheadPitches (const NoteSequence::NoteList& notes, bool playing, double playheadBeat,
                                                   bool triggerSlotsPlay, const std::array<TriggerSlotView, 8>* slots)
{
    std::vector<PlayheadPitch> out;
    if (!playing)
        return out;
    if (triggerSlotsPlay && slots != nullptr)
    {
        for (const auto& s : *slots)
        {
            double local = 0.0;
            if (s.active && triggerSlotLocalBeat (s, playheadBeat, local))
                addSoundingAt (out, notes, local);
        }
        return out;
    }
    addSoundingAt (out, notes, playheadBeat);
    return out;
}

std::uint64_t hashPlayheadPitches (const std::vector<PlayheadPitch>& pitches) noexcept
{
    std::uint64_t h = (std::uint64_t) pitches.size() ^ 0x14650fb0739d0383ull;
    for (const auto& p : pitches)
    {
        // Rounded to fiftieths, so tiny curve movements leave the hash alone: 60.005 gives 3000
        // like 60.0, while 60.02 gives 3001. The multiplication after each step makes the order of
        // the pitches count.
        const auto r = (std::int64_t) std::llround ((p.base + p.offset) * 50.0);
        h = (h ^ (std::uint64_t) r) * 0x100000001b3ull;
    }
    return h;
}

std::vector<SoundingPitch> getSoundingPitches (const NoteSequence::NoteList& notes, bool playing, double P, bool hasProcessor,
                                               std::uint16_t liveMask, const std::array<float, 16>& livePitches,
                                               const RollSelection& selection)
{
    std::vector<SoundingPitch> out;
    if (playing)
        for (const auto& n : notes)
            if (!n.ghosted && n.startBeat <= P && P < n.startBeat + n.lengthBeats)
                out.push_back ({ n.exactPitch() + n.pitchOffsetAt (P), n.id, P, false });
    if (hasProcessor)
        for (int v = 0; v < 16; ++v)
            if ((liveMask >> v) & 1u)
                out.push_back ({ (double) livePitches[(size_t) v], -1, P, false });
    if (!out.empty() || playing)
        return out;

    // A still roll shows what its selection would sound.
    const auto preview = [&] (const NoteData& n) {
        double t = 0.0, offset = 0.0;
        if (n.lengthBeats >= 0.0001)
        {
            // A negative referenceStartBeat means none, which puts t at 0. With reference 2, start
            // 3 and length 4 the curve is read at 0.25.
            const double r = n.referenceStartBeat >= 0.0 ? n.referenceStartBeat : n.startBeat;
            t = std::clamp ((n.startBeat - r) / n.lengthBeats, 0.0, 1.0);
            offset = evaluatePitchPoints (n.pitchPoints, t);
            // The first LFO that covers t and has points replaces the drawn curve's offset; it is
            // not added to it.
            for (const auto& l : n.pitchLfos)
                if (l.startTime <= t && t <= l.endTime && !l.generatedPoints.empty())
                {
                    offset = evaluatePitchPoints (l.generatedPoints, t);
                    break;
                }
        }
        out.push_back ({ n.exactPitch() + offset, n.id, n.endBeat(), true });
    };
    if (!selection.noteIds.empty())
    {
        for (const auto& n : notes)
            if (selection.noteIds.count (n.id) > 0)
                preview (n);
    }
    else if (selection.primaryNoteId >= 0)
    {
        // The primary note counts only when the selection set is empty.
        for (const auto& n : notes)
            if (n.id == selection.primaryNoteId)
            {
                preview (n);
                break;
            }
    }
    return out;
}

} // namespace quillotone

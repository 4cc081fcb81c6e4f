/*
 * Finds pairs of unghosted notes that meet end to start at nearly the same pitch, and paints the
 * marks for them. updateJoinableNotePairs hashes the note list and returns at once when the hash
 * equals the one kept in JoinableNotes. Otherwise it sorts the notes by start and tests the few
 * that begin near each note's end with notesJoinable. The two id sets it fills supply the flags
 * that drawJoinMark takes.
 */
#include "pianoroll/paint/JoinMarks.h"

#include "pianoroll/paint/GridCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillotone
{
namespace
{
constexpr double joinGapBeats = 1.0 / 32.0;
constexpr double joinPitchTolerance = 0.35;

// Hashes the exact bits, so even the smallest change of value counts as a change.
void addDouble (Fnv1a& h, double d) noexcept
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &d, sizeof bits);
    h.add (bits);
}

double soundingPitchAt (const NoteData& n, double beat) noexcept { return n.exactPitch() + n.pitchOffsetAt (beat); }
} // namespace

bool notesJoinable (const NoteData& a, const NoteData& b) noexcept
{
    // The distance is absolute, so a small overlap passes as a small gap does: with a ending at
    // 4.0, b may start at 3.97 or 4.03 but not at 4.04.
    if (a.id == b.id || a.ghosted || b.ghosted || std::abs (b.startBeat - a.endBeat()) > joinGapBeats)
        return false;
    // Seven samples walking away from the joint on both sides, each within the tolerance.
    const double reach = std::min ({ joinGapBeats, a.lengthBeats, b.lengthBeats });
    for (int k = 0; k < 7; ++k)
    {
        // k / 6 runs from 0 to 1, so the samples include the joint itself and the full reach;
        // reach is capped by both lengths, which keeps them inside the notes.
        const double d = reach * k / 6.0;
        if (std::abs (soundingPitchAt (a, a.endBeat() - d) - soundingPitchAt (b, b.startBeat + d)) > joinPitchTolerance)
            return false;
    }
    return true;
}

void updateJoinableNotePairs (JoinableNotes& j, const NoteSequence::NoteList& notes)
{
    Fnv1a h;
    h.add ((std::uint64_t) notes.size());
    for (const auto& n : notes)
    {
        h.add (n.id);
        h.add (n.noteNumber);
        h.add ((int) n.ghosted);
        addDouble (h, n.microPitch);
        addDouble (h, n.startBeat);
        addDouble (h, n.lengthBeats);
        h.add ((std::uint64_t) n.pitchPoints.size());
        for (const auto& p : n.pitchPoints)
        {
            addDouble (h, p.time);
            addDouble (h, p.value);
        }
        h.add ((std::uint64_t) n.pitchLfos.size());
    }
    // The computed flag keeps a first call from matching the initial hash of 0.
    if (j.computed && j.hash == h.hash)
        return;
    j.computed = true;
    j.hash = h.hash;
    j.joinableNoteIds.clear();
    j.joinPartnerNoteIds.clear();

    // Candidates by start beat: each note looks for notes starting near its end.
    std::vector<const NoteData*> byStart;
    byStart.reserve (notes.size());
    for (const auto& n : notes)
        if (!n.ghosted)
            byStart.push_back (&n);
    std::stable_sort (byStart.begin(), byStart.end(), [] (const NoteData* a, const NoteData* b) { return a->startBeat < b->startBeat; });
    for (const auto* a : byStart)
    {
        const double end = a->endBeat();
        // The binary search relies on the sort above. A note shorter than the gap can find itself
        // here; the id test in notesJoinable turns it away.
        auto it = std::lower_bound (byStart.begin(), byStart.end(), end - joinGapBeats,
                                    [] (const NoteData* n, double beat) { return n->startBeat < beat; });
        for (; it != byStart.end() && (*it)->startBeat <= end + joinGapBeats; ++it)
            if (notesJoinable (*a, **it))
            {
                j.joinableNoteIds.insert (a->id);
                j.joinPartnerNoteIds.insert ((*it)->id);
            }
    }
}

void drawJoinMark (juce::Graphics& g, const juce::Path& shape, bool joinable, bool partner)
{
    const auto b = shape.getBounds();
    // A note that is both gets only the hatching.
    if (joinable)
    {
        const float h = b.getHeight();
        g.saveState();
        g.reduceClipRegion (shape);
        g.setColour (juce::Colours::black.withAlpha (0.42f));
        // Each line leans right by the shape's height, so the first starts that far left of it to
        // cover the top left corner.
        for (float xs = b.getX() - h; xs < b.getRight(); xs += 5.0f)
            g.drawLine (xs, b.getBottom(), xs + h, b.getY(), 1.5f);
        g.restoreState();
    }
    else if (partner)
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.strokePath (shape, juce::PathStrokeType (2.2f));
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.strokePath (shape, juce::PathStrokeType (0.9f));
    }
}

} // namespace quillotone

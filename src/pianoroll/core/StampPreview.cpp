/*
 * Decides on each tick whether the Stamp preview ghost may stay and which of its notes light up.
 * The gate tests its conditions in a fixed order and returns at the first that settles the tick,
 * so the highlights are updated only when the earlier tests let it through. What has to outlive a
 * tick sits in the memory struct, and the hashes tell the gate when the armed key's preview no
 * longer matches the mouse.
 */
#include "pianoroll/core/StampPreview.h"

#include <cmath>

namespace quillotone::live
{
    namespace
    {
        constexpr std::uint64_t fnvPrime = 1099511628211ull;
        constexpr std::uint64_t fnvOffset = 14695981039346656037ull;

        void call (const std::function<void()>& f)
        {
            if (f)
                f();
        }
    } // namespace

    std::vector<int> ghostNotesAt (const StampGhost& ghost, double beat)
    {
        std::vector<int> ids;
        for (const auto& n : ghost.notes)
            if (beat >= n.start && beat < n.start + n.length)
                ids.push_back (n.id);
        return ids;
    }

    std::uint64_t stampPreviewKey (std::uint64_t stateHash, int row) noexcept
    {
        // The row is widened with its sign, so row -1 wraps to a zero addend and the key is just
        // the hash times the prime.
        return stateHash * fnvPrime + (std::uint64_t) (std::int64_t) row + 1u;
    }

    std::uint64_t stampStateHash (int family, int index, int inversion, double lengthBeats, bool arpeggiate) noexcept
    {
        std::uint64_t h = fnvOffset;
        const auto mix = [&h] (std::int64_t v)
        {
            h ^= (std::uint64_t) v;
            h *= fnvPrime;
        };
        mix (family);
        mix (index);
        mix (inversion);
        // Whole 4096ths let lengths that differ only by rounding noise hash alike; 0.25 beat is
        // mixed in as 1024.
        mix (std::llround (lengthBeats * 4096.0));
        mix (arpeggiate ? 1 : 0);
        return h;
    }

    GateStep runStampPreviewGate (const StampPreviewInputs& in, StampPreviewMemory& mem, const StampGhost& ghost,
                                  const StampPreviewActions& act)
    {
        // The ghost is left as it is here, unlike in the refusals below.
        if (!in.followsPlayback && !in.hoverPreview)
            return GateStep::noPreviewMode;
        if (in.followsPlayback && !in.processorPlaysPreview)
        {
            call (act.clearGhost);
            return GateStep::notPlayingPreview;
        }
        if (!in.stampTool)
        {
            call (act.clearGhost);
            return GateStep::otherTool;
        }
        if (in.auditionKeyArmed)
        {
            if (!in.auditionKeyDown)
            {
                call (act.clearGhost);
                return GateStep::auditionKeyUp;
            }
            // Without a callback the current key counts as 0. A root note skips the comparison, so
            // moving the mouse then triggers no refresh.
            if (!in.hasRootNote && (in.previewKey ? in.previewKey() : 0) != mem.stampPreviewKey)
            {
                if (act.refreshPreview)
                    act.refreshPreview (false);
                return GateStep::previewRefreshed;
            }
        }
        if (in.followsPlayback && !in.auditionKeyArmed)
        {
            // A roll in its own decorated window keeps its preview; otherwise the preview lives only
            // while requests keep coming.
            bool keep = false;
            if (mem.desktopWindow)
            {
                keep = in.desktopWindowHasStyles && in.desktopWindowHasStyles();
                // Dropping the flag stops the style query on later ticks until something sets it
                // again.
                if (!keep)
                    mem.desktopWindow = false;
            }
            if (!keep && !(in.hiResNow - mem.stampPreviewAt < 600.0))
            {
                call (act.clearGhost);
                return GateStep::previewExpired;
            }
        }
        if (in.followsPlayback)
        {
            auto ids = ghostNotesAt (ghost, in.previewPlayheadBeat);
            if (ids != mem.highlightNotes)
            {
                mem.highlightNotes = std::move (ids);
                call (act.repaintKeyStrip);
            }
        }
        return GateStep::passed;
    }
} // namespace quillotone::live

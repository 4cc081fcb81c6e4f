/*
 * Decides which keyboard rows stay visible and swaps the view's row layout when that answer
 * changes. The inputs are hashed into a key that the caller keeps, so an unchanged frame costs one
 * hash and a comparison. The key and the row list share one test for whether folding applies,
 * which keeps them in agreement.
 */
#include "pianoroll/core/FoldedRows.h"

#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/RollState.h"

#include <algorithm>

namespace quillotone
{
namespace
{
constexpr std::uint64_t fnvPrime = 1099511628211ull;
constexpr std::uint64_t notFoldingKey = RollState::notFoldingKey;

bool folds (const FoldInputs& in) noexcept
{
    const bool equalTemperament = in.edoDivisions < 2 || in.edoDivisions == 12;
    return in.foldToScale && in.scaleHighlight && equalTemperament && !in.referenceImageShown && !in.anyScanLayer;
}

bool inUse (const std::array<std::uint64_t, 2>& mask, int p) noexcept
{
    // Pitch 70 is bit 6 of the second word; p must lie in 0..127.
    return ((mask[(size_t) (p >> 6)] >> (p & 63)) & 1u) != 0;
}
} // namespace

std::uint64_t foldKeyFor (const FoldInputs& in) noexcept
{
    if (!folds (in))
        return notFoldingKey;
    std::uint64_t h = 14695981039346656037ull;
    // The casts through 32 bits keep a negative index from filling the upper half of the word. The
    // mouse button stays out of the key, as it only delays a rebuild.
    for (std::uint64_t v : { (std::uint64_t) (std::uint32_t) in.keyRoot, (std::uint64_t) (std::uint32_t) in.scaleIndex,
                             in.pitchesInUse[0], in.pitchesInUse[1] })
    {
        h ^= v;
        h *= fnvPrime;
    }
    // A hash that happens to equal the fixed key moves up by one, or a folded layout would pass
    // for "not folding".
    return h == notFoldingKey ? h + 1 : h;
}

std::vector<int> foldedRowPitches (const FoldInputs& in)
{
    std::vector<int> rows;
    if (!folds (in))
        return rows;
    const auto mask = scaleMaskOf (in.scaleIndex);
    const int root = ((in.keyRoot % 12) + 12) % 12;
    for (int p = 127; p >= 0; --p)
    {
        const int degree = (p % 12 - root + 12) % 12;
        if (((mask >> degree) & 1u) != 0 || inUse (in.pitchesInUse, p))
            rows.push_back (p);
    }
    return rows;
}

bool rebuildFoldedRows (RollView& v, std::uint64_t& foldKey, const FoldInputs& in)
{
    const auto key = foldKeyFor (in);
    // While a button is down the old key stays stored, so the change is still noticed on the first
    // call after the release.
    if (key == foldKey || in.mouseButtonDown)
        return false;
    auto rows = foldedRowPitches (in);
    // Keeping all 128 rows is the ordinary layout, so it counts as not folded.
    const bool nowFolded = !rows.empty() && rows.size() < 128;
    if (!nowFolded && !v.foldedRowsActive)
    {
        foldKey = key;
        return false;
    }

    // The pitch at the note area's centre stays there.
    const auto area = v.getNoteArea();
    const float centreY = area[1] + area[3] * 0.5f;
    const float rowH = v.getRowHeight();
    const bool anchored = area[3] > 0.0f && rowH > 0.0f;
    // The pitch has to be read before the rows change, because yToPitch answers for the current
    // layout.
    const double anchorPitch = anchored ? v.yToPitch (centreY) : 0.0;

    foldKey = key;
    if (nowFolded)
        v.setFoldedRows (std::move (rows));
    else
        v.clearFoldedRows();
    // The pitch's new row minus the rows between the area's top and centre: row 40, 200 px down at
    // 20 px a row, scrolls to 30.
    const float scroll = anchored ? (float) (v.pitchToRowPosition (anchorPitch) - (double) (centreY - (float) v.noteAreaTop) / rowH)
                                  : v.scrollY;
    v.scrollY = v.clampVerticalScroll (scroll);
    return true;
}

} // namespace quillotone

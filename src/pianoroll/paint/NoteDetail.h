#pragma once

#include <cstdint>

namespace quillotone::notedetail
{

// Level of detail by on-screen size. A note too small on screen for its shadow, selection wash and
// shading bands to be told apart keeps only its body fill: a flat body shorter than
// flatBodyPixels device pixels, a bent note whose ribbon is thinner than ribbonPixels. From these
// sizes up every note has its full look.
inline constexpr float flatBodyPixels = 4.0f;
inline constexpr float ribbonPixels = 3.0f;
// A ribbon thinner than this many device pixels leaves out the faint 1 px lines along its edges:
// at that size they only soften the edge the body's own anti-aliasing already draws.
inline constexpr float ribbonEdgeLinePixels = 12.0f;
// A ribbon thinner than this many device pixels is laid with its shadow in one pass down its
// columns, each pixel's share of it worked out from its two edges (fillThinRibbon) rather than by
// the renderer's edge table: at that size the two differ only on the rim, by a few levels.
inline constexpr float thinRibbonPixels = 12.0f;

// Off: every note in its full look at any size (to hold the two looks side by side). Message
// thread.
void setEnabled (bool on) noexcept;
bool enabled() noexcept;

// On: a ribbon's body and its shading bands are one fill (see fillRibbonInOne). Off: each is
// its own fill, the look the merged one is held against. Message thread.
void setMergedFills (bool on) noexcept;
bool mergedFills() noexcept;

// On: each bent note's outline is kept per edit and zoom and reused across scrolls and repaints.
// Off: built again on every paint (the reference the kept one is held against). Message thread,
// while no tile paints.
void setOutlineCache (bool on) noexcept;
bool outlineCache() noexcept;
// How many paints on this thread have drawn a kept outline.
std::uint64_t outlinesReused() noexcept;

} // namespace quillotone::notedetail

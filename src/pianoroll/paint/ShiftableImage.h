#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// An ARGB image whose rows are held in wider rows of pixels, with room to spare on either side, so
// that moving its columns along by a few pixels (a view scrolling along time) moves where the
// image starts within those rows instead of copying every pixel; only once the spare room runs
// out are the pixels copied back to the middle. Drawn into, read and copied like any software
// image: its contexts are the framework's software renderer on the image's own bounds, so what a
// paint into it leaves is what a paint into a plain image of its size leaves.
namespace shiftable
{
// A clear image of w × h with `spare` columns of room on either side (at least one).
juce::Image make (int w, int h, int spare);
bool isShiftable (const juce::Image&) noexcept;

// The pixels of `area` moved along its rows by `dx` whole pixels; what moves in is clear. Outside
// the area the pixels stay as they were, or are cleared with `clearOutside`. An image that is not
// shiftable is first made so (its pixels copied once into a shiftable one, which replaces it).
void shiftColumns (juce::Image& image, juce::Rectangle<int> area, int dx, bool clearOutside);
} // namespace shiftable

} // namespace quillotone

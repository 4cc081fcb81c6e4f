#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// A face parsed from font data that text may be laid out and drawn in from several threads at
// once (the roll paints its notes layer on a pool of threads); the framework's own embedded faces
// may not be. The faces of StyleFonts.h are made by it.
juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size);

/*
 * Draws glyphs one at a time across threads: a single process-wide lock guards the base renderer's
 * glyph drawing and the running count.
 */
#include "ui/SharedGlyphRenderer.h"

#include <mutex>

namespace
{
    std::mutex& glyphLock()
    {
        // Built on first call, so it exists before a draw needs it.
        static std::mutex lock;
        return lock;
    }

    long long drawnCount = 0; // under the lock
} // namespace

void SharedGlyphRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& transform)
{
    const std::lock_guard<std::mutex> held (glyphLock());
    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    ++drawnCount;
}

long long SharedGlyphRenderer::glyphsDrawn()
{
    const std::lock_guard<std::mutex> held (glyphLock());
    return drawnCount;
}

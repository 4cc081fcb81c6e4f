/*
 * Pans and zooms the view by wheel notches. A pan shifts an eighth of the visible span per step; a
 * zoom multiplies its factor by 1.2 per step and then solves for the scroll that puts the beat or
 * row back under the pointer, as far as the clamp allows.
 */
#include "pianoroll/core/ViewZoom.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
float maxScrollX (const RollView& v)
{
    return std::max (0.0f, (float) v.canvasLengthBeats - v.getVisibleBeats());
}

void panTime (RollView& v, float steps)
{
    v.scrollX = v.clampHorizontalScroll (v.scrollX - steps * v.getVisibleBeats() * 0.125f, maxScrollX (v));
}

void panRows (RollView& v, float steps)
{
    v.scrollY = v.clampVerticalScroll (v.scrollY - steps * v.getVisibleRows() * 0.125f);
}

void zoomTimeAbout (RollView& v, float x, float steps)
{
    // Read before zoomX changes; afterwards x would map to another beat.
    const double anchor = v.xToBeat (x);
    v.zoomX = std::clamp (v.zoomX * std::pow (1.2f, steps), 1.0f, v.getMaxZoomX());
    // Put the anchor beat back under x.
    const float ppb = v.getPixelsPerBeat();
    v.scrollX = v.clampHorizontalScroll ((float) (anchor - (double) ((x - (float) v.keyColumnWidth) / ppb)), maxScrollX (v));
}

void zoomRowsAbout (RollView& v, float y, float steps)
{
    const float rowAtY = (y - (float) v.noteAreaTop) / v.getRowHeight() + v.scrollY;
    v.zoomY = std::clamp (v.zoomY * std::pow (1.2f, steps), minZoomY, maxZoomY);
    v.scrollY = v.clampVerticalScroll (rowAtY - (y - (float) v.noteAreaTop) / v.getRowHeight());
}

} // namespace quillotone

#pragma once

#include "pianoroll/core/RollView.h"

namespace quillotone
{

// View moves shared by the wheel, the keys and the menus. Each keeps the scroll within its clamp.
// `steps` is in wheel notches (positive = up / away from the user).
void panTime (RollView&, float steps);
// The furthest the view scrolls right: the canvas less what is visible.
float maxScrollX (const RollView&);
void panRows (RollView&, float steps);
// Zooms keeping the beat (or row) under x (or y) where it is.
void zoomTimeAbout (RollView&, float x, float steps);
void zoomRowsAbout (RollView&, float y, float steps);

constexpr float minZoomY = 1.0f;
constexpr float maxZoomY = 32.0f;

} // namespace quillotone

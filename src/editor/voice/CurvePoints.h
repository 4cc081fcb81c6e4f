#pragma once

#include <array>
#include <vector>

// A response curve as the voice panel's curve pads edit it: up to 12 points, x ascending over
// 0..1, each with a bend that shapes the segment starting at it. The engine and the recorder take
// the curve as 33 samples at equal spacing. Plain data, any thread that owns it.

namespace quillotone
{
struct CurvePoint
{
    float x = 0.0f, y = 0.0f, bend = 0.0f;
    bool operator== (const CurvePoint& o) const noexcept { return x == o.x && y == o.y && bend == o.bend; }
};

using CurvePoints = std::vector<CurvePoint>;

// The identity through five points, as a new pad starts.
CurvePoints defaultCurvePoints();
// t shaped by a bend of -1..1: t^e for a positive bend, 1 - (1 - t)^e for a negative one, e = 1 + 3|bend|.
float shapeCurve (float t, float bend) noexcept;
// The curve at x (clamped to 0..1); the identity with fewer than two points.
float evaluateCurvePoints (const CurvePoints& points, float x) noexcept;
// The curve at k / 32 for k = 0..32.
std::array<float, 33> sampleCurvePoints (const CurvePoints& points) noexcept;

// The twelve pads of the voice panel in the preset's order: the input dynamics curve, then the
// routes loud, mouth, noise, tongue, jaw, pitch, growl, reso, bend, clip, punch.
constexpr int curvePadCount = 12;
// The route a pad shapes (-1 for the dynamics pad), and the pad of a route.
int curvePadRoute (int pad) noexcept;
int routeCurvePad (int route) noexcept;
} // namespace quillotone

#pragma once

#include "model/PitchPoint.h"

#include <span>

// Curve evaluators shared by the play engine, the roll's drawing, the transforms and the edit
// operations. They are pure functions: no lock, no allocation, safe on the audio thread. Point lists
// are expected sorted by time; two points at one time make a step.

// (1-s)^3 p0 + 3(1-s)^2 s p1 + 3(1-s) s^2 p2 + s^3 p3.
double cubicBezier (double s, double p0, double p1, double p2, double p3) noexcept;

// Value of the segment a -> b at time t (a.time <= t <= b.time): a straight lerp when the facing
// handles are all zero, else the Bezier through the normalised handles solved for x by Newton's method.
// Segments shorter than 0.0001 are steps and give a's value.
double evaluateSegment (const PitchPoint& a, const PitchPoint& b, double t) noexcept;

// Pitch curve in semitones at note-relative time t. Empty: 0. A trailing run of auto end points is
// ignored (a single point always counts). Before the first point the curve ramps from (0, 0) unless
// that point sits at time 0; after the last point it holds the last value.
double evaluatePitchPoints (std::span<const PitchPoint> points, double t) noexcept;

// Pressure, slide, pan or CC curve at t, always within 0..1. Empty: 0.5. Holds the first and last
// values outside the points.
double evaluateUnitCurve (std::span<const PitchPoint> points, double t) noexcept;

// LFO speed or depth envelope at x. Empty: 0. Holds the end values outside the points; not clamped.
double evaluateEnvelopeCurve (std::span<const PitchPoint> points, double x) noexcept;

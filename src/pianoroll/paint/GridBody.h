#pragma once

#include "pianoroll/paint/RollFrame.h"

#include <array>
#include <cstdint>

struct ThemeColours;

namespace quillotone
{

// Everything the grid body reads besides the view, gathered once a frame, so the image cache's key
// and the painting see the same values.
struct GridInputs
{
    const ThemeColours* theme = nullptr; // the active theme (its roll gradient)
    int themeIndex = 0;
    float opacity = 0.25f; // grid opacity
    float tone = 0.0f;     // the theme's grid tone: toward white above 0, black below
    juce::Colour background, accent, gridColour; // gridColour already tone-adjusted
    bool lightTheme = false;
    bool themeGradient = false;
    float scaleWashBrightness = 1.0f, gridDetail = 1.0f, gridBeatPct = 0.65f, gridRowPct = 0.125f;
    std::array<float, 5> gridSubPct{}, gridAppear{};
    float uiScale = 1.0f;
    int predictorNotePitch = -1;  // the current note's pitch with the Predictor on, else -1
    juce::Colour predictorColour; // its first custom colour, or the accent
};

GridInputs gatherGridInputs (const RollFrame&);

// Line strength from the grid opacity: clamp(max(sqrt(o) × 0.7, o) × 1.55, 0, 1).
float gridAlphaFromOpacity (float opacity) noexcept;

// How strongly the lines show at gd = "gridDetail" × pixels per beat: bar lines (other than every
// fourth), beat lines, and sub-division level i (divisors 2, 4, 8, 16, 32, or 3, 6, 12, 24 with the
// triplet grid) at its "gridAppear" spacing; an explicit division equal to the level's is full.
float gridBarFade (float gd) noexcept;
float gridBeatFade (float gd) noexcept;
float gridLevelFade (int level, float gd, bool triplet, float appear, bool explicitEqual) noexcept;
int gridLevelDivisor (int level, bool triplet) noexcept; // 0 past the last level

// Grid steps per beat (0: bar lines only) for the division choice (negative automatic, 0 bars,
// 1 and up fixed), the triplet and dotted flags and, when automatic, the zoom and "gridDetail" /
// "gridAppear" thresholds.
int getGridDivisions (const RollView&, int divisionChoice, bool triplet, bool dotted, float gridDetail,
                      const std::array<float, 5>& appear) noexcept;

// Rows, scale wash, Predictor tint, row lines, bar, beat and sub-division lines (at their grooved
// places), dotted lines, the running groove's lines and the pre-start shade, in that order, under
// the notes. Reads only.
void paintGridBody (juce::Graphics&, const RollFrame&, const GridInputs&);

} // namespace quillotone

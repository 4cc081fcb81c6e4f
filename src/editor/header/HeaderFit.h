#pragma once

#include <juce_graphics/juce_graphics.h>

// The header's fit: optional parts collapse one by one, in a fixed order, until the centred
// transport group fits between the brand block and the right-hand buttons. A pure function of
// the measured widths, so tests can feed it any.

// What the fit leaves behind; painting and the interface loop read it.
struct HeaderLayout
{
    bool brandWide = true, scopeShown = true, shortStatus = false, statusTextShown = true, compactPill = false,
         undoRedoShown = true, brandShown = true;
    int synthTabWidth = 0, rightGroupStart = 0;
    bool timelineStatus = false;
    float scopeWidth = 56.0f, brandWidth = 0.0f, statusBlockWidth = 0.0f, statusTextWidth = 0.0f, leftExtent = 0.0f;
    bool followGroupInBudget = false;
};

// The measured inputs of one layout pass.
struct HeaderMeasures
{
    int width = 0;
    float scale = 1.0f;
    bool fullscreenShown = false;
    double tempo = 120.0;
    bool scopeSetting = false;
    float pillLabelWidth = 0.0f, pillCompactLabelWidth = 0.0f; // label text widths, before the margin
    float statusLongWidth = 0.0f, statusShortWidth = 0.0f;     // "PLAYING TIMELINE" or "PLAYING"; "PLAYING"
    bool timelineWording = false;
    bool followOn = false, revealActive = false;
    float brandWideRight = 0.0f, brandNarrowRight = 0.0f;
};

// The fit and the sizes it settled on.
struct HeaderFit
{
    HeaderLayout layout;
    int btn = 0, recW = 0, micW = 0, soundW = 0, transportW = 0, bpmW = 0, pillWidth = 0;
    float centreWidth = 0.0f;
    int headerH = 0, btnH = 0, btnY = 0;
};

// Tempo readout width: whole tempos 92, otherwise grown with the printed length (at scale 1).
int headerTempoWidth (double tempo, float scale);

HeaderFit fitHeader (const HeaderMeasures& m);

// Where the fit puts each header control.
struct HeaderPlacement
{
    juce::Rectangle<int> fullscreen, settings, synthTab, mixerNav, playlistNav, file, undo, redo;
    juce::Rectangle<int> pill, sound, play, mic, record, metronome, loop, bpm, follow, reveal, scope;
    juce::Rectangle<float> transportGroup;
    bool followShown = false, revealShown = false;
};

HeaderPlacement placeHeader (const HeaderMeasures& m, const HeaderFit& fit);

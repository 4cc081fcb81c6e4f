#pragma once

#include "model/NoteData.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/core/RollView.h"
#include "pianoroll/paint/NoteColours.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/RibbonFill.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quillotone
{

// Display slices of chopped notes, per note id, valid while the model version and zoom hold.
struct ChopSliceCache
{
    struct Entry
    {
        bool valid = false;
        std::vector<NoteData> slices;
    };
    std::map<int, Entry> entries;
    std::uint64_t version = ~std::uint64_t{0};
    float pixelsPerBeat = -1.0f;
};

// Colours and switches one note paint reads, gathered once per frame.
struct NotePaintStyle
{
    juce::Colour highlight { 0xFF4ADE80u }; // top of the default note fill
    juce::Colour base { 0xFF16A34Au };      // bottom of the default note fill
    juce::Colour selectedFill { 0xFF8BE2ABu };
    juce::Colour noteColour { 0xFF22C55Eu };
    std::vector<ColourStop> themeStops; // three or more, else empty
    bool lightTheme = false;
    juce::Colour tint { juce::Colours::transparentBlack };
    int noteShading = 0, bentNoteShading = 0;
    float shadingDepth = 1.0f;
    bool hideGhostsDuringPlayback = false;
    int assignWidthSource = 0; // 0 none, 1 pressure, 2 slide, 3 pan
    float uiScale = 1.0f;
    bool cleanUi = false;
    float defaultLineWidthFraction = 0.5f;
    // "scanGhostNotes" while a scan layer holds a source: unselected notes step back to 45 %.
    bool scanGhostDimming = false;
    // What expression-coloured notes read beyond themselves (CC lanes, the pitch range).
    ExpressionColourInputs expression;

    // The note's colour at a position along it (expression gradient, custom mix or theme mix).
    juce::Colour noteColourAt (const NoteData& n, double position) const
    {
        return getNoteColourAt (n, position, expression, highlight, noteColour);
    }
};

struct NotePainter
{
    const RollView& view;
    const RollState& state;
    const NotePaintStyle& style;
    ChopSliceCache* chopCache = nullptr;
    std::uint64_t modelVersion = 0;
    bool playing = false;
    const std::set<std::pair<int, int>>* selectedPoints = nullptr; // (note id, point index)
    LfoTopEdgeCache* lfoTopEdges = nullptr;   // receives each drawn pitch LFO's top edge
    const NoteOverlays* overlays = nullptr;   // the LFO dialog's note and LFO (not drawn as a base curve)
    bool* selectedLfoDrawnWhilePlaying = nullptr; // set when the selected LFO's note is drawn while playing

    // One note: chop slices, flat body with shading, or the bent ribbon; then its label and LFO base curves.
    void renderNote (juce::Graphics&, const NoteData&, bool selected) const;
    // The body fill over a rectangle (shared by the flat body and the ribbon).
    juce::FillType bodyFill (const NoteData&, juce::Rectangle<float> r, float alpha, bool selected) const;
    void setBodyFill (juce::Graphics&, const NoteData&, juce::Rectangle<float> r, float alpha, bool selected) const;
    // A shaped body: its soft shadow, the selection wash when selected, then the body fill over `fillBox`.
    void fillShadowedBody (juce::Graphics&, const NoteData&, const juce::Path& shape, juce::Rectangle<float> fillBox, float alpha,
                           bool selected) const;
    // The soft shadow of a shaped body, and the selection wash over it when selected.
    void fillShadowAndWash (juce::Graphics&, const NoteData&, const juce::Path& shape, float alpha, bool selected) const;
    float noteAlpha (const NoteData&) const;
    // The shadow and (when selected) the wash under a shaped body.
    RibbonUnderlay underlayOf (const NoteData&, float alpha, bool selected) const;

private:
    bool renderExpressionShape (juce::Graphics&, const NoteData&, bool selected, float x, float w, float y, float rowH, float a) const;
    void renderWidthProfile (juce::Graphics&, const NoteData&, bool selected, float x, float w, float y, float rowH, float a,
                             double t0, double span, float x0, float cw, int steps, float lw, float maxT, float minT) const;
    void storeLfoTopEdges (const NoteData&, float centreY, const std::function<float (double)>& radiusAt) const;
    bool lfoDialogEdits (const NoteData&) const noexcept;
    void renderFlat (juce::Graphics&, const NoteData&, bool selected, float x, float w, float y, float rowH, float a) const;
    void renderRibbon (juce::Graphics&, const NoteData&, bool selected, float x, float w, float y, float rowH, float a) const;
    // The brush-disc outline of a ribbon over the curve span from t0 (x0 and cw in note-local
    // pixels) into the painter's scratch edges; returns how many edge points it holds.
    size_t buildEnvelopeOutline (const NoteData&, double t0, double span, float x0, float cw, bool dense, float cyclePx,
                                 size_t pointCount, float lw, const std::function<float (double)>& yAt,
                                 const std::function<float (double)>& radiusAt) const;
    // The ribbon whose outline the scratch edges hold, in place: shadow, wash, body and bands.
    void renderEnvelope (juce::Graphics&, const NoteData&, bool selected, float x, float w, float y, float rowH, float a, float lw,
                         size_t entries) const;
    void renderLabel (juce::Graphics&, const NoteData&, float x, float w, float y, float rowH) const;
    void renderLfoBaseCurves (juce::Graphics&, const NoteData&, float x, float w, float centreY) const;
};

// Whether a note has a width source for "assignWidthSrc" 1 pressure, 2 slide, 3 pan: the lane was
// edited and holds two points, or an expression LFO on it has generated points.
bool hasWidthSource (const NoteData& note, int source);
// The width-source lane value at a beat.
double widthSourceValueAt (const NoteData& note, int source, double beat);

// The shortest LFO cycle in pixels over a curve of cw px spanning `span` of the note (without
// LFOs, four times the spacing of its points); 1e9 when there is none.
float ribbonCyclePixels (const NoteData& note, double span, float cw) noexcept;
// The ribbon follows its curve's per-column extremes (envelope) without a width source, or with
// one when the curve is dense and wiggles faster than 8 px a cycle; else its thickness follows
// the width source.
bool ribbonUsesEnvelope (bool widthSource, bool dense, float cyclePixels) noexcept;

// The pieces a chopped note shows: lead part, slices (gaps removed) and trail part; empty when the
// chop has no usable slice pair (then the note is drawn whole).
std::vector<NoteData> computeChopSlices (const NoteData& note);

// The whole pixels a shape and its shadow (`shadowOffset` px down and right) cover, with a pixel
// to spare: the clip a note's fills are cut to, so that each fill's edge table (which the
// renderer sizes by the clip) is no taller than the shape.
juce::Rectangle<int> shapeAndShadowBox (juce::Rectangle<float> shape, float shadowOffset = 2.5f) noexcept;

// Samples of the ribbon over cw curve pixels: 4 or cw/3 below 20 px, cw/6 below 100, cw/4 from 100.
int ribbonStepCount (float curvePixels) noexcept;

// The note's name, with cents when it is off the row: "C5 +12¢", "C5 -12¢".
juce::String pitchLabelText (const NoteData& note, double offset, const RollView& view);
juce::String rollNoteName (int note);

// Perceived brightness sqrt(0.241 r² + 0.691 g² + 0.068 b²), 0..1.
float perceivedBrightnessOf (juce::Colour c) noexcept;

} // namespace quillotone

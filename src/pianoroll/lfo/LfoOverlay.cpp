/*
 * Draws the LFO controls over the notes of the piano roll and records where they landed.
 * drawLfoDepthHandles is the way in: it clears the rectangles left by the previous draw, then runs
 * a Pass through badges, focus dimming, range buttons and finally the LFOs of the selected notes.
 * LfoOverlayState works in both directions: hover, drag and focus come in through it, while button
 * boxes, line edges and region tops are written back. Order matters, since later steps paint over
 * earlier ones and the stem and labels are placed after the speed panel has been laid out.
 */
#include "pianoroll/lfo/LfoOverlay.h"
#include "pianoroll/lfo/LfoPass.h"

#include "ui/NoteNames.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/NotesDamage.h"
#include "pianoroll/paint/RollFrame.h"
#include "pianoroll/paint/RollPasses.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
const juce::Colour amber (0xFFFBBF24u);
const juce::Colour panelFill (0xD8060A12u);
const juce::Colour labelFill (0xE0080C14u);

// Scales each channel's distance from white by f, so 1 leaves the colour alone, 0 gives white, and
// a smaller f is lighter. A blue of 36 with f = 1/1.2 becomes 255 - 182 = 73. Alpha is kept, and f
// has to stay within 0..1 for the channels to fit a byte.
juce::Colour lightened (juce::Colour c, float f)
{
    const auto ch = [f] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * f)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

void dashed (juce::Graphics& g, const juce::Path& p, float thickness, juce::Colour c, float dash = 5.0f, float gap = 4.0f)
{
    // The dashes become an outline that is filled, not stroked. The 2 passed below is the length
    // of the pattern array, one dash and one gap.
    juce::Path out;
    const float pattern[] = { dash, gap };
    juce::PathStrokeType (thickness).createDashedStroke (out, p, pattern, 2);
    g.setColour (c);
    g.fillPath (out);
}

void labelBox (juce::Graphics& g, const RollView& v, const juce::String& text, float fontH, float pad, float height, float radius,
               float anchorX, float y, float textInset, juce::Colour textColour, float u)
{
    const auto font = juraSemiBoldFont (fontH);
    const float W = font.getStringWidthFloat (text) + pad * u;
    // Keeps the box between the key column and the right edge: with a view 800 wide and a box of
    // 100, an anchor at 780 moves to 700. The inner max covers a text wider than the view, where
    // the upper limit would drop below the lower one, which std::clamp does not allow.
    const float ax = std::clamp (anchorX, (float) v.keyColumnWidth, std::max ((float) v.keyColumnWidth, (float) v.width - W));
    g.setColour (labelFill);
    // The background starts textInset to the left of the text and is W wide, which is why the text
    // area is narrower by the same inset.
    g.fillRoundedRectangle ({ ax - textInset * u, y, W, height * u }, radius * u);
    g.setFont (font);
    g.setColour (textColour);
    g.drawText (text, juce::Rectangle<float> (ax, y, W - textInset * u, height * u).toNearestInt(), juce::Justification::centredLeft, true);
}

// The state of one draw call, holding references to the graphics, frame and overlay state, so it
// must not outlive that call. It is filled by position in drawLfoDepthHandles: a field added or
// moved here has to be matched there.
struct Pass
{
    juce::Graphics& g;
    const RollFrame& f;
    LfoOverlayState& o;
    LfoGeometry geo;
    juce::Colour accent2;
    float u = 1.0f;

    const NoteData* note (int id) const { return f.model.findLocal (id); }
    bool selectedLfo (const NoteData& n, int i) const { return f.state.selectedLfoNote == n.id && f.state.selectedLfoIndex == i; }
    bool draggedLfo (const NoteData& n, int i) const { return o.draggedNote == n.id && o.draggedIndex == i; }
    // While the LFO dialog is open on this note, the curve is the one saved with the dialog's
    // range, not the note's current points. The region's base line then stays on the saved pitch.
    const std::vector<PitchPoint>& baseCurve (const NoteData& n) const
    {
        const auto* s = f.notePass != nullptr ? &f.notePass->overlays : nullptr;
        if (s != nullptr && s->lfoDialogOpen && s->lfoPointRange.present && s->lfoPointRange.noteId == n.id)
            return s->lfoPointRange.savedPoints;
        return n.pitchPoints;
    }

    void badges();
    void focusDimming();
    void rangeButtons();
    void lfoElements (const NoteData&, int i);
    bool region (const NoteData&, int i);
    void depthLine (const NoteData&, int i, bool regionDrawn);
    void stem (const NoteData&, int i);
    void depthLabel (const NoteData&, int i);
    void depthPoints (const NoteData&, int i);
    void speedPanel (const NoteData& n, int i) { paintLfoSpeedPanel (g, geo, o, n, i, accent2); }
    void chips (const NoteData& n, int i) { paintLfoChips (g, geo, o, n, i, juce::Colour (f.colours.noteDefault)); }
};

void Pass::badges()
{
    const auto& v = f.view;
    // A badge sits 21 px before its note's start and shows only whole inside the view: the notes
    // starting there, from the notes' index over time.
    std::vector<std::uint32_t> near;
    // The badge's right edge lies 7 px left of the note's start, so a note starting up to 7 px
    // past the view can still show a whole badge. The extra 8 px covers that.
    notesNear (f, (float) v.keyColumnWidth, (float) v.width + 8.0f, near);
    for (const auto index : near)
    {
        const auto& n = f.model.localNotes[index];
        if (n.stackGroup <= 0 || n.ghosted)
            continue;
        // Starts from the middle of the note's row, then follows the first pitch point, so the
        // badge sits level with where the curve begins.
        float y = v.pitchToY (n.exactPitch()) + v.getRowHeight() * 0.5f;
        if (!n.pitchPoints.empty())
            y += v.pitchSpanToPixels (n.exactPitch(), n.pitchPoints.front().value);
        const juce::Rectangle<float> box (v.beatToX (n.startBeat) - 21.0f, y - 7.0f, 14.0f, 14.0f);
        if (box.getX() < (float) v.keyColumnWidth || box.getRight() > (float) v.width || box.getY() < (float) v.noteAreaTop)
            continue;
        float a = 1.0f;
        if (f.state.revealMode && f.playing && f.playheadBeat >= 0.0)
        {
            // In reveal mode the badge fades in over 0.35 beats once the playhead reaches the
            // note. At 0.07 beats past the start a is 0.2, which gives the white icon an alpha of
            // 0.15.
            a = (float) std::clamp ((f.playheadBeat - n.startBeat) / 0.35, 0.0, 1.0);
            if (a <= 0.001f)
                continue;
        }
        // The dark copy is offset slightly and drawn first, so it shows as a shadow under the
        // white icon.
        drawLinkIcon (g, box.translated (0.6f, 0.9f), juce::Colours::black.withAlpha (0.45f * a));
        drawLinkIcon (g, box, juce::Colours::white.withAlpha (0.75f * a));
    }
}

// Darkens the whole note area, then paints the notes again inside a clip around the focused note
// and its stack. The focused id stays stored after the selection is cleared, so the dimming can
// still be drawn for as long as focusFade is above the threshold.
void Pass::focusDimming()
{
    if (f.state.selectedLfoNote >= 0)
        o.focusNote = f.state.selectedLfoNote;
    const auto* focus = note (o.focusNote);
    if (o.focusFade <= 0.004f || focus == nullptr)
        return;
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    g.setColour (juce::Colours::black.withAlpha (o.focusFade));
    g.fillRect (juce::Rectangle<float> (area[0], area[1], area[2], area[3]));
    const float r = v.getRowHeight();
    juce::RectangleList<int> keep;
    // Collects one rectangle per note kept bright. It covers the note's row and grows by 30 px
    // around 17 samples of the pitch along each LFO, so a curve that leaves the row is not cut
    // off.
    const auto add = [&] (const NoteData& n, float margin) {
        const float x0 = v.beatToX (n.startBeat) - margin, x1 = v.beatToX (n.startBeat + n.lengthBeats) + margin;
        float top = v.pitchToY (n.exactPitch()) - 4.0f, bottom = v.pitchToY (n.exactPitch()) + r + 4.0f;
        for (const auto& l : n.pitchLfos)
            for (int k = 0; k <= 16; ++k)
            {
                const double t = l.startTime + (l.endTime - l.startTime) * k / 16.0;
                const float y = geo.yOf (n, evaluatePitchPoints (n.pitchPoints, t));
                top = std::min (top, y - 30.0f);
                bottom = std::max (bottom, y + 30.0f);
            }
        // Clip regions use whole pixels; rounding outward keeps the edge pixels inside.
        keep.add (juce::Rectangle<float> (x0, top, x1 - x0, bottom - top).getSmallestIntegerContainer());
    };
    add (*focus, 8.0f);
    if (focus->stackGroup > 0)
        for (const auto& n : f.model.localNotes)
            if (n.id != focus->id && n.stackGroup == focus->stackGroup)
                add (n, 4.0f);
    // An empty list is caught before the clip is reduced, as there would be nothing to repaint.
    if (keep.isEmpty())
        return;
    g.saveState();
    g.reduceClipRegion (keep);
    // This second painting is for looks alone; whatever zones it reports are dropped with this
    // local.
    HitZones unused;
    paintNotesDirect (g, f, unused);
    g.restoreState();
}

void Pass::rangeButtons()
{
    // Cleared ahead of the early return, so a state that hides the buttons also leaves none behind
    // in the list.
    o.rangeButtons.clear();
    const auto* overlays = f.notePass != nullptr ? &f.notePass->overlays : nullptr;
    if (!AppSettings::instance().showLfoGenesis || o.creatingNote >= 0 || f.state.selectedLfoNote >= 0
        || (overlays != nullptr && overlays->lfoDialogOpen))
        return;
    const auto& v = f.view;
    std::vector<LfoRangeButton> wanted;
    // Selected points take precedence and give one candidate per run of them. Otherwise a single
    // selected note with fewer than three points offers its whole curve. The candidates are
    // filtered further down.
    if (f.selectedPoints != nullptr && !f.selectedPoints->empty())
    {
        // The selection holds one entry per point; the set reduces them to one id per note, so
        // that no run is added twice.
        std::set<int> ids;
        for (const auto& [id, index] : *f.selectedPoints)
            ids.insert (id);
        for (int id : ids)
            if (const auto* n = note (id); n != nullptr && !n->ghosted)
                for (const auto& [first, pastLast] : selectedPointRuns (*f.selectedPoints, id))
                    wanted.push_back ({ id, first, pastLast, {} });
    }
    else if (const auto* n = note (f.state.selection.primaryNoteId);
             n != nullptr && f.state.selection.noteIds.size() < 2 && !n->ghosted && n->pitchPoints.size() < 3)
        wanted.push_back ({ n->id, 0, (int) n->pitchPoints.size() - 1, {} });

    for (auto b : wanted)
    {
        const auto& n = *note (b.noteId);
        const auto& pts = n.pitchPoints;
        // An index outside the points falls back to the note's start or end. A note without points
        // arrives as 0 and -1 and gets the full 0..1; one with a single point gets the same time
        // twice and is skipped by the next test.
        const auto valid = [&] (int k) { return k >= 0 && k < (int) pts.size(); };
        const double tA = valid (b.first) ? pts[(size_t) b.first].time : 0.0;
        const double tB = valid (b.last) ? pts[(size_t) b.last].time : 1.0;
        if (tA >= tB)
            continue;
        // The comparison is strict, so ranges that just touch do not collide: an LFO from 0 to 0.5
        // still allows a button from 0.5 to 1.
        if (std::any_of (n.pitchLfos.begin(), n.pitchLfos.end(), [&] (const PitchLfo& l) { return l.startTime < tB && l.endTime > tA; }))
            continue;
        // The smallest y of 17 samples, that is the highest place of the curve within the range;
        // the button goes above it.
        float top = 1.0e9f;
        for (int k = 0; k <= 16; ++k)
            top = std::min (top, geo.yOf (n, evaluatePitchPoints (pts, tA + (tB - tA) * k / 16.0)));
        const float r = v.getRowHeight();
        // A negative line width means that the note uses the default width.
        const float lw = n.lineWidth < 0.0f ? geo.defaultLineWidth : n.lineWidth;
        float off = pts.empty() ? std::clamp (r * 0.3f, 10.0f, 18.0f) + std::max (r - 4.0f, 0.0f) * 0.5f
                                : std::max (r * 0.35f, 9.0f) + std::max (lw, 0.3f) * r * 0.5f;
        // At least 16 px of clearance. With rows of 20 px, a note without points gets 10 + 8 = 18,
        // while one with points and a line width of 0.3 gets 9 + 3 = 12, which is raised to 16.
        off = std::max (off, 16.0f);
        const float y = top - off;
        const float x0 = geo.noteX (n) + geo.noteW (n) * (float) tA, x1 = geo.noteX (n) + geo.noteW (n) * (float) tB;
        if (x1 - x0 < 14.0f || y < (float) v.noteAreaTop || x1 < (float) v.keyColumnWidth || x0 > (float) v.width)
            continue;
        b.box = { x0, y - 4.0f, x1 - x0, 8.0f };
        // The list's size before the push is the index this button is about to get. Skipped
        // candidates take no number, so the hovered index matches as long as the same buttons pass
        // the tests as in the draw it came from.
        const bool hovered = (int) o.rangeButtons.size() == o.hoveredRangeButton;
        o.rangeButtons.push_back (b);
        const float th = hovered ? 2.2f : 1.4f;
        g.saveState();
        g.reduceClipRegion (v.keyColumnWidth, 0, std::max (0, v.width - v.keyColumnWidth), v.height);
        if (hovered)
        {
            // The cast selects the 0..255 overload of withAlpha, where 51 is one fifth; the float
            // overload expects a fraction.
            g.setColour (amber.withAlpha ((juce::uint8) 51));
            g.drawLine (x0, y, x1, y, 6.0f);
        }
        g.setColour (juce::Colours::black.withAlpha (hovered ? 0.4f : 0.25f));
        g.drawLine (x0, y + 1.0f, x1, y + 1.0f, th);
        g.setColour (amber.withAlpha (hovered ? 0.95f : 0.4f));
        g.drawLine (x0, y, x1, y, th);
        // The end ticks are moved in by half their thickness so that they stay within x0..x1.
        g.drawLine (x0 + th / 2.0f, y, x0 + th / 2.0f, y + 5.0f, th);
        g.drawLine (x1 - th / 2.0f, y, x1 - th / 2.0f, y + 5.0f, th);
        g.restoreState();
    }
}

// Fills the area between the base curve and the peak of the LFO's swing, for the dragged or
// selected LFO alone. The result tells depthLine whether this tint lies beneath its line, which
// decides the line's colour.
bool Pass::region (const NoteData& n, int i)
{
    if (!draggedLfo (n, i) && !selectedLfo (n, i))
        return false;
    const auto& l = n.pitchLfos[(size_t) i];
    const auto& curve = baseCurve (n);
    juce::Path fill, base;
    std::vector<juce::Point<float>> lfoPts, basePts;
    for (int k = 0; k <= 48; ++k)
    {
        // Two time scales are in use: t runs over the note and reads the pitch curve, while k / 48
        // runs over the LFO itself and reads its depth envelope. For an LFO from 0.2 to 0.6, k =
        // 24 gives 0.4 on the note and 0.5 in the envelope.
        const double t = l.startTime + (l.endTime - l.startTime) * k / 48.0;
        const float x = geo.noteX (n) + geo.noteW (n) * (float) t;
        const double c = evaluatePitchPoints (curve, t);
        // An empty envelope means full depth. With a depth of 2 and an envelope of 0.5 the outline
        // lies 1 above the base pitch.
        const double d = l.depthPoints.empty() ? 1.0 : std::clamp (evaluateEnvelopeCurve (l.depthPoints, k / 48.0), 0.0, 1.0);
        basePts.push_back ({ x, geo.yOf (n, c) });
        lfoPts.push_back ({ x, geo.yOf (n, d * l.depth + c) });
    }
    // The outline runs forward along the LFO's points and back along the base in reverse; without
    // the reversal the shape would cross itself.
    fill.startNewSubPath (lfoPts.front());
    float top = 1.0e9f;
    for (const auto& p : lfoPts)
    {
        fill.lineTo (p);
        top = std::min (top, p.y);
    }
    for (auto it = basePts.rbegin(); it != basePts.rend(); ++it)
        fill.lineTo (*it);
    fill.closeSubPath();
    g.setColour (amber.withAlpha (0.06f));
    g.fillPath (fill);
    base.startNewSubPath (basePts.front());
    for (const auto& p : basePts)
        base.lineTo (p);
    dashed (g, base, 1.2f, amber.withAlpha (0.3f));
    // The start value of 1.0e9 survives when no sample gave a usable y, and then nothing is stored
    // for this LFO.
    if (top < 1.0e8f)
        o.regionTops[{ n.id, i }] = top;
    return true;
}

void Pass::depthLine (const NoteData& n, int i, bool regionDrawn)
{
    const auto span = geo.spanAnchor (n, i);
    if (!span || !isLfoEmphasised (f.state, o, f.selectedPoints, n, i))
        return;
    const auto& v = f.view;
    // The line is cut to the visible part with 2 px to spare, so its end edges stay on screen when
    // the LFO runs out of view.
    const float lo = std::max (span->x0, (float) v.keyColumnWidth + 2.0f), hi = std::min (span->x1, (float) v.width - 2.0f);
    if (hi - lo <= 2.0f)
        return;
    // Part 2 of a drag is the stem, which draws its own highlight, so it does not light up this
    // line.
    const bool active = (draggedLfo (n, i) && o.draggedPart != 2) || (o.hoveredDepthPoint >= 0 && o.hoveredLfoNote == n.id && o.hoveredLfoIndex == i);
    const float th = active ? 2.4f : 1.6f;
    const juce::Colour c = regionDrawn ? juce::Colour (0xFFFBCB4Fu) : amber;
    const auto& l = n.pitchLfos[(size_t) i];
    juce::Path p;
    if (l.depthPoints.empty())
    {
        p.startNewSubPath (lo, span->y);
        p.lineTo (hi, span->y);
    }
    else
    {
        // Samples outside the visible part are dropped. The path must begin at the first one kept,
        // and when none remain there is nothing to draw or take edges from.
        bool started = false;
        for (const auto& s : geo.depthLine (n, i))
            if (s.x >= lo && s.x <= hi)
            {
                if (!started)
                    p.startNewSubPath (s);
                else
                    p.lineTo (s);
                started = true;
            }
        if (!started)
            return;
    }
    if (active)
    {
        g.setColour (c.withAlpha (0.22f));
        g.strokePath (p, juce::PathStrokeType (6.0f));
    }
    // A copy moved down by 1.2 px forms the shadow and has to be drawn before the coloured line.
    juce::Path shifted (p);
    shifted.applyTransform (juce::AffineTransform::translation (0.0f, 1.2f));
    dashed (g, shifted, th, juce::Colours::black.withAlpha ((juce::uint8) 102));
    dashed (g, p, th, c.withAlpha ((juce::uint8) (active ? 255 : 204)));

    // End edges, down to just above the first and last depth points when those lie far below.
    const auto edge = [&] (float x, float lineY, int pointIndex) {
        // An edge is 6 px long unless its depth point lies more than 12 px below the line. With
        // the line at 100 and the point at 130 it runs down to 122, stopping 8 px short of the
        // point. The returned rectangle is 8 px wide and at least 8 px high, larger than the drawn
        // edge where that is short.
        float bottom = lineY + 6.0f;
        if (const auto pt = geo.depthPointPosition (n, i, pointIndex); pt && pt->y - lineY > 12.0f)
            bottom = pt->y - 8.0f;
        g.setColour (c.withAlpha ((juce::uint8) (active ? 255 : 204)));
        g.drawLine (x, lineY, x, bottom, th);
        return juce::Rectangle<float> (x - 4.0f, lineY, 8.0f, std::max (bottom - lineY, 8.0f));
    };
    // Taken from the path, not from the LFO's span, so the edges sit at the visible ends of a line
    // that was cut.
    const auto first = p.getPointAlongPath (0.0f), last = p.getPointAlongPath (p.getLength());
    const auto a = edge (first.x + th / 2.0f, first.y, 0);
    const auto b = edge (last.x - th / 2.0f, last.y, (int) l.depthPoints.size() - 1);
    // The state has room for one pair of edges, so just the selected LFO stores its own; other
    // emphasised LFOs are drawn without.
    if (selectedLfo (n, i))
    {
        o.startEdge = a;
        o.endEdge = b;
    }
}

void Pass::stem (const NoteData& n, int i)
{
    const auto s = geo.stemAnchor (n, i);
    if (!s)
        return;
    // Part 2 of a drag is the stem, and a drag of the second depth on this note highlights it too.
    const bool stemDragged = (o.draggedNote == n.id && o.draggedPart == 2) || o.secondDepthDragNote == n.id;
    const float th = stemDragged ? 2.4f : 1.6f;
    if (stemDragged)
    {
        g.setColour (accent2.withAlpha (0.22f));
        g.drawLine (s->x, s->top, s->x, s->bottom, 6.0f);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 102));
    g.drawLine (s->x + 1.2f, s->top, s->x + 1.2f, s->bottom, th);
    g.setColour (accent2.withAlpha (stemDragged ? 1.0f : 0.8f));
    g.drawLine (s->x, s->top, s->x, s->bottom, th);
    // The short bar across the top is lowered by half its thickness so that it ends flush with the
    // stem.
    g.drawLine (s->x - 5.0f, s->top + th / 2.0f, s->x + 5.0f, s->top + th / 2.0f, th);
    if (o.draggedNote == n.id && o.draggedPart == 2)
        labelBox (g, f.view, juce::String (n.pitchLfos[(size_t) i].cycles, 1) + " cyc", 13.0f, 14.0f, 20.0f, 4.0f, s->x + 9.0f * u,
                  s->top - 4.0f * u, 5.0f, accent2, u);
}

// Shows the greatest depth the LFO reaches while its depth is dragged or one of its depth or speed
// points is hovered. A stem drag is left out, as stem() shows the cycles then.
void Pass::depthLabel (const NoteData& n, int i)
{
    const bool show = (draggedLfo (n, i) && o.draggedPart != 2)
                      || (o.hoveredLfoNote == n.id && o.hoveredLfoIndex == i && (o.hoveredDepthPoint >= 0 || o.hoveredSpeedPoint >= 0));
    const auto span = geo.spanAnchor (n, i);
    if (!show || !span)
        return;
    const auto& l = n.pitchLfos[(size_t) i];
    double top = 1.0;
    if (!l.depthPoints.empty())
    {
        // Starts from 0 so that the highest envelope value decides: a depth of 2 with points at
        // 0.25 and 0.5 is labelled as 1. An envelope resting at 0 gives 0, while an empty one
        // counts as 1.
        top = 0.0;
        for (const auto& p : l.depthPoints)
            top = std::max (top, std::clamp (p.value, 0.0, 1.0));
    }
    labelBox (g, f.view, lfoDepthLabelText (l.depth * top, AppSettings::instance().pitchLabelsCents), 11.0f, 10.0f, 16.0f, 3.0f,
              span->x0 + 10.0f * u, span->y - 8.0f * u, 4.0f, amber, u);
}

void Pass::depthPoints (const NoteData& n, int i)
{
    if (!selectedLfo (n, i))
        return;
    const auto& l = n.pitchLfos[(size_t) i];
    const auto span = geo.spanAnchor (n, i);
    const float lfoW = span ? span->x1 - span->x0 : 0.0f, r = f.view.getRowHeight();
    const juce::Colour orange (0xFFF97316u);
    for (int k = 0; k < (int) l.depthPoints.size(); ++k)
    {
        const auto pos = geo.depthPointPosition (n, i, k);
        if (!pos)
            continue;
        const auto& pt = l.depthPoints[(size_t) k];
        // Handle offsets are fractions of the LFO's width, so they are left out when the LFO is
        // missing its span or is hardly a pixel wide.
        if (pt.hasHandles() && lfoW > 1.0f)
            for (int side : { -1, 1 })
            {
                // The first point has nothing before it and the last nothing after it, so those
                // two outer handles are not drawn.
                if ((side < 0 && k == 0) || (side > 0 && k + 1 == (int) l.depthPoints.size()))
                    continue;
                const double hx = side < 0 ? pt.handleInX : pt.handleOutX, hy = side < 0 ? pt.handleInY : pt.handleOutY;
                // Horizontally a handle is scaled by the LFO's width, vertically by depth and row
                // height. With an LFO 100 px wide, rows of 20 px and a depth of 2, a handle of
                // 0.25 and 0.5 ends 25 px to the right and 20 px up.
                const juce::Point<float> end (pos->x + (float) hx * lfoW, pos->y - r * (float) (l.depth * hy));
                juce::Path line;
                line.startNewSubPath (*pos);
                line.lineTo (end);
                // Dashes mark a point whose two handles are broken apart; joined handles get a
                // solid line.
                if (pt.handlesBroken)
                    dashed (g, line, 1.2f, orange, 4.0f, 3.0f);
                else
                {
                    g.setColour (orange);
                    g.strokePath (line, juce::PathStrokeType (1.2f));
                }
                const auto d = diamondPath (end, 4.0f);
                g.setColour (orange);
                g.fillPath (d);
                g.setColour (juce::Colours::black);
                g.strokePath (d, juce::PathStrokeType (1.0f));
            }
        const bool hovered = o.hoveredLfoNote == n.id && o.hoveredLfoIndex == i && o.hoveredDepthPoint == k;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawEllipse ({ pos->x - 5.0f, pos->y - 5.0f, 10.0f, 10.0f }, 2.2f);
        g.setColour (lightened (amber, hovered ? 1.0f / 1.5f : 1.0f / 1.2f));
        g.drawEllipse ({ pos->x - 4.0f, pos->y - 4.0f, 8.0f, 8.0f }, hovered ? 2.2f : 1.7f);
        g.setColour (juce::Colours::white);
        g.fillEllipse ({ pos->x - 1.5f, pos->y - 1.5f, 3.0f, 3.0f });
        if (hovered && !o.depthLabelSuppressed)
        {
            // The point's value is a share of the depth, so the product is in semitones, and times
            // 100 in cents.
            const double value = pt.value * l.depth;
            const auto text = AppSettings::instance().pitchLabelsCents ? formatSignedCents (value * 100.0) : juce::String (value, 2) + " st";
            labelBox (g, f.view, text, 13.0f, 14.0f, 20.0f, 4.0f, pos->x + 10.0f * u, pos->y - 26.0f * u, 5.0f, lightened (amber, 0.714286f), u);
        }
    }
}

// Draws one LFO, skipped entirely when its peak is outside the visible area. The region comes
// first because it lies under everything else and its result is needed by the depth line.
void Pass::lfoElements (const NoteData& n, int i)
{
    const auto& v = f.view;
    const auto peak = geo.peakAnchor (n, i);
    if (!peak || peak->x < (float) v.keyColumnWidth - 1.0f || peak->x > (float) v.width || peak->y < (float) v.noteAreaTop)
        return;
    const bool regionDrawn = region (n, i);
    // The speed panel first lays itself out, so the stem can keep below it.
    speedPanel (n, i);
    // From here on the geometry knows the panel's place. The pointer is reset at the end, so the
    // next LFO is not laid out around this one's panel.
    geo.openSpeedPanel = &o.speedPanel;
    depthLine (n, i, regionDrawn);
    stem (n, i);
    depthLabel (n, i);
    depthPoints (n, i);
    if (draggedLfo (n, i) || selectedLfo (n, i))
        chips (n, i);
    geo.openSpeedPanel = nullptr;
}
} // namespace

juce::String formatSignedCents (double cents)
{
    // Rounded to two decimals before the sign is chosen, so -0.004 reads as 0.00 without a minus,
    // while 12.5 reads as +12.50. The two escaped bytes are the cent sign in UTF-8.
    const double r = std::round (cents * 100.0) / 100.0;
    return (r > 0.0 ? "+" : (r < 0.0 ? "-" : "")) + juce::String (std::abs (r), 2) + juce::String (juce::CharPointer_UTF8 ("\xc2\xa2"));
}

void drawLfoDepthHandles (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.notePass == nullptr)
        return;
    auto& o = f.notePass->lfo;
    // Emptied on each draw, so a control that is not drawn this time leaves no stale rectangle
    // behind.
    o.speedPanel = o.leftLock = o.rightLock = o.shapeChip = o.upDownChip = o.startEdge = o.endEdge = {};
    // The speed panel belongs to the selected LFO; once the selection has moved to another note or
    // index, the panel's owner is forgotten.
    if (o.speedPanelNote != f.state.selectedLfoNote || o.speedPanelIndex != f.state.selectedLfoIndex)
        o.speedPanelNote = o.speedPanelIndex = -1;
    Pass pass { g, f, o, LfoGeometry { f.view, o, f.state.defaultLineWidthFraction }, juce::Colour (PianoColors::accent2()), f.uiScale };
    const float ppb = f.view.getPixelsPerBeat();
    if (ppb >= 8.0f)
        pass.badges();
    // Below 8 px per beat nothing is drawn, and the range buttons of the last draw are cleared
    // here because rangeButtons(), which does so otherwise, is not reached.
    if (ppb < 8.0f)
    {
        o.rangeButtons.clear();
        return;
    }
    // Runs before the controls are drawn, so they come out at full brightness on top of the
    // darkened area, and before the clip to the revealed span is set.
    pass.focusDimming();
    g.saveState();
    clipToRevealedSpan (g, f);
    pass.rangeButtons();
    // The selected notes and the edited LFO's note, in list order.
    std::vector<std::uint32_t> shown;
    selectedNoteIndexes (f, shown);
    if (f.state.selectedLfoNote >= 0)
    {
        // The edited LFO's note need not be among the selected ones. Appending it can break the
        // order or add it twice, so the list is sorted and duplicates are removed; otherwise its
        // translucent parts would be painted twice and look darker.
        f.model.timeIndex().appendIndexesOf (f.state.selectedLfoNote, shown);
        std::sort (shown.begin(), shown.end());
        shown.erase (std::unique (shown.begin(), shown.end()), shown.end());
    }
    for (const auto index : shown)
    {
        if (index >= f.model.localNotes.size())
            continue;
        const auto& n = f.model.localNotes[index];
        if (n.ghosted)
            continue;
        for (int i = 0; i < (int) n.pitchLfos.size(); ++i)
            pass.lfoElements (n, i);
    }
    g.restoreState();
}

} // namespace quillotone

/*
 * Paints a small map of the whole sequence in two forms, a docked strip and a floating window, and
 * records the rectangles of their controls. Both share one NavBarState held by the frame's
 * timeline: updateOverviewPitchRange settles which pitches to show, Mapping converts beats and
 * pitches to pixels, and the note, cue and viewport painters draw in that order. The strip keeps
 * its notes in a cached image and redraws it when its keys change, while the window draws them
 * afresh on each paint. The pitch range has to be updated before anything is mapped, since the
 * cache test and both maps read it. Scrolling by rows and the strip's button layout are separate
 * helpers that draw nothing.
 */
#include "pianoroll/paint/NavBar.h"

#include "ui/StyleFonts.h"
#include "model/CurveEvaluation.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/SoftwareCanvas.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// Works once per sequence version and returns at once after that, so the strip and the window can
// both call it in one frame. The result is kept within 0 to 127.
void updateOverviewPitchRange (NavBarState& s, const NoteSequence::NoteList& notes, std::uint64_t version, const RollView& v)
{
    if (s.rangeVersion == version)
        return;
    s.rangeVersion = version;
    if (notes.empty())
    {
        // With no notes the range comes from the rows in view, widened by two pitches at each end.
        const float scroll = v.scrollY, rows = v.getVisibleRows();
        if (v.foldedRowsActive)
        {
            // Pitch falls as the row position grows, so the bottom edge of the view gives the low
            // pitch and the top edge the high one.
            s.lowPitch = std::max (0, (int) std::floor (v.rowPositionToPitch (scroll + rows)) - 2);
            s.highPitch = std::min (127, (int) std::ceil (v.rowPositionToPitch (scroll)) + 2);
        }
        else
        {
            // Unfolded, row 0 is pitch 127, and the constants are 127 less or plus the two spare
            // pitches. A scroll of 40 with 30 rows in view gives 55 to 89.
            s.lowPitch = std::max (0, 125 - (int) (scroll + rows));
            s.highPitch = std::min (127, 129 - (int) scroll);
        }
        return;
    }
    // The bounds start crossed over. If no note narrows them they stay crossed, and the test below
    // falls back to the full range.
    int lo = 1 << 20, hi = -(1 << 20);
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        // Bends count towards the range, rounded outwards. Note 60 with offsets from -0.5 to 1.2
        // covers 59 to 62, which becomes 56 to 65 with the margin of three.
        const auto [mn, mx] = n.pitchOffsetRange();
        lo = std::min (lo, n.noteNumber + (int) std::floor (mn));
        hi = std::max (hi, n.noteNumber + (int) std::ceil (mx));
    }
    lo = std::max (lo, 0);
    hi = std::min (hi, 127);
    if (lo <= hi)
    {
        s.lowPitch = std::max (0, lo - 3);
        s.highPitch = std::min (127, hi + 3);
    }
    else
    {
        s.lowPitch = 0;
        s.highPitch = 127;
    }
}

namespace
{
// Linear map from beats and pitches to a rectangle, with beat b0 at the left edge and pitch lo in
// the bottom row. Fill it through make and use it only when that returns true.
struct Mapping
{
    juce::Rectangle<float> a;
    double b0 = 0.0;
    int lo = 0;
    float sx = 0.0f, sy = 0.0f;

    static bool make (Mapping& m, juce::Rectangle<float> a, double b0, double b1, int lo, int hi)
    {
        // Refuses a beat span near zero or an empty pitch range, either of which would make the
        // divisions below meaningless. The target is left untouched in that case.
        if (b1 - b0 < 0.01 || hi - lo + 1 < 1)
            return false;
        m = { a, b0, lo, (float) (a.getWidth() / (b1 - b0)), a.getHeight() / (float) (hi - lo + 1) };
        return true;
    }
    float x (double beat) const { return a.getX() + (float) (beat - b0) * sx; }
    // Gives the middle of a pitch's row, hence the half. In a rectangle 120 high showing 48 to 59
    // a row is 10 high, so pitch 48 lies 5 above the bottom.
    float pitchY (double pitch) const { return a.getBottom() - (float) (pitch - lo + 0.5) * sy; }
};

// The face every strip button shares; gives back the face's rectangle.
juce::Rectangle<float> drawNavButtonFace (juce::Graphics& g, juce::Colour accent, juce::Rectangle<float> r, bool highlighted)
{
    const float inset = std::min (0.12f * r.getHeight(), 2.0f);
    const auto b = r.reduced (inset);
    const float c = std::min (0.25f * b.getHeight(), 3.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (PianoColors::buttonColour (0xF00A0E18u, highlighted)), 0.0f, b.getY(),
                                             juce::Colour (PianoColors::buttonPressedColour (0xF0050810u)), 0.0f, b.getBottom(), false));
    g.fillRoundedRectangle (b, c);
    // A word of 0 means the theme sets no button colour and takes the light edge line. A bright
    // theme colour gets a dark line instead, so that the edge still shows.
    const auto buttonWord = PianoColors::currentTheme().buttonBg;
    g.setColour (juce::Colour (buttonWord != 0 && juce::Colour (buttonWord).getBrightness() > 0.5f ? 0x10000000u : 0x15FFFFFFu));
    // Shortened by the corner radius at both ends, so the straight line does not stick out over
    // the rounded corners.
    g.fillRect (juce::Rectangle<float> (b.getX() + c, b.getY(), std::max (0.0f, b.getWidth() - 2.0f * c), 1.0f));
    g.setColour (highlighted ? accent : juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.drawRoundedRectangle (b, c, 0.8f);
    return b;
}

// A labelled strip button; its label takes the accent while what it switches is on.
void drawNavTextButton (juce::Graphics& g, juce::Colour accent, juce::Rectangle<float> r, const char* label, bool on)
{
    const auto b = drawNavButtonFace (g, accent, r, on);
    g.setColour (on ? accent : juce::Colour (0xFF94A3B8u));
    g.setFont (juraSemiBoldFont (8.5f));
    g.drawText (label, b, juce::Justification::centred, false);
}
// The sign of e turns the chevron. For left it is negative, which puts the two outer points right
// of the centre and the tip left of it.
void drawNavArrowButton (juce::Graphics& g, juce::Colour accent, juce::Rectangle<float> r, bool left, bool highlighted)
{
    const auto b = drawNavButtonFace (g, accent, r, highlighted);
    const float cx = b.getCentreX(), cy = b.getCentreY(), a = std::min (0.28f * b.getHeight(), 4.0f), e = (left ? -a : a) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - e, cy - a);
    chevron.lineTo (cx + e, cy);
    chevron.lineTo (cx - e, cy + a);
    g.setColour (highlighted ? accent : juce::Colour (0xFFDBE4F0u));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Shades what lies outside the view, frames the view and marks the playhead; records the window.
void drawOverviewViewport (juce::Graphics& g, const RollFrame& f, NavBarState& s, juce::Rectangle<float> A, double b0, double b1,
                           int lo, int hi, bool popup)
{
    Mapping m;
    if (!Mapping::make (m, A, b0, b1, lo, hi))
        return;
    const auto& v = f.view;
    const juce::Colour accent (f.colours.accent);
    const float xs = m.x (v.scrollX);
    // The window is cut to the map, so a view scrolled past either end shows only the part that
    // overlaps.
    const float xa = std::max (A.getX(), xs), xb = std::min (A.getRight(), xs + v.getVisibleBeats() * m.sx);
    float ya = A.getY(), yb = A.getBottom();
    // The strip marks only the span of beats, at full height. The popup also works out which
    // pitches are in view.
    if (popup)
    {
        const float sc = v.scrollY, r = v.getVisibleRows();
        // scrollY counts rows down from pitch 127, while the map's top row is hi. With hi at 89
        // and a scroll of 40, 38 rows lie above the map and the window starts 2 rows down.
        float y0 = A.getY() + (sc - (127.0f - (float) hi)) * m.sy, height = r * m.sy;
        if (v.foldedRowsActive)
        {
            // Folded rows need not match pitches one to one, but the map stays linear in pitch.
            // Both edges are therefore converted to pitches, and the height is their difference.
            y0 = A.getY() + (float) (hi - v.rowPositionToPitch (sc)) * m.sy;
            height = (float) (v.rowPositionToPitch (sc) - v.rowPositionToPitch (sc + r)) * m.sy;
        }
        ya = std::max (A.getY(), y0);
        yb = std::min (A.getBottom(), y0 + height);
    }
    // Less than a pixel left after the cut counts as no window. An empty rectangle is stored so
    // that the one from an earlier paint does not linger.
    if (xb - xa < 1.0f || yb - ya < 1.0f)
    {
        s.viewWindow = {};
        return;
    }
    s.viewWindow = { xa, ya, xb - xa, yb - ya };
    g.saveState();
    g.reduceClipRegion (A.toNearestInt());
    g.setColour (juce::Colour (0x40000000u));
    const auto shade = [&] (juce::Rectangle<float> r) {
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            g.fillRect (r);
    };
    // The upper and lower bands span the full width, and the side bands only the window's height.
    // They must not overlap, because the shade is translucent and would darken twice.
    shade ({ A.getX(), A.getY(), A.getWidth(), ya - A.getY() });
    shade ({ A.getX(), yb, A.getWidth(), A.getBottom() - yb });
    shade ({ A.getX(), ya, xa - A.getX(), yb - ya });
    shade ({ xb, ya, A.getRight() - xb, yb - ya });
    g.setColour (accent.withAlpha ((juce::uint8) 0x14));
    g.fillRect (s.viewWindow);
    g.setColour (accent.withAlpha ((juce::uint8) 0xB2));
    g.drawRect (s.viewWindow, 1.0f);
    if (popup)
    {
        // The crosshair marks the centre of the view and is held at the map's edge when that
        // centre lies outside. Its arms start 1.5 from the centre, leaving the point itself clear.
        const double centreBeat = v.scrollX + v.getVisibleBeats() / 2.0;
        const double centrePitch = v.foldedRowsActive ? v.rowPositionToPitch (v.scrollY + v.getVisibleRows() / 2.0f)
                                                      : 127.0 - v.scrollY - v.getVisibleRows() / 2.0;
        const float cx = juce::jlimit (A.getX(), A.getRight(), m.x (centreBeat));
        const float cy = juce::jlimit (A.getY(), A.getBottom(), m.pitchY (centrePitch));
        const float L = std::min (0.3f * A.getHeight(), 5.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 0x80));
        g.drawLine (cx - 1.5f - L, cy, cx - 1.5f, cy, 1.0f);
        g.drawLine (cx + 1.5f, cy, cx + 1.5f + L, cy, 1.0f);
        g.drawLine (cx, cy - 1.5f - L, cx, cy - 1.5f, 1.0f);
        g.drawLine (cx, cy + 1.5f, cx, cy + 1.5f + L, 1.0f);
    }
    // Both ends of the beat range count as inside. The timeline is tested here because it supplies
    // the playhead colour.
    if (b0 <= f.playheadBeat && f.playheadBeat <= b1 && f.timeline != nullptr)
    {
        g.setColour (f.timeline->in.playheadColour.withAlpha ((juce::uint8) 0xCC));
        g.fillRect (juce::Rectangle<float> (std::floor (m.x (f.playheadBeat)), A.getY(), 1.0f, A.getHeight()));
    }
    g.restoreState();
}
} // namespace

// Draws into whatever rectangle it is given, so it serves both the strip's image, with its origin
// at zero, and the popup's place on the canvas. Ghosted notes are left out, as they are from the
// pitch range.
void renderOverviewNotes (juce::Graphics& g, juce::Rectangle<float> A, double b0, double b1, int lo, int hi,
                          const NoteSequence::NoteList& notes, juce::Colour accent)
{
    Mapping m;
    if (notes.empty() || !Mapping::make (m, A, b0, b1, lo, hi))
        return;
    g.saveState();
    g.reduceClipRegion (A.toNearestInt());
    for (const auto& n : notes)
    {
        if (n.ghosted)
            continue;
        // At least one pixel wide, so very short notes stay visible on a long canvas.
        const float x = m.x (n.startBeat), w = std::max ((float) n.lengthBeats * m.sx, 1.0f);
        if (x + w < A.getX() || x > A.getRight())
            continue;
        g.setColour (n.customColours ? juce::Colour (n.colourA).withAlpha ((juce::uint8) 0xBF) : accent.withAlpha ((juce::uint8) 0xA6));
        if (n.pitchPoints.empty())
        {
            // The bar starts at the top of its pitch row and fills 70 percent of it, leaving a gap
            // between neighbouring pitches unless the one-pixel minimum takes over.
            g.fillRect (juce::Rectangle<float> (x, A.getBottom() - (float) (n.noteNumber - lo + 1) * m.sy, w, std::max (0.7f * m.sy, 1.0f)));
            continue;
        }
        // About one segment per three pixels and no fewer than four: a width of 30 gives 10, a
        // width of 5 gives 4.
        const int segments = std::max (4, (int) (w / 3.0f));
        const auto& pts = n.pitchPoints;
        // From 32 points on, the curve is read by straight lines between neighbouring points in
        // one forward walk, instead of calling evaluatePitchPoints for each step.
        const bool dense = pts.size() >= 32;
        size_t j = 0;
        juce::Path p;
        for (int i = 0; i <= segments; ++i)
        {
            const double t = (double) i / segments;
            double value;
            if (!dense)
                value = evaluatePitchPoints (pts, t);
            else
            {
                // j is not reset between steps because t only grows. This needs the points to be
                // in time order.
                while (j + 1 < pts.size() && pts[j + 1].time <= t)
                    ++j;
                // At the last point k equals j, so the time difference is zero and the fraction
                // falls to 0, which holds the last value. Points sharing a time take the same path
                // and avoid a division by zero. Before the first point the clamp holds the first
                // value.
                const size_t k = std::min (j + 1, pts.size() - 1);
                const double dt = pts[k].time - pts[j].time;
                const double frac = dt <= 1e-9 ? 0.0 : std::clamp ((t - pts[j].time) / dt, 0.0, 1.0);
                value = pts[j].value + (pts[k].value - pts[j].value) * frac;
            }
            const juce::Point<float> at (x + w * (float) t, m.pitchY (n.noteNumber + value));
            if (i == 0)
                p.startNewSubPath (at);
            else
                p.lineTo (at);
        }
        g.strokePath (p, juce::PathStrokeType (std::max (0.5f * m.sy, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.restoreState();
}

// One step moves a tenth of the visible rows, so the feel is the same at any zoom. While following
// is set the call does nothing and the vertical position stays as it is.
void scrollRowsBy (RollView& v, float steps, bool following)
{
    if (following)
        return;
    const float r = 128.0f / v.zoomY;
    const float rows = (float) v.getRowCount();
    // The view may run a quarter of its height past either end. With 128 rows and a zoomY of 4, r
    // is 32, the limits are -8 and 104, and a step is 3.2 rows.
    float lower = -0.25f * r, upper = rows - r + 0.25f * r;
    // With few rows the limits cross, which jlimit does not accept. Their mean centres the rows:
    // 10 rows in a view of 32 give -8 and -14, so the scroll is fixed at -11, with 11 empty rows
    // above and below.
    if (upper < lower)
        lower = upper = (upper + lower) / 2.0f;
    v.scrollY = juce::jlimit (lower, upper, v.scrollY + 0.1f * r * steps);
}

namespace
{
juce::Colour cueColour (int i) noexcept { return triggerCueColour (i); }

void drawCueMarks (juce::Graphics& g, const RollFrame& f, juce::Rectangle<float> S, double T, bool popup)
{
    // Cues are marked in playback mode 1 alone. The length test guards the division by T below.
    if (f.timeline == nullptr || f.timeline->in.playbackMode != 1 || T <= 0.0)
        return;
    const float u = f.uiScale;
    for (const auto& c : f.timeline->in.cues)
    {
        if (!c.enabled)
            continue;
        // Cue beats are measured from the start of the map. On a canvas of 64 beats drawn 640
        // wide, beat 16 lies 160 from the left edge.
        const float x = S.getX() + (float) (c.beat * S.getWidth() / T);
        if (x < S.getX() || x > S.getRight())
            continue;
        const auto colour = cueColour (c.colorIndex);
        g.setColour (colour.withAlpha ((juce::uint8) (popup ? 0x80 : 0x99)));
        g.fillRect (juce::Rectangle<float> (std::floor (x), S.getY(), 1.0f, S.getHeight()));
        // The strip gets the bare line. The popup goes on to add a pill, sized to its label and
        // centred on the line, with the note name or a star.
        if (!popup)
            continue;
        const auto label = c.anyKey ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) : rollNoteName (c.note);
        const auto font = juraSemiBoldFont (8.0f);
        const float pw = textWidthWithMarks (label, font) + 6.0f * u;
        const juce::Rectangle<float> pill (x - pw / 2.0f, S.getY() + u, pw, 11.0f * u);
        g.setColour (colour.withAlpha ((juce::uint8) 0xB2));
        g.fillRoundedRectangle (pill, 2.5f * u);
        // The star of an any-key cue is a sign the faces lack.
        drawTextWithMarks (g, label, font, juce::Colours::black.withAlpha ((juce::uint8) 0xCC), pill, juce::Justification::centred);
    }
}
} // namespace

// Decides how many text buttons fit at the right of the strip. Buttons are given up before the map
// gets narrower than minMap, and drawNavBar gives a single place to the snap button, so the tuning
// one goes first.
NavStripLayout navStripLayout (float keyColumnWidth, float width)
{
    NavStripLayout l;
    // The 36 is two arrows of 18 each. A key column of 60 in a width of 400 leaves 304 to share
    // between map and buttons.
    const float room = width - keyColumnWidth - 36.0f; // the map between the arrows
    l.buttons = room >= 2.0f * NavStripLayout::buttonWidth + NavStripLayout::minMap ? 2
                : room >= NavStripLayout::buttonWidth + NavStripLayout::minMap  ? 1
                                                                                : 0;
    l.mapRight = width - (float) l.buttons * NavStripLayout::buttonWidth;
    return l;
}

// The docked mini-map: background, spinning corner icon, scroll arrows, the cached picture of every
// note, cue and host stop marks, and the view window.
void drawNavBar (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.timeline == nullptr)
        return;
    auto& s = f.timeline->nav;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, Y = (float) v.navBarHeight, N = (float) v.optionalRowHeight;
    const float fullWidth = (float) v.width;
    // The Tuning Snap and snap buttons close the strip on the right; the map and its arrows take the rest.
    const auto layout = navStripLayout (K, fullWidth);
    const float W = layout.mapRight;
    // These rectangles are stored before the early return below, so they follow the layout even on
    // a paint that does not touch the strip. A button that does not fit gets an empty rectangle,
    // which the drawing code tests later.
    s.bar = { K, Y, W - K, N };
    s.cornerIcon = { 0.0f, Y, K, N };
    s.undockButton = s.cornerIcon;
    constexpr float bw = NavStripLayout::buttonWidth;
    s.snapButton = layout.buttons >= 1 ? juce::Rectangle<float> (fullWidth - bw, Y, bw, N) : juce::Rectangle<float>();
    s.tuningSnapButton = layout.buttons >= 2 ? juce::Rectangle<float> (fullWidth - 2.0f * bw, Y, bw, N) : juce::Rectangle<float>();
    // Nothing is painted when the strip has no height or lies outside the area being repainted.
    if (N <= 0.0f || !g.getClipBounds().toFloat().intersects (juce::Rectangle<float> (K, Y, fullWidth - K, N).expanded (2.0f)))
        return;
    const juce::Colour accent (f.colours.accent);
    const auto word = ThemeRegistry::instance().getCurrent().navBar;
    const juce::Colour bg (word != 0 ? word : 0xFF080D18u);
    g.setColour (bg);
    g.fillRect (juce::Rectangle<float> (0.0f, Y, fullWidth, N));
    // The bottom line has to stand out from any theme: a bright background is darkened by a fifth,
    // a dark one is lightened.
    g.setColour (perceivedBrightnessOf (bg) > 0.5f ? juce::Colour ((juce::uint8) (bg.getRed() * 0.8f), (juce::uint8) (bg.getGreen() * 0.8f),
                                                                   (juce::uint8) (bg.getBlue() * 0.8f), bg.getAlpha())
                                                   : rollBrighter (bg, 0.9f).withAlpha ((juce::uint8) 0x99));
    g.fillRect (juce::Rectangle<float> (0.0f, std::floor (Y + N - 1.0f), fullWidth, 1.0f));

    // The corner icon turns a quarter per beat while playing.
    {
        const auto c = s.cornerIcon.getCentre();
        g.saveState();
        // The angle follows from the beat position alone, so no state is kept between frames: beat
        // 3 gives 270 degrees. When stopped, the icon stands upright.
        if (f.playing)
            g.addTransform (juce::AffineTransform::rotation ((float) (f.playheadBeat * juce::MathConstants<double>::halfPi), c.x, c.y));
        g.setColour (accent.withAlpha ((juce::uint8) 0xB2));
        for (float dx : { -1.0f, 1.0f })
            for (float dy : { -1.0f, 1.0f })
                g.drawLine (c.x + dx * 1.5f, c.y + dy * 1.5f, c.x + dx * 5.5f, c.y + dy * 5.5f, 1.2f);
        g.drawRect (juce::Rectangle<float> (c.x - 2.5f, c.y - 2.5f, 5.0f, 5.0f), 0.8f);
        g.restoreState();
    }

    s.leftArrow = { K, Y, 18.0f, N };
    s.rightArrow = { W - 18.0f, Y, 18.0f, N };
    drawNavArrowButton (g, accent, s.leftArrow, true, s.hoveredArrow == -1);
    drawNavArrowButton (g, accent, s.rightArrow, false, s.hoveredArrow == 1);
    if (!s.tuningSnapButton.isEmpty())
        drawNavTextButton (g, accent, s.tuningSnapButton, "TUNE", f.state.tuningSnapOn);
    // One button stands for both snaps and lights up when either is on.
    if (!s.snapButton.isEmpty())
        drawNavTextButton (g, accent, s.snapButton, "SNAP", f.state.timeSnapOn || f.state.pitchSnapOn);

    // The map area lies between the two arrows, one pixel in from the top and bottom of the strip.
    const juce::Rectangle<float> S (K + 18.0f, Y + 1.0f, W - K - 36.0f, N - 2.0f);
    const double T = v.canvasLengthBeats;
    const auto& notes = f.model.localNotes;
    const auto version = f.model.seenSequenceVersion;
    // Has to run before the cache test below, which compares the stored picture with the range set
    // here.
    updateOverviewPitchRange (s, notes, version, v);

    // The picture: at once for size, range, canvas or accent changes; note edits at most every 250 ms.
    const int pw = std::max (1, (int) std::ceil (S.getWidth())), ph = std::max (1, (int) std::ceil (S.getHeight()));
    const bool sizeChanged = !s.picture.isValid() || s.picture.getWidth() != pw || s.picture.getHeight() != ph;
    const bool keysChanged = sizeChanged || s.pictureLow != s.lowPitch || s.pictureHigh != s.highPitch || s.pictureCanvas != T
                             || s.pictureAccent != accent.getARGB();
    const double now = (double) f.nowMs;
    // An edit 100 ms after the last render leaves the old picture in place until a paint at 250 ms
    // or later. An edit that changes the pitch range is drawn at once, because the range is one of
    // the keys.
    if (keysChanged || (s.pictureVersion != version && now - s.renderedAtMs >= 250.0))
    {
        // The image is allocated anew only for a new size. Otherwise it is wiped and reused, since
        // notes drawn over the old ones would leave deleted notes visible.
        if (sizeChanged)
            s.picture = juce::Image (juce::Image::ARGB, pw, ph, true);
        else
            s.picture.clear (s.picture.getBounds());
        {
            // The inner block ends this drawing context before the picture is copied to the frame.
            juce::Graphics pg (s.picture);
            renderOverviewNotes (pg, { 0.0f, 0.0f, (float) pw, (float) ph }, 0.0, T, s.lowPitch, s.highPitch, notes, accent);
        }
        // Every value tested above has to be stored here. A key left out would count as changed on
        // each paint and defeat the cache.
        s.pictureVersion = version;
        s.pictureLow = s.lowPitch;
        s.pictureHigh = s.highPitch;
        s.pictureCanvas = T;
        s.pictureAccent = accent.getARGB();
        s.renderedAtMs = now;
        ++s.renders;
    }
    // Straight onto the frame's pixels where they can be reached: the framework's image draw makes
    // an edge table of the whole strip every frame the bar repaints.
    if (!softwarecanvas::blitImage (g, s.picture, juce::AffineTransform::translation ((float) (int) S.getX(), (float) (int) S.getY())))
        g.drawImageAt (s.picture, (int) S.getX(), (int) S.getY());

    drawCueMarks (g, f, S, T, false);
    const auto& in = f.timeline->in;
    // The host's stop position is marked only while the roll is stopped, the setting is on, and a
    // host rather than the standalone app supplies a valid position.
    if (!f.playing && AppSettings::instance().showStopLine2 && in.hasProcessor && !in.standalone && in.hostStopValid && T > 0.0)
    {
        // Host beats count from the start of the song, roll beats from startBar, which is 1-based.
        // With startBar 5 and 4 beats per bar, 16 is subtracted, so a host stop at 18 lands on
        // roll beat 2.
        const double b = in.hostStopBeat - v.beatsPerBar() * (f.state.startBar - 1.0);
        if (b >= 0.0 && b <= T)
        {
            const float x = S.getX() + (float) (b / T) * S.getWidth();
            const float dashes[] = { 3.0f, 3.0f };
            g.setColour (in.playheadColour.withAlpha ((juce::uint8) 0x8C));
            g.drawDashedLine ({ x, S.getY(), x, S.getBottom() }, dashes, 2, 1.2f);
        }
    }
    drawOverviewViewport (g, f, s, S, 0.0, T, s.lowPitch, s.highPitch, false);
}

// The floating "Navigation" window: title, grip, DOCK button, the overview with the view's pitch
// window and crosshair, cue labels and the resize grip.
void drawNavPopup (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.timeline == nullptr)
        return;
    auto& s = f.timeline->nav;
    const auto& v = f.view;
    const float u = f.uiScale, W = (float) v.width, H = (float) v.height;
    // A reference, so the position corrected below is kept in the shared state and not just used
    // for this paint.
    auto& P = s.popupBounds;
    // Leaves 52 scaled units free at the right: a popup 300 wide in a width of 800 can go no
    // further than 448 at scale 1. The outer maximum makes the left edge win when there is too
    // little room, and the next line does the same for the top.
    P.setX (std::max (0.0f, std::min (P.getX(), W - P.getWidth() - 52.0f * u)));
    P.setY (std::max (0.0f, std::min (P.getY(), H - P.getHeight())));
    const juce::Colour accent (f.colours.accent);

    g.setColour (juce::Colour (0xF0080D18u));
    g.fillRoundedRectangle (P, 8.0f);
    g.setColour (juce::Colour (0xFF1E293Bu));
    g.drawRoundedRectangle (P, 8.0f, 1.0f);
    // The accent line starts and ends 8 in, matching the corner radius, so it needs a window wider
    // than 16.
    if (P.getWidth() > 16.0f)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0x4C));
        g.fillRect (juce::Rectangle<float> (P.getX() + 8.0f, std::floor (P.getY() + 1.0f), P.getWidth() - 16.0f, 1.0f));
    }
    const float ty = P.getY() + 2.0f * u;
    const auto titleFont = juraSemiBoldFont (11.0f);
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText ("Navigation", juce::Rectangle<int> ((int) (P.getX() + 10.0f * u), (int) ty,
                                                    (int) std::ceil (titleFont.getStringWidthFloat ("Navigation") + 4.0f * u), (int) (22.0f * u)),
                juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0x40FFFFFFu));
    // Three columns 6 apart with dots 2.5 wide measure 14.5, so starting 7.25 left of the middle
    // centres the grip.
    for (int col = 0; col < 3; ++col)
        for (float row : { 5.0f, 10.0f })
            g.fillEllipse (P.getX() + P.getWidth() / 2.0f - 7.25f * u + (float) col * 6.0f * u, ty + row * u, 2.5f * u, 2.5f * u);

    s.dockButton = { P.getRight() - 56.0f * u, ty + 3.0f * u, 50.0f * u, 16.0f * u };
    g.setColour (accent.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (s.dockButton, 3.0f * u);
    g.setColour (accent);
    g.drawRoundedRectangle (s.dockButton, 3.0f * u, 0.8f);
    g.setFont (juraSemiBoldFont (9.0f));
    g.drawText ("DOCK", s.dockButton, juce::Justification::centred, false);

    // The title row takes the top 24 units, which leaves 2 below the map and 6 at each side.
    s.overviewArea = { P.getX() + 6.0f * u, P.getY() + 24.0f * u, P.getWidth() - 12.0f * u, P.getHeight() - 26.0f * u };
    const auto O = s.overviewArea;
    g.setColour (juce::Colour (0xFF0A0F1Au));
    g.fillRoundedRectangle (O, 4.0f);
    g.setColour (juce::Colour (0xFF1A2438u));
    g.drawRoundedRectangle (O, 4.0f, 0.6f);

    const double T = v.canvasLengthBeats;
    updateOverviewPitchRange (s, f.model.localNotes, f.model.seenSequenceVersion, v);
    // The popup shows two more pitches at each end than the strip. The widening stays local,
    // because changing the shared range would also invalidate the strip's picture.
    const int lo = std::max (0, s.lowPitch - 2), hi = std::min (127, s.highPitch + 2);
    renderOverviewNotes (g, O, 0.0, T, lo, hi, f.model.localNotes, accent);
    drawCueMarks (g, f, O, T, true);
    // Drawn last so that the shade and the frame lie over the notes and cue marks. It gets the
    // same widened range as the notes, or the window would not line up with them.
    drawOverviewViewport (g, f, s, O, 0.0, T, lo, hi, true);

    s.popupButtonA = s.popupButtonB = {};
    // The resize grip is a square of side z set 2 in from the lower right corner. As d grows the
    // diagonals get shorter and move towards that corner.
    const float z = std::min (10.0f * u, 12.0f), ox = P.getRight() - z - 2.0f, oy = P.getBottom() - z - 2.0f;
    g.setColour (juce::Colour (0x40FFFFFFu));
    for (float d : { 0.0f, 0.3f * z, 0.6f * z })
        g.drawLine (ox + d, oy + z, ox + z, oy + d, 0.8f);
}

} // namespace quillotone

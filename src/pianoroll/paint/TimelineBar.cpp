/*
 * Paints the foot of the ruler and the marks that cross from it into the note area, later steps
 * covering earlier ones. The frame's TimelinePaint is input and output at once: the transport copy
 * and the queued ticks are read from it, and the rectangles of the time range's controls are
 * written back as they are painted. The helpers take the same geometry from the frame's view: K
 * and W bound the time axis in x, T is where ruler and notes meet, H is the bottom, and the ruler
 * fills the R pixels above T. Nothing is added to the hit zones, and a frame without a
 * TimelinePaint draws nothing.
 */
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/TimelinePaint.h"

#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace
{
const juce::Colour red (0xFFEF4444u), lightRed (0xFFF87171u);

// Each channel is multiplied by about 1/1.3 and truncated, so red 239 gives 183. Alpha passes
// through unchanged; the cue outline sets its own afterwards.
juce::Colour scaledDark (juce::Colour c) noexcept
{
    const auto k = [] (juce::uint8 v) { return (juce::uint8) (v * 0.7692308f); };
    return juce::Colour (k (c.getRed()), k (c.getGreen()), k (c.getBlue()), c.getAlpha());
}

// The marker is a triangle whose tip touches T, with a faint line below it down to H. A beat
// outside K to W draws nothing at all, so the marker vanishes at the edge and is not pinned there.
void drawPasteCursor (juce::Graphics& g, const RollFrame& f, const TransportPaint& in)
{
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    const float x = v.beatToX (f.state.playMarkerBeat);
    if (x < K || x > W)
        return;
    // The triangle grows far more slowly than the playhead: width 2 gives s = 1 (8 px wide, 7 px
    // high), width 4 gives only s = 1.3.
    const float w = in.playheadWidth, s = (w - 1.0f) * 0.15f + 0.85f;
    juce::Path tri;
    tri.addTriangle (x - 4.0f * s, T - 7.0f * s, x + 4.0f * s, T - 7.0f * s, x, T);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (tri, juce::AffineTransform::translation (1.0f, 1.0f));
    const bool dragged = f.state.playMarkerDragged;
    g.setColour (dragged ? rollBrighter (in.playheadColour, 0.3f) : in.playheadColour);
    g.fillPath (tri);
    // Half the playhead's width but never under one pixel: width 4 gives 2, widths of 2 and less
    // give 1.
    const float lw = std::max (0.5f * w, 1.0f);
    g.setColour (in.playheadColour.withAlpha (dragged ? 0.3f : 0.1f));
    g.fillRect (juce::Rectangle<float> (x - lw / 2.0f, T, lw, H - T));
}

void drawTimeRange (juce::Graphics& g, const RollFrame& f, TimelinePaint& t)
{
    // Emptied before any return, so a range that is inactive, reversed or scrolled away leaves no
    // control rectangle from an earlier paint.
    t.rangeClearButton = t.rangeStartHandle = t.rangeEndHandle = {};
    const auto& range = f.state.rulerRange;
    if (!range.active || range.end <= range.start)
        return;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    const float R = (float) v.timelineHeight, k = f.uiScale;
    // Only the fill, the edge lines and the clear button use these clipped edges. With K = 60, a
    // range running from x = 20 to 200 is filled from 60 to 200; one wholly outside the view gives
    // xs >= xe and stops here.
    const float xs = std::max (K, v.beatToX (range.start)), xe = std::min (W, v.beatToX (range.end));
    if (xs >= xe)
        return;
    g.setColour (red.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (xs, T - R, xe - xs, R));
    g.setColour (red.withAlpha (0.06f));
    g.fillRect (juce::Rectangle<float> (xs, T, xe - xs, H - T));
    g.setColour (red.withAlpha (0.5f));
    // Floored so that the line fills one whole component pixel and is not smeared over two. An
    // edge beyond the view has its line at the clipped position, the border of the view.
    g.fillRect (juce::Rectangle<float> (std::floor (xs), T - R, 1.0f, H - T + R));
    g.fillRect (juce::Rectangle<float> (std::floor (xe), T - R, 1.0f, H - T + R));

    // Edge handles: flags pointing outwards, tips on the edge's x.
    const float s = std::min (R - 4.0f, 11.0f * k), hw = 7.0f * k, y0 = T - 1.0f, yt = y0 - s;
    // The handles go by the unclipped beats, unlike the fill: an edge scrolled out of view gets no
    // flag and its rectangle stays empty. d turns the start's flag left and the end's right.
    for (int i = 0; i < 2; ++i)
    {
        const double beat = i == 0 ? range.start : range.end;
        const float x = v.beatToX (beat), d = i == 0 ? -1.0f : 1.0f;
        auto& rect = i == 0 ? t.rangeStartHandle : t.rangeEndHandle;
        if (x < K || x > W)
            continue;
        // The rectangle is centred on the edge although the flag lies on one side of it, so both
        // sides of the line belong to the handle. At scale 1 that is 20 px: 7 px each way and 3 px
        // of margin.
        rect = { x - hw - 3.0f, yt - 2.0f, 2.0f * hw + 6.0f, s + 4.0f };
        // During a drag the moving edge is the one away from the anchor, whatever is hovered: with
        // anchor 4 and a range of 4 to 7 the end lights up. The tolerance absorbs rounding in the
        // beats.
        const bool hot = range.dragging ? std::abs (beat - range.anchor) > 1e-9 : range.hoveredHandle == i;
        juce::Path flag;
        flag.addTriangle (x, yt, x + d * hw, yt + s / 2.0f, x, y0);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (flag, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (hot ? lightRed : red.withAlpha ((juce::uint8) 0xE0));
        g.fillPath (flag);
        g.setColour (juce::Colours::white.withAlpha (hot ? 0.7f : 0.4f));
        g.drawLine (x, yt, x + d * hw, yt + s / 2.0f, 1.0f);
    }

    // The clear button, when the selection leaves room for it.
    const float b = std::min (12.0f * k, R - 4.0f);
    // Measured on the visible width: a 12 px button needs more than 30 px of range in view.
    // Otherwise its rectangle stays empty as reset above.
    if (xe - xs <= 2.5f * b)
        return;
    t.rangeClearButton = { xe - b - 2.0f, T - R + 2.0f, b, b };
    // Worked out from this paint's pointer and this paint's rectangle, so the highlight follows a
    // button that moved under a still pointer.
    const bool hovered = t.rangeClearButton.contains (t.in.mouse);
    g.setColour (red.withAlpha ((juce::uint8) (hovered ? 0xFF : 0xB0)));
    g.fillRoundedRectangle (t.rangeClearButton, 2.0f);
    const auto cross = t.rangeClearButton.reduced (std::min (0.3f * b, b / 2.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0xFF : 0xE6)));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.4f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.4f);
}
// In TRIGGER playback: the selected cue's span with its loop-back mark and name pill, then every
// cue's diamond, guide and number.
void drawTriggerCues (juce::Graphics& g, const RollFrame& f, const TransportPaint& in)
{
    // With the dialog open its working list is drawn, disabled cues included, and one cue may be
    // selected. With it closed the processor's list is drawn dimmed and sel is -1, so the span
    // below belongs to the dialog alone.
    if (in.playbackMode != 1)
        return;
    const bool dialog = in.triggerDialogOpen;
    const auto& cues = dialog ? in.dialogCues : in.cues;
    const int sel = dialog ? in.dialogSelected : -1;
    const bool dim = !dialog;
    if (!dialog && (!in.hasProcessor || cues.empty()))
        return;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    const float R = (float) v.timelineHeight, u = f.uiScale;

    // Covers both no selection (-1) and an index past the end of the list.
    if (sel >= 0 && sel < (int) cues.size())
    {
        const auto& cue = cues[(size_t) sel];
        const auto c = triggerSlotColour (cue.colorIndex);
        const float xs = std::max (K, v.beatToX (cue.beat));
        // An end of zero or less means the cue is open-ended and its span runs to the end of the
        // canvas.
        const double end = cue.endBeat > 0.0 ? cue.endBeat : (double) v.canvasLengthBeats;
        const float xe = std::min (W, v.beatToX (end));
        if (xe > xs)
        {
            g.setColour (c.withAlpha (0.18f));
            g.fillRect (juce::Rectangle<float> (xs, T - R, xe - xs, R));
            g.setColour (c.withAlpha (0.04f));
            g.fillRect (juce::Rectangle<float> (xs, T, xe - xs, H - T));
            g.setColour (c.withAlpha (0.6f));
            g.fillRect (juce::Rectangle<float> (std::floor (xs), T - R, 1.0f, H - T + R));
            g.fillRect (juce::Rectangle<float> (std::floor (xe), T - R, 1.0f, H - T + R));
            const float xl = v.beatToX (cue.loopBack);
            // A negative loopBack means there is none. The mark must lie after the cue's start and
            // strictly inside the view; it is left out when scrolled away, not moved to the
            // border.
            if (cue.loopBack >= 0.0 && cue.loopBack > cue.beat && K < xl && xl < W)
            {
                g.setColour (c.withAlpha (0.45f));
                // Dashes of 4 px every 8 px, the last one cut at the bottom: with H = 403 the dash
                // starting at 400 is 3 px long.
                for (float y = T - R; y < H; y += 8.0f)
                    g.fillRect (juce::Rectangle<float> (std::floor (xl), y, 1.0f, std::min (y + 4.0f, H) - y));
                const float h = std::min (R - 4.0f, 11.0f * u);
                const juce::String arrow (juce::CharPointer_UTF8 ("â©"));
                const auto font = juraSemiBoldFont (std::min ((h - 3.0f) / u, 8.0f));
                const float pw = std::max (font.getStringWidthFloat (arrow) + 6.0f * u, 14.0f * u);
                const juce::Rectangle<float> pill (xl - pw / 2.0f, T - h - 1.0f, pw, h);
                g.setColour (c.withAlpha (0.6f));
                g.fillRoundedRectangle (pill, 2.5f);
                g.setColour (juce::Colours::black.withAlpha (0.85f));
                g.setFont (font);
                g.drawText (arrow, pill.toNearestInt(), juce::Justification::centred, true);
            }
            const auto text = cuePillText (cue.name, sel);
            const float h = std::min (R - 4.0f, 13.0f * u);
            const auto font = juraSemiBoldFont (std::min ((h - 4.0f) / u, 9.0f));
            const float pw = font.getStringWidthFloat (text) + 8.0f * u;
            // Centred on the visible part of the span, so the name stays in view while a long span
            // scrolls. The width follows the text alone, so on a short span the pill reaches past
            // both edges.
            const juce::Rectangle<float> pill ((xs + xe) / 2.0f - pw / 2.0f, T - R + 2.0f, pw, h);
            g.setColour (c.withAlpha (0.7f));
            g.fillRoundedRectangle (pill, 3.0f * u);
            g.setColour (juce::Colours::black.withAlpha (0.85f));
            g.setFont (font);
            g.drawText (text, juce::Rectangle<int>::leftTopRightBottom ((int) pill.getX(), (int) pill.getY(), (int) pill.getRight(), (int) pill.getBottom()),
                        juce::Justification::centred, true);
        }
    }

    for (int i = 0; i < (int) cues.size(); ++i)
    {
        const auto& cue = cues[(size_t) i];
        // Skipping does not renumber: i still counts the hidden cue, so with the second of three
        // disabled the diamonds read 1 and 3.
        if (dim && !cue.enabled)
            continue;
        const float x = v.beatToX (cue.beat);
        if (x < K || x > W)
            continue;
        const float a = dim ? 0.35f : 1.0f;
        const bool selected = i == sel && dialog;
        auto colour = cue.enabled ? triggerSlotColour (cue.colorIndex) : juce::Colour (0xFF475569u);
        const float z = selected ? 7.0f : 5.0f;
        if (selected && cue.enabled)
            colour = rollBrighter (colour, 0.3f);
        // Places the lower tip one pixel above T: with z = 5 the centre is at T - 6 and the tips
        // at T - 11 and T - 1.
        const float yc = T - z - 1.0f;
        juce::Path diamond;
        // Left and right halves that share the vertical axis. Both are closed outlines, so the
        // stroke below also runs down the middle of the diamond.
        diamond.addTriangle (x, yc - z, x - z, yc, x, yc + z);
        diamond.addTriangle (x, yc - z, x + z, yc, x, yc + z);
        g.setColour (colour.withAlpha (0.9f * a));
        g.fillPath (diamond);
        g.setColour (scaledDark (colour).withAlpha (0.7f * a));
        g.strokePath (diamond, juce::PathStrokeType (0.8f));
        // The selected cue's span already has a solid line at its start, so the dashed guide is
        // for the others.
        if (!selected)
        {
            g.setColour (colour.withAlpha (dim ? 0.07f : 0.15f));
            for (float y = T; y < H; y += 10.0f)
                g.fillRect (juce::Rectangle<float> (std::floor (x), y, 1.0f, std::min (5.0f, H - y)));
        }
        // The room between the diamond's top and the ruler's top is R - 2z - 2. At scale 1 with z
        // = 5, a 30 px ruler leaves 18 and the height is capped at 10; when the room is under 8
        // the floor of 8 wins.
        const float lh = juce::jlimit (8.0f, 10.0f * u, yc - z - 1.0f - (T - R));
        const auto font = juraSemiBoldFont (std::min (lh / u, 8.0f));
        const juce::String number (i + 1);
        const float lw = std::max (font.getStringWidthFloat (number) + 6.0f, 12.0f);
        g.setColour (colour.withAlpha (a));
        g.setFont (font);
        g.drawText (number, juce::Rectangle<int> ((int) (x - lw / 2.0f), (int) (yc - z - lh - 1.0f), (int) lw, (int) lh),
                    juce::Justification::centred, true);
    }
}
} // namespace

// The index counts from zero: an empty name at index 2 reads "Trigger 3".
juce::String cuePillText (const juce::String& name, int index)
{
    return name.isNotEmpty() ? name : "Trigger " + juce::String (index + 1);
}

// The band along the ruler's foot, the ruler's ticks, the scrub line, the paste cursor and the
// time-range selection with its handles and clear button.
void drawTimelineBar (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    if (f.timeline == nullptr)
        return;
    auto& t = *f.timeline;
    const auto& v = f.view;
    const float K = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, H = (float) v.height;
    g.setColour (juce::Colour (f.colours.rulerBg));
    g.fillRect (juce::Rectangle<float> (K, T - 6.0f, W - K, 6.0f));
    g.setColour (juce::Colour (0xFF1E293Bu).withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (K, std::floor (T - 6.0f), W - K, 1.0f));
    // The ticks must be queued before this runs, and they are only read here, not cleared. They
    // come after the band so that it does not cover their feet.
    for (const auto& tick : t.rulerTicks)
    {
        g.setColour (juce::Colour (tick.colour));
        g.fillRect (juce::Rectangle<float> (tick.x, tick.yTop, 1.0f, tick.yBottom - tick.yTop));
    }
    if (t.in.scrubActive && t.in.scrubX >= K)
    {
        g.setColour (juce::Colour (f.colours.accent).withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (t.in.scrubX - 0.75f, T, 1.5f, H - T));
    }
    drawPasteCursor (g, f, t.in);
    // Takes the whole TimelinePaint because it writes the control rectangles back; the helpers on
    // either side only read the transport part.
    drawTimeRange (g, f, t);
    drawTriggerCues (g, f, t.in);
}

} // namespace quillotone

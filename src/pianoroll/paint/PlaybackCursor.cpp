/*
 * Paints the transport over the note grid: the playhead or the trigger slots' cursors, the start
 * line and the stop lines. While playing, each active slot's transport beat is turned into a beat
 * of the sketch, and the ordinary cursor is drawn when no slot cursor was. The timeline object
 * carries the last playhead beat from one paint to the next, so the first paint after a stop can
 * turn it into the standalone stop line.
 */
#include "pianoroll/paint/DrawingPrimitives.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/core/RollSettings.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

// Writes local only when it returns true. Before the slot's start there is no cursor, and a length
// of 0 or less means the slot runs on without an end.
bool triggerCursorBeat (const TriggerSlotView& s, double b, bool slotLoop, double& local) noexcept
{
    const double x0 = b - s.start;
    if (x0 < 0.0)
        return false;
    const double L = s.length;
    if (x0 < L || L <= 0.0)
    {
        local = s.offset + x0;
        return true;
    }
    if (!slotLoop)
        return false;
    // A loop start at or past the length leaves nothing to repeat, so the whole slot loops
    // instead; this also keeps the fmod divisor above 0.
    double ls = s.loopStart, y = L - ls;
    if (y <= 0.0)
    {
        y = L;
        ls = 0.0;
    }
    // With start 4, offset 0, length 4 and loop start 1, beat 9.5 gives r = 1.5 and local 2.5. At
    // beat 11.05 r is 0.05, below 0.08, so the cursor is held at 3.9999, the end of the pass, for
    // a moment before it jumps back.
    const double r = std::fmod (x0 - L, y);
    local = r < 0.08 ? s.offset + L - 0.0001 : s.offset + ls + r;
    return true;
}

juce::Colour triggerSlotColour (int cue) noexcept
{
    static const juce::uint32 colours[8] = { 0xFF22D3EE, 0xFFF59E0B, 0xFFA78BFA, 0xFF34D399,
                                              0xFFF472B6, 0xFF60A5FA, 0xFFFBBF24, 0xFFFB923C };
    // The second modulo brings negative cues into range: -1, the default cue, gives colour 7.
    return juce::Colour (colours[((cue % 8) + 8) % 8]);
}

namespace
{
// The small downward triangle whose tip sits on the ruler's foot, or the user's picture there.
void drawPlayheadHead (juce::Graphics& g, const RollView& v, PlayheadSkin& skin, float x, juce::Colour c, float hw, float h,
                       float alpha)
{
    const float R = (float) v.noteAreaTop;
    if (skin.hasPicture())
    {
        const auto& settings = AppSettings::instance();
        const auto [pw, ph] = skin.getFittedSize (settings.playheadImageSize);
        // The anchors are fractions of the picture's size: 0.5 and 0 centre it on the cursor with
        // its top edge on the ruler's foot.
        const juce::Rectangle<float> dest (x - pw * settings.playheadImageAnchorX, R - ph * settings.playheadImageAnchorY, pw, ph);
        skin.draw (g, dest, settings.playheadImageTint, c, alpha);
        return;
    }
    juce::Path head;
    head.addTriangle (x - hw, R - h, x + hw, R - h, x, R);
    g.setColour (c.withMultipliedAlpha (alpha));
    g.fillPath (head);
}

void drawStopLineAt (juce::Graphics& g, const RollView& v, float x, const TransportPaint& in)
{
    const float T = (float) v.noteAreaTop;
    g.setColour (in.playheadColour.withAlpha ((juce::uint8) 0x4C));
    const float dashes[] = { 5.0f, 4.0f };
    g.drawDashedLine ({ x, T, x, (float) v.height }, dashes, 2, std::max (0.75f * in.playheadWidth, 1.0f));
}

bool withinNotes (const RollView& v, float x)
{
    const auto a = v.getNoteArea();
    return x >= a[0] && x <= a[0] + a[2];
}

void drawHostStopLine (juce::Graphics& g, const RollFrame& f, const TransportPaint& in)
{
    if (!AppSettings::instance().showStopLine2 || !in.hasProcessor || in.standalone || !in.hostStopValid)
        return;
    const auto& v = f.view;
    // Host beats count from the song's start, so the bars before the sketch's start bar come off:
    // with startBar 3 and 4 beats per bar, host beat 10 becomes 2.
    const double s = in.hostStopBeat - v.beatsPerBar() * (f.state.startBar - 1.0);
    if (s < 0.0 || s > v.canvasLengthBeats)
        return;
    const float x = v.beatToX (s);
    if (withinNotes (v, x))
        drawStopLineAt (g, v, x, in);
}
} // namespace

// The playhead (one cursor, or one per playing trigger slot), the start line and the stop lines.
void drawPlaybackCursor (juce::Graphics& g, const RollFrame& f, HitZones&)
{
    // Stands in for a frame without a timeline; being static, it keeps its remembered beats
    // between paints too.
    static TimelinePaint fallback;
    auto& t = f.timeline != nullptr ? *f.timeline : fallback;
    const auto& in = t.in;
    const auto& v = f.view;
    const auto area = v.getNoteArea();
    const juce::Rectangle<float> notes (area[0], area[1], area[2], area[3]);
    const float T = area[1], H = (float) v.height, w = in.playheadWidth, a = in.playheadOpacity;
    const bool showStart = in.hasProcessor && showStartLineSetting();
    const juce::Colour accent (f.colours.accent);

    g.saveState();
    // Cuts the two floating panels out of the clip, so the cursor does not run across them; an
    // empty rectangle means there is nothing to cut.
    if (f.panels != nullptr)
        for (const auto& panel : { f.panels->chordStampPanel, f.panels->brushPanel })
            if (panel.getWidth() > 0.0f && panel.getHeight() > 0.0f)
                g.excludeClipRegion (panel.toNearestInt());

    if (f.playing)
    {
        const double b = f.playheadBeat;
        // Remembered on each playing paint for the stop line, while the line of the previous stop
        // is dropped.
        t.lastPlayheadBeat = b;
        t.stopLineBeat = -1.0;
        const bool slotsPlay = in.hasProcessor && in.triggerPlaybackMode == 1;
        // With slots playing the transport may be far past the canvas, since each slot maps it to
        // a beat of its own that is checked below.
        if (b >= 0.0 && (slotsPlay || b <= v.canvasLengthBeats))
        {
            if (in.playbackMode == 1 && in.hasProcessor)
                drawHostStopLine (g, f, in);
            if (showStart)
                drawStartLine (g, v, notes, b, w, in.playStartBeat, accent);
            bool triggerDrawn = false;
            if (slotsPlay)
                for (const auto& s : in.slots)
                {
                    double local = 0.0;
                    if (!s.active || !triggerCursorBeat (s, b, in.slotLoop, local) || local < 0.0 || local > v.canvasLengthBeats)
                        continue;
                    const float x = v.beatToX (local);
                    const auto c = triggerSlotColour (s.cue);
                    g.setColour (c.withAlpha (0.12f * a));
                    g.fillRect (juce::Rectangle<float> (x - 1.5f * w, T, 3.0f * w, H - T));
                    g.setColour (c.withAlpha (0.7f * a));
                    g.fillRect (juce::Rectangle<float> (x - 0.5f * w, T, w, H - T));
                    drawPlayheadHead (g, v, t.playheadPicture.skin, x, c, 0.5f * w + 3.2f, 0.4f * w + 5.2f, 0.85f * a);
                    triggerDrawn = true;
                }
            // The ordinary cursor stands in when no slot put one on the canvas, unless playback
            // mode 1 asks for trigger cursors only.
            if (!triggerDrawn && !(in.playbackMode == 1 && in.triggerCursorOnly))
            {
                const float x = v.beatToX (b);
                g.setColour (in.playheadColour.withAlpha (0.15f * a));
                g.fillRect (juce::Rectangle<float> (x - 1.5f * w, T, 3.0f * w, H - T));
                g.setColour (in.playheadColour.withAlpha (0.9f * a));
                g.fillRect (juce::Rectangle<float> (x - 0.5f * w, T, w, H - T));
                drawPlayheadHead (g, v, t.playheadPicture.skin, x, in.playheadColour, 0.6f * w + 4.0f, 0.6f * w + 6.5f, a);
            }
        }
    }
    else
    {
        drawHostStopLine (g, f, in);
        if (in.hasProcessor && in.standalone)
        {
            // Runs once per stop: the beat moves to stopLineBeat and is reset to -1, so later
            // stopped paints keep the same line.
            if (t.lastPlayheadBeat >= 0.0)
            {
                t.stopLineBeat = t.lastPlayheadBeat;
                t.lastPlayheadBeat = -1.0;
            }
            if (AppSettings::instance().showStopLine2 && t.stopLineBeat >= 0.0 && t.stopLineBeat <= v.canvasLengthBeats
                && withinNotes (v, v.beatToX (t.stopLineBeat)))
                drawStopLineAt (g, v, v.beatToX (t.stopLineBeat), in);
        }
        // The -1 stands for the playhead beat, as there is none while stopped.
        if (showStart)
            drawStartLine (g, v, notes, -1.0, w, in.playStartBeat, accent);
    }
    g.restoreState();
}

} // namespace quillotone

#include "pianoroll/core/PitchNames.h"
#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/PlayheadPitches.h"
#include "pianoroll/paint/RollColours.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/TimelinePaint.h"

#include "ui/StyleFonts.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quillotone
{
namespace
{
// One bit per pitch class, set for 1, 3, 6, 8 and 10: note 61 gives 61 % 12 = 1, a black key. The
// double modulo keeps the shift in range for negative numbers, -1 becoming 11.
bool isBlack (int n) noexcept { return ((0x54A >> (((n % 12) + 12) % 12)) & 1) != 0; }

// Darkens towards black. k must stay within 0 to 1, or a channel no longer fits its byte.
juce::Colour scaledRgb (juce::Colour c, float k) noexcept
{
    return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k), c.getAlpha());
}
juce::Colour liftedRgb (juce::Colour c, float k) noexcept
{
    // Shrinks the distance to white rather than scaling the channel: v = 55 with k = 0.5 gives 255
    // - 100 = 155, and 255 stays 255.
    const auto lift = [k] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) * k)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

const TransportPaint& inputsOf (const RollFrame& f)
{
    // A shared empty value, so callers can hold a reference without testing for a missing
    // timeline.
    static const TransportPaint none;
    return f.timeline != nullptr ? f.timeline->in : none;
}

// The sounding intensity of each key: a pitch between two keys lights both in proportion.
std::array<float, 128> soundingIntensities (const std::vector<PlayheadPitch>& pitches)
{
    std::array<float, 128> g {};
    for (const auto& p : pitches)
    {
        // A pitch of 60.25 gives key 60 an intensity of 0.75 and key 61 one of 0.25. Several
        // pitches on one key take the largest share, not the sum, so the result never passes 1.
        const double pitch = p.base + p.offset;
        const int k = (int) std::floor (pitch);
        const float frac = (float) (pitch - k);
        if (k >= 0 && k < 128)
            g[(size_t) k] = std::max (g[(size_t) k], 1.0f - frac);
        // Tested apart from the lower key, so a pitch just under key 0 still lights key 0.
        if (k + 1 >= 0 && k + 1 < 128)
            g[(size_t) (k + 1)] = std::max (g[(size_t) (k + 1)], frac);
    }
    return g;
}

std::vector<PlayheadPitch> playheadPitchesOf (const RollFrame& f)
{
    const auto& in = inputsOf (f);
    return collectPlayheadPitches (f.model.localNotes, f.playing, f.playheadBeat, in.hasProcessor && in.triggerPlaybackMode == 1, &in.slots);
}

// A translucent band over the whole row with a denser 3 px bar at its right end. Calls blend over
// one another, so a key in several states at once looks stronger.
void tint (juce::Graphics& g, juce::Colour c, float kw, float ys, float r, float alpha, float barAlpha)
{
    g.setColour (c.withAlpha (alpha));
    g.fillRect (juce::Rectangle<float> (0.0f, ys, kw, r));
    g.setColour (c.withAlpha (barAlpha));
    g.fillRect (juce::Rectangle<float> (kw - 3.0f, ys, 3.0f, r));
}

bool contains (const std::vector<int>& list, int n) { return std::find (list.begin(), list.end(), n) != list.end(); }

int intervalRootOf (const RollFrame& f, const KeyTuning& tuning)
{
    IntervalRootInputs in;
    in.keyRoot = f.state.scaleRoot;
    in.currentNoteId = f.state.selection.primaryNoteId;
    in.selectedNoteIds = &f.state.selection.noteIds;
    // The cursor is the play marker, not the moving playhead, so playback alone does not change
    // this input.
    in.cursorBeat = f.state.playMarkerBeat;
    return keyIntervalRoot (tuning, f.model.localNotes, in);
}
} // namespace

juce::String fitKeyLabel (const juce::String& rowLabel, const juce::String& interval, const juce::Font& font, int boxWidth)
{
    if (interval.isEmpty())
        return rowLabel;
    const auto label = rowLabel + "  " + interval;
    // An overshoot of 10% is accepted because the label is drawn with horizontal squeezing: a box
    // of 40 px keeps a label up to 44 px wide.
    if (font.getStringWidthFloat (label) <= 1.1f * (float) boxWidth)
        return label;
    // Too wide: the octave number goes first.
    return rowLabel.trimCharactersAtEnd ("-0123456789") + " " + interval;
}

std::array<float, 128> keySoundingIntensities (const std::vector<PlayheadPitch>& pitches) { return soundingIntensities (pitches); }

// The pitches under the playhead that lie off a semitone: a short bar on the keys' right edge.
void drawSoundingPitchTicks (juce::Graphics& g, const RollFrame& f)
{
    const auto pitches = playheadPitchesOf (f);
    if (pitches.empty())
        return;
    const auto& v = f.view;
    const int kw = v.keyColumnWidth;
    // Capped at the view's height, so the clip below never gets a negative height.
    const int t = std::min (v.noteAreaTop, v.height);
    g.saveState();
    g.reduceClipRegion (0, t, kw, v.height - t);
    g.setColour (juce::Colour (f.colours.accent));
    const float r = v.getRowHeight();
    for (const auto& p : pitches)
    {
        const double pitch = p.base + p.offset;
        // Within 0.02 of a semitone counts as on the key: 60.01 gets no tick, 60.25 does.
        if (std::abs (pitch - std::round (pitch)) < 0.02)
            continue;
        // Starts at the middle of the base pitch's row and moves by the offset's own pixel span.
        const float yc = v.pitchToY (p.base) + r / 2.0f + v.pitchSpanToPixels (p.base, p.offset);
        g.fillRect (juce::Rectangle<float> ((float) kw - 10.0f, yc - 1.5f, 10.0f, 3.0f));
    }
    g.restoreState();
}

// The key column: one key per visible row (flat or realistic), the scale tint, what sounds or is
// held, row labels and the right border; the off-semitone ticks while playing.
void drawPianoKeys (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto& v = f.view;
    const int kwi = v.keyColumnWidth;
    const float kw = (float) kwi;
    // Leaves when the column has no width or the repaint does not touch it; no hit zones are added
    // then either. The 2 px of margin take in the border line, which lies just right of the keys.
    if (kwi <= 0 || !g.getClipBounds().intersects (juce::Rectangle<int> (0, 0, kwi + 2, v.height)))
        return;
    const auto& in = inputsOf (f);
    const float top = (float) v.noteAreaTop, H = (float) v.height, r = v.getRowHeight();
    const auto area = v.getNoteArea();
    const bool realistic = AppSettings::instance().getRealisticPianoKeys();
    const juce::Colour bg (f.colours.background), accent (f.colours.accent);
    const auto whiteFlat = liftedRgb (bg, 0.89285713f), blackFlat = scaledRgb (bg, 0.7407407f);
    // Worked out once for the whole column, then looked up by note number for each row.
    const auto intensity = soundingIntensities (playheadPitchesOf (f));
    const bool hasChordAudition = !in.chordAudition.empty();
    const int root = ((f.state.scaleRoot % 12) + 12) % 12;
    static const KeyTuning noTuning;
    const auto& tuning = f.timeline != nullptr ? f.timeline->keyTuning : noTuning;
    const bool intervals = tuning.labelsOn();
    const int intervalRoot = intervals ? intervalRootOf (f, tuning) : -1;

    // Below the note rows lie the bottom strip and the expression panel: the keys stop at the rows.
    g.saveState();
    const float bottom = area[1] + area[3];
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, kw + 2.0f, bottom).toNearestInt());

    const int rowCount = v.getRowCount();
    // scrollY counts rows. With scrollY 40.5 and zoomY 4, 32 rows fit and the loop runs from 40 to
    // 73, one row of slack included; the test on y below drops what falls outside.
    const int first = std::max (0, (int) v.scrollY);
    const int last = std::min (rowCount - 1, (int) (v.scrollY + 128.0f / v.zoomY) + 1);
    for (int i = first; i <= last; ++i)
    {
        const int n = v.rowToNoteNumber (i);
        const float y = v.noteNumberToY (n);
        if (y + r < top || y > H)
            continue;
        const bool black = isBlack (n);
        // Top and bottom are floored from the edges of neighbouring rows, so keys meet without
        // gaps or overlaps at fractional row heights: edges at 10.4 and 17.7 give a key from 10 to
        // 17, and the next starts at 17. The tints and labels use the unrounded ys instead.
        const float yt = std::floor (std::max (y, top));
        const float yb = std::floor (std::max (v.noteNumberToY (v.rowToNoteNumber (i + 1)), top));
        const float h = std::max (1.0f, yb - yt), ys = std::max (y, top);
        const int bw = (int) (kw * 0.74f);
        const bool belowIsBlack = isBlack (v.rowToNoteNumber (i + 1)), aboveIsBlack = isBlack (v.rowToNoteNumber (i - 1));

        // 1, 2. The key.
        juce::Colour keyColour;
        if (!realistic)
        {
            keyColour = black ? blackFlat : whiteFlat;
            g.setColour (keyColour);
            g.fillRect (juce::Rectangle<float> (0.0f, yt, kw, h));
        }
        else
        {
            // Every realistic row starts as a white key; a black key then covers the left 74%,
            // leaving the white ends showing to its right.
            g.setColour (juce::Colour (0xFFEDF0F4u));
            g.fillRect (juce::Rectangle<float> (0.0f, yt, kw, h));
            if (black)
            {
                g.setColour (juce::Colour (0xFF1B2027u));
                g.fillRect (juce::Rectangle<float> (0.0f, yt, (float) bw, h));
                g.setColour (juce::Colour (0x33000000u));
                g.fillRect (juce::Rectangle<float> ((float) bw - 1.0f, yt, 1.0f, h));
            }
            // Under 4 px a row is too thin for edge lines, which would cover much of it.
            if (r >= 4.0f)
            {
                const float yl = yt + h - 1.0f;
                g.setColour (juce::Colour (0x2E000000u));
                if (black)
                {
                    g.fillRect (juce::Rectangle<float> (0.0f, yl, (float) bw, 1.0f));
                    // Right of a black key, the line at half height parts the two white keys that
                    // meet behind it.
                    g.fillRect (juce::Rectangle<float> ((float) bw, yt + h / 2.0f, kw - (float) bw, 1.0f));
                }
                else
                    g.fillRect (juce::Rectangle<float> (0.0f, yl, belowIsBlack ? (float) bw : kw, 1.0f));
                // With a black key above, the white surface on the right continues up into that
                // row, so the highlight stops at the black key's width instead of cutting across
                // it.
                const bool narrow = black || aboveIsBlack;
                g.setColour (juce::Colour (black ? 0x12FFFFFFu : 0x26FFFFFFu));
                g.fillRect (juce::Rectangle<float> (0.0f, ys + 1.0f, narrow ? (float) bw : kw, 1.0f));
            }
        }
        // Picks dark or light label colours further down. A realistic key goes by its kind, a flat
        // one by the brightness it was really filled with.
        const bool lightKey = realistic ? !black : keyColour.getBrightness() > 0.45f;

        // 3. Scale tint.
        const bool inScale = f.state.isPitchInScale (n);
        if (in.scaleHighlight && inScale)
        {
            g.setColour (((n % 12) == root ? rollBrighter (accent, 0.35f).withAlpha (0.16f) : accent.withAlpha (0.06f)));
            g.fillRect (juce::Rectangle<float> (0.0f, ys, kw, r));
        }

        // 4. What sounds or is held.
        const bool held = TransportPaint::bit (in.computerKeys, n)
                          || std::find (in.auditioned.begin(), in.auditioned.end(), n) != in.auditioned.end();
        if (held)
            tint (g, accent, kw, ys, r, 0.45f, 0.7f);
        // Both alphas scale with the intensity: a key at 0.5 gets 0.175 for the band and 0.3 for
        // the bar.
        if (n >= 0 && n < 128 && intensity[(size_t) n] > 0.01f)
            tint (g, accent, kw, ys, r, 0.35f * intensity[(size_t) n], 0.6f * intensity[(size_t) n]);
        if (contains (in.scrubPitches, n))
            tint (g, accent, kw, ys, r, 0.35f, 0.6f);
        // The stamp's ghost notes show only while no chord is auditioned at all, so the two sets
        // are never mixed.
        if (contains (in.chordAudition, n) || (!hasChordAudition && contains (in.stampGhosts, n)))
            tint (g, accent, kw, ys, r, (float) 0x66 / 255.0f, (float) 0xA6 / 255.0f);
        if (in.hasProcessor && TransportPaint::bit (in.midiInputMask, n))
            tint (g, accent, kw, ys, r, 0.5f, 0.8f);
        const bool isIntervalRoot = intervals && ((n % 12) + 12) % 12 == intervalRoot;
        if (isIntervalRoot)
            tint (g, juce::Colour (0xFFFBBF24u), kw, ys, r, (float) 0x4C / 255.0f, (float) 0xA6 / 255.0f);

        // 5. Label.
        const auto custom = in.customRows.find (n);
        const bool hasCustom = custom != in.customRows.end();
        const bool tuned = f.state.tunedRowsMode;
        // Pitch class 0 is labelled at any height, as are rows with a custom entry; the others
        // need 14 px. With tuned rows the scale root is labelled too and 10 px is enough for the
        // rest.
        if ((n % 12) == 0 || r >= 14.0f || hasCustom || (tuned && ((n % 12) == root || r >= 10.0f)))
        {
            const auto rowLabel = rowLabelFor (f.state.naming.cached, n, hasCustom ? custom->second.name : juce::String(),
                                               f.state.naming.showScaleDegrees, scaleMaskOf (f.state.scaleIndex), f.state.scaleRoot);
            // On a realistic black key the text must fit the black part: a 60 px column leaves 40
            // px there and 56 px elsewhere. The floor of 12 keeps the box usable in a narrow
            // column.
            const int wl = realistic && black ? std::max (12, (int) (0.74f * kw) - 4) : std::max (12, kwi - 4);
            const float scale = f.uiScale > 0.0f ? f.uiScale : 1.0f;
            const auto interval = intervals ? keyIntervalText (tuning, n - intervalRoot) : juce::String();
            // The row height is divided by the UI scale before it limits the font size: an 11 px
            // row at scale 2 asks for size 5.
            const auto font = sairaSemiBoldFont (std::min (intervals ? 12.0f : 13.0f, (r - 1.0f) / scale));
            const auto label = fitKeyLabel (rowLabel, interval, font, wl);
            // The first match wins: interval root, then interval labels, then the scale highlight,
            // which dims rows outside the scale, then the plain colour.
            juce::Colour c;
            if (isIntervalRoot)
                c = juce::Colour (lightKey ? 0xFFB45309u : 0xFFFBBF24u);
            else if (intervals)
                c = lightKey ? juce::Colour (0xFF1E293Bu).withAlpha (0.85f) : juce::Colours::white.withAlpha (0.9f);
            else if (in.scaleHighlight && inScale)
                c = lightKey ? scaledRgb (accent, 0.7692307f) : accent;
            else if (in.scaleHighlight)
                c = juce::Colour (whiteFlat.getBrightness() > 0.5f ? 0xFF2A2A2Au : 0xFFB0BEC5u).withAlpha (0.32f);
            else
                c = juce::Colour (lightKey ? 0xFF555555u : 0xFFB0BEC5u);
            g.setColour (c);
            g.setFont (font);
            g.drawFittedText (label, juce::Rectangle<int> (2, (int) ys, wl, (int) r), juce::Justification::centred, 1, 0.55f);
        }
        if (hasCustom && custom->second.colourSet)
        {
            g.setColour (custom->second.colour);
            g.fillEllipse (kw - 8.0f, ys + 2.0f, 5.0f, 5.0f);
        }
        const juce::Rectangle<float> key (0.0f, y, kw, r);
        // Cut to the visible rows, so a key scrolled partly under the top edge cannot be hit above
        // it. This uses the unclamped y, since ys with the full row height would reach into the
        // next key.
        zones.add (key.getIntersection ({ 0.0f, top, kw, bottom - top }), HitRegion::pianoKey, n);
    }
    if (H > top)
    {
        g.setColour (juce::Colour (f.colours.gridLine));
        g.fillRect (juce::Rectangle<float> (kw, top, 1.0f, H - top));
    }
    // Drawn before the state is restored, so the ticks also stay above the bottom strip.
    if (f.playing)
        drawSoundingPitchTicks (g, f);
    g.restoreState();

    // The grab band at the column's right edge.
    zones.add ({ kw - 6.0f, top, 6.0f, bottom - top }, HitRegion::keyResizeEdge);
}

} // namespace quillotone

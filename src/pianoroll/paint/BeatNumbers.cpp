/*
 * Paints the ruler strip and its labels, and queues its tick lines in the timeline's list instead
 * of drawing them. The visible beats are first widened to a bar start; sub-beat ticks, beat
 * numbers and bar numbers then walk that range, each skipping what falls outside the note area.
 * Label texts come from the counting arithmetic, which shifts beats by the start bar, and are
 * drawn from a shared set of laid-out lines. The tick list is emptied at the start of each paint,
 * so it holds one frame's ticks.
 */
#include "pianoroll/paint/BeatNumbers.h"

#include "pianoroll/paint/NoteRender.h"
#include "pianoroll/paint/RollPasses.h"
#include "pianoroll/paint/RulerSoundToggle.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillotone
{

// In 4/4 from start bar 3, preStart is 8, so beat 5 becomes 13: bar floor (3.25) + 1 = 4, beat 2,
// "4.2".
juce::String RulerCounting::barAndBeat (double beat) const
{
    const double b = beat + preStart;
    const int bar = (int) std::floor (b / beatsPerBar) + 1;
    // Rounding absorbs floating-point error. The clamp stops a beat just short of the next bar
    // from counting too far: 3.9 in 4/4 would round to beat 5 and stays 4.
    const int inBar = std::clamp ((int) std::lround ((b - (bar - 1) * beatsPerBar) / beatUnit) + 1, 1, numerator);
    return juce::String (bar) + "." + juce::String (inBar);
}

int RulerCounting::barNumber (double barStartBeat) const noexcept
{
    // Floor rather than a cast, which would round negative values up: half a bar before bar 1 is
    // bar 0, not 1.
    return (int) std::floor ((barStartBeat + preStart) / beatsPerBar) + 1;
}

float beatNumberFade (float ppb, float k) noexcept
{
    if (ppb <= 14.0f * k)
        return 0.0f;
    // At scale 1, 19 pixels per beat gives (19 - 14) / 10 = 0.5.
    return ppb >= 24.0f * k ? 1.0f : (ppb - 14.0f * k) / (10.0f * k);
}

int barLabelStep (float barWidth, float labelWidth, float k) noexcept
{
    int step = 1;
    // Bars 10 px wide with 14 px labels at scale 1 need 22 px: 10 and 20 fall short, so the step
    // is 4. The cap ends the loop when bars have no width.
    while ((float) step * barWidth < labelWidth + 8.0f * k && step < 1024)
        step *= 2;
    return step;
}

namespace
{
// The ruler's lines of text, unplaced, for one font and width: a few hundred bar and beat numbers
// at most, so the set is simply dropped when it grows past that.
struct RulerLines
{
    juce::Font font;
    float width = -1.0f;
    std::unordered_map<juce::String, juce::GlyphArrangement> lines;

    const juce::GlyphArrangement& of (const juce::Font& f, const juce::String& text, float w)
    {
        // Lines are keyed by text alone, so a new font or width must empty the set or old layouts
        // would be returned.
        if (w != width || !(f == font) || lines.size() > 1024)
        {
            lines.clear();
            font = f;
            width = w;
        }
        auto it = lines.find (text);
        if (it == lines.end())
        {
            juce::GlyphArrangement line;
            // Laid out at the origin, so the same line can be placed in any box.
            line.addCurtailedLineOfText (f, text, 0.0f, 0.0f, w, false);
            it = lines.emplace (text, std::move (line)).first;
        }
        return it->second;
    }
};
} // namespace

void drawRulerLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box)
{
    const auto area = box.toFloat();
    if (text.isEmpty() || !g.getInternalContext().clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    static RulerLines lines;
    // A copy, because justifying moves the glyphs and the kept line must stay at the origin.
    auto placed = lines.of (g.getCurrentFont(), text, area.getWidth());
    placed.justifyGlyphs (0, placed.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred);
    placed.draw (g, {});
}

// The ruler above the note area: background, baseline, sub-beat ticks, beat numbers when the zoom
// allows, bar numbers. Ticks go to the queue the timeline bar draws.
void drawBeatNumbers (juce::Graphics& g, const RollFrame& f, HitZones& zones)
{
    const auto& v = f.view;
    auto* timeline = f.timeline;
    // Cleared before the early returns, so a ruler without height leaves no ticks from the last
    // frame.
    if (timeline != nullptr)
        timeline->rulerTicks.clear();
    const float kw = (float) v.keyColumnWidth, W = (float) v.width, T = (float) v.noteAreaTop, R = (float) v.timelineHeight;
    const float top = T - R, k = f.uiScale;
    if (R <= 0.0f)
        return;
    const auto rulerColour = juce::Colour (f.colours.rulerBg);
    g.setColour (rulerColour);
    g.fillRect (juce::Rectangle<float> (0.0f, top, W, R));
    if (kw < W)
        zones.add ({ kw, top, W - kw, R }, HitRegion::ruler);
    if (kw < W)
    {
        g.setColour (juce::Colour (f.colours.gridLine));
        g.fillRect (juce::Rectangle<float> (kw, T - 1.0f, W - kw, 1.0f));
    }
    rulersound::draw (g, f, zones);

    const float ppb = v.getPixelsPerBeat();
    if (ppb <= 0.0f)
        return;
    const auto count = RulerCounting::of (v, f.state.startBar);
    const double bpb = count.beatsPerBar;
    // One past the last beat in view, within the canvas: 64 beats at zoom 4 scrolled to 10.5 end
    // at 26.5, giving 27.
    const int E = std::min ((int) ((double) v.canvasLengthBeats / v.zoomX + v.scrollX) + 1, v.canvasLengthBeats);
    // Back to the start of the bar in view: scroll 10.5 with 4 beats a bar gives 8. With
    // fractional bar lengths the cast can only land earlier, and what lies left of the note area
    // is skipped below.
    const int S = (int) (std::floor (std::floor (std::floor ((double) v.scrollX)) / bpb) * bpb);
    const bool triplet = timeline != nullptr && timeline->in.tripletGrid;
    const int divisions = gridDivisionsFor (ppb, timeline != nullptr ? timeline->in.gridChoice : -1, triplet);
    const juce::Colour text (PianoColors::rulerTextColour());
    const auto queue = [&] (float x, float yTop, juce::Colour c) {
        if (timeline != nullptr)
            timeline->rulerTicks.push_back ({ std::floor (x), yTop, T, c.getARGB() });
    };

    // Sub-beat ticks.
    const auto level = [&] (int steps, std::initializer_list<int> js, float length, float alpha) {
        const auto c = text.withAlpha (alpha);
        for (int b = S; b < E; ++b)
            for (int j : js)
            {
                const float x = v.beatToX (b + (double) j / steps);
                if (x >= kw && x <= W)
                    queue (x, T - 1.0f - length, c);
            }
    };
    if (!triplet)
    {
        if (divisions > 3 && ppb >= 16.0f)
            level (4, { 1, 2, 3 }, 4.0f, std::clamp ((ppb - 130.0f) * 0.3f / 130.0f + 0.15f, 0.15f, 0.45f));
        // Only the odd eighths: whenever this level is drawn, the quarter level above has already
        // queued the even ones.
        if (divisions > 7 && ppb >= 32.0f)
            level (8, { 1, 3, 5, 7 }, 3.0f, std::clamp ((ppb - 220.0f) * 0.25f / 260.0f + 0.1f, 0.1f, 0.35f));
    }
    else
    {
        if (divisions > 2 && ppb >= 12.0f)
            level (3, { 1, 2 }, 4.0f, std::clamp ((ppb - 80.0f) * 0.3f / 100.0f + 0.15f, 0.15f, 0.45f));
        // Likewise only the odd sixths, since the thirds are already queued.
        if (divisions >= 6 && ppb >= 24.0f)
            level (6, { 1, 3, 5 }, 3.0f, std::clamp ((ppb - 180.0f) * 0.25f / 180.0f + 0.1f, 0.1f, 0.35f));
    }

    const auto box = [&] (float x) {
        return juce::Rectangle<int> ((int) (x - 20.0f * k), (int) top, (int) (40.0f * k), (int) R - (int) (5.0f * k));
    };
    const int firstBar = (int) std::floor (S / bpb), lastBar = (int) std::floor (E / bpb);

    // Beat numbers.
    const bool beatNumbers = divisions > 0 && ppb > 14.0f * k;
    if (beatNumbers)
    {
        const auto c = text.withAlpha (beatNumberFade (ppb, k) * 0.55f);
        g.setColour (c);
        g.setFont (juraMediumFont (9.0f));
        // j starts at 1 because the first beat of each bar belongs to the bar numbers below.
        for (int n = firstBar; n <= lastBar; ++n)
            for (int j = 1; j < count.numerator; ++j)
            {
                const double beat = n * bpb + j * count.beatUnit;
                const float x = v.beatToX (beat);
                if (x < kw || x > W)
                    continue;
                drawRulerLabel (g, count.barAndBeat (beat), box (x));
                queue (x, T - 4.0f * k, c);
            }
    }

    // Bar numbers.
    const auto barFont = juraSemiBoldFont (10.0f);
    g.setFont (barFont);
    const auto barText = juce::Colour (perceivedBrightnessOf (rulerColour) > 0.5f ? 0xFF0F172Au : 0xFFF1F5F9u);
    int step = 1;
    if (!beatNumbers)
    {
        // The number of the last bar in view stands for the widest label. Bars are thinned out
        // only while beat numbers are hidden.
        const auto widest = juce::String ((int) std::floor (E / bpb) + (int) std::floor (count.preStart / bpb) + 1);
        step = barLabelStep ((float) bpb * ppb, barFont.getStringWidthFloat (widest), k);
    }
    // With a fractional start bar, the sketch's bar lines fall inside counted bars and are
    // labelled "bar.beat": start bar 2.5 in 4/4 labels beat 0 "2.3".
    const bool wholeBars = f.state.startBar - std::floor (f.state.startBar) <= 0.01;
    g.setColour (barText);
    for (int n = firstBar; n <= lastBar; ++n)
    {
        // Counted from the sketch's first bar, so step 4 from start bar 1 shows 1, 5, 9. The
        // second remainder keeps the test right for negative n.
        if (step >= 2 && ((n % step) + step) % step != 0)
            continue;
        const float x = v.beatToX (n * bpb);
        if (x < kw || x >= W - 4.0f)
            continue;
        const auto label = wholeBars ? juce::String (count.barNumber (n * bpb)) : count.barAndBeat (n * bpb);
        drawRulerLabel (g, label, box (x));
        // Bar ticks rise 7 × scale against 4 for beats, so bars stand out.
        queue (x, T - 7.0f * k, barText);
    }
}

} // namespace quillotone

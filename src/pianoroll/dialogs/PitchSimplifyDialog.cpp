/*
 * Draws the whole pitch simplification panel and handles its input without child components. paint
 * lays out the rows and stores each control's rectangle in hits, and the mouse handlers test
 * against those stored rectangles, so a changed layout counts for clicks only after the next
 * paint. User edits go into settings and end in notifyChanged, which asks for a repaint and runs
 * onPreview. The time snap is held twice: as timeSnapIndex and reachFraction for the controls, and
 * as a grid and reach in beats in settings. applyTimeSnap derives the second pair from the first,
 * and syncTimeSnapFromSettings goes the other way.
 */
#include "pianoroll/dialogs/PitchSimplifyDialog.h"

#include "settings/ThemeColours.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

namespace quillotone
{

bool PitchSimplifyDialog::advancedExpanded = false;

namespace
{
// Grid steps in beats, index for index with the two label tables below: 0.25 beats is a 1/16 note.
// The 0.0 must stay first, because index 0 stands for no snapping throughout and applyTimeSnap
// tests for a grid above zero.
constexpr double grids[PitchSimplifyDialog::timeSnapCount] = { 0.0, 0.125, 0.25, 0.5, 1.0, 2.0 };
constexpr const char* snapLabels[PitchSimplifyDialog::timeSnapCount] = { "OFF", "1/32", "1/16", "1/8", "1/4", "1/2" };
// The same entries as snapLabels but with a lower-case "off", as they are used inside the summary
// sentence.
constexpr const char* snapSummaries[PitchSimplifyDialog::timeSnapCount] = { "off", "1/32", "1/16", "1/8", "1/4", "1/2" };
// In the order of presetLabels. presetIndex takes the first entry within 0.01 of the strength, so
// the values must stay more than 0.02 apart to be told apart.
constexpr double presetStrengths[3] = { 0.85, 0.5, 0.2 };
constexpr const char* presetLabels[3] = { "LEAN", "BALANCED", "DETAIL" };

const juce::Colour amber (0xFFFBBF24), slate (0xFF475569), dim (0xFF64748B), muted (0xFF94A3B8);

// The sign is given as UTF-8 bytes, which need CharPointer_UTF8 because a juce::String built from
// a plain char pointer expects ASCII.
juce::String cents() { return juce::String (juce::CharPointer_UTF8 ("\xc2\xa2")); }

void sectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, float s, juce::Colour c = juce::Colour (0xFF8A98AD))
{
    g.setColour (c);
    g.setFont (sairaRegularFont (9.0f * s));
    g.drawText (text, r, juce::Justification::centredLeft, false);
}

// N labelled segments in one row, the selected one filled; each segment's rectangle recorded.
template <size_t N>
void segments (juce::Graphics& g, juce::Rectangle<float> row, const std::vector<juce::String>& labels, int selected, juce::Colour highlight,
               float s, std::array<juce::Rectangle<float>, N>& out)
{
    // Cleared first so that a segment not drawn this time leaves no old rectangle to click. With
    // an EDO grid, three of the six quantize rectangles are filled and the other three stay empty.
    for (auto& r : out)
        r = {};
    // Capped at N, so a longer label list cannot write past the end of out.
    const int n = (int) std::min (labels.size(), N);
    if (n == 0)
        return;
    g.setColour (juce::Colour (0xFF080C14));
    g.fillRoundedRectangle (row, 4.0f);
    g.setColour (juce::Colour (0xFF3B475A));
    g.drawRoundedRectangle (row.reduced (0.4f), 4.0f, 0.8f);
    // The segments share the row evenly without gaps: the MODE row is 210 wide at scale 1, so its
    // two segments get 105 each.
    const float w = row.getWidth() / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const auto r = juce::Rectangle<float> (row.getX() + w * (float) i, row.getY(), w, row.getHeight());
        out[(size_t) i] = r;
        // A selected of -1 equals no index, which leaves the row with nothing lit.
        if (i == selected)
        {
            g.setColour (highlight.withAlpha (0.85f));
            g.fillRoundedRectangle (r.reduced (1.5f), 3.0f);
        }
        g.setColour (i == selected ? juce::Colours::white : juce::Colour (0xFF9FB0C6));
        g.setFont (sairaRegularFont (9.0f * s));
        g.drawText (labels[(size_t) i], r, juce::Justification::centred, false);
    }
}

// Only paints. The caller keeps the rectangle for hit testing and decides what counts as on, which
// need not be the bare setting.
void toggle (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool on, juce::Colour highlight, float s)
{
    if (on)
    {
        g.setGradientFill (juce::ColourGradient (highlight.brighter (0.2f), r.getX(), r.getY(), highlight.darker (0.3f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (highlight.brighter (0.4f));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF0080C14), r.getX(), r.getY(), juce::Colour (0xE0101625), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colour (0xFF3B475A));
    }
    g.drawRoundedRectangle (r.reduced (0.4f), 4.0f, 0.8f);
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFF9FB0C6));
    g.setFont (sairaRegularFont (9.0f * s));
    g.drawText (label, r, juce::Justification::centred, false);
}

// A 6 px track (unscaled), filled up to the value, with a 14 px round thumb.
void slider (juce::Graphics& g, juce::Rectangle<float> track, double value, juce::Colour highlight)
{
    g.setColour (juce::Colour (0xFF080C14));
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (juce::Colour (0x22FFFFFF));
    g.drawRoundedRectangle (track, 3.0f, 0.6f);
    // The clamp holds fill and thumb on the track even for a value outside 0..1. On a track from
    // 18 to 422, a value of 0.5 gives x = 18 + 202 = 220.
    const float x = track.getX() + (float) juce::jlimit (0.0, 1.0, value) * track.getWidth();
    g.setColour (highlight);
    g.fillRoundedRectangle (track.withRight (x), 3.0f);
    const auto thumb = juce::Rectangle<float> (14.0f, 14.0f).withCentre ({ x, track.getCentreY() });
    g.setColour (juce::Colour (0xFF0B111C));
    g.fillEllipse (thumb);
    g.setColour (highlight);
    g.drawEllipse (thumb.reduced (0.8f), 1.6f);
}

// A button face with the name of its key in a small cap at the right; the label is centred in what
// remains after the cap's width is trimmed off.
void keyButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, const juce::String& key, bool primary, juce::Colour highlight,
                float s)
{
    const auto path = chamferedPanelPath (r, 4.0f, 5.0f);
    if (primary)
    {
        // Each channel's distance to white is divided by 1.08: 200 gives 255 - 55 / 1.08 = 204.07,
        // cut to 204. The darker colour divides the channel itself, so 200 becomes 153.
        const auto lighter = juce::Colour::fromRGBA ((juce::uint8) (255 - (255 - highlight.getRed()) / 1.08),
                                                     (juce::uint8) (255 - (255 - highlight.getGreen()) / 1.08),
                                                     (juce::uint8) (255 - (255 - highlight.getBlue()) / 1.08), 255);
        const auto darker = juce::Colour::fromRGBA ((juce::uint8) (highlight.getRed() / 1.3), (juce::uint8) (highlight.getGreen() / 1.3),
                                                    (juce::uint8) (highlight.getBlue() / 1.3), 255);
        g.setGradientFill (juce::ColourGradient (lighter, r.getX(), r.getY(), darker, r.getX(), r.getBottom(), false));
    }
    else
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1C2534), r.getX(), r.getY(), juce::Colour (0xFF101724), r.getX(), r.getBottom(), false));
    g.fillPath (path);
    g.setColour (juce::Colour (0x33FFFFFF));
    g.strokePath (path, juce::PathStrokeType (0.8f));
    g.setColour (primary ? juce::Colour (0xFF0B111C) : juce::Colours::white);
    g.setFont (sairaSemiBoldFont (10.5f * s));
    const auto capWidth = 30.0f * s;
    g.drawText (label, r.withTrimmedRight (capWidth), juce::Justification::centred, false);
    const auto cap = juce::Rectangle<float> (r.getRight() - capWidth - 4.0f * s, r.getCentreY() - 7.0f * s, capWidth, 14.0f * s);
    g.setColour (juce::Colour (0x33000000));
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (primary ? juce::Colour (0xFF0B111C) : juce::Colour (0xFF9FB0C6));
    g.setFont (juraMediumFont (8.5f * s));
    g.drawText (key, cap, juce::Justification::centred, false);
}

// The widened area a slider takes presses in: 6 px above its track and 12 px taller.
juce::Rectangle<float> sliderArea (juce::Rectangle<float> track) { return track.withY (track.getY() - 6.0f).withHeight (track.getHeight() + 12.0f); }
} // namespace

// Without keyboard focus keyPressed would not receive Return, Escape and the arrow keys.
PitchSimplifyDialog::PitchSimplifyDialog() { setWantsKeyboardFocus (true); }

// An index outside the table is clamped to its nearest end: -1 gives 0.0 and 9 gives 2.0.
double PitchSimplifyDialog::timeSnapGrid (int index) noexcept { return grids[juce::jlimit (0, timeSnapCount - 1, index)]; }

const char* PitchSimplifyDialog::timeSnapLabel (int index) noexcept { return snapLabels[juce::jlimit (0, timeSnapCount - 1, index)]; }

// The drawing scale comes from the actual width, so a panel 660 wide is painted at 1.5.
// preferredHeight works from currentUiScaleFactor instead, so the height fits the contents when
// the width is baseWidth times that factor.
float PitchSimplifyDialog::scale() const noexcept { return (float) getWidth() / (float) baseWidth; }

void PitchSimplifyDialog::syncTimeSnapFromSettings()
{
    // Starts as OFF and stays so when the reach is zero or the grid matches no table entry;
    // applyTimeSnap then writes the OFF values back into settings. The search begins at 1 because
    // entry 0 is not a grid.
    timeSnapIndex = 0;
    if (settings.snapReachBeats > 0.0)
        for (int i = 1; i < timeSnapCount; ++i)
            if (std::abs (grids[i] - settings.snapGridBeats) <= 1e-9)
                timeSnapIndex = i;
    // The inverse of applyTimeSnap: a grid of 0.25 with a reach of 0.0625 gives 0.0625 / 0.125 =
    // 0.5. With OFF the fraction keeps its earlier value, and there is no division by the zero
    // grid.
    if (timeSnapIndex != 0)
        reachFraction = juce::jlimit (0.0, 1.0, settings.snapReachBeats / (grids[timeSnapIndex] * 0.5));
    // Also carries the clamp back into settings: a grid of 0.5 with a reach of 0.4 gives a
    // fraction limited to 1, so the reach becomes 0.25.
    applyTimeSnap();
}

void PitchSimplifyDialog::applyTimeSnap()
{
    const double grid = timeSnapGrid (timeSnapIndex);
    settings.snapGridBeats = grid > 0.0 ? grid : 0.25;
    settings.snapReachBeats = grid > 0.0 ? grid * reachFraction * 0.5 : 0.0;
}

std::vector<double> PitchSimplifyDialog::quantizeSteps() const
{
    // The steps follow the size of one degree: with 19 to the octave unitStep is 12 / 19 = 0.632,
    // so the list is 0, 0.632 and 1.263. The number of entries must agree with the labels in
    // quantizeLabel, three here and five below.
    if (edoGrid)
        return { 0.0, unitStep, 2.0 * unitStep };
    return { 0.0, 0.25, 0.5, 1.0, 2.0 };
}

// settings stores the step size and not the choice, so the segment to light is found by comparing
// values.
int PitchSimplifyDialog::quantizeIndex() const
{
    if (settings.quantizeStep <= 0.0)
        return 0;
    const auto steps = quantizeSteps();
    for (size_t i = 1; i < steps.size(); ++i)
        if (std::abs (steps[i] - settings.quantizeStep) <= 1e-9)
            return (int) i;
    // Reached when the step is not in the list on show, for example 0.25 set on the 12-note grid
    // and then viewed on an EDO grid. No segment is lit then.
    return -1;
}

int PitchSimplifyDialog::presetIndex() const
{
    // The added 1e-12 lets a strength exactly 0.01 away still count despite rounding in the
    // subtraction. One arrow key step from 0.85 to 0.80 is 0.05 off, so no preset is lit after it.
    for (int i = 0; i < 3; ++i)
        if (std::abs (settings.strength - presetStrengths[i]) <= 0.01 + 1e-12)
            return i;
    return -1;
}

juce::String PitchSimplifyDialog::quantizeLabel (int index) const
{
    // A negative index would read before the arrays. One past the end takes the last label through
    // the min below.
    if (index < 0)
        return "OFF";
    static const char* twelve[] = { "OFF", "1/4", "1/2", "SEMI", "WHOLE" };
    static const char* edo[] = { "OFF", "1 STEP", "2 STEPS" };
    return edoGrid ? edo[std::min (index, 2)] : twelve[std::min (index, 4)];
}

juce::String PitchSimplifyDialog::toleranceText() const
{
    // The tolerance grows tenfold along the slider: 0.8 at strength 0, 0.8 * 10^0.5 = 2.53 shown
    // as 2.5 at 0.5, and 8.0 at 1.
    return juce::String (0.8 * std::pow (10.0, juce::jlimit (0.0, 1.0, settings.strength)), 1) + cents() + " tolerance";
}

juce::String PitchSimplifyDialog::statisticsText() const
{
    return juce::String (pointsBefore) + (noteCount == 1 ? juce::String (" points on 1 note") : " points on " + juce::String (noteCount) + " notes");
}

juce::String PitchSimplifyDialog::errorText() const
{
    return "max " + juce::String (maxErrorCents, 1) + cents() + "   rms " + juce::String (rmsErrorCents, 1) + cents();
}

int PitchSimplifyDialog::preferredHeight() const
{
    const float s = currentUiScaleFactor();
    // Reads the shared flag, so advancedExpanded must be set before this is called. Rounding up
    // keeps a fraction of a pixel from being cut off: at a factor of 1.1 the closed panel needs
    // 237.6 and gets 238.
    return (int) std::ceil ((advancedExpanded ? advancedHeight : baseHeight) * s);
}

void PitchSimplifyDialog::notifyChanged()
{
    // repaint only asks for a later paint, so figures the owner writes during onPreview still
    // appear in that paint.
    repaint();
    if (onPreview)
        onPreview();
}

void PitchSimplifyDialog::paint (juce::Graphics& g)
{
    // Text, rows and gaps are multiplied by s, while corner radii, line widths and the height of
    // the slider tracks stay in plain pixels.
    const float s = scale();
    const auto b = getLocalBounds().toFloat();
    const auto accent = juce::Colour (PianoColors::accent());
    // At scale 1 the content runs from 18 to 422 of the 440 width, and the segment rows begin at
    // 96, past their labels.
    const float left = 18.0f * s, right = b.getWidth() - 18.0f * s, rowStart = 96.0f * s;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF4141C2C), 0.0f, 0.0f, juce::Colour (0xF40B111C), 0.0f, b.getHeight(), false));
    g.fillRoundedRectangle (b, 7.0f);
    g.setColour (juce::Colour (0x2AFFFFFF));
    g.drawRoundedRectangle (b.reduced (0.5f), 7.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (juce::Rectangle<float> (7.0f, 1.0f, b.getWidth() - 14.0f, 1.0f));

    // The grip, the title and the close cross.
    g.setColour (juce::Colour (0x55FFFFFF));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            g.fillEllipse (b.getCentreX() + (float) (col - 1) * 8.0f * s - 1.5f * s, 4.0f * s + (float) row * 6.0f * s, 3.0f * s, 3.0f * s);
    g.setColour (juce::Colours::white);
    g.setFont (sairaSemiBoldFont (14.0f * s));
    g.drawText ("SIMPLIFY PITCH", juce::Rectangle<float> (left, 12.0f * s, 200.0f * s, 18.0f * s), juce::Justification::centredLeft, false);
    // Stored before the hover test below, so the cross is coloured by the place it is drawn at
    // now.
    hits.close = { b.getWidth() - 36.0f * s, 12.0f * s, 22.0f * s, 22.0f * s };
    g.setColour (hits.close.contains (hover) ? juce::Colours::white : dim);
    g.setFont (fallbackMarkFont (juraMediumFont (13.0f * s)));
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")), hits.close, juce::Justification::centred, false);

    // What the last preview did.
    const auto statsRow = juce::Rectangle<float> (left, 38.0f * s, right - left, 14.0f * s);
    g.setColour (muted);
    g.setFont (juraMediumFont (10.5f * s));
    const auto before = statisticsText();
    g.drawText (before, statsRow, juce::Justification::centredLeft, false);
    // The second figure starts where the first one ends, so the font measured here must be the one
    // statisticsText was drawn in.
    const float afterX = left + juraMediumFont (10.5f * s).getStringWidthFloat (before) + 8.0f * s;
    g.setColour (accent);
    g.setFont (fallbackMarkFont (juraSemiBoldFont (11.0f * s))); // the arrow is not in the face
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92")) + "  " + juce::String (pointsAfter) + " points", statsRow.withLeft (afterX),
                juce::Justification::centredLeft, false);
    // Kept in a member for getErrorColour. The warning colour begins above 25 cents; exactly 25.0
    // is still muted.
    errorColour = maxErrorCents > 25.0 ? amber : muted;
    g.setColour (errorColour);
    g.setFont (juraMediumFont (10.0f * s));
    g.drawText (errorText(), statsRow, juce::Justification::centredRight, false);

    // MODE with CURVE FIT, PRESET, STRENGTH.
    const bool musical = settings.mode == 0;
    sectionLabel (g, "MODE", { left, 58.0f * s, 70.0f * s, 22.0f * s }, s);
    segments (g, { rowStart, 58.0f * s, 210.0f * s, 22.0f * s }, { "MUSICAL", "GEOMETRIC" }, settings.mode, accent, s, hits.mode);
    hits.curveFit = { rowStart + 220.0f * s, 58.0f * s, right - rowStart - 220.0f * s, 22.0f * s };
    // In GEOMETRIC mode the toggle is drawn off and grey, but settings.curveFit keeps its value
    // and shows again on return to MUSICAL.
    toggle (g, hits.curveFit, "CURVE FIT", settings.curveFit && musical, musical ? accent : slate, s);

    sectionLabel (g, "PRESET", { left, 86.0f * s, 70.0f * s, 22.0f * s }, s);
    segments (g, { rowStart, 86.0f * s, right - rowStart, 22.0f * s }, { presetLabels[0], presetLabels[1], presetLabels[2] }, presetIndex(), accent, s,
              hits.preset);

    sectionLabel (g, "STRENGTH", { left, 112.0f * s, 90.0f * s, 16.0f * s }, s);
    g.setColour (muted);
    g.setFont (juraMediumFont (10.0f * s));
    g.drawText (toleranceText(), juce::Rectangle<float> (left, 112.0f * s, right - left, 16.0f * s), juce::Justification::centredRight, false);
    hits.strengthTrack = { left, 134.0f * s, right - left, 6.0f };
    slider (g, hits.strengthTrack, settings.strength, accent);

    // ADVANCED, with its summary while closed.
    hits.advanced = { left, 150.0f * s, right - left, 18.0f * s };
    const bool open = advancedExpanded;
    g.setColour (open || hits.advanced.contains (hover) ? juce::Colours::white : muted);
    g.setFont (fallbackMarkFont (sairaRegularFont (9.5f * s)));
    g.drawText (juce::String (juce::CharPointer_UTF8 (open ? "\xe2\x96\xbe" : "\xe2\x96\xb8")) + "  ADVANCED", hits.advanced, juce::Justification::centredLeft,
                false);
    const int qi = quantizeIndex();
    if (!open)
    {
        juce::String summary = "Quantize " + quantizeLabel (qi);
        // levelsOnly can stay set while quantizing is off, so the suffix depends on both.
        if (settings.levelsOnly && settings.quantizeStep > 0.0)
            summary << " (levels)";
        summary << " " << juce::String (juce::CharPointer_UTF8 ("\xc2\xb7")) << " Time snap " << snapSummaries[juce::jlimit (0, 5, timeSnapIndex)];
        if (timeSnapIndex != 0)
            summary << ", reach " << juce::String (settings.snapReachBeats, 3);
        g.setColour (dim);
        g.setFont (fallbackMarkFont (juraMediumFont (9.5f * s)));
        g.drawText (summary, hits.advanced, juce::Justification::centredRight, false);
        // The controls of the closed section get empty rectangles, which contain no point. Without
        // this, those from the last open paint would stay clickable.
        hits.levelsOnly = hits.reachTrack = {};
        for (auto& r : hits.quantize)
            r = {};
        for (auto& r : hits.timeSnap)
            r = {};
    }
    else
    {
        const bool quantizing = settings.quantizeStep > 0.0;
        sectionLabel (g, "QUANTIZE", { left, 174.0f * s, 76.0f * s, 22.0f * s }, s);
        std::vector<juce::String> labels;
        // One label per step, so the number of segments follows the grid: five for 12 notes, three
        // for an EDO.
        for (int i = 0; i < (int) quantizeSteps().size(); ++i)
            labels.push_back (quantizeLabel (i));
        // Laid out before the segments because their row ends 10 short of it: at scale 1 this box
        // starts at 330, so the segments run from 96 to 320.
        hits.levelsOnly = { right - 92.0f * s, 174.0f * s, 92.0f * s, 22.0f * s };
        segments (g, { rowStart, 174.0f * s, hits.levelsOnly.getX() - 10.0f * s - rowStart, 22.0f * s }, labels, qi, amber, s, hits.quantize);
        toggle (g, hits.levelsOnly, "LEVELS ONLY", settings.levelsOnly && quantizing, quantizing ? amber : slate, s);

        sectionLabel (g, "TIME SNAP", { left, 202.0f * s, 76.0f * s, 22.0f * s }, s);
        std::vector<juce::String> snaps;
        for (const auto* l : snapLabels)
            snaps.push_back (l);
        segments (g, { rowStart, 202.0f * s, right - rowStart, 22.0f * s }, snaps, timeSnapIndex, amber, s, hits.timeSnap);

        const bool snapping = timeSnapIndex != 0;
        sectionLabel (g, "REACH", { left, 230.0f * s, 76.0f * s, 16.0f * s }, s, snapping ? accent : dim);
        g.setColour (muted);
        g.setFont (juraMediumFont (10.0f * s));
        g.drawText (snapping ? "up to " + juce::String (settings.snapReachBeats, 3) + " beats" : juce::String ("time snap off"),
                    juce::Rectangle<float> (left, 230.0f * s, right - left, 16.0f * s), juce::Justification::centredRight, false);
        hits.reachTrack = { left, 252.0f * s, right - left, 6.0f };
        // Grey but still draggable while snapping is off. The fraction is kept and takes effect
        // once a grid is chosen.
        slider (g, hits.reachTrack, reachFraction, snapping ? amber : slate);
    }

    // The footer.
    const float footY = b.getHeight() - 36.0f * s;
    g.setColour (dim);
    g.setFont (juraMediumFont (9.5f * s));
    g.drawText ("Previews live on the roll", juce::Rectangle<float> (left, footY, 160.0f * s, 26.0f * s), juce::Justification::centredLeft, false);
    hits.apply = { right - 112.0f * s, footY, 112.0f * s, 26.0f * s };
    hits.cancel = hits.apply.translated (-120.0f * s, 0.0f);
    keyButton (g, hits.cancel, "CANCEL", "Esc", false, accent, s);
    keyButton (g, hits.apply, "APPLY", "Enter", true, accent, s);
}

void PitchSimplifyDialog::setFromSlider (float x)
{
    const auto& track = dragTarget == 1 ? hits.strengthTrack : hits.reachTrack;
    // The place along the track as 0..1: x = 119 on a track from 18 to 422 gives 101 / 404 = 0.25.
    // The clamp lets a drag run past either end, and the minimum width of 1 keeps the division
    // defined for an empty track.
    const double v = juce::jlimit (0.0, 1.0, (double) ((x - track.getX()) / std::max (track.getWidth(), 1.0f)));
    if (dragTarget == 1)
        settings.strength = v;
    else
    {
        reachFraction = v;
        applyTimeSnap();
    }
    notifyChanged();
}

void PitchSimplifyDialog::toggleAdvanced()
{
    // Flipped first, because preferredHeight picks the height from this flag.
    advancedExpanded = !advancedExpanded;
    const int h = preferredHeight();
    int y = getY();
    // Moves the panel up only as far as needed to leave 10 px below it, and not past the parent's
    // top. In a parent 600 high, a panel 308 high at y = 350 goes to 282, while one at y = 100
    // stays.
    if (auto* parent = getParentComponent())
        y = std::min (y, std::max (parent->getHeight() - h - 10, 0));
    setBounds (getX(), y, getWidth(), h);
    repaint();
}

// Tries the recorded rectangles in turn and returns at the first hit, so moving the panel is left
// for presses that hit no control. The close cross lies inside the top strip and has to be tested
// before it.
void PitchSimplifyDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto run = [] (const std::function<void()>& f)
    {
        if (f)
            f();
    };
    if (hits.close.contains (p) || hits.cancel.contains (p))
        return run (onCancel);
    if (hits.apply.contains (p))
        return run (onApply);
    for (int i = 0; i < 2; ++i)
        if (hits.mode[(size_t) i].contains (p))
        {
            settings.mode = i;
            return notifyChanged();
        }
    for (int i = 0; i < 3; ++i)
        if (hits.preset[(size_t) i].contains (p))
        {
            settings.strength = presetStrengths[i];
            return notifyChanged();
        }
    if (hits.curveFit.contains (p))
    {
        settings.curveFit = !settings.curveFit;
        return notifyChanged();
    }
    if (hits.advanced.contains (p))
        return toggleAdvanced();
    const auto steps = quantizeSteps();
    // Both limits are needed: there are six rectangles but only three or five steps.
    for (size_t i = 0; i < hits.quantize.size() && i < steps.size(); ++i)
        if (hits.quantize[i].contains (p))
        {
            settings.quantizeStep = steps[i];
            return notifyChanged();
        }
    if (hits.levelsOnly.contains (p))
    {
        settings.levelsOnly = !settings.levelsOnly;
        return notifyChanged();
    }
    for (int i = 0; i < timeSnapCount; ++i)
        if (hits.timeSnap[(size_t) i].contains (p))
        {
            timeSnapIndex = i;
            applyTimeSnap();
            return notifyChanged();
        }
    for (const int target : { 1, 2 })
    {
        const auto& track = target == 1 ? hits.strengthTrack : hits.reachTrack;
        // The REACH track is empty while ADVANCED is closed, so no drag can start on it.
        if (!track.isEmpty() && sliderArea (track).contains (p))
        {
            // Set before setFromSlider, which reads it to choose the track and the value. The
            // press itself already moves the thumb to the pointer.
            dragTarget = target;
            return setFromSlider (p.x);
        }
    }
    if (p.y < 36.0f * scale())
    {
        movingPanel = true;
        // Screen coordinates, because positions relative to the panel shift as the panel moves
        // under the pointer.
        pressAt = e.getScreenPosition();
        panelAtPress = getPosition();
    }
}

void PitchSimplifyDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget != 0)
        return setFromSlider (e.position.x);
    if (!movingPanel)
        return;
    // Worked out from the press and not from the previous event, so a panel stopped at an edge
    // lines up with the pointer again when it comes back.
    auto to = panelAtPress + (e.getScreenPosition() - pressAt);
    // Keeps the whole panel inside the parent. If the parent is smaller than the panel, the upper
    // limit becomes 0 instead of falling below the lower one.
    if (auto* parent = getParentComponent())
        to = { juce::jlimit (0, std::max (0, parent->getWidth() - getWidth()), to.x), juce::jlimit (0, std::max (0, parent->getHeight() - getHeight()), to.y) };
    setTopLeftPosition (to);
}

void PitchSimplifyDialog::mouseUp (const juce::MouseEvent&)
{
    dragTarget = 0;
    movingPanel = false;
}

// Covers the same areas as mouseDown, to choose the cursor; a new control has to be added in both
// places. Controls not on show have empty rectangles and so do not match.
bool PitchSimplifyDialog::clickable (juce::Point<float> p) const
{
    for (const auto& r : { hits.close, hits.apply, hits.cancel, hits.curveFit, hits.levelsOnly, hits.advanced })
        if (r.contains (p))
            return true;
    // The raw pointers carry no size; the 6 below is the length of both arrays.
    for (const auto* set : { hits.quantize.data(), hits.timeSnap.data() })
        for (size_t i = 0; i < 6; ++i)
            if (set[i].contains (p))
                return true;
    for (const auto& r : hits.mode)
        if (r.contains (p))
            return true;
    for (const auto& r : hits.preset)
        if (r.contains (p))
            return true;
    return (!hits.strengthTrack.isEmpty() && sliderArea (hits.strengthTrack).contains (p))
           || (!hits.reachTrack.isEmpty() && sliderArea (hits.reachTrack).contains (p));
}

void PitchSimplifyDialog::mouseMove (const juce::MouseEvent& e)
{
    // paint reads this to brighten the close cross and the ADVANCED row, hence the repaint on each
    // move.
    hover = e.position;
    setMouseCursor (clickable (hover) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PitchSimplifyDialog::mouseExit (const juce::MouseEvent&)
{
    // A point outside the panel, so that no control still looks hovered.
    hover = { -1.0f, -1.0f };
    repaint();
}

bool PitchSimplifyDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Return and Escape count only without modifiers, while the arrow keys further down are taken
    // with or without them.
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && plain)
    {
        if (onCancel)
            onCancel();
        // The key counts as handled even with no callback set, so it is not passed on to the
        // parent component.
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey && plain)
    {
        if (onApply)
            onApply();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey || key.getKeyCode() == juce::KeyPress::rightKey)
    {
        const double step = key.getKeyCode() == juce::KeyPress::leftKey ? -0.05 : 0.05;
        // A step is 0.05 and stops at the ends: 0.98 goes to 1.0.
        settings.strength = juce::jlimit (0.0, 1.0, settings.strength + step);
        notifyChanged();
        return true;
    }
    return false;
}

} // namespace quillotone

/*
 * Edits how a note is chopped, into slices or by a repeated rhythm, and reports the resulting cut
 * positions. User edits change the fields and then call notifyChopChanged, which syncs the curve
 * canvases, recomputes the cuts and calls onChange; the plain setters do not notify. SpeedTable
 * turns the speed envelope into note positions for both modes. resized fills the rectangles that
 * paint draws and the mouse methods test, so the three stay in step. makeRecord and load carry the
 * fields to and from ChopSettings.
 */
#include "pianoroll/dialogs/ChopDialog.h"

#include "model/CurveEvaluation.h"
#include "pianoroll/menus/ChopRhythm.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
// A constant envelope of 1.0: the first point keeps its default time and the second stands at 1.0.
std::vector<PitchPoint> flat()
{
    PitchPoint a, b;
    a.value = b.value = 1.0;
    b.time = 1.0;
    return { a, b };
}

// The running sum of the clamped, scaled speed over 256 cells of the note, and its inverse: the
// note position where the sum reaches a target (1.0 beyond the table).
struct SpeedTable
{
    // f[0] is 0 and f[i + 1] is the sum up to the end of cell i, hence 257 entries for 256 cells.
    // A constant speed of 1 with scale 1 adds 1/256 a cell and ends at 1.
    std::array<double, 257> f {};
    SpeedTable (const std::vector<PitchPoint>& env, double lo, double scale)
    {
        // Sampled at the middle of the cell. A lower limit above zero makes each cell add
        // something, which positionOf needs to search and divide.
        for (int i = 0; i < 256; ++i)
            f[(size_t) i + 1] = f[(size_t) i] + std::clamp (evaluateEnvelopeCurve (env, (i + 0.5) / 256.0), lo, 4.0) * scale / 256.0;
    }
    double total() const noexcept { return f[256]; }
    // The smallest j with f[j + 1] >= target, found by halving: the sums never fall.
    double positionOf (double target) const noexcept
    {
        // The search starts at f[1], so a target of 0 still gives j = 0 and not an index below the
        // table.
        const auto it = std::lower_bound (f.begin() + 1, f.end(), target);
        if (it == f.end())
            return 1.0;
        const auto j = (size_t) (it - f.begin()) - 1;
        // Linear within the cell. With constant speed 1, a target of 0.25 is found at f[64], so j
        // = 63 and the result is about (63 + 1) / 256 = 0.25. The 1e-12 guards the division.
        return ((double) j + (target - f[j]) / (f[j + 1] - f[j] + 1e-12)) / 256.0;
    }
};

// These texts are also the names findControl looks controls up by, so changing one changes how its
// control is found.
constexpr const char* noteValueLabels[] = { "1/4", "1/8", "1/16", "1/32" };
constexpr const char* feelLabels[] = { "Norm", "Trip", "Dot" };
constexpr const char* curveLabels[] = { "SPEED", "GAP", "VELOCITY" };
constexpr const char* modeLabels[] = { "Slices", "Rhythm" };

struct SliderRange
{
    double min, max, step;
};
// Indexed 0 for slices, 1 for the gap in percent, 2 for the rate. draggingSlider, editing and
// setSliderFrom use the same numbers.
constexpr SliderRange sliderRanges[] = { { 2.0, 256.0, 1.0 }, { 0.0, 99.0, 1.0 }, { 0.1, 8.0, 0.1 } };

// Rounds to a whole number of steps above the minimum, then clamps: a rate of 1.234 becomes 0.1 +
// 11 * 0.1 = 1.2, and 300 slices become 256.
double snapped (int which, double v)
{
    const auto& r = sliderRanges[which];
    return std::clamp (r.min + std::round ((v - r.min) / r.step) * r.step, r.min, r.max);
}

// A segmented box of the "DIVIDE INTO" strip and the mode tabs.
void paintBox (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool selected, bool hovered, bool enabled,
               float corner, float fontHeight)
{
    const auto accent = juce::Colour (PianoColors::accent());
    if (selected)
    {
        g.setGradientFill ({ accent.withMultipliedBrightness (1.1f), 0.0f, r.getY(), accent.withMultipliedBrightness (0.75f), 0.0f,
                             r.getBottom(), false });
        g.fillRoundedRectangle (r, corner);
    }
    else
    {
        g.setColour (juce::Colour (!enabled ? 0xFF0A0F1A : hovered ? 0xFF1E293B : 0xFF0F172A));
        g.fillRoundedRectangle (r, corner);
    }
    g.setColour (selected ? accent.brighter (0.2f) : juce::Colour (enabled ? 0xFF334155 : 0xFF1E293B));
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
    g.setColour (selected ? juce::Colours::white : !enabled ? juce::Colour (0xFF334155) : hovered ? juce::Colour (0xFFE2E8F0)
                                                                                                 : juce::Colour (0xFF94A3B8));
    g.setFont (selected ? juraSemiBoldFont (fontHeight) : juraMediumFont (fontHeight));
    g.drawText (text, r, juce::Justification::centred, false);
}
} // namespace

// Sets up the envelopes, wires the controls and fills the rhythm list, ending with a layout pass.
// The envelopes come first because the canvases copy their points from them.
ChopDialog::ChopDialog() : ToolDialog ("Chop Generator", baseWidth, baseHeight)
{
    speed = velocity = gapCurve = flat();
    const juce::uint32 colours[] = { PianoColors::accent(), PianoColors::accent2(), PianoColors::playColour() };
    // Tab order is speed, gap, velocity. syncCanvases, curveLabels and the tab colours in paint
    // rely on the same order.
    std::vector<PitchPoint>* lists[] = { &speed, &gapCurve, &velocity };
    for (int tab = 0; tab < 3; ++tab)
    {
        auto& canvas = getCanvas (tab);
        canvas.minValue = 0.0;
        canvas.maxValue = 1.0;
        canvas.curveColour = colours[tab];
        canvas.points = *lists[tab];
        // Connected after the shape is set, so that building the dialog notifies nothing.
        canvas.onChange = [this, &canvas, list = lists[tab]]
        {
            *list = canvas.points;
            // The points are copied to the envelope before this call, because syncCanvases inside
            // it would otherwise put the old envelope back into the canvas.
            notifyChopChanged();
        };
        addChildComponent (canvas);
    }
    applyButton.setActive (true);
    applyButton.style = 1;
    cancelButton.style = 2;
    bakeButton.style = 3;
    // The value editor takes its text on Return or at a focus loss, a message-loop turn after a
    // click here: these take it as it stands.
    applyButton.onClick = [this] {
        commitValueEditor();
        if (onApply)
            onApply();
    };
    bakeButton.onClick = [this] {
        commitValueEditor();
        if (onBake)
            onBake();
    };
    cancelButton.onClick = [this] { cancelled(); };
    followButton.onClick = [this]
    {
        followCurve = !followCurve;
        notifyChopChanged();
    };
    scanButton.onClick = [this]
    {
        loadRhythmMidi();
        layoutRhythmList();
        notifyChopChanged();
    };
    openButton.onClick = [this]
    {
        const auto folder = rhythm::rhythmsFolder();
        folder.createDirectory();
        if (openFolder)
            openFolder (folder);
    };
    presetSaveButton.onClick = [this] { if (onSavePreset) onSavePreset(); };
    openFolder = [] (const juce::File& folder) { folder.startAsProcess(); };
    for (auto* b : { &presetSaveButton, &followButton, &applyButton, &bakeButton, &cancelButton })
        addAndMakeVisible (*b);
    addChildComponent (scanButton);
    addChildComponent (openButton);

    // The false leaves ownership of the list with this dialog, where it is a member; the viewport
    // must not delete it.
    rhythmViewport.setViewedComponent (&rhythmList, false);
    rhythmViewport.setScrollBarsShown (true, false);
    addChildComponent (rhythmViewport);

    valueEditor.setJustification (juce::Justification::centredRight);
    valueEditor.onReturnKey = [this] { commitValueEditor(); };
    valueEditor.onFocusLost = [this] { commitValueEditor(); };
    valueEditor.onEscapeKey = [this]
    {
        // Cleared before the editor is hidden: hiding can bring a focus loss, whose commit then
        // returns without taking the abandoned text.
        editing = -1;
        valueEditor.setVisible (false);
        repaint();
    };
    addChildComponent (valueEditor);

    for (auto& [name, r] : builtInRhythms())
    {
        // Names and patterns are parallel lists, so a row must be added to both or removed from
        // both.
        rhythmNames.add (name);
        rhythms.push_back (std::move (r));
    }
    // The border between built-in and user rhythms. loadRhythmMidi cuts both lists back to it, so
    // it has to be set before the first load.
    builtInRhythmCount = (int) rhythms.size();
    loadRhythmMidi();
    layoutRhythmList();
    resized(); // the base sized the card before this layout existed
}

ChopDialog::~ChopDialog()
{
    // An editor losing the focus as the card goes must not commit into a roll that is closing it.
    valueEditor.onFocusLost = nullptr;
    valueEditor.onReturnKey = nullptr;
    valueEditor.onEscapeKey = nullptr;
    // Detached so that the viewport holds no pointer to the list while the members are destroyed.
    rhythmViewport.setViewedComponent (nullptr, false);
}

// The floor of 0.1 keeps sizes derived from the scale above zero.
float ChopDialog::s() const { return std::max (0.1f, uiScaleFactor (AppSettings::instance())); }

// Truncates instead of rounding: at a scale of 1.25, 54 gives 67. paint has a helper that cuts the
// same way, so drawn text lines up with the layout.
int ChopDialog::px (double logical) const { return (int) (logical * (double) s()); }

// How many slices of the box's note value, in the chosen feel, fit the note, rounded to a whole
// count. For 4 beats, 1/8 triplets give 4 / (0.5 * 2/3) = 12 and dotted 1/4 gives 4 / 1.5, rounded
// to 3.
int ChopDialog::quickSliceCount (int box) const
{
    static constexpr double beats[] = { 1.0, 0.5, 0.25, 0.125 };
    const double factor = feel == 1 ? 0.6666666666666666 : feel == 2 ? 1.5 : 1.0;
    const double unit = beats[juce::jlimit (0, 3, box)] * factor;
    return unit <= 0.0 ? 0 : (int) std::round (noteLengthBeats / unit);
}

juce::String ChopDialog::timingLine() const
{
    // A tempo below 1 counts as unset and is shown as 120. At that tempo 4 beats in 8 slices are
    // 0.5 beats and 250.0 ms each.
    const double bpm = tempoBpm >= 1.0 ? tempoBpm : 120.0;
    const double each = noteLengthBeats / std::max (slices, 1.0);
    const double millis = each * 60000.0 / bpm;
    return juce::String (noteLengthBeats, 2) + " beats  |  " + juce::String ((int) slices) + " slices  |  " + juce::String (each, 3)
           + " beats each  |  " + juce::String (millis, 1) + " ms at " + juce::String (bpm, 1) + " BPM";
}

// Sets the value and its text together but does not notify; a caller that wants new cuts calls
// notifyChopChanged afterwards.
void ChopDialog::setSlices (int n)
{
    slices = snapped (0, (double) n);
    slicesText = juce::String ((int) slices);
    repaint();
}

// Takes a fraction and stores whole percent: 0.25 becomes 25, and 99 is the most it keeps.
void ChopDialog::setGapFraction (double g)
{
    gapPercent = snapped (1, g * 100.0);
    repaint();
}

// Stores r as given, without the slider's range or step. computeRhythmEvents applies its own floor
// of 0.1.
void ChopDialog::setRate (double r)
{
    rate = r;
    rateText = juce::String (r, 1) + "x";
    repaint();
}

void ChopDialog::typeSlices (const juce::String& text)
{
    // Text that is no number reads as 0 and so falls into the rejected range below.
    const int n = text.trim().getIntValue();
    if (n < 2 || n > 256)
    {
        slicesText = text; // ignored; the typed text stays until the next change
        repaint();
        return;
    }
    // Compared before the value is set, so that retyping the current count reports no change.
    const bool changed = (int) slices != n;
    setSlices (n);
    if (changed)
        notifyChopChanged();
}

void ChopDialog::typeRate (const juce::String& text)
{
    // Accepts the form the dialog itself shows, such as "2.5x". The number is kept as typed, so
    // 1.25 stays 1.25 although the text shows one decimal; rejected text is replaced by the
    // current rate.
    const auto number = text.trim().trimCharactersAtEnd ("xX ");
    const double v = safefiles::decimalOf (number);
    if (number.isNotEmpty() && v >= 0.1 && v <= 8.0)
    {
        rate = v;
        notifyChopChanged();
    }
    rateText = juce::String (rate, 1) + "x";
    repaint();
}

// The one way a change leaves the dialog. Call it after the fields are set, since the cuts are
// computed from them here.
void ChopDialog::notifyChopChanged()
{
    syncCanvases();
    lastCuts = computeSlicePositions();
    repaint();
    // The handler gets its own copy, so one that leads back into this method cannot alter the
    // vector it is reading.
    if (onChange)
        onChange (std::vector<double> (lastCuts));
}

// Copies envelopes into canvases that differ and repaints just those. paint calls this too, so
// repainting without the comparison could keep scheduling new redraws.
void ChopDialog::syncCanvases()
{
    const std::vector<PitchPoint>* lists[] = { &speed, &gapCurve, &velocity };
    for (int tab = 0; tab < 3; ++tab)
        if (auto& canvas = getCanvas (tab); canvas.points != *lists[tab])
        {
            canvas.points = *lists[tab];
            canvas.repaint();
        }
}

void ChopDialog::updateCurveTabVisibility()
{
    for (int tab = 0; tab < 3; ++tab)
        getCanvas (tab).setVisible (tab == curveTab);
}

// Brings the visible parts in line with mode after it has changed. It does not notify; mouse
// handlers do that afterwards.
void ChopDialog::updateModeVisibility()
{
    const bool rhythmMode = mode == 1;
    for (juce::Component* c : { (juce::Component*) &rhythmViewport, (juce::Component*) &scanButton, (juce::Component*) &openButton })
        c->setVisible (rhythmMode);
    // Dismisses an open value editor without taking its text, since the row it covers may not
    // exist in the other mode.
    if (editing >= 0)
        valueEditor.onEscapeKey();
    updateCurveTabVisibility();
    if (rhythmMode)
        layoutRhythmList();
    // The two modes have different rows, so the layout and the card's height must be worked out
    // again.
    resized();
    repaint();
}

// Cut positions as fractions of the note. Slices mode gives n + 1 boundaries: 4 slices at constant
// speed give 0, 0.25, 0.5, 0.75 and 1. Rhythm mode gives start and end pairs one after the other.
std::vector<double> ChopDialog::computeSlicePositions() const
{
    std::vector<double> out;
    if (mode == 1)
    {
        for (const auto& h : computeRhythmEvents())
            out.push_back (h.start), out.push_back (h.end);
        // When the last hit ends before the note does, a closing 1.0 is added, so the list can
        // have an odd length and must not be read as pairs alone.
        if (!out.empty() && out.back() < 1.0)
            out.push_back (1.0);
        return out;
    }
    const int n = (int) slices;
    if (n < 2)
        return out;
    const SpeedTable table (speed, 0.05, 1.0);
    if (table.total() < 0.001)
        return out;
    // Cuts fall at equal shares of the summed speed. Where the speed is high, a share is reached
    // sooner and the slices are shorter.
    for (int k = 0; k <= n; ++k)
        out.push_back (table.positionOf (table.total() * k / n));
    return out;
}

// The pattern's hits as ranges of the note, repeated as often as rate and speed ask. Empty outside
// rhythm mode, for an index out of range and for a pattern without hits or length.
std::vector<ChopSettings::SliceRange> ChopDialog::computeRhythmEvents() const
{
    if (mode != 1 || rhythmIndex < 0 || rhythmIndex >= (int) rhythms.size())
        return {};
    const auto& r = rhythms[(size_t) rhythmIndex];
    const double length = r.lengthBeats;
    if (r.hits.empty() || length < 0.001)
        return {};
    // The total is the number of repeats over the whole note, so at constant speed and rate 1 the
    // pattern fills the note once, whatever its length in beats. At rate 2, a hit at beat 1 of 4
    // has targets 0.25 and 1.25 and lands at 0.125 and 0.625.
    const SpeedTable table (speed, 0.01, std::max (rate, 0.1));
    const double repeats = table.total();
    if (repeats < 0.001)
        return {};
    std::vector<ChopSettings::SliceRange> out;
    int looked = 0;
    // A high rate on a dense pattern stays bounded: no repeat starts after 500 hits looked at.
    for (int c = 0; c < (int) std::ceil (repeats) && looked < 500; ++c)
        for (const auto& hit : r.hits)
        {
            const double a = hit.start / length + c;
            // Leaves the repeat at the first hit past the note's end, which relies on the hits
            // being in order of start.
            if (a >= repeats)
                break;
            // A hit that reaches past the last partial repeat is cut at the note's end.
            const double b = std::min (hit.end / length + c, repeats);
            const double pa = std::clamp (table.positionOf (a), 0.0, 1.0), pb = std::clamp (table.positionOf (b), 0.0, 1.0);
            // Ranges of a thousandth of the note or less are dropped, but they still count towards
            // the 500.
            if (pb > pa + 0.001)
                out.push_back ({ pa, pb });
            ++looked;
        }
    return out;
}

std::vector<std::pair<juce::String, ChopDialog::Rhythm>> ChopDialog::builtInRhythms()
{
    std::vector<std::pair<juce::String, Rhythm>> list;
    for (auto& [name, pattern] : rhythm::builtInPatterns())
        list.emplace_back (name, std::move (pattern));
    return list;
}

void ChopDialog::loadRhythmMidi()
{
    // Cuts back to the built-in rows first, so that scanning again does not list the user rhythms
    // twice.
    rhythms.resize ((size_t) builtInRhythmCount);
    rhythmNames.removeRange (builtInRhythmCount, rhythmNames.size());
    for (auto& [name, pattern] : rhythm::userPatterns (rhythm::rhythmsFolder()))
    {
        rhythmNames.add (name);
        rhythms.push_back (std::move (pattern));
    }
}

// Reads the user rhythms again and keeps the selection by name, because a row's index can shift
// when files come or go.
void ChopDialog::reloadRhythms()
{
    const auto selected = rhythmIndex >= 0 && rhythmIndex < rhythmNames.size() ? rhythmNames[rhythmIndex] : juce::String();
    loadRhythmMidi();
    // A name that is gone gives -1, which selects the first row.
    rhythmIndex = std::max (0, rhythmNames.indexOf (selected));
    layoutRhythmList();
    // Slice cuts do not depend on the rhythm list, so in that mode nothing is reported.
    if (mode == 1)
        notifyChopChanged();
    repaint();
}

void ChopDialog::layoutRhythmList()
{
    // Set before the height is computed: without an owner, hasUserSection says no and the
    // heading's 20 px would be missing.
    rhythmList.owner = this;
    const int rows = (int) rhythms.size();
    // 30 px a row and 20 px for the heading, the same numbers rowTop and rowAt use; they must
    // change together.
    const int height = std::max (10, 30 * rows + (rhythmList.hasUserSection() ? 20 : 0));
    rhythmList.setSize (std::max (rhythmViewport.getWidth() - 12, 100), height);
    rhythmList.repaint();
}

// A snapshot of the dialog with the cuts computed afresh. The four arguments go into the record
// unchanged.
ChopSettings ChopDialog::makeRecord (double rs, double re, int a0, int a1) const
{
    ChopSettings c;
    c.mode = mode;
    c.sliceCount = (int) slices;
    c.gap = gapPercent / 100.0;
    c.followCurve = followCurve;
    c.speedPoints = speed;
    c.velocityPoints = velocity;
    c.gapPoints = gapCurve;
    c.cutPositions = computeSlicePositions();
    if (mode == 1)
        c.sliceRanges = computeRhythmEvents();
    // Slices mode has no pattern, so the record gets a length of 4.0 here and a rate of 1.0 below
    // instead of leftovers from the rhythm list.
    c.rhythmLength = mode == 1 && rhythmIndex >= 0 && rhythmIndex < (int) rhythms.size() ? rhythms[(size_t) rhythmIndex].lengthBeats : 4.0;
    c.rhythmRate = mode == 1 ? rate : 1.0;
    c.rangeStart = rs;
    c.rangeEnd = re;
    c.rangeStartAnchor = a0;
    c.rangeEndAnchor = a1;
    return c;
}

// Puts a record back into the controls without calling onChange. An empty curve in the record
// leaves the dialog's current envelope in place.
void ChopDialog::load (const ChopSettings& c)
{
    setSlices (c.sliceCount);
    setGapFraction (c.gap);
    followCurve = c.followCurve;
    if (!c.speedPoints.empty())
        speed = c.speedPoints;
    if (!c.velocityPoints.empty())
        velocity = c.velocityPoints;
    if (!c.gapPoints.empty())
        gapCurve = c.gapPoints;
    syncCanvases();
    mode = c.mode == 1 ? 1 : 0;
    updateModeVisibility();
    setRate (c.rhythmRate);
}

void ChopDialog::cancelled()
{
    if (onCancel)
        onCancel();
}

//==================================================================================================
void ChopDialog::resized()
{
    // Positions are built from the top down out of the width, the scale and the mode. Each row
    // starts from the one before, so a change in height moves what follows.
    const int W = getWidth(), m = px (12), labelW = px (80), rowH = px (32), valueW = px (50);
    const int sliderW = W - labelW - 2 * m - valueW - px (4);
    hits.presetsBox = { m, px (54), W - 2 * m - px (4) - px (52), px (24) };
    presetSaveButton.setBounds (W - m - px (52), px (54), px (52), px (24));
    const int modeRow = px (54) + px (24) + px (4);
    scanButton.setBounds (W - 2 * px (48) - px (4) - m, px (98), px (48), px (22));
    openButton.setBounds (W - px (48) - m, px (98), px (48), px (22));
    // The mode tabs: 80 by 28 whatever the scale.
    for (int k = 0; k < 2; ++k)
        hits.modeTabs[(size_t) k] = { (float) m + 80.0f * (float) k, (float) modeRow + 2.0f, 80.0f, 28.0f };
    hits.rules[0] = modeRow + px (42);
    const int y0 = hits.rules[0] + px (6);
    // Emptied first, then filled for the current mode. An empty track is skipped by paint and
    // cannot be hit by the mouse.
    hits.slicesTrack = hits.slicesValue = hits.rateTrack = hits.rateValue = {};
    if (mode != 1)
    {
        hits.divideRowY = y0;
        // The four note values share what is left after the caption, a gap of 10 and the 132 kept
        // for the three feel boxes.
        const float x0 = (float) (m + px (92)), each = (float) (W - m - (m + px (92)) - px (10) - px (132)) / 4.0f;
        for (int i = 0; i < 4; ++i)
            hits.noteValues[(size_t) i] = { x0 + each * (float) i, (float) y0, each, (float) px (22) };
        const float fx = x0 + each * 4.0f + (float) px (10), fw = (float) px (132) / 3.0f;
        for (int i = 0; i < 3; ++i)
            hits.feels[(size_t) i] = { fx + fw * (float) i, (float) y0, fw, (float) px (22) };
        const int y = y0 + px (48);
        hits.slicesTrack = { labelW + m, y, sliderW, rowH };
        hits.slicesValue = { W - valueW - m, y, valueW, rowH };
        hits.rules[1] = y + rowH + px (4);
    }
    else
    {
        // Tells paint to leave the divide strip out.
        hits.divideRowY = -1;
        hits.noteValues = {};
        hits.feels = {};
        rhythmViewport.setBounds (m, y0, W - 2 * m, px (90));
        layoutRhythmList();
        const int y = y0 + px (90) + px (4);
        hits.rateTrack = { labelW + m, y, sliderW, rowH };
        hits.rateValue = { W - valueW - m, y, valueW, rowH };
        hits.rules[1] = y0 + px (90) + 2 * px (4) + px (32);
    }
    const int gapRow = hits.rules[1] + px (6);
    hits.gapTrack = { labelW + m, gapRow, sliderW, rowH };
    hits.gapValue = { W - valueW - m, gapRow, valueW, rowH };
    const int tabsY = gapRow + px (32) + px (4) + px (2), tabW = (W - 2 * m) / 3;
    // The third tab takes the remainder of the division: 500 px split into 166, 166 and 168, so
    // the strip ends flush with the canvas below.
    hits.curveTabs = { juce::Rectangle<int> { m, tabsY, tabW, px (24) }, { m + tabW, tabsY, tabW, px (24) },
                       { m + 2 * tabW, tabsY, W - 2 * m - 2 * tabW, px (24) } };
    const int editorH = (int) ((double) px (60) * 1.6);
    for (int tab = 0; tab < 3; ++tab)
        getCanvas (tab).setBounds (m, tabsY + px (24), W - 2 * m, editorH);
    updateCurveTabVisibility();
    // Switches the fourth rule off; paint draws a rule only at a position above 0.
    hits.rules[3] = -1;
    hits.rules[2] = tabsY + px (24) + editorH + px (6);
    const int buttonY = hits.rules[2] + px (6);
    followButton.setBounds (m, buttonY, px (120), px (36));
    cancelButton.setBounds (W - m - px (100), buttonY, px (100), px (36));
    bakeButton.setBounds (cancelButton.getX() - px (6) - px (100), buttonY, px (100), px (36));
    applyButton.setBounds (bakeButton.getX() - px (6) - px (100), buttonY, px (100), px (36));
    // An open editor follows its value box when the layout moves.
    if (editing == 0)
        valueEditor.setBounds (hits.slicesValue);
    else if (editing == 2)
        valueEditor.setBounds (hits.rateValue);
    // Changing the bounds runs this method again. The height depends on width, scale and mode but
    // not on the current height, so the nested pass finds it equal and stops there.
    const int height = px (36) + px (12) + buttonY;
    if (height != getHeight())
        setBounds (getX(), getY(), getWidth(), height);
}

void ChopDialog::paint (juce::Graphics& g)
{
    // Picks up envelopes changed since the last paint before anything is drawn.
    syncCanvases();
    const float sc = s(), W = (float) getWidth(), H = (float) getHeight();
    const auto accent = juce::Colour (PianoColors::accent());
    const auto f = [sc] (float logical) { return (float) (int) (logical * sc); };
    const float m = f (12.0f);

    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill ({ juce::Colour (0xF2060A12), 0.0f, 0.0f, juce::Colour (0xF20E1220), 0.0f, H, false });
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    const auto titleFont = juraSemiBoldFont (20.0f * sc);
    g.setColour (juce::Colours::white);
    g.setFont (titleFont);
    g.drawText (getTitle(), juce::Rectangle<float> (12.0f, 3.0f, W - 24.0f, 26.0f * sc), juce::Justification::centredLeft, false);
    quickApplyText = quickApplyFooter (footerToolId());
    // The footer text begins after the measured title, so a longer title or larger scale pushes it
    // right and leaves it less room.
    const float qx = titleFont.getStringWidthFloat (getTitle()) + 24.0f;
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (juraMediumFont (11.0f * sc));
    g.drawText (quickApplyText, juce::Rectangle<float> (qx, f (11.0f), W - qx - 12.0f, f (14.0f)), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0x40FFFFFF));
    for (const float x : { W - 44.0f, W - 34.0f, W - 24.0f })
        for (const float y : { 12.0f, 20.0f })
            g.fillEllipse (x - 2.0f, y - 2.0f, 4.0f, 4.0f);

    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (juraMediumFont (10.0f * sc));
    g.drawText ("Click: add  |  Right: del  |  Shift: snap", juce::Rectangle<float> (12.0f, f (30.0f), W - 24.0f, f (14.0f)),
                juce::Justification::centredLeft, false);

    // The presets box.
    {
        const auto box = hits.presetsBox.toFloat();
        g.setGradientFill ({ juce::Colour (0xF0040810), 0.0f, box.getY(), juce::Colour (0xE0080C14), 0.0f, box.getBottom(), false });
        g.fillRoundedRectangle (box, 2.5f);
        g.setColour (presetMenuOpen ? accent : juce::Colour (0xFF475569));
        g.drawRoundedRectangle (box.reduced (0.4f), 2.5f, 0.8f);
        g.setColour (juce::Colour (0xFFCBD5E1));
        g.setFont (juraMediumFont (13.0f * sc));
        g.drawText (currentPresetName.isEmpty() ? juce::String ("Presets...") : currentPresetName,
                    box.withTrimmedLeft (10.0f).withTrimmedRight (14.0f), juce::Justification::centredLeft, true);
        const float cx = box.getRight() - 12.0f, cy = box.getCentreY();
        juce::Path chevron;
        chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
        chevron.lineTo (cx, cy + 2.5f);
        chevron.lineTo (cx + 4.0f, cy - 2.0f);
        g.setColour (accent);
        g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Slices mode: the note-value and feel boxes and the timing line.
    if (mode != 1 && hits.divideRowY >= 1)
    {
        const float y = (float) hits.divideRowY;
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (11.0f * sc));
        g.drawText ("DIVIDE INTO", juce::Rectangle<float> (m, y, f (88.0f), f (22.0f)), juce::Justification::centredLeft, false);
        int lit = -1;
        for (int i = 0; i < 4; ++i)
            if (quickSliceCount (i) == (int) slices)
                lit = i; // the last of several
        for (int i = 0; i < 4; ++i)
        {
            const int count = quickSliceCount (i);
            // The same limits as in mouseDown, so a box drawn as disabled does not react either. A
            // note of a quarter beat gives 0 for "1/4", which greys that box out.
            const bool enabled = count >= 2 && count <= 256;
            paintBox (g, hits.noteValues[(size_t) i].reduced (1.0f, 0.0f), noteValueLabels[i], enabled && i == lit, hoverNoteValue == i && enabled,
                      enabled, 3.0f * sc, 11.0f * sc);
        }
        for (int i = 0; i < 3; ++i)
        {
            paintBox (g, hits.feels[(size_t) i].reduced (1.0f, 0.0f), feelLabels[i], feel == i, hoverFeel == i, true, 3.0f * sc, 11.0f * sc);
        }
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (10.5f * sc));
        g.drawText (timingLine(), juce::Rectangle<float> (m, y + f (26.0f), W - 2.0f * m, f (14.0f)), juce::Justification::centredLeft, true);
    }

    for (int k = 0; k < 2; ++k)
        paintBox (g, hits.modeTabs[(size_t) k].reduced (1.0f, 0.0f), modeLabels[k], mode == k, hoverModeTab == k, true, 4.0f, 13.0f);

    // The slider rows: caption, track and value.
    const auto row = [&] (const juce::String& caption, juce::Rectangle<int> track, juce::Rectangle<int> valueBox, int which, double value,
                          const juce::String& valueText, bool small)
    {
        // A row the current mode does not have was left empty by resized.
        if (track.isEmpty())
            return;
        g.setColour (small ? juce::Colour (0xFF94A3B8) : juce::Colours::white);
        g.setFont (small ? juraSemiBoldFont (11.0f * sc) : juraMediumFont (15.0f * sc));
        g.drawText (caption, juce::Rectangle<int> ((int) m, track.getY(), px (80), track.getHeight()), juce::Justification::centredLeft, false);
        const auto& r = sliderRanges[which];
        // The value's share of its range along the track: 129 slices are 127 / 254, the middle.
        // Clamped because setRate accepts values outside the range.
        const float pos = (float) track.getX() + (float) ((std::clamp (value, r.min, r.max) - r.min) / (r.max - r.min)) * (float) track.getWidth();
        PitchPointSliderLookAndFeel::paintTrack (g, track.getX(), track.getY(), track.getWidth(), track.getHeight(), pos, draggingSlider == which);
        // The open editor stands in for the value text, which would otherwise be drawn beneath it.
        if (editing == which && valueEditor.isVisible())
            return;
        g.setColour (small ? juce::Colours::white : accent);
        g.setFont (small ? juraSemiBoldFont (11.0f * sc) : juraMediumFont (13.0f * sc));
        g.drawText (valueText, valueBox, juce::Justification::centredRight, false);
    };
    row ("Slices", hits.slicesTrack, hits.slicesValue, 0, slices, slicesText, false);
    row ("Rate", hits.rateTrack, hits.rateValue, 2, rate, rateText, true);
    row ("Gap", hits.gapTrack, hits.gapValue, 1, gapPercent, getGapText(), false);

    g.setColour (juce::Colour (0xFF252530));
    for (size_t i = 0; i < 4; ++i)
        if (hits.rules[i] > 0)
            g.fillRect (juce::Rectangle<float> (m, (float) hits.rules[i], W - 2.0f * m, 1.0f));

    // The envelope tabs, each in its envelope's colour; the outer corners rounded.
    const juce::uint32 tabColours[] = { PianoColors::accent(), PianoColors::accent2(), PianoColors::playColour() };
    for (int i = 0; i < 3; ++i)
    {
        const auto r = hits.curveTabs[(size_t) i].toFloat();
        const auto colour = juce::Colour (tabColours[i]);
        juce::Path shape;
        const float corner = 4.0f * sc;
        // The four flags are top left, top right, bottom left and bottom right, so the first tab
        // rounds its left side, the last its right side and the middle one neither.
        shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, i == 0, i == 2, i == 0, i == 2);
        const bool on = curveTab == i;
        g.setColour (on ? colour : juce::Colour (0xFF0F172A).interpolatedWith (colour, 0.12f));
        g.fillPath (shape);
        g.setColour (colour.withAlpha (on ? 1.0f : 0.45f));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
        g.setColour (on ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.setFont (on ? juraSemiBoldFont (12.0f * sc) : juraMediumFont (12.0f * sc));
        g.drawText (curveLabels[i], r, juce::Justification::centred, false);
    }
}

//==================================================================================================
void ChopDialog::setSliderFrom (int which, float x, bool notify)
{
    const auto track = which == 0 ? hits.slicesTrack : which == 1 ? hits.gapTrack : hits.rateTrack;
    if (track.isEmpty())
        return;
    const auto& r = sliderRanges[which];
    // Maps x along the track to the range: 127 px into a 254 px track gives 2 + 0.5 * 254 = 129
    // slices. A drag beyond either end is brought back by snapped.
    const double v = snapped (which, r.min + (double) ((x - (float) track.getX()) / (float) std::max (1, track.getWidth())) * (r.max - r.min));
    double& current = which == 0 ? slices : which == 1 ? gapPercent : rate;
    // Slices and gap are whole numbers and compare exactly; multiples of 0.1 are not exact in
    // binary, so the rate needs a margin.
    if (which == 2 ? std::abs (current - v) < 1e-9 : current == v)
        return; // a slider that does not move reports nothing
    current = v;
    if (which == 0)
        slicesText = juce::String ((int) v);
    if (which == 2)
        rateText = juce::String (rate, 1) + "x";
    if (notify)
        notifyChopChanged();
    repaint();
}

// Opens the shared editor over the slices or the rate value. editing records which of the two a
// commit belongs to.
void ChopDialog::showValueEditor (int which)
{
    editing = which;
    valueEditor.setFont (juraMediumFont (13.0f * s()));
    valueEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (PianoColors::accent()));
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (PianoColors::accent()));
    valueEditor.setColour (juce::TextEditor::textColourId, juce::Colour (PianoColors::accent()));
    valueEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF1E293B));
    // The false sets the text without sending a change message.
    valueEditor.setText (which == 0 ? slicesText : rateText, false);
    valueEditor.setBounds (which == 0 ? hits.slicesValue : hits.rateValue);
    valueEditor.setVisible (true);
    valueEditor.grabKeyboardFocus();
    valueEditor.selectAll();
    repaint();
}

void ChopDialog::commitValueEditor()
{
    if (editing < 0)
        return;
    const int which = editing;
    // Cleared before the editor is hidden, since the focus loss that follows can call this method
    // again; the second call then returns at the test above. The text is read while the editor is
    // still shown.
    editing = -1;
    const auto text = valueEditor.getText();
    valueEditor.setVisible (false);
    if (which == 0)
        typeSlices (text);
    else
        typeRate (text);
}

// Where a control named by its text lies, in dialog coordinates; an empty rectangle if it is
// unknown or not on show. Button texts are tried before the drawn boxes.
juce::Rectangle<float> ChopDialog::findControl (const juce::String& label, int)
{
    for (auto* b : { &applyButton, &bakeButton, &cancelButton, &followButton, &scanButton, &openButton })
        if (b->getText() == label)
            return b->isVisible() ? b->getBounds().toFloat() : juce::Rectangle<float>();
    if (label == "Preset Save")
        return presetSaveButton.getBounds().toFloat();
    if (label == "Presets")
        return hits.presetsBox.toFloat();
    for (int i = 0; i < 2; ++i)
        if (label == modeLabels[i])
            return hits.modeTabs[(size_t) i];
    for (int i = 0; i < 3; ++i)
        if (label == curveLabels[i])
            return hits.curveTabs[(size_t) i].toFloat();
    for (int i = 0; i < 4; ++i)
        if (label == noteValueLabels[i])
            return hits.noteValues[(size_t) i];
    for (int i = 0; i < 3; ++i)
        if (label == feelLabels[i])
            return hits.feels[(size_t) i];
    if (label == "slices")
        return hits.slicesTrack.toFloat();
    if (label == "gap")
        return hits.gapTrack.toFloat();
    if (label == "rate")
        return hits.rateTrack.toFloat();
    if (const int i = rhythmNames.indexOf (label); i >= 0 && rhythmViewport.isVisible())
    {
        const auto rowInList = juce::Rectangle<int> (0, rhythmList.rowTop (i), rhythmList.getWidth(), 30);
        // From list to dialog coordinates: a row at 90 in a viewport at y 120 scrolled down by 60
        // lies at 150. The clipping below leaves nothing of a row scrolled out of sight.
        const auto inDialog = rowInList + rhythmViewport.getPosition() - rhythmViewport.getViewPosition();
        return inDialog.getIntersection (rhythmViewport.getBounds()).toFloat();
    }
    return {};
}

GlowButton* ChopDialog::getGlowButton (const juce::String& label)
{
    if (label == "Preset Save")
        return &presetSaveButton;
    for (auto* b : { &applyButton, &bakeButton, &cancelButton, &followButton, &scanButton, &openButton })
        if (b->getText() == label)
            return b->isVisible() ? b : nullptr;
    return nullptr;
}

// Runs a button's handler by its text. The result is true only if a handler was there to run, so a
// hidden button gives false.
bool ChopDialog::pressButton (const juce::String& label)
{
    if (label == "Presets")
    {
        if (!onPresets)
            return false;
        // Set before the callback, so that a handler which clears it at once is not overruled
        // afterwards.
        presetMenuOpen = true;
        repaint();
        onPresets();
        return true;
    }
    auto* button = getGlowButton (label);
    if (button == nullptr || !button->onClick)
        return false;
    button->onClick();
    return true;
}

void ChopDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // A typed value is taken before the press acts, so that the click works on the current number
    // and the editor is closed.
    if (editing >= 0)
        commitValueEditor();
    // Tested before the move strip below, whose 52 px do not scale: at a scale of 0.9 the box
    // starts at 48 and a press there would otherwise move the card.
    if (hits.presetsBox.toFloat().contains (p))
    {
        pressButton ("Presets");
        return;
    }
    if (p.y < 52.0f)
    {
        beginMove (e);
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (hits.curveTabs[(size_t) i].toFloat().contains (p))
        {
            if (i != curveTab)
            {
                curveTab = i;
                updateCurveTabVisibility();
                repaint();
            }
            return;
        }
    for (int k = 0; k < 2; ++k)
        if (hits.modeTabs[(size_t) k].contains (p))
        {
            mode = k; // the chosen tab notifies again
            updateModeVisibility();
            notifyChopChanged();
            return;
        }
    if (mode != 1)
    {
        for (int j = 0; j < 3; ++j)
            if (hits.feels[(size_t) j].contains (p))
            {
                // The feel changes the counts the note value boxes offer, not the cuts, so nothing
                // is reported until a box is pressed.
                feel = j;
                repaint();
                return;
            }
        for (int i = 0; i < 4; ++i)
            if (hits.noteValues[(size_t) i].contains (p))
            {
                // A count out of range or already set is ignored, so such a press sends no change.
                if (const int count = quickSliceCount (i); count >= 2 && count <= 256 && count != (int) slices)
                {
                    setSlices (count);
                    notifyChopChanged();
                }
                return;
            }
        if (hits.slicesValue.contains (e.getPosition()))
            return showValueEditor (0);
    }
    // Same order as sliderRanges. Tracks the mode lacks are empty and contain no point.
    const juce::Rectangle<int> tracks[] = { hits.slicesTrack, hits.gapTrack, hits.rateTrack };
    for (int which = 0; which < 3; ++which)
        if (tracks[which].contains (e.getPosition()))
        {
            draggingSlider = which;
            setSliderFrom (which, p.x, true);
            repaint();
            return;
        }
}

// The rate's value opens on a double click, the slices' value on a single one in mouseDown; the
// gap is set by its slider.
void ChopDialog::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (mode == 1 && hits.rateValue.contains (e.getPosition()))
        showValueEditor (2);
}

void ChopDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingSlider >= 0)
        setSliderFrom (draggingSlider, e.position.x, true);
    else
        continueMove (e);
}

void ChopDialog::mouseUp (const juce::MouseEvent&)
{
    if (draggingSlider >= 0)
    {
        draggingSlider = -1;
        repaint();
    }
    endMove();
}

void ChopDialog::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto indexIn = [&p] (const auto& rects)
    {
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].contains (p))
                return (int) i;
        return -1;
    };
    const int tab = indexIn (hits.modeTabs);
    const int note = mode != 1 ? indexIn (hits.noteValues) : -1, f = mode != 1 ? indexIn (hits.feels) : -1;
    // Repaints on entering or leaving a box, not for each movement within it.
    if (tab != hoverModeTab || note != hoverNoteValue || f != hoverFeel)
    {
        hoverModeTab = tab;
        hoverNoteValue = note;
        hoverFeel = f;
        repaint();
    }
}

//==================================================================================================
bool ChopDialog::RhythmListContent::hasUserSection() const
{
    // The heading is shown when user rhythms follow at least one built-in.
    return owner != nullptr && owner->builtInRhythmCount >= 1 && (int) owner->rhythms.size() > owner->builtInRhythmCount;
}

int ChopDialog::RhythmListContent::rowTop (int i) const
{
    // Rows from the first user rhythm on move down by the heading's 20 px: with 10 built-ins, row
    // 9 starts at 270 and row 10 at 320.
    return 30 * i + (hasUserSection() && owner != nullptr && i >= owner->builtInRhythmCount ? 20 : 0);
}

// The row under y, or -1. The heading belongs to no row, so pointing at it selects and highlights
// nothing.
int ChopDialog::RhythmListContent::rowAt (int y) const
{
    if (owner == nullptr)
        return -1;
    for (int i = 0; i < (int) owner->rhythms.size(); ++i)
        if (rowTop (i) <= y && y < rowTop (i) + 30)
            return i;
    return -1;
}

void ChopDialog::RhythmListContent::mouseMove (const juce::MouseEvent& e)
{
    if (const int row = rowAt (e.y); row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

void ChopDialog::RhythmListContent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredRow != -1)
    {
        hoveredRow = -1;
        repaint();
    }
}

void ChopDialog::RhythmListContent::mouseDown (const juce::MouseEvent& e)
{
    const int i = rowAt (e.y);
    if (owner == nullptr || i < 0 || i >= (int) owner->rhythms.size())
        return;
    owner->mode = 1; // a row always switches to the rhythm mode
    owner->rhythmIndex = i;
    // Runs before the notification, so that an editor left open is closed and the layout fits the
    // mode when the change goes out.
    owner->updateModeVisibility();
    owner->notifyChopChanged();
    repaint();
}

void ChopDialog::RhythmListContent::paint (juce::Graphics& g)
{
    if (owner == nullptr || owner->rhythms.empty())
        return;
    const auto accent = juce::Colour (PianoColors::accent());
    const float w = (float) getWidth();
    for (int i = 0; i < (int) owner->rhythms.size(); ++i)
    {
        const float top = (float) rowTop (i);
        const bool selected = owner->mode == 1 && i == owner->rhythmIndex;
        const juce::Rectangle<float> band (2.0f, top + 1.0f, w - 4.0f, 28.0f);
        if (selected)
        {
            g.setColour (accent.withAlpha ((juce::uint8) 0x40));
            g.fillRoundedRectangle (band, 4.0f);
        }
        else if (i == hoveredRow)
        {
            g.setColour (juce::Colour (0x15FFFFFF));
            g.fillRoundedRectangle (band, 4.0f);
        }
        // Drawn in the gap rowTop leaves above the first user row.
        if (i == owner->builtInRhythmCount && hasUserSection())
        {
            g.setColour (accent);
            g.setFont (juraSemiBoldFont (9.0f));
            g.drawText ("USER", juce::Rectangle<float> (8.0f, top - 20.0f, 44.0f, 20.0f), juce::Justification::centredLeft, false);
            g.setColour (accent.withAlpha ((juce::uint8) 0x59));
            g.fillRect (juce::Rectangle<float> (42.0f, top - 10.0f, std::max (0.0f, w - 8.0f - 42.0f), 1.0f));
        }
        g.setColour (selected ? juce::Colours::white : juce::Colour (0xFFCBD5E1));
        g.setFont (juraMediumFont (12.0f));
        g.drawText (i < owner->rhythmNames.size() ? owner->rhythmNames[i] : juce::String ("Preset"),
                    juce::Rectangle<float> (10.0f, top, 120.0f, 30.0f), juce::Justification::centredLeft, true);
        const auto& r = owner->rhythms[(size_t) i];
        // The strip divides by the length, so a pattern without one gets its name alone.
        if (r.lengthBeats > 0.001)
        {
            const juce::Rectangle<float> strip (130.0f, top + 9.0f, w - 138.0f, 12.0f);
            g.setColour (juce::Colour (0xFF0F172A));
            g.fillRoundedRectangle (strip, 3.0f);
            g.setColour (accent.withAlpha (selected ? 1.0f : 0.6f));
            for (const auto& [s, e] : r.hits)
            {
                // A beat's share of the pattern along the strip: beat 1 of 4 on a 200 px strip
                // lies at 130 + 50 = 180.
                const float x = 130.0f + (float) (s / r.lengthBeats) * strip.getWidth();
                // At least 1 px wide, so that very short hits stay visible.
                const float bw = std::max ((float) ((e - s) / r.lengthBeats) * strip.getWidth(), 1.0f);
                g.fillRoundedRectangle (x, top + 10.0f, bw, 10.0f, 2.0f);
            }
        }
    }
}

} // namespace quillotone

/*
 * Builds the panel for a pitch LFO and turns what it shows into pitch points for a preview. The
 * state is held by two sliders, three canvases (shape, depth and speed) and the span on the note;
 * loadLfo fills them from a stored LFO and currentLfo collects them again. Changes to sliders,
 * canvases or span end up in updateRateLabels, which renews the texts and hands fresh points to
 * onPreview. Apply, Bake, Delete and Cancel only call the callbacks set by the owner. Two free
 * functions at the top work out steps of a grid division.
 */
#include "pianoroll/lfo/LfoDialog.h"
#include "ui/OpenLabelEdits.h"

#include "model/LfoShapes.h"
#include "model/PointOrder.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

namespace
{
    void styleCaption (juce::Label& label, const juce::String& text, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juraSemiBoldFont (16.0f));
        label.setColour (juce::Label::textColourId, colour);
    }

    void styleValueLabel (juce::Label& label)
    {
        label.setFont (juraMediumFont (13.0f));
        label.setColour (juce::Label::textColourId, juce::Colour (0xFF4ADE80));
        label.setJustificationType (juce::Justification::centredRight);
        // Opens for typing on a single or a double click; the last false means that losing the
        // focus keeps the typed text.
        label.setEditable (true, true, false);
        label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF4ADE80));
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF1E293B));
        label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFF4ADE80));
    }

    // The mid-point skew of a slider's range.
    void styleSlider (juce::Slider& slider, juce::LookAndFeel& look, double low, double high, double middle, double value)
    {
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (low, high, 0.1);
        // Puts middle at the centre of the track, so a 0.1 to 1000 slider with middle 8 gives half
        // its length to values up to 8. It is worked out from the range, which must therefore be
        // set first.
        slider.setSkewFactorFromMidPoint (middle);
        // Asynchronous on purpose of order: onValueChange is assigned only after this call, and
        // the late notification still reaches it.
        slider.setValue (value, juce::sendNotificationAsync);
    }
} // namespace

// Goes one rung up or down from the rung nearest to current, which need not be on the ladder
// itself. On a tie the lower rung counts as nearest: 5 is taken as 4, so up gives 6 and down gives
// 3. At the ends the value stays, 32 going up to 32.
int stepGridDivision (int current, bool up)
{
    static constexpr int ladder[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    constexpr int count = (int) std::size (ladder);
    int nearest = 0;
    for (int i = 1; i < count; ++i)
        if (std::abs (ladder[i] - current) < std::abs (ladder[nearest] - current))
            nearest = i;
    return ladder[std::clamp (nearest + (up ? 1 : -1), 0, count - 1)];
}

// Returns 1 for up, -1 for down and 0 when the click is outside or the area is empty. The
// rightmost 16 px act as two arrows, upper half up and lower half down, whichever button is used.
// Elsewhere a right click goes down and another click goes up.
int gridStepperDirection (const juce::MouseEvent& e, juce::Rectangle<int> r)
{
    const auto p = e.getPosition();
    if (r.getWidth() < 1 || r.getHeight() < 1 || !r.contains (p))
        return 0;
    if (p.x >= r.getRight() - 16)
        return p.y < r.getY() + r.getHeight() / 2 ? 1 : -1;
    return e.mods.isRightButtonDown() ? -1 : 1;
}

// The index is the position of the shape button, as the constructor draws the buttons from here
// and chooseShape loads from here. 0 and any unknown index give the sine.
std::vector<PitchPoint> LFODialog::builtInShape (int index)
{
    switch (index)
    {
        case 1: return lfoShapeTriangle();
        case 2: return lfoShapeSaw();
        case 3: return lfoShapeSquare();
        case 4: return lfoShapeDecay();
        case 5: return lfoShapeBump();
        case 6: return lfoShapePulse();
        case 7: return lfoShapeRise();
        default: return lfoShapeSine();
    }
}

// Values stay on the 0..1 scale of the depth and speed canvases: case 1 climbs from 0 to 1 and
// case 2 falls from 1 to 0. Any other index outside 1..4 gives the flat envelope.
std::vector<PitchPoint> LFODialog::envelopePreset (int index)
{
    switch (index)
    {
        case 1: return { pointAt (0, 0, 0, 0, 0.45, 0.08), pointAt (1, 1, -0.22, -0.6) };
        case 2: return { pointAt (0, 1, 0, 0, 0.12, -0.8), pointAt (1, 0, -0.45, 0) };
        case 3: return envShapeArch();
        case 4: return envShapeTriangle();
        default: return envShapeFlat();
    }
}

LFODialog::LFODialog()
{
    const auto accent2 = juce::Colour (PianoColors::accent2());

    presetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF0F0F14));
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFA0AEC0));
    presetBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF252530));
    presetBox.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xFF0A0F1A));
    presetBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF555568));
    presetBox.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colour (0xFF3A3A48));
    presetBox.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0F0F14));
    presetBox.setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFA0AEC0));
    presetBox.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF1E1E28));
    presetBox.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    presetBox.setLookAndFeel (&comboLook);
    presetBox.setTextWhenNothingSelected ("Presets...");
    // The box reports id 0 when nothing is selected, which applyPreset ignores.
    presetBox.onChange = [this] { applyPreset (presetBox.getSelectedId()); };
    addAndMakeVisible (presetBox);

    const std::pair<GlowButton*, const char*> library[] = { { &saveButton, "Save" }, { &savedButton, "Saved" }, { &addShapeButton, "+" } };
    for (const auto& [button, text] : library)
    {
        button->setText (text);
        button->setAccent (0xFF475569);
        addAndMakeVisible (*button);
    }

    saveButton.onClick = [this] { openSavePresetChooser(); };
    savedButton.onClick = [this] { showSavedShapesMenu(); };
    addShapeButton.onClick = [this] { saveActiveShape(); };
    refreshPresetList();

    shapeCanvas.tiedEndpoints = true;
    shapeCanvas.gridRows = 4;
    shapeCanvas.onChange = [this] { updateRateLabels(); };
    addAndMakeVisible (shapeCanvas);

    for (int i = 0; i < 8; ++i)
    {
        auto& b = shapeButtons[(size_t) i];
        b.setCurve (builtInShape (i), false);
        b.onClick = [this, i] { chooseShape (i); };
        addAndMakeVisible (b);
    }
    for (int i = 0; i < 5; ++i)
    {
        auto& b = envelopePresetButtons[(size_t) i];
        b.setCurve (envelopePreset (i), true);
        b.onClick = [this, i] { chooseEnvelopePreset (i); };
        addAndMakeVisible (b);
    }
    flipVerticalButton.glyph = 'V';
    flipVerticalButton.onClick = [this] { flipVertical(); };
    flipHorizontalButton.glyph = 'H';
    flipHorizontalButton.onClick = [this] { flipHorizontal(); };
    // The nudges read the modifiers held at the click.
    nudgeLeftButton.glyph = '<';
    nudgeLeftButton.onClick = [this] { nudge (false, juce::ModifierKeys::getCurrentModifiers()); };
    nudgeRightButton.glyph = '>';
    nudgeRightButton.onClick = [this] { nudge (true, juce::ModifierKeys::getCurrentModifiers()); };
    nudgeLabel.setTooltip ("Nudge the shape by 1/8 cycle - Shift-click: fine (1/64), Cmd/Ctrl-click: coarse (1/4)");
    for (auto* b : { &flipVerticalButton, &flipHorizontalButton, &nudgeLeftButton, &nudgeRightButton })
        addAndMakeVisible (*b);
    for (auto [label, name, text] : { std::tuple { &nudgeLabel, "nudgeLabel", "Nudge:" }, std::tuple { &flipLabel, "flipLabel", "Flip:" } })
    {
        label->setName (name);
        label->setText (text, juce::dontSendNotification);
        label->setFont (juraMediumFont (10.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
        label->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*label);
    }
    // Only marks the first button; the points on the shape canvas are not touched by this.
    setSelectedShape (0);

    styleCaption (shapeCaption, "Shape", juce::Colours::white);
    addAndMakeVisible (shapeCaption);

    styleSlider (cyclesSlider, sliderLook, 0.1, 1000.0, 8.0, 4.0);
    cyclesSlider.onValueChange = [this] { cyclesChanged(); };
    cyclesSlider.onDragEnd = [this] { cyclesDragEnded(); };
    addAndMakeVisible (cyclesSlider);
    styleCaption (cyclesCaption, "Cycles", juce::Colours::white);
    addAndMakeVisible (cyclesCaption);
    styleValueLabel (cyclesValueLabel);
    cyclesValueLabel.onTextChange = [this] { typeCycles (cyclesValueLabel.getText()); };
    addAndMakeVisible (cyclesValueLabel);
    rateLabel.setFont (juraMediumFont (12.0f));
    rateLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF4ADE80));
    rateLabel.setJustificationType (juce::Justification::centredLeft);
    rateLabel.setInterceptsMouseClicks (false, false);
    // Added without being made visible, so the label stays hidden until it is shown explicitly.
    addChildComponent (rateLabel);

    speedCanvas.minValue = 0.0;
    speedCanvas.maxValue = 1.0;
    speedCanvas.topLabel = "1x rate";
    speedCanvas.bottomLabel = "stopped";
    speedCanvas.curveColour = accent2.getARGB();
    // The shape is set before onChange is assigned, so filling the canvas does not start a refresh
    // while the panel is still being built.
    speedCanvas.setShape (envShapeFlat());
    speedCanvas.onChange = [this] {
        updateHzReadout (selectedSpeedValue());
        updateRateLabels();
    };
    // Shows the rate at the point being moved, whereas onChange above uses the selected point.
    speedCanvas.onPointMoved = [this] (int, double, double v) { updateHzReadout (v); };
    addAndMakeVisible (speedCanvas);
    styleCaption (speedCaption, "Speed", accent2);
    addAndMakeVisible (speedCaption);
    speedReadout.setFont (juraMediumFont (10.0f));
    speedReadout.setColour (juce::Label::textColourId, accent2);
    speedReadout.setJustificationType (juce::Justification::centredRight);
    speedReadout.setMinimumHorizontalScale (0.8f);
    speedReadout.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (speedReadout);

    styleSlider (depthSlider, sliderLook, 0.0, 48.0, 6.0, 2.0);
    depthSlider.onValueChange = [this] { depthChanged(); };
    addAndMakeVisible (depthSlider);
    styleCaption (depthCaption, "Depth (st)", juce::Colours::white);
    addAndMakeVisible (depthCaption);
    styleValueLabel (depthValueLabel);
    depthValueLabel.setText (juce::String (depthSlider.getValue(), 1), juce::dontSendNotification);
    depthValueLabel.onTextChange = [this] { typeDepth (depthValueLabel.getText()); };
    addAndMakeVisible (depthValueLabel);

    const juce::String times = juce::String::charToString ((juce::juce_wchar) 0x00D7);
    depthEnvCanvas.minValue = 0.0;
    depthEnvCanvas.maxValue = 1.0;
    depthEnvCanvas.topLabel = times + "1  (full depth)";
    depthEnvCanvas.bottomLabel = times + "0";
    depthEnvCanvas.curveColour = 0xFFFBBF24;
    depthEnvCanvas.setShape (envShapeFlat());
    depthEnvCanvas.onChange = [this] { updateRateLabels(); };
    addAndMakeVisible (depthEnvCanvas);
    styleCaption (depthEnvCaption, "Depth Env", juce::Colour (0xFFFBBF24));
    addAndMakeVisible (depthEnvCaption);

    // The callback is held by reference to the member, so an owner can set onApply and the others
    // after construction; an empty one is skipped at the click. Label edits still open are dealt
    // with before the callback runs, except for Delete, which passes false.
    const auto action = [this] (GlowButton& b, const char* text, juce::uint32 glow, std::function<void()>& callback,
                                bool takesFields = true) {
        b.setText (text);
        b.setAccent (glow);
        b.onClick = [this, &callback, takesFields] {
            if (takesFields)
                takeOpenLabelEdits (*this);
            if (callback)
                callback();
        };
    };
    action (applyButton, "Apply", 0xFF22C55E, onApply);
    applyButton.setActive (true);
    addAndMakeVisible (applyButton);
    action (bakeButton, "Bake", 0xFFF59E0B, onBake);
    addAndMakeVisible (bakeButton);
    action (deleteButton, "Delete", 0xFF991B1B, onDelete, false);
    addAndMakeVisible (deleteButton);
    deleteButton.setVisible (false);
    action (cancelButton, "Cancel", 0xFFEF4444, onCancel);
    addAndMakeVisible (cancelButton);

    // Comes last because setSize calls resized(), by which time all the controls above have been
    // added.
    setSize (getPreferredWidth(), getPreferredHeight());
}

LFODialog::~LFODialog()
{
    // The looks are members destroyed before the controls using them.
    presetBox.setLookAndFeel (nullptr);
    cyclesSlider.setLookAndFeel (nullptr);
    depthSlider.setLookAndFeel (nullptr);
}

// Start and end are fractions of the note's length. Setting them refreshes the labels and the
// preview at once.
void LFODialog::setSpan (double start, double startValue, double end, double endValue)
{
    spanStart = start;
    spanStartValue = startValue;
    spanEnd = end;
    spanEndValue = endValue;
    updateRateLabels();
}

// Only stores the curve, with no refresh: it shows in the preview at the next updateRateLabels,
// for example through a following setSpan.
void LFODialog::setBaseCurve (LfoBaseCurve curve)
{
    baseCurve = std::move (curve);
    curve = nullptr;
}

// Also switches the anchor off for good in this dialog's loading: with the flag false, loadLfo
// sets the anchor to 0 whatever the LFO holds.
void LFODialog::hideSpeedAnchor()
{
    speedAnchor = 0;
    speedAnchorEnabled = false;
    repaint();
}

void LFODialog::applyRowsFromDepth (double depth)
{
    // At least 1, so a depth of 0 still gives usable labels of +1 and -1 st.
    const int d = std::max (1, (int) std::round (depth)); // halves away from zero
    if (!gridRowsLocked)
    {
        // Keeps the number of rows readable as the depth grows: 2 st gives 4 rows, 12 gives 12, 24
        // gives 12 and 48 gives 12. A locked row count is left alone, but the labels below still
        // change.
        const int r = d <= 4 ? 2 * d : d <= 16 ? d : d <= 32 ? d / 2 : d / 4;
        shapeCanvas.gridRows = std::max (2, r);
    }
    shapeCanvas.topLabel = "+" + juce::String (d) + " st";
    shapeCanvas.bottomLabel = "-" + juce::String (d) + " st";
    shapeCanvas.repaint();
}

void LFODialog::loadLfo (const PitchLfo& lfo)
{
    spanStart = lfo.startTime;
    spanEnd = lfo.endTime;
    spanStartValue = lfo.startValue;
    spanEndValue = lfo.endValue;
    // The sliders are set silently, so cyclesChanged and depthChanged do not run; their labels and
    // the grid rows are therefore updated by hand below.
    cyclesSlider.setValue (lfo.cycles, juce::dontSendNotification);
    depthSlider.setValue (lfo.depth, juce::dontSendNotification);
    // Read back from the slider, which has fitted the value to its range and 0.1 step, so the text
    // matches what will be used.
    cyclesValueLabel.setText (juce::String (cyclesSlider.getValue(), 1), juce::dontSendNotification);
    depthValueLabel.setText (juce::String (depthSlider.getValue(), 1), juce::dontSendNotification);
    applyRowsFromDepth (lfo.depth);
    // One refresh at the end rather than one per canvas.
    auto shapeChange = std::move (shapeCanvas.onChange);
    auto depthChange = std::move (depthEnvCanvas.onChange);
    auto speedChange = std::move (speedCanvas.onChange);
    // A moved-from std::function is not guaranteed to be empty, hence the explicit nullptr before
    // the canvases change.
    shapeCanvas.onChange = depthEnvCanvas.onChange = speedCanvas.onChange = nullptr;
    shapeCanvas.setShape (lfo.shapePoints.empty() ? lfoShapeSine() : lfo.shapePoints);
    // Without stored depth points the canvas keeps what it shows, and the same goes for speed
    // below; an empty shape is replaced by the sine instead.
    if (!lfo.depthPoints.empty())
        depthEnvCanvas.setShape (lfo.depthPoints);
    if (!lfo.speedPoints.empty())
        speedCanvas.setShape (lfo.speedPoints);
    shapeCanvas.tiedEndpoints = lfo.tied;
    perpMode = lfo.perpendicular;
    speedAnchor = speedAnchorEnabled ? std::clamp (lfo.speedMode, 0, 2) : 0;
    // The handlers must be back before the function ends, or later edits on the canvases would no
    // longer reach the preview.
    shapeCanvas.onChange = std::move (shapeChange);
    depthEnvCanvas.onChange = std::move (depthChange);
    speedCanvas.onChange = std::move (speedChange);
    updateRateLabels();
    repaint();
}

// The counterpart of loadLfo, read directly from the controls, so it also gives edits that have
// not been applied. Both anchors are always set to -1 rather than carried over from a loaded LFO.
PitchLfo LFODialog::currentLfo() const
{
    PitchLfo l;
    l.startTime = spanStart;
    l.endTime = spanEnd;
    l.startValue = spanStartValue;
    l.endValue = spanEndValue;
    l.startAnchor = l.endAnchor = -1;
    l.cycles = cyclesSlider.getValue();
    l.depth = depthSlider.getValue();
    l.tied = shapeCanvas.tiedEndpoints;
    l.perpendicular = perpMode;
    l.speedMode = speedAnchor;
    l.shapePoints = shapeCanvas.points;
    l.depthPoints = depthEnvCanvas.points;
    l.speedPoints = speedCanvas.points;
    return l;
}

// The common refresh: besides the labels it builds the whole pitch curve and passes it to
// onPreview. That makes it costly with many cycles, which is why cyclesChanged may put it off.
void LFODialog::updateRateLabels()
{
    const double cycles = cyclesSlider.getValue();
    const auto figures = computeLfoCycles (cycles, speedAnchor, speedCanvas.points);
    cyclesValueLabel.setText (juce::String (cycles, 1), juce::dontSendNotification);
    if (multiNote && AppSettings::instance().lfoMatchSpeed)
    {
        // The span in beats, kept above 0 because it is a divisor. A span from 0.25 to 0.75 of a
        // 4-beat note is 2 beats, so 8 cycles read as 4.00 / beat.
        const double beats = std::max (0.001, (spanEnd - spanStart) * noteBeats);
        rateLabel.setText (juce::String::charToString ((juce::juce_wchar) 0x00B7) + " " + juce::String (figures.cycles / beats, 2) + " / beat",
                           juce::dontSendNotification);
    }
    // The speed curve can make the number of cycles actually run differ from the slider; the
    // tooltip names it only when the gap exceeds 0.01.
    if (std::abs (figures.total - cycles) <= 0.01)
        cyclesValueLabel.setTooltip ("Type a number of cycles, or a rate like 5hz.");
    else
        cyclesValueLabel.setTooltip ("About " + juce::String (figures.total, 1) + " cycles after the SPEED curve. Type a number or e.g. 5hz.");
    // Generated from the current controls rather than a stored LFO, so the preview matches what
    // currentLfo would return now.
    auto points = generatePitchLfoPoints (currentLfo(), baseCurve);
    if (onPreview)
        onPreview (std::move (points));
}

void LFODialog::updateHzReadout (double speed)
{
    double span = spanEnd - spanStart;
    // An empty span is treated as the whole note, and a length near 0 as one beat below, so the
    // divisions further down have a usable divisor.
    if (span < 0.001)
        span = 1.0;
    double beats = span * noteBeats;
    if (beats < 0.001)
        beats = 1.0;
    if (speed <= 0.001)
        return speedReadout.setText ("0 Hz", juce::dontSendNotification);
    const double base = computeLfoCycles (cyclesSlider.getValue(), speedAnchor, speedCanvas.points).cycles;
    // beats * 60 / tempoBpm is the span in seconds. With 4 beats at 120 bpm that is 2 s, so a base
    // of 4 cycles gives 2.00 Hz and 1.00 cy/beat at speed 1, and half of both at speed 0.5.
    const double hz = base / (beats * 60.0 / tempoBpm) * speed;
    const double perBeat = base / beats * speed;
    auto text = juce::String (hz, 2) + " Hz  (" + juce::String (perBeat, 2) + " cy/beat)";
    // A cap of 0 or less turns the notice off. The rate itself is shown unchanged, not limited to
    // the cap.
    if (rateCapHz > 0.0 && hz > rateCapHz)
        text << "  |  over ~" << juce::String ((juce::int64) rateCapHz) << " Hz engine cap";
    speedReadout.setText (text, juce::dontSendNotification);
}

// Stopped first so that it fires once per wait: JUCE timers repeat until they are stopped.
void LFODialog::timerCallback()
{
    stopTimer();
    updateRateLabels();
}

void LFODialog::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Swallowed: the roll underneath never scrolls or zooms through the panel.
}

WaveformCanvas& LFODialog::getActiveCanvas() noexcept
{
    // Any number other than 1 or 2 means the shape canvas.
    return activeCanvas == 1 ? depthEnvCanvas : activeCanvas == 2 ? speedCanvas : shapeCanvas;
}

double LFODialog::selectedSpeedValue() const
{
    const int i = speedCanvas.getSelectedIndex();
    // With no point selected the readout assumes full rate, 1.0.
    return i >= 0 && i < (int) speedCanvas.points.size() ? speedCanvas.points[(size_t) i].value : 1.0;
}

// Changes only the highlight, not the canvas. An index that matches no button, such as -1, clears
// them all, which the flips and nudges use once the shape no longer is the chosen one.
void LFODialog::setSelectedShape (int index)
{
    selectedShapeIndex = index;
    for (int i = 0; i < 8; ++i)
    {
        shapeButtons[(size_t) i].selected = i == index;
        shapeButtons[(size_t) i].repaint();
    }
    repaint();
}

void LFODialog::applyPreset (int id)
{
    if (id < 1)
        return;
    loadUserPreset();
    updateRateLabels();
}

//==================================================================================================
void LFODialog::chooseShape (int index)
{
    shapeCanvas.setShape (builtInShape (index));
    setSelectedShape (index);
}

void LFODialog::flipVertical()
{
    for (auto& p : shapeCanvas.points)
    {
        // Value and vertical handle offsets change sign together, so the curve is mirrored and not
        // just its points: 0.8 with an out handle of 0.3 becomes -0.8 with -0.3. Times and
        // horizontal offsets stay.
        p.value = -p.value;
        p.handleInY = -p.handleInY;
        p.handleOutY = -p.handleOutY;
        // Mirroring can leave the canvas range when that is not symmetrical about 0, so the value
        // is limited again.
        p.value = p.value < shapeCanvas.minValue ? shapeCanvas.minValue : std::min (p.value, shapeCanvas.maxValue);
    }
    // The points were written directly, without going through the canvas, so the redraw and the
    // change callback have to be started here.
    shapeCanvas.repaint();
    if (shapeCanvas.onChange)
        shapeCanvas.onChange();
    setSelectedShape (-1);
}

void LFODialog::flipHorizontal()
{
    shapeCanvas.reverseShape();
    setSelectedShape (-1);
}

void LFODialog::nudge (bool later, juce::ModifierKeys mods)
{
    // Shift is asked first and wins when Ctrl is held too. The amounts are parts of one cycle, and
    // going left uses the same amount with a minus sign.
    const double amount = mods.isShiftDown() ? 1.0 / 64.0 : mods.isCtrlDown() ? 0.25 : 0.125;
    shapeCanvas.rotatePhase (later ? amount : -amount);
    setSelectedShape (-1);
}

// Goes to whichever canvas is active, so an envelope preset can also replace the wave shape.
void LFODialog::chooseEnvelopePreset (int index) { getActiveCanvas().setShape (envelopePreset (index)); }

void LFODialog::cyclesChanged()
{
    // The readout is cheap and follows at once, even when the refresh below is put off.
    updateHzReadout (selectedSpeedValue());
    // Long curves rebuild slowly: above 150 cycles the refresh waits until the slider rests.
    if (cyclesSlider.getValue() > 150.0)
        return startTimer (150);
    // Cancels a refresh still waiting from a value above 150, since the one below already covers
    // it.
    stopTimer();
    updateRateLabels();
}

// Letting go of the slider does not wait for the timer: a pending refresh is dropped and done now.
void LFODialog::cyclesDragEnded()
{
    stopTimer();
    updateRateLabels();
}

void LFODialog::typeCycles (const juce::String& typed)
{
    const auto t = typed.trim();
    const double n = safefiles::leadingNumber (t);
    double cycles = n;
    // Turns a rate into cycles over the span: 5hz on 4 beats at 120 bpm is 5 * 4 * 60 / 120 = 10
    // cycles. The floors keep a tiny span or tempo from giving 0 or a division by zero.
    if (t.toLowerCase().endsWith ("hz"))
        cycles = n * std::max (0.0001, (spanEnd - spanStart) * noteBeats) * 60.0 / std::max (1.0, tempoBpm);
    // A result outside the slider's range is ignored instead of being limited, so 2000 leaves the
    // cycles as they were.
    if (cycles >= 0.1 && cycles <= 1000.0)
        cyclesSlider.setValue (cycles, juce::sendNotificationSync);
    // Written in either case: it replaces refused text, and it also turns a typed rate into the
    // cycles it came to.
    cyclesValueLabel.setText (juce::String (cyclesSlider.getValue(), 1), juce::dontSendNotification);
}

void LFODialog::depthChanged()
{
    applyRowsFromDepth (depthSlider.getValue());
    depthValueLabel.setText (juce::String (depthSlider.getValue(), 1), juce::dontSendNotification);
    updateRateLabels();
}

void LFODialog::typeDepth (const juce::String& typed)
{
    const double v = safefiles::leadingNumber (typed);
    // Only depths within the slider's range are passed on. The synchronous notification runs
    // depthChanged before this returns, so rows, label and preview follow at once when the value
    // changes.
    if (v >= 0.0 && v <= 48.0)
        depthSlider.setValue (v, juce::sendNotificationSync);
}

//==================================================================================================
LFODialog::HouseComboLnF::HouseComboLnF()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0A0F1A));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFCBD5E1));
    // 0x40 is 64 of 255, so the accent colour lies over the menu background at about 25 %.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8) 0x40));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

void LFODialog::HouseComboLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // One pixel smaller than the box and moved in by half a pixel, so the thin outline stays
    // inside the bounds; the floor of 0 covers a box without any size.
    const float w = (float) std::max (0, width - 1), h = (float) std::max (0, height - 1);
    const juce::Rectangle<float> face (0.5f, 0.5f, w, h);
    g.setGradientFill ({ juce::Colour (0xE0080C14), 0.0f, 0.5f, juce::Colour (0xF0040810), 0.0f, h + 0.5f, false });
    g.fillRoundedRectangle (face, 2.5f);
    g.setColour (juce::Colour (0x15FFFFFF));
    g.fillRect (3.0f, 0.5f, w - 5.0f, 1.0f);
    // false asks about the box itself only, so focus on one of its children does not light up the
    // outline.
    g.setColour (juce::Colour (box.hasKeyboardFocus (false) ? 0xFF64748B : 0xFF475569));
    g.drawRoundedRectangle (face, 2.5f, 0.8f);
    // The arrow is centred 12 px in from the right edge of the face: at a width of 120, w is 119
    // and cx is 107.5.
    const float cx = w + 0.5f - 12.0f, cy = h * 0.5f + 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 2.5f);
    chevron.lineTo (cx + 4.0f, cy - 2.0f);
    g.setColour (juce::Colour (PianoColors::accent()));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font LFODialog::HouseComboLnF::getComboBoxFont (juce::ComboBox&) { return juraMediumFont (13.0f); }

juce::Font LFODialog::HouseComboLnF::getPopupMenuFont() { return juraMediumFont (13.0f); }

} // namespace quillotone

/*
 * Runs the ramp panel: a curve canvas with depth, time and anchor controls, whose values
 * buildRampPoints turns into pitch points. Edits end in notifyRampChanged, which hands fresh
 * points to onRampChanged. The canvas, sliders and buttons are child components, while the
 * Start/End toggle, time chips and check boxes are rectangles that resized computes, paint draws
 * and mouseDown tests. Undo is not tied to the single edits: a timer compares captureState with
 * the last committed state and stores a step when they differ, and stepHistory brings a stored
 * state back through restoreState.
 */
#include "pianoroll/dialogs/RampDialog.h"
#include "ui/OpenLabelEdits.h"

#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <cmath>

namespace quillotone
{

namespace
{
    // The tool id whose key computeHeaderLayout looks up for the shortcut text.
    constexpr int quickRampTool = 9;

    float textWidth (const juce::Font& f, const juce::String& text) { return f.getStringWidthFloat (text); }
} // namespace

RampDialog::RampDialog() : seed (juce::Random::getSystemRandom().nextInt())
{
    canvas.tiedEndpoints = false;
    canvas.gridColumns = 8;
    canvas.gridRows = 4;
    canvas.setShape (ramp::defaultCurve());
    // Attached after the default curve is in place, so filling the canvas here reports no change.
    canvas.onChange = [this] { notifyRampChanged(); };
    addAndMakeVisible (canvas);

    // Ten times a second timerCallback checks whether there is a change to record for undo.
    startTimer (100);

    for (int i = 0; i < ramp::shapeCount; ++i)
    {
        auto& b = shapeButtons[(size_t) i];
        b.miniature = ramp::shapeIcon (i, false);
        b.selected = i == 0;
        // The index is captured by value because the loop variable is gone when the click comes.
        b.onClick = [this, i] { chooseShape (i); };
        addAndMakeVisible (b);
    }
    shapeIndex = 0;

    depthSlider.setLookAndFeel (&sliderLook);
    depthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    depthSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    depthSlider.setRange (1.0, 48.0, 0.5);
    depthSlider.onValueChange = [this] { depthChanged(); };
    // The asynchronous notification reaches depthChanged later, from the message loop. The readout
    // is therefore filled in by hand below, with the same 7.0.
    depthSlider.setValue (7.0, juce::sendNotificationAsync);
    addAndMakeVisible (depthSlider);

    depthCaption.setText ("DEPTH", juce::dontSendNotification);
    depthCaption.setFont (juraSemiBoldFont (13.0f));
    depthCaption.setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
    addAndMakeVisible (depthCaption);

    depthValue.setText (juce::CharPointer_UTF8 (ramp::halfDepthText (7.0).c_str()), juce::dontSendNotification);
    depthValue.setFont (juraMediumFont (14.0f));
    depthValue.setColour (juce::Label::textColourId, juce::Colour (0xFFE2E8F0));
    depthValue.setJustificationType (juce::Justification::centredRight);
    // A single click opens the editor. The last false means that losing focus keeps the typed text
    // instead of dropping it.
    depthValue.setEditable (true, false, false);
    depthValue.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xFF3A3A48));
    depthValue.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xFF0F0F14));
    depthValue.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFA0AEC0));
    depthValue.onTextChange = [this] { typeDepth (depthValue.getText()); };
    addAndMakeVisible (depthValue);

    timeCaption.setText ("TIME", juce::dontSendNotification);
    timeCaption.setFont (juraSemiBoldFont (13.0f));
    timeCaption.setColour (juce::Label::textColourId, juce::Colour (0xFF94A3B8));
    addAndMakeVisible (timeCaption);

    timeValue.setFont (juraMediumFont (14.0f));
    timeValue.setColour (juce::Label::textColourId, juce::Colour (0xFFE2E8F0));
    timeValue.setJustificationType (juce::Justification::centredRight);
    timeValue.setEditable (false);
    addAndMakeVisible (timeValue);

    timeSlider.setLookAndFeel (&sliderLook);
    timeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    timeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    timeSlider.setRange (0.0625, 4.0, 0.0625);
    timeSlider.setValue (0.25, juce::dontSendNotification);
    timeSlider.setScrollWheelEnabled (false);
    // A move of this slider means a free time. Code that sets the slider itself uses
    // dontSendNotification, since otherwise choosing a chip or restoring a state would switch
    // freeTime on.
    timeSlider.onValueChange = [this]
    {
        freeTime = true;
        timeBeats = timeSlider.getValue();
        updateTimeLabel();
        notifyRampChanged();
    };
    addAndMakeVisible (timeSlider);

    applyButton.onClick = [this] {
        // Comes before onApply, so that whatever it commits through typeDepth is already in the
        // slider when the owner builds the ramp.
        takeOpenLabelEdits (*this);
        if (onApply)
            onApply();
    };
    cancelButton.onClick = [this] { if (onCancel) onCancel(); };
    addAndMakeVisible (applyButton);
    addAndMakeVisible (cancelButton);
}

RampDialog::~RampDialog()
{
    // The sliders hold a plain pointer to sliderLook, a member of this dialog. Clearing it here
    // means they do not point to it while the members are destroyed.
    depthSlider.setLookAndFeel (nullptr);
    timeSlider.setLookAndFeel (nullptr);
}

//==================================================================================================
std::vector<PitchPoint> RampDialog::buildRampPoints (double lengthBeats, double base) const
{
    // The curve, depth, time and anchor come from the dialog, the length and base from the caller.
    // extendMidi, randomDepth and seed are not passed on, so these points are the same whatever
    // their values.
    return ramp::buildRampPoints (canvas.points, depthSlider.getValue(), timeBeats, anchorEnd, lengthBeats, base);
}

void RampDialog::notifyRampChanged()
{
    // Nothing is built when no one listens. The points are made for the note described by
    // noteLength and baseValue.
    if (onRampChanged)
        onRampChanged (buildRampPoints (noteLength, baseValue));
}

void RampDialog::updateTimeLabel()
{
    // The text depends on bpm as well as on timeBeats, so it has to be refreshed when either
    // changes.
    timeValue.setText (ramp::timeText (timeBeats, bpm), juce::dontSendNotification);
    repaint();
}

// Brings the canvas grid and the readout in line with the slider without telling the owner, which
// lets restoreState and a rejected number use it too.
void RampDialog::showDepth()
{
    const double depth = depthSlider.getValue();
    canvas.gridRows = ramp::gridRowsForDepth (depth);
    canvas.repaint();
    depthValue.setText (juce::CharPointer_UTF8 (ramp::halfDepthText (depth).c_str()), juce::dontSendNotification);
}

void RampDialog::depthChanged()
{
    showDepth();
    notifyRampChanged();
}

void RampDialog::typeDepth (const juce::String& text)
{
    // An accepted number goes through the slider, which holds it to 1..48 in steps of 0.5. If that
    // changes its value, depthChanged has run by the time setValue returns.
    if (const auto depth = ramp::depthFromTyped (text.toStdString()))
        return depthSlider.setValue (*depth, juce::sendNotificationSync);
    showDepth(); // an ignored number leaves the readout on the depth in force
}

void RampDialog::refreshShapeIcons()
{
    for (int i = 0; i < ramp::shapeCount; ++i)
    {
        // The miniature depends on the anchor, so the icons have to be remade when anchorEnd
        // changes.
        shapeButtons[(size_t) i].miniature = ramp::shapeIcon (i, anchorEnd);
        shapeButtons[(size_t) i].repaint();
    }
}

void RampDialog::chooseShape (int index)
{
    if (index < 0 || index >= ramp::shapeCount)
        return;
    // The shape is loaded first and then reversed for an end anchor. In the other order setShape
    // would overwrite the reversed curve.
    canvas.setShape (ramp::shapeCurve (index));
    if (anchorEnd)
        canvas.reverseShape();
    // Records the last shape chosen. Edits made on the canvas do not touch it, so that button
    // stays lit after the curve is changed by hand.
    shapeIndex = index;
    for (int i = 0; i < ramp::shapeCount; ++i)
    {
        shapeButtons[(size_t) i].selected = i == index;
        shapeButtons[(size_t) i].repaint();
    }
    notifyRampChanged();
}

//==================================================================================================
RampState RampDialog::captureState() const
{
    // An undo step restores what is copied here and nothing else: noteLength, baseValue and bpm
    // are left out. A new control needs a field here, a line in restoreState and a part in
    // differsFrom to be undoable.
    RampState s;
    s.curve = canvas.points;
    s.depth = depthSlider.getValue();
    s.timeBeats = timeBeats;
    s.freeTime = freeTime;
    s.extendMidi = extendMidi;
    s.anchorEnd = anchorEnd;
    s.randomDepth = randomDepth;
    s.seed = seed;
    s.shapeIndex = shapeIndex;
    return s;
}

void RampDialog::restoreState (const RampState& state)
{
    // The plain fields come first because later calls read them: updateTimeLabel uses timeBeats,
    // refreshShapeIcons uses anchorEnd and resized uses randomDepth.
    timeBeats = state.timeBeats;
    freeTime = state.freeTime;
    extendMidi = state.extendMidi;
    anchorEnd = state.anchorEnd;
    randomDepth = state.randomDepth;
    seed = state.seed;
    // Set silently, because depthChanged would send the owner a ramp from a half-restored state.
    // showDepth does the visible part, and the owner is told once at the end.
    depthSlider.setValue (state.depth, juce::dontSendNotification);
    showDepth();
    for (int i = 0; i < ramp::shapeCount; ++i)
    {
        shapeButtons[(size_t) i].selected = i == state.shapeIndex;
        shapeButtons[(size_t) i].repaint();
    }
    shapeIndex = state.shapeIndex;
    // A notification here would set freeTime to true over the restored value.
    timeSlider.setValue (timeBeats, juce::dontSendNotification);
    updateTimeLabel();
    refreshShapeIcons();
    // The saved points already include any reversal for the end anchor, so nothing is reversed
    // here, unlike in chooseShape.
    canvas.setShape (state.curve);
    // Works out reseedRect again, which depends on the restored randomDepth.
    resized();
    notifyRampChanged();
    repaint();
}

void RampDialog::timerCallback()
{
    // mouseButtonsHeld, when set, takes the place of the real mouse state. Nothing is recorded
    // while a button is down, so a drag of the depth from 7 to 12 becomes one undo step, taken at
    // the first tick after the release.
    const bool held = mouseButtonsHeld ? mouseButtonsHeld() : juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    if (held)
        return;
    auto current = captureState();
    // The first tick only stores the starting state, as there is nothing before it to go back to.
    if (!hasCommittedState)
    {
        committedState = std::move (current);
        hasCommittedState = true;
        return;
    }
    if (current.differsFrom (committedState))
    {
        // The state before the change goes on the undo stack, and the new one becomes the
        // reference for the next comparison. A new change also makes the stored redo steps
        // invalid, so they are dropped.
        undoStack.push_back (std::move (committedState));
        redoStack.clear();
        committedState = std::move (current);
    }
}

bool RampDialog::stepHistory (std::vector<RampState>& from, std::vector<RampState>& to)
{
    // Records a change the timer has not seen yet, unless a button is held, so the step starts
    // from the present state. Such a change clears redoStack, which is why the emptiness of from
    // is tested only afterwards.
    timerCallback();
    if (from.empty() || !hasCommittedState)
        return false;
    // The state being left goes on the other stack, so that a step in the opposite direction can
    // return to it.
    to.push_back (committedState);
    committedState = std::move (from.back());
    from.pop_back();
    // The controls now show committedState, so the next tick should find no difference to record.
    restoreState (committedState);
    return true;
}

//==================================================================================================
void RampDialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition().toFloat();
    // The zone ends above the first row of controls, so a press inside it belongs to none of them.
    if (p.y < dragZoneHeight)
    {
        dragger.startDraggingComponent (this, e);
        dragging = true;
        return;
    }
    const auto acted = [this]
    {
        notifyRampChanged();
        repaint();
    };
    // The chips have empty rectangles until resized has laid them out.
    if (!chipRects[0].isEmpty())
        for (int i = 0; i < ramp::timeChipCount; ++i)
            if (chipRects[(size_t) i].contains (p))
            {
                const auto& chip = ramp::timeChips()[(size_t) i];
                freeTime = chip.free;
                // The free chip keeps the time in force; the others bring their own.
                if (!chip.free)
                    timeBeats = chip.beats;
                // Set silently, as the slider's callback would turn freeTime on for an ordinary
                // chip.
                timeSlider.setValue (timeBeats, juce::dontSendNotification);
                updateTimeLabel();
                return acted();
            }
    if (extendRect.contains (p))
    {
        extendMidi = !extendMidi;
        return acted();
    }
    if (randomRect.contains (p))
    {
        randomDepth = !randomDepth;
        // The Reseed box is laid out only while random depth is on, so the layout is redone here.
        resized();
        return acted();
    }
    if (randomDepth && reseedRect.contains (p))
    {
        seed = juce::Random::getSystemRandom().nextInt();
        return acted();
    }
    // Only the side that is not in force reacts; a press on the lit one changes nothing.
    if ((anchorEnd && startRect.contains (p)) || (!anchorEnd && endRect.contains (p)))
    {
        anchorEnd = !anchorEnd;
        // The curve is reversed together with the anchor, in line with chooseShape, which reverses
        // a newly chosen shape for an end anchor.
        canvas.reverseShape();
        refreshShapeIcons();
        notifyRampChanged();
        repaint();
    }
}

void RampDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Set only by a press in the top zone, so a drag begun on a chip or check box does not move
    // the panel.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void RampDialog::mouseUp (const juce::MouseEvent&) { dragging = false; }

//==================================================================================================
RampDialog::HeaderLayout RampDialog::computeHeaderLayout (int width) const
{
    // resized and paint both call this, so the drag zone and content start used for the layout
    // agree with the header text that is drawn.
    const float s = currentUiScaleFactor();
    HeaderLayout h;
    h.titleFont = juraSemiBoldFont (20.0f);
    h.quickApplyFont = juraMediumFont (11.0f);
    h.hintFont = juraMediumFont (11.0f);
    const auto& catalog = ToolCatalog::instance();
    // If the catalog lacks the tool, the text falls back to R: "Quick Apply: R   Settings:
    // Ctrl+R".
    const int key = catalog.hasTool (quickRampTool) ? catalog.getTool (quickRampTool).key : 'r';
    const auto k = juce::String::charToString ((juce::juce_wchar) key).toUpperCase();
    h.quickApplyText = "Quick Apply: " + k + "   Settings: Ctrl+" + k;

    const float m = 14.0f * s;
    const float wc = (float) std::max (1, width);
    const float avail = std::max (1.0f, wc - 2.0f * m);
    const float th = h.titleFont.getHeight(), qh = h.quickApplyFont.getHeight();
    h.titleRect = { m, 8.0f * s, avail, th };
    const float x2 = textWidth (h.titleFont, title) + m + 12.0f * s;
    // The room right of the title, less 44 for the grip dots. At scale 1, a title 100 wide in a
    // panel of 440 gives x2 = 126 and 440 - 126 - 44 = 270. A shortcut text that fits stays beside
    // the title; a wider one gets its own line and pushes the hint and all content down.
    const float space = wc - x2 - 44.0f * s;
    const float q = textWidth (h.quickApplyFont, h.quickApplyText);
    float next;
    if (space < q || space <= 0.0f)
    {
        h.quickApplyRect = { m, 8.0f * s + th + 4.0f * s, avail, qh };
        next = h.quickApplyRect.getBottom();
    }
    else
    {
        h.quickApplyRect = { x2, 8.0f * s + (th - qh) / 2.0f, space, qh };
        next = 8.0f * s + th;
    }
    h.hintRect = { m, next + 4.0f * s, avail, h.hintFont.getHeight() };
    // The zone stops 6 (scaled) above the content start set in the next line, which keeps the two
    // apart.
    h.dragZoneHeight = h.hintRect.getBottom() + 2.0f * s;
    h.contentTop = h.hintRect.getBottom() + 8.0f * s;
    return h;
}

void RampDialog::resized()
{
    // Everything is placed from the width and the scale, row by row downwards, and the height
    // follows from the result.
    const float s = currentUiScaleFactor();
    const int w = getWidth();
    const auto header = computeHeaderLayout (w);
    dragZoneHeight = header.dragZoneHeight;
    const int top = (int) std::ceil (header.contentTop);
    // Component bounds are whole pixels, so fractions are dropped: at a scale of 1.25 the gap of 6
    // is 7.5 and becomes 7.
    const int pad = (int) (12 * s), row = (int) (28 * s), g2 = (int) (2 * s), g4 = (int) (4 * s), g6 = (int) (6 * s),
              g10 = (int) (10 * s);
    const int inner = w - 2 * pad;
    const int canvasHeight = (int) (200 * s);

    const auto toggleFont = juraSemiBoldFont (13.0f);
    const float wS = std::max (textWidth (toggleFont, "Start") + 22.0f * s, 55.0f * s);
    const float wE = std::max (textWidth (toggleFont, "End") + 22.0f * s, 48.0f * s);
    startRect = { (float) pad, top + s, wS, row - 2.0f * s };
    endRect = { pad + wS, top + s, wE, row - 2.0f * s };

    const int x0 = (int) std::ceil (pad + wS + wE) + (int) (12 * s);
    // Five buttons and four gaps fill the rest of the row. At scale 1 in a panel 400 wide, with
    // the toggle at its minimum of 55 + 48, x0 is 127 and the width (388 - 127 - 16) / 5 = 49.
    const int bw = (pad + inner - x0 - 4 * g4) / 5;
    for (int i = 0; i < ramp::shapeCount; ++i)
        shapeButtons[(size_t) i].setBounds (x0 + i * (bw + g4), top, std::max (0, bw), row);

    canvas.setBounds (pad, top + row + g6, std::max (0, inner), canvasHeight);

    const int y1 = top + row + g6 + canvasHeight + g10;
    const int labelWidth = (int) std::ceil (std::max (textWidth (toggleFont, "TIME"), textWidth (toggleFont, "DEPTH")) + 10.0f * s);
    const int valueWidth = (int) (60 * s);
    const int sliderX = pad + labelWidth;
    // Can fall below zero in a very narrow panel, so it is raised to 0 where the sliders get their
    // bounds.
    const int sliderWidth = inner - (int) (8 * s) - valueWidth - labelWidth;
    const int valueX = pad + inner - valueWidth;
    depthCaption.setBounds (pad, y1, labelWidth, row);
    depthSlider.setBounds (sliderX, y1, std::max (0, sliderWidth), row);
    depthValue.setBounds (valueX, y1, valueWidth, row);

    const int y2 = y1 + row + g6;
    timeCaption.setBounds (pad, y2, labelWidth, row);
    timeValue.setBounds (valueX, y2, valueWidth, row);
    const float chipTop = y2 + 2.0f * s, chipHeight = row - 4.0f * s;
    // The first chip takes 19 percent and six others share the rest: a width of 200 gives 38 and
    // then 162 / 6 = 27 each.
    const float freeWidth = 0.19f * (float) sliderWidth;
    const float otherWidth = ((float) sliderWidth - freeWidth) / 6.0f;
    chipRects[0] = { (float) sliderX, chipTop, freeWidth, chipHeight };
    for (int i = 1; i < ramp::timeChipCount; ++i)
        chipRects[(size_t) i] = { sliderX + freeWidth + (i - 1) * otherWidth, chipTop, otherWidth, chipHeight };

    timeSlider.setVisible (true);
    timeSlider.setBounds (sliderX, y2 + row + g2, std::max (0, sliderWidth), row);

    // Two rows lie between y2 and the line: the chips and, under them, the time slider.
    separatorY = y2 + row + g2 + row + g6;
    const int y3 = separatorY + g10;
    const int bwid = (int) (80 * s), bh = (int) (30 * s);
    applyButton.setBounds (pad + inner - bwid, y3, bwid, bh);
    cancelButton.setBounds (pad + inner - 2 * bwid - g6, y3, bwid, bh);

    const auto boxFont = juraMediumFont (12.0f);
    const float boxTop = y3 + 3.0f * s, boxHeight = bh - 6.0f * s;
    extendRect = { (float) pad, boxTop, textWidth (boxFont, "Extend MIDI") + 31.0f * s, boxHeight };
    randomRect = { extendRect.getRight() + 6.0f * s, boxTop, textWidth (boxFont, "Rand. depth") + 31.0f * s, boxHeight };
    // Stays empty when random depth is off or when the box would come closer than 6 (scaled) to
    // Cancel. It is then neither painted nor clickable.
    reseedRect = {};
    if (randomDepth)
    {
        const juce::Rectangle<float> r { randomRect.getRight() + 6.0f * s, boxTop, textWidth (boxFont, "Reseed") + 14.0f * s, boxHeight };
        if (r.getRight() <= (float) cancelButton.getX() - 6.0f * s)
            reseedRect = r;
    }

    const int height = y3 + bh + g10;
    // setBounds calls resized again, but the height does not depend on the current height, so the
    // second pass finds it equal and stops. At scale 1 it is the content top plus 392.
    if (getHeight() != height)
        setBounds (getX(), getY(), getWidth(), height);
}

//==================================================================================================
void RampDialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto accent = juce::Colour (PianoColors::accent());
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill ({ juce::Colour (0xF2060A12), 0.0f, 0.0f, juce::Colour (0xF20E1220), 0.0f, bounds.getHeight(), false });
    g.fillRoundedRectangle (bounds, 5.0f * s);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f * s), 5.0f * s, s);

    const auto header = computeHeaderLayout (getWidth());
    g.setColour (juce::Colours::white);
    g.setFont (header.titleFont);
    g.drawText (title, header.titleRect, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xFF64748B));
    g.setFont (header.quickApplyFont);
    g.drawText (header.quickApplyText, header.quickApplyRect, juce::Justification::centredLeft, true);
    // The cast picks the withAlpha overload that takes 0..255, so 0x40 is about a quarter opaque.
    // A plain int would be ambiguous between that one and the float overload.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    const float dot = 4.0f * s;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            g.fillEllipse ((float) getWidth() - 44.0f * s + i * 10.0f * s, 12.0f * s + j * 8.0f * s, dot, dot);
    g.setColour (juce::Colour (0xFF94A3B8));
    g.setFont (header.hintFont);
    g.drawText (hint, header.hintRect, juce::Justification::centredLeft, true);

    // From here on only the rectangles left by resized are drawn. The child components paint
    // themselves on top afterwards.
    drawSegmentToggle (g, s, accent);
    drawSeparator (g, s);
    drawTimeChips (g, s, accent);
    drawCheckbox (g, extendRect, extendMidi, "Extend MIDI", s, accent);
    drawCheckbox (g, randomRect, randomDepth, "Rand. depth", s, accent);
    if (randomDepth && !reseedRect.isEmpty())
    {
        g.setColour (accent.withAlpha (0.12f));
        g.fillRoundedRectangle (reseedRect, 3.0f * s);
        g.setColour (accent.withAlpha (0.6f));
        g.drawRoundedRectangle (reseedRect.reduced (0.4f * s), 3.0f * s, 0.8f * s);
        g.setColour (accent.brighter (0.2f));
        g.setFont (juraMediumFont (12.0f));
        g.drawText ("Reseed", reseedRect, juce::Justification::centred, false);
    }
}

namespace
{
    void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Colour colour, float s)
    {
        // At least one pixel, so the shadow does not vanish at small scales: 0.4 would round to 0.
        const float drop = (float) std::max (1, juce::roundToInt (s));
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        g.drawText (text, r.translated (0.0f, drop), juce::Justification::centred, false);
        g.setColour (colour);
        g.drawText (text, r, juce::Justification::centred, false);
    }

    // A segment of a group, rounded on its outer sides only, lit (the accent) or plain.
    void drawSegment (juce::Graphics& g, juce::Rectangle<float> r, bool roundLeft, bool roundRight, float corner, bool lit,
                      juce::Colour accent, float s, bool darkBand)
    {
        // The corner may not exceed half of either side: a segment 4 wide with a corner of 2.5
        // gets 2.
        const float c = std::min ({ corner, r.getWidth() / 2.0f, r.getHeight() / 2.0f });
        juce::Path path;
        // The flags go top left, top right, bottom left, bottom right, so each side is rounded at
        // both ends or not at all.
        path.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), c, c, roundLeft, roundRight, roundLeft, roundRight);
        if (lit)
            g.setGradientFill ({ accent.darker (0.1f), 0.0f, r.getY(), accent.darker (0.4f), 0.0f, r.getBottom(), false });
        else
            g.setGradientFill ({ juce::Colour (0xE0080C14), 0.0f, r.getY(), juce::Colour (0xF0040810), 0.0f, r.getBottom(), false });
        g.fillPath (path);
        // The straight part of the edge between the rounded corners; lines drawn over the full
        // width would stick out past the outline there.
        const float x0 = r.getX() + (roundLeft ? c : 0.0f), x1 = r.getRight() - (roundRight ? c : 0.0f);
        if (lit)
        {
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRect (x0, r.getY(), std::max (0.0f, x1 - x0), 1.5f * s);
            if (darkBand)
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.fillRect (x0, r.getBottom() - 1.5f * s, std::max (0.0f, x1 - x0), 1.5f * s);
            }
        }
        else if (darkBand)
        {
            g.setColour (juce::Colour (0x15FFFFFF));
            g.fillRect (x0, r.getY(), std::max (0.0f, x1 - x0), s);
        }
        g.setColour (lit ? accent.darker (0.5f) : juce::Colour (0xFF475569));
        g.strokePath (path, juce::PathStrokeType (0.8f * s));
    }
} // namespace

void RampDialog::drawSegmentToggle (juce::Graphics& g, float s, juce::Colour accent) const
{
    if (startRect.isEmpty())
        return;
    // One shadow for both halves, drawn first so that the segments cover all but the strip showing
    // below them.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x55));
    g.fillRoundedRectangle (startRect.getX() + 0.5f * s, startRect.getY() + 3.0f * s,
                            endRect.getRight() - 0.5f * s - (startRect.getX() + 0.5f * s), startRect.getHeight(), 3.5f * s);
    drawSegment (g, startRect, true, false, 2.5f * s, !anchorEnd, accent, s, true);
    drawSegment (g, endRect, false, true, 2.5f * s, anchorEnd, accent, s, true);
    g.setFont (juraSemiBoldFont (13.0f));
    shadowedText (g, "Start", startRect, !anchorEnd ? juce::Colours::white : juce::Colour (0xFF94A3B8), s);
    shadowedText (g, "End", endRect, anchorEnd ? juce::Colours::white : juce::Colour (0xFF94A3B8), s);
}

void RampDialog::drawSeparator (juce::Graphics& g, float s) const
{
    if (separatorY <= 0)
        return;
    const int pad = (int) (12 * s);
    g.setColour (juce::Colour (0xFF252530));
    g.fillRect (pad, separatorY, getWidth() - 2 * pad, 1);
}

void RampDialog::drawTimeChips (juce::Graphics& g, float s, juce::Colour accent) const
{
    if (chipRects[0].isEmpty())
        return;
    // The chips lie side by side in one row, so the first and last together span the whole group.
    const auto group = chipRects.front().getUnion (chipRects.back());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x55));
    g.fillRoundedRectangle (group.reduced (0.5f * s, 0.0f).translated (0.0f, 3.0f * s), 3.5f * s);
    g.setFont (juraSemiBoldFont (12.0f));
    for (int i = 0; i < ramp::timeChipCount; ++i)
    {
        const auto r = chipRects[(size_t) i];
        const bool lit = ramp::isChipSelected (i, timeBeats, freeTime);
        drawSegment (g, r, i == 0, i == ramp::timeChipCount - 1, 2.5f * s, lit, accent, s, false);
        if (i < ramp::timeChipCount - 1)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillRect (r.getRight() - 0.5f, r.getY() + 2.0f * s, 1.0f, r.getHeight() - 4.0f * s);
        }
        shadowedText (g, ramp::timeChips()[(size_t) i].label, r, lit ? juce::Colours::white : juce::Colour (0xFF94A3B8), s);
    }
}

void RampDialog::drawCheckbox (juce::Graphics& g, juce::Rectangle<float> r, bool on, const juce::String& label, float s,
                               juce::Colour accent) const
{
    if (r.isEmpty())
        return;
    g.setColour (juce::Colour (on ? 0xFF0F1A14 : 0xFF0A0E16));
    g.fillRoundedRectangle (r, 3.0f * s);
    g.setColour (on ? accent : juce::Colour (0xFF334155));
    g.drawRoundedRectangle (r.reduced (0.4f * s), 3.0f * s, 0.8f * s);
    const float size = 11.0f * s;
    const juce::Rectangle<float> box (r.getX() + 7.0f * s, r.getCentreY() - size / 2.0f, size, size);
    g.setColour (on ? accent : juce::Colour (0xFF334155));
    g.fillRoundedRectangle (box, 2.0f * s);
    if (on)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 0.22f * size, box.getY() + 0.52f * size);
        tick.lineTo (box.getX() + 0.42f * size, box.getY() + 0.72f * size);
        tick.lineTo (box.getX() + 0.78f * size, box.getY() + 0.30f * size);
        const float rr = accent.getFloatRed(), gg = accent.getFloatGreen(), bb = accent.getFloatBlue();
        // The perceived brightness of the accent decides the tick's colour: pure green gives the
        // root of 0.691, about 0.83, and a dark tick, while pure blue gives about 0.26 and a white
        // one.
        const bool bright = std::sqrt (0.241f * rr * rr + 0.691f * gg * gg + 0.068f * bb * bb) > 0.6f;
        g.setColour (bright ? juce::Colour (0xFF0F172A) : juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (std::max (1.4f, 0.14f * size), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (on ? juce::Colours::white : juce::Colour (0xFFA0AEC0));
    g.setFont (juraMediumFont (12.0f));
    // The box ends at 7 + 11 = 18, so a start at 24 leaves a gap of 6. With 7 at the right this
    // makes up the 31 that resized adds to the text width.
    g.drawText (label, r.withTrimmedLeft (24.0f * s), juce::Justification::centredLeft, false);
}

} // namespace quillotone

// The LFO dialog's size, layout, mouse handling on its own drawn controls, and painting.
#include "pianoroll/lfo/LfoDialog.h"

#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ToolCatalog.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>

namespace quillotone
{

namespace
{
    // Truncates toward zero, so each measure is cut on its own: 22 at scale 1.25 gives 27, not
    // 27.5. Sums of scaled parts can therefore fall a pixel or more short of the scaled total,
    // which is why resized() gives the leftover width to the last segment of a row.
    int scaled (float s, float value) { return (int) (s * value); }

    // Handed to ToolCatalog in paint() to fetch the key label printed beside the title.
    constexpr int lfoToolId = 8;

    // A segment with rounded outer corners only: position 0 first, 1 middle, 2 last.
    juce::Path segmentPath (juce::Rectangle<float> r, bool first, bool last)
    {
        juce::Path p;
        // The four flags run top left, top right, bottom left, bottom right, so `first` rounds the
        // left side and `last` the right. A segment that is both gets four round corners.
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), 3.0f, 3.0f, first, last, first, last);
        return p;
    }

    void fillNeutral (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r)
    {
        // The gradient runs between the box's own top and bottom, so a box shades the same
        // wherever it sits in the dialog.
        g.setGradientFill ({ juce::Colour (0xE0080C14), 0.0f, r.getY(), juce::Colour (0xF0040810), 0.0f, r.getBottom(), false });
        g.fillPath (shape);
        g.setColour (juce::Colour (0xFF475569));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
    }

    // The tint grows from 10% at the top to 45% at the bottom. `strip` adds a thin light edge
    // along the top; paint() asks for it on the active tab, while paintSelector() leaves it off.
    void fillSelected (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> r, juce::Colour c, bool strip)
    {
        g.setGradientFill ({ c.withAlpha (0.10f), 0.0f, r.getY(), c.withAlpha (0.45f), 0.0f, r.getBottom(), false });
        g.fillPath (shape);
        if (strip)
        {
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            // Inset 3 px at both ends to match the corner radius in segmentPath(), so the
            // highlight stays off the rounded corners.
            g.fillRect (r.getX() + 3.0f, r.getY(), r.getWidth() - 6.0f, 1.2f);
        }
        g.setColour (c.withAlpha (0.55f));
        g.strokePath (shape, juce::PathStrokeType (0.8f));
    }

    // Segments of a selector, each drawn only when at least 8 px wide.
    template <size_t N>
    void paintSelector (juce::Graphics& g, const std::array<juce::Rectangle<int>, N>& boxes, const char* const (&labels)[N], int selected,
                        juce::Colour c, float selectedFont, float otherFont)
    {
        for (size_t i = 0; i < N; ++i)
        {
            const auto r = boxes[i].toFloat();
            if (boxes[i].getWidth() < 8)
                continue;
            const auto shape = segmentPath (r, i == 0, i == N - 1);
            const bool on = (int) i == selected;
            if (on)
                fillSelected (g, shape, r, c, false);
            else
                fillNeutral (g, shape, r);
            g.setFont (sairaSemiBoldFont (on ? selectedFont : otherFont));
            g.setColour (on ? juce::Colours::white : juce::Colour (0xFF94A3B8));
            g.drawText (labels[i], boxes[i], juce::Justification::centred, true);
        }
    }

    void drawGridStepper (juce::Graphics& g, juce::Rectangle<int> box, bool rows, int count)
    {
        if (box.isEmpty())
            return;
        const auto r = box.toFloat();
        juce::Path shape;
        shape.addRoundedRectangle (r, 3.0f);
        fillNeutral (g, shape, r);
        const float my = r.getCentreY();
        g.setColour (juce::Colour (0xFF94A3B8));
        for (const int k : { -1, 0, 1 })
        {
            // Three bars 3.5 px apart, each 1.2 px thick and shifted by half of that to centre it:
            // lying flat for the row stepper, upright for the column stepper.
            if (rows)
                g.fillRect (r.getX() + 7.0f, my + 3.5f * (float) k - 0.6f, 10.0f, 1.2f);
            else
                g.fillRect (r.getX() + 12.0f + 3.5f * (float) k - 0.6f, my - 5.0f, 1.2f, 10.0f);
        }
        // 20 px on the left belong to the icon and 14 px on the right to the arrows. The 58 px box
        // at scale 1 leaves 24 px for the number; at scale 0.9 the box is 52 px, only 18 remain,
        // and the number is dropped while icon and arrows stay.
        int textW = box.getWidth() - 34;
        if (textW < 0 || textW <= 20)
            textW = 0;
        g.setFont (juraSemiBoldFont (11.0f));
        // The cast picks the 0..255 overload of withAlpha; a plain int would be ambiguous between
        // that one and the float one.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
        g.drawText (juce::String (count), box.getX() + 20, box.getY(), textW, box.getHeight(), juce::Justification::centred, false);
        // The arrows are centred 8 px from the right edge, the middle of the 16 px zone
        // gridStepperDirection() tests, with the up arrow in the upper half and the down arrow in
        // the lower. Moving them here means moving that zone too.
        const float cx = r.getRight() - 8.0f;
        juce::Path arrows;
        arrows.addTriangle (cx - 3.2f, my - 2.0f, cx + 3.2f, my - 2.0f, cx, my - 6.0f);
        arrows.addTriangle (cx - 3.2f, my + 2.0f, cx + 3.2f, my + 2.0f, cx, my + 6.0f);
        g.setColour (juce::Colour (0xFF94A3B8));
        g.fillPath (arrows);
    }
} // namespace

int LFODialog::getPreferredWidth() { return (int) (480.0f * currentUiScaleFactor()); }

int LFODialog::getPreferredHeight() { return (int) (430.0f * currentUiScaleFactor()); }

// Places the controls from top to bottom and also sets which of them show. The result depends on
// activeCanvas, multiNote, editingExisting, Bake's visibility and the lfoMatchSpeed setting as
// well as the size, and JUCE calls this only when the size changes, so code that alters one of
// those has to call it directly, as mouseDown() does.
void LFODialog::resized()
{
    const float s = currentUiScaleFactor();
    const int W = getWidth(), H = getHeight();
    const int m = scaled (s, 10), rowH = scaled (s, 22), g = scaled (s, 4), top = scaled (s, 48), tabH = scaled (s, 24);
    const int bottomH = scaled (s, 34), saveW = scaled (s, 52), stepW = scaled (s, 58), minCanvasH = scaled (s, 120);
    const int e8 = scaled (s, 8), smallW = scaled (s, 26), flipLabelW = scaled (s, 30), nudgeLabelW = scaled (s, 38);
    const int savedW = scaled (s, 56), envW = scaled (s, 48), hzW = scaled (s, 64), matchW = scaled (s, 78);
    const int readoutW = scaled (s, 240), readoutH = scaled (s, 16), e6 = scaled (s, 6), bigW = scaled (s, 96);
    // Both captions get the width of the longer text, so the two sliders start at the same x. The
    // font size here is fixed, so at small scales the measured text can exceed the scaled 72.
    const int labelW = std::max (scaled (s, 72), (int) (juraSemiBoldFont (16.0f).getStringWidthFloat ("Depth (st)") + 8.0f * s));

    presetBox.setBounds (m, top, W - 2 * m - saveW - g, rowH);
    saveButton.setBounds (presetBox.getRight() + g, top, saveW, rowH);

    const int tabY = top + g + rowH;
    // The strip ends where the two steppers begin. At width 480 and scale 1 that is 480 - 2 * 62 -
    // 10 = 346, giving three tabs of 112 px from x 10 and steppers at 350 and 412.
    const int stripRight = W - 2 * (stepW + g) - m;
    const int tabW = (stripRight - m) / 3;
    for (int i = 0; i < 2; ++i)
        tabBounds[(size_t) i] = { m + i * tabW, tabY, tabW, tabH };
    // The last tab takes what the division by three left over. The min matters when the dialog is
    // too narrow for a strip: it holds this width at zero instead of letting it go negative.
    const int tab2X = std::min (m + 2 * tabW, stripRight);
    tabBounds[2] = { tab2X, tabY, stripRight - tab2X, tabH };
    rowStepperBounds = { stripRight + g, tabY, stepW, tabH };
    columnStepperBounds = { stripRight + 2 * g + stepW, tabY, stepW, tabH };

    const int canvasY = tabY + tabH + g;
    // The canvas gets the height the fixed rows leave: 194 px in a dialog of 430 at scale 1, with
    // a margin of 10 under the buttons. Below the minimum it stops shrinking and the rows under it
    // run past the bottom edge instead.
    const int canvasH = std::max (minCanvasH, H - e8 - 2 * (2 * g + rowH) - canvasY - m - bottomH - rowH);
    for (auto* c : { &shapeCanvas, &depthEnvCanvas, &speedCanvas })
        c->setBounds (m, canvasY, W - 2 * m, canvasH);

    const int toolY = canvasY + canvasH + g;
    // This row is measured from the right edge inwards, flips first, then nudges, and the shape
    // buttons share what remains on the left.
    const int flipHX = W - 2 * smallW - g - m;
    flipHorizontalButton.setBounds (flipHX, toolY, smallW, rowH);
    flipVerticalButton.setBounds (flipHX + smallW + g, toolY, smallW, rowH);
    flipLabel.setBounds (flipHX - flipLabelW - g, toolY, flipLabelW, rowH);
    const int a = flipLabel.getX() - 2 * (smallW + g);
    nudgeLeftButton.setBounds (a - g, toolY, smallW, rowH);
    nudgeRightButton.setBounds (a + smallW, toolY, smallW, rowH);
    nudgeLabel.setBounds (a - 2 * g - nudgeLabelW, toolY, nudgeLabelW, rowH);

    // The ten gaps are eight after the shape buttons, one after Saved and one after \"+\". At
    // width 480 and scale 1, (274 - 40 - 56 - 22 - 10) / 8 gives 18 px each, and \"+\" ends at
    // 268, clear of the nudge label at 274.
    const int shapeW = (nudgeLabel.getX() - 10 * g - savedW - rowH - m) / 8;
    for (int i = 0; i < 8; ++i)
        shapeButtons[(size_t) i].setBounds (m + i * (shapeW + g), toolY, shapeW, rowH);
    for (int j = 0; j < 5; ++j)
        envelopePresetButtons[(size_t) j].setBounds (m + j * (envW + g), toolY, envW, rowH);
    // The eight shape buttons and the five envelope buttons fill the same place but differ in
    // total width, so Saved and \"+\" move with the tab.
    const int savedX = activeCanvas == 0 ? m + 8 * (shapeW + g) : m + 5 * (envW + g);
    savedButton.setBounds (savedX, toolY, savedW, rowH);
    addShapeButton.setBounds (savedX + savedW + g, toolY, rowH, rowH);
    // These boxes are set on every tab and overlap the flip and nudge buttons of the SHAPE tab, so
    // painting and hit testing must both check activeCanvas first.
    const int ax = m + 5 * (envW + g) + savedW + rowH + 4 * g;
    const int aw = std::max (0, (W - ax - m) / 3);
    for (int i = 0; i < 2; ++i)
        anchorOptionBounds[(size_t) i] = { ax + i * aw, toolY, aw, rowH };
    const int a2 = std::min (ax + 2 * aw, W - m);
    anchorOptionBounds[2] = { a2, toolY, W - m - a2, rowH };

    speedReadout.setBounds (speedCanvas.getRight() - m - readoutW, speedCanvas.getBottom() - e6 - readoutH, readoutW, readoutH);
    // The readout lies inside the speed canvas, its sibling, and would be covered by it if it were
    // not in front. False leaves the keyboard focus alone.
    speedReadout.toFront (false);

    const int y1 = toolY + rowH + g;
    const int hz = multiNote ? hzW : 0;
    const int match = multiNote && AppSettings::instance().lfoMatchSpeed ? matchW : 0;
    // The right-hand items claim their width first and the cycles slider takes the rest. With
    // several notes and the speed matched, at width 480 and scale 1, the rate label starts at 264
    // and the two options at 342 and 406; with one note rateX is 470 and the value label ends
    // there.
    const int rateX = W - 2 * hz - match - m;
    rateLabel.setVisible (match > 0);
    rateLabel.setBounds (rateX, y1, match, rowH);
    cyclesCaption.setBounds (m, y1, labelW, rowH);
    cyclesValueLabel.setBounds (rateX - (hz > 0 ? g : 0) - envW, y1, envW, rowH);
    cyclesSlider.setBounds (labelW + m, y1, std::max (0, cyclesValueLabel.getX() - g - (labelW + m)), rowH);
    if (hz > 0)
    {
        matchOptionBounds[0] = { rateX + match, y1 + rowH / 8, hz, rowH - rowH / 4 };
        matchOptionBounds[1] = matchOptionBounds[0].translated (hz, 0);
    }
    else
        matchOptionBounds = {};

    const int y2 = y1 + rowH + g;
    depthCaption.setBounds (m, y2, labelW, rowH);
    depthSlider.setBounds (labelW + m, y2, W - envW - labelW - g - 2 * m, rowH);
    depthValueLabel.setBounds (W - envW - m, y2, envW, rowH);

    // Zero entries are skipped by paint(), so a single line is drawn.
    separatorYs = { y2 + rowH + g, 0, 0 };
    const int btnY = separatorYs[0] + e8;
    // A hidden Bake (the lane dialogs have none) leaves no gap either.
    const bool bakeShown = bakeButton.isVisible();
    const int n = (editingExisting ? 4 : 3) - (bakeShown ? 0 : 1);
    // Centres the row of buttons that show. At width 480 and scale 1, four take 402 px and start
    // at 39, three take 300 px and start at 90.
    int x = (W - (n - 1) * e6 - n * bigW) / 2;
    for (auto* b : { &applyButton, &bakeButton, &deleteButton, &cancelButton })
    {
        if ((b == &deleteButton && !editingExisting) || (b == &bakeButton && !bakeShown))
            continue;
        b->setBounds (x, btnY, bigW, bottomH);
        x += bigW + e6;
    }

    const bool onShape = activeCanvas == 0;
    // The three canvases share the same bounds, so exactly one may be visible for an activeCanvas
    // of 0 to 2.
    shapeCanvas.setVisible (onShape);
    depthEnvCanvas.setVisible (activeCanvas == 1);
    speedCanvas.setVisible (activeCanvas == 2);
    for (auto& b : shapeButtons)
        b.setVisible (onShape);
    for (auto* c : std::initializer_list<juce::Component*> { &flipVerticalButton, &flipHorizontalButton, &nudgeLeftButton, &nudgeRightButton,
                                                             &flipLabel, &nudgeLabel })
        c->setVisible (onShape);
    for (auto& b : envelopePresetButtons)
        b.setVisible (!onShape);
    savedButton.setVisible (true);
    addShapeButton.setVisible (true);
    speedReadout.setVisible (activeCanvas == 2);
    for (auto* c : { &shapeCaption, &depthEnvCaption, &speedCaption })
        c->setVisible (false);
}

// Tests the drawn controls in turn, using the rectangles resized() stored, and stops at the first
// hit. The title strip comes last, so a press that one of them handles never starts a drag.
void LFODialog::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    for (const bool rows : { true, false })
        if (const int dir = gridStepperDirection (e, rows ? rowStepperBounds : columnStepperBounds); dir != 0)
        {
            auto& canvas = getActiveCanvas();
            auto& count = rows ? canvas.gridRows : canvas.gridColumns;
            count = stepGridDivision (count, dir > 0);
            // From here on applyRowsFromDepth() leaves the shape canvas's rows alone, so a later
            // depth change does not undo the user's choice. The other canvases' rows do not come
            // from the depth and need no lock.
            if (rows && activeCanvas == 0)
                gridRowsLocked = true;
            // Two repaints: the canvas for its grid, the dialog for the number in the stepper.
            canvas.repaint();
            return repaint();
        }
    for (int i = 0; i < 3; ++i)
        if (const auto& r = tabBounds[(size_t) i]; r.getWidth() > 0 && r.getHeight() > 0 && r.contains (p))
        {
            activeCanvas = i;
            resized();
            repaint();
            // The owner's preview follows every change of what the dialog shows.
            return updateRateLabels();
        }
    if (multiNote)
        for (int i = 0; i < 2; ++i)
            if (matchOptionBounds[(size_t) i].contains (p))
            {
                auto& settings = AppSettings::instance();
                if (settings.lfoMatchSpeed != (i == 1))
                {
                    // Option 0 is SAME CYCLES, option 1 SAME SPEED. The choice lives in the
                    // application settings, not in the dialog, so it is saved at once. The layout
                    // follows because the rate label appears or disappears and the cycles slider
                    // changes width.
                    settings.lfoMatchSpeed = i == 1;
                    settings.save();
                    resized();
                    updateRateLabels();
                }
                return repaint();
            }
    if (activeCanvas == 2 && speedAnchorEnabled)
        for (int i = 0; i < 3; ++i)
            if (const auto& r = anchorOptionBounds[(size_t) i]; r.getWidth() >= 8 && r.contains (p))
            {
                if (speedAnchor != i)
                {
                    speedAnchor = i;
                    updateRateLabels();
                    updateHzReadout (1.0);
                }
                return repaint();
            }
    // The strip is a fixed 38 px high and does not follow the UI scale.
    if (e.position.y < 38.0f)
    {
        titleDragger.startDraggingComponent (this, e.getEventRelativeTo (this));
        titleDragActive = true;
    }
}

void LFODialog::mouseDrag (const juce::MouseEvent& e)
{
    // Without the flag, a drag begun on a tab or stepper would move the dialog from a stale
    // starting offset. The null constrainer sets no limit on where the dialog may go.
    if (titleDragActive)
        titleDragger.dragComponent (this, e.getEventRelativeTo (this), nullptr);
}

void LFODialog::mouseUp (const juce::MouseEvent&) { titleDragActive = false; }

juce::String LFODialog::titleText() const
{
    return noteCount < 2 ? juce::String ("LFO Generator") : "LFO Generator - " + juce::String (noteCount) + " notes";
}

// Draws the background, title strip, tabs, selectors and steppers; the child components paint
// themselves on top. It reads the boxes resized() stored, the same ones mouseDown() tests, so what
// is drawn and what reacts stay aligned.
void LFODialog::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const int width = getWidth();
    const auto bounds = getLocalBounds().toFloat();
    g.setGradientFill ({ juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, bounds.getBottom(), false });
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (juce::Colour (0xFF334155));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0x12FFFFFF));
    g.fillRect (bounds.getX(), bounds.getY(), bounds.getWidth(), 1.0f);

    const auto titleFont = juraSemiBoldFont (20.0f);
    const auto title = titleText();
    g.setFont (titleFont);
    g.setColour (juce::Colours::white);
    g.drawText (title, 12, (int) (3.0f * s), width - 24, (int) (26.0f * s), juce::Justification::centredLeft, true);
    const auto key = ToolCatalog::instance().getToolKeyLabel (lfoToolId);
    // The title starts at x 12, so adding 24 to its width leaves a 12 px gap before the key hint,
    // whatever the length of the title.
    const int hintX = (int) (titleFont.getStringWidthFloat (title) + 24.0f);
    g.setFont (juraMediumFont (11.0f));
    g.setColour (juce::Colour (0xFF64748B));
    g.drawText ("Quick Apply: " + key + "   Settings: Ctrl+" + key, hintX, (int) (11.0f * s), width - hintX - 12, (int) (14.0f * s),
                juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0x28FFFFFF));
    for (const float x : { 30.0f, 22.0f, 14.0f })
        for (const float y : { 12.0f, 18.0f })
            g.fillEllipse ((float) width - x, y, 2.5f, 2.5f);
    g.setFont (juraMediumFont (11.0f));
    g.setColour (juce::Colour (0x66FFFFFF));
    g.drawText (hint, 12, (int) (30.0f * s), width - 24, (int) (14.0f * s), juce::Justification::centredLeft, true);
    for (const int y : separatorYs)
        if (y > 0 && width > 16)
        {
            g.setColour (juce::Colour (0x0FFFFFFF));
            g.fillRect (8, y, width - 16, 1);
        }

    static const char* const tabNames[] = { "SHAPE", "DEPTH", "SPEED" };
    // Built on each paint, unlike the static names, so colours that change in PianoColors show at
    // the next repaint.
    const juce::Colour tabColours[] = { juce::Colour (PianoColors::accent()), juce::Colour (PianoColors::playColour()),
                                        juce::Colour (PianoColors::accent2()) };
    for (int i = 0; i < 3; ++i)
    {
        const auto& box = tabBounds[(size_t) i];
        if (box.isEmpty())
            continue;
        const auto r = box.toFloat();
        const auto shape = segmentPath (r, i == 0, i == 2);
        const bool active = i == activeCanvas;
        if (active)
            fillSelected (g, shape, r, tabColours[i], true);
        else
            fillNeutral (g, shape, r);
        if (i < 2)
        {
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawVerticalLine (box.getRight(), r.getY() + 2.0f, r.getBottom() - 2.0f);
        }
        g.setFont (active ? juraSemiBoldFont (12.0f) : juraMediumFont (12.0f));
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // A dark copy one pixel lower, drawn first, serves as the text's shadow.
        g.drawText (tabNames[i], box.translated (0, 1), juce::Justification::centred, true);
        g.setColour (active ? juce::Colours::white : juce::Colour (0xFF94A3B8));
        g.drawText (tabNames[i], box, juce::Justification::centred, true);
    }
    if (activeCanvas == 2 && speedAnchorEnabled)
    {
        static const char* const anchors[3] = { "START", "END", "BOTH" };
        paintSelector (g, anchorOptionBounds, anchors, speedAnchor, juce::Colour (PianoColors::accent2()), 10.5f, 10.0f);
    }
    if (multiNote)
    {
        static const char* const matches[2] = { "SAME CYCLES", "SAME SPEED" };
        paintSelector (g, matchOptionBounds, matches, AppSettings::instance().lfoMatchSpeed ? 1 : 0, juce::Colour (applyButton.getAccent()), 9.5f,
                       9.5f);
    }
    // Each canvas keeps its own row and column counts, so the numbers in the steppers change with
    // the tab.
    auto& canvas = const_cast<LFODialog*> (this)->getActiveCanvas();
    drawGridStepper (g, rowStepperBounds, true, canvas.gridRows);
    drawGridStepper (g, columnStepperBounds, false, canvas.gridColumns);
}

} // namespace quillotone

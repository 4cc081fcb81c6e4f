/*
 * Edits one transfer curve and the output range it spans. The canvas holds the points and two
 * labels hold the range ends, while the header, captions, presets, Apply and Cancel are painted
 * and hit-tested by hand. loadRoute fills the working state, and later edits in the canvas or the
 * fields go out through onCurveChanged. resized computes the rectangles that paint draws and
 * mouseDown tests, so it runs again whenever the range text may change width. A timer repaints
 * while a live input is set, and the dot and readout are evaluated from the curve on every such
 * paint.
 */
#include "pianoroll/dialogs/ModCurveEditor.h"
#include "ui/OpenLabelEdits.h"

#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/SafeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    namespace
    {
        using C = juce::Colour;
        using R = juce::Rectangle<float>;

        constexpr const char* hintText = "Click: add  |  Right: del  |  Mid: bezier  |  Shift: snap";
        const char* const presetNames[] = { "Linear", "Invert", "S-Curve", "Steps" };

        PitchPoint point (double t, double v)
        {
            PitchPoint p;
            p.time = t;
            p.value = v;
            return p;
        }

        // Each channel lightened to 255 - (255 - c) / 1.2.
        C lightened (C c)
        {
            // A channel of 34 becomes 255 - 221 * 0.8333 = 70.8, rounded to 71, while 255 stays
            // 255, so the result fits the byte.
            const auto up = [] (juce::uint8 v) { return (juce::uint8)juce::roundToInt (255.0 - (255.0 - v) * 0.8333333); };
            return C (up (c.getRed()), up (c.getGreen()), up (c.getBlue()));
        }

        void setUpField (juce::Label& field)
        {
            field.setFont (juraMediumFont (13.0f));
            field.setColour (juce::Label::textColourId, C (0xFFA0AEC0u));
            field.setColour (juce::Label::outlineWhenEditingColourId, C (0xFF3A3A48u));
            field.setColour (juce::TextEditor::backgroundColourId, C (0xFF0F0F14u));
            field.setColour (juce::TextEditor::textColourId, C (0xFFA0AEC0u));
            field.setJustificationType (juce::Justification::centred);
            // A single or double click starts editing. The last argument makes a loss of focus
            // keep the typed text instead of discarding it.
            field.setEditable (true, true, false);
        }
    } // namespace

    ModCurveEditor::ModCurveEditor()
    {
        // The points stay normalised. The output range is applied only when a value is shown, so
        // editing the range never rescales the curve.
        canvas.minValue = 0.0;
        canvas.maxValue = 1.0;
        canvas.gridColumns = 8;
        canvas.gridRows = 8;
        canvas.tiedEndpoints = false;
        canvas.onChange = [this]
        {
            if (onCurveChanged)
                onCurveChanged();
            // The dot and readout are drawn by the editor, not the canvas, and both depend on the
            // curve, so the editor repaints too.
            repaint();
        };
        setUpField (minField);
        setUpField (maxField);
        // One handler serves both fields: each passes the member it writes by reference.
        minField.onTextChange = [this] { rangeEdited (minField, outputMin); };
        maxField.onTextChange = [this] { rangeEdited (maxField, outputMax); };
        addAndMakeVisible (canvas);
        addAndMakeVisible (minField);
        addAndMakeVisible (maxField);
        startTimer (33);
    }

    ModCurveEditor::~ModCurveEditor()
    {
        // The canvas and labels are destroyed after this body, so the callbacks that capture this
        // are cleared first, and the timer is stopped while timerCallback can still run on a whole
        // object.
        stopTimer();
        canvas.onChange = nullptr;
        minField.onTextChange = maxField.onTextChange = nullptr;
    }

    // Takes over a typed range end. The two ends are not put in order: with 12 and -12 the output
    // simply falls as the curve rises, so a curve value of 0.25 gives 12 - 24 * 0.25 = 6.
    void ModCurveEditor::rangeEdited (juce::Label& field, double& value)
    {
        // Text that does not begin with a number reads 0.
        value = safefiles::decimalOf (field.getText().trim());
        // Must follow the assignment, because the row count is derived from the new range.
        updateSnapLevels();
        if (onCurveChanged)
            onCurveChanged();
        // The column left of the canvas is as wide as the range text, so going from 5 to -120 can
        // move and narrow the canvas.
        resized();
        repaint();
    }

    void ModCurveEditor::loadRoute (const TriggerModRoute& route, int target)
    {
        // The unit suffix and the row count both depend on this, so it is set before anything is
        // measured or counted.
        targetKind = target;
        outputMin = route.outMin;
        outputMax = route.outMax;
        auto points = route.curve;
        if (points.empty())
            points = { point (0.0, 0.0), point (1.0, 1.0) };
        canvas.setShape (std::move (points));
        // A notification here would run rangeEdited, which would read the rounded text back: a
        // stored 0.37 shows as 0.4 and would become 0.4. It would also report a change that nobody
        // made.
        minField.setText (formatRangeValue (outputMin), juce::dontSendNotification);
        maxField.setText (formatRangeValue (outputMax), juce::dontSendNotification);
        updateSnapLevels();
        resized();
    }

    // Whole numbers print without decimals and others with one: 12.0 gives "12", 0.5 gives "0.5".
    // The finite test comes first because infinity equals its own floor and must not reach the
    // integer cast.
    juce::String ModCurveEditor::formatRangeValue (double value)
    {
        if (std::isfinite (value) && value == std::floor (value))
            return juce::String ((juce::int64)value);
        return juce::String (value, 1);
    }

    juce::String ModCurveEditor::unitSuffix() const
    {
        return targetKind == 1 ? " st" : "";
    }

    // The range is cut to whole semitones and then limited: -12..12 gives 24, 0..0.5 gives 0 and
    // so 2, and -48..48 gives 96 and so 48.
    int ModCurveEditor::snapLevels() const
    {
        if (targetKind != 1)
            return 8;
        const double span = std::abs (outputMax - outputMin);
        // The cap of 1000 is applied while the value is still a double, so a huge span cannot
        // overflow the int cast. A span that is not finite counts as 48.
        const int whole = std::isfinite (span) ? (int)std::min (1000.0, std::trunc (span)) : 48;
        return juce::jlimit (2, 48, whole);
    }

    void ModCurveEditor::updateSnapLevels()
    {
        // The Steps preset asks snapLevels for the same number, so its stairs have one step per
        // grid row.
        canvas.gridRows = snapLevels();
        canvas.repaint();
    }

    void ModCurveEditor::applyPreset (Preset preset)
    {
        std::vector<PitchPoint> shape;
        switch (preset)
        {
            case linear:
                shape = { point (0.0, 0.0), point (1.0, 1.0) };
                break;
            case invert:
                shape = { point (0.0, 1.0), point (1.0, 0.0) };
                break;
            case sCurve:
            {
                auto a = point (0.0, 0.0), b = point (1.0, 1.0);
                // The handles are signed offsets in time from their own points: one reaches right
                // from 0 to 0.25, the other left from 1 to 0.75.
                a.handleOutX = 0.25;
                b.handleInX = -0.25;
                shape = { a, b };
                break;
            }
            case steps:
            {
                // At least 2, so the divisions by n below are always defined.
                const int n = snapLevels();
                for (int i = 0; i <= n; ++i)
                {
                    // Each step is a start point and an end point at the same height. With n = 4
                    // the shape runs (0, 0), (0.249, 0), (0.25, 0.25), (0.499, 0.25) and so on up
                    // to (1, 1), which is 2n + 1 = 9 points. Ending each step 0.001 early keeps
                    // the times increasing while the rise looks vertical. Even at 48 steps a tread
                    // is about 0.021 wide, well above that gap.
                    shape.push_back (point ((double)i / n, (double)i / n));
                    if (i < n)
                        shape.push_back (point ((double)(i + 1) / n - 0.001, (double)i / n));
                }
                break;
            }
        }
        canvas.setShape (std::move (shape));
        repaint();
    }

    double ModCurveEditor::liveInput() const
    {
        return liveInputValue ? juce::jlimit (0.0, 1.0, liveInputValue()) : 0.0;
    }

    double ModCurveEditor::curveAt (double x) const
    {
        // Fewer than two points form no segment, so the result is 0. The clamp holds the output
        // inside the range even where a bezier bulges past 0 or 1.
        return canvas.points.size() >= 2 ? juce::jlimit (0.0, 1.0, evaluateBezierCurve (canvas.points, x)) : 0.0;
    }

    // Override mode shows the output itself, the other mode its distance from the output at
    // anchorInput. With a linear curve over -12..12, input 0.75 and anchor 0.5, the output is -12
    // + 24 * 0.75 = 6 and the anchor output is 0, so the text ends in "Out: 6.0 st" or "Offset:
    // +6.0 st".
    juce::String ModCurveEditor::readoutText() const
    {
        if (!liveInputValue)
            return {};
        const double x = liveInput();
        const double out = outputMin + (outputMax - outputMin) * curveAt (x);
        const juce::String in = "In: " + juce::String (x, 2);
        if (overrideMode)
            return in + "  Out: " + juce::String (out, 1) + unitSuffix();
        // The anchor goes through the same curve and range as the input, so the offset is exactly
        // zero when the two inputs are equal.
        const double anchorOut = outputMin + (outputMax - outputMin) * curveAt (juce::jlimit (0.0, 1.0, anchorInput));
        const double offset = out - anchorOut;
        // A tiny negative offset would print "-0.0".
        const double shown = std::abs (offset) < 0.05 ? 0.0 : offset;
        // Negative numbers bring their own minus sign, so only the plus has to be added.
        return in + "  Offset: " + (shown >= 0.0 ? "+" : "") + juce::String (shown, 1) + unitSuffix();
    }

    juce::Point<float> ModCurveEditor::liveDotPosition() const
    {
        const auto b = canvas.getBounds().toFloat();
        const double x = liveInput(), y = curveAt (x);
        // The curve uses the middle 90% of the height. On a canvas 200 pixels high, 0 sits 10
        // pixels above the bottom edge and 1 sits 190 above it. Across, the full width is used.
        return { b.getX() + b.getWidth() * (float)x,
                 b.getBottom() - b.getHeight() * 0.9f * (float)y - b.getHeight() * 0.05f };
    }

    //==============================================================================================
    void ModCurveEditor::resized()
    {
        const float s = currentUiScaleFactor();
        const int W = getWidth(), H = getHeight();
        const int pad = (int)(14.0f * s);
        headerHeight = (int)(42.0f * s);
        rangeLabelWidth = (int)std::ceil (juraMediumFont (12.0f).getStringWidthFloat ("Output Range:")) + (int)(2.0f * s);
        const auto valueFont = juraSemiBoldFont (9.0f);
        // Both ends are measured with their unit, since the minimum can be the wider text, as with
        // "-12 st" against "12 st".
        widestValueWidth = (int)std::ceil (std::max (valueFont.getStringWidthFloat (formatRangeValue (outputMax) + unitSuffix()),
                                                     valueFont.getStringWidthFloat (formatRangeValue (outputMin) + unitSuffix())));
        valueColumnWidth = std::max ((int)(28.0f * s), widestValueWidth + (int)(4.0f * s));
        const int cw = std::max (0, W - 2 * pad - valueColumnWidth);
        // The canvas is never taller than it is wide, and 210 scaled pixels are kept for the
        // header and the rows below. At scale 1, a 360 by 480 panel with a 28 pixel value column
        // gives a width of 304 and a height of min(270, 304) = 270.
        const int ch = std::max (0, std::min (H - (int)(210.0f * s), cw));
        canvas.setBounds (valueColumnWidth + pad, headerHeight, cw, ch);
        // Everything below the canvas is placed from this row, and paint reads it for the
        // captions, so the rows move together when the canvas height changes.
        rangeRowY = canvas.getBottom() + (int)(28.0f * s);
        const int fieldW = (int)(55.0f * s), fieldH = (int)(24.0f * s);
        minField.setBounds (pad + rangeLabelWidth + (int)(16.0f * s), rangeRowY, fieldW, fieldH);
        maxField.setBounds (minField.getX() + fieldW + (int)(40.0f * s), rangeRowY, fieldW, fieldH);
        // Four buttons share the width left after both margins and three gaps of 4. At scale 1 and
        // a width of 360 each is (360 - 12 - 28) / 4 = 80 wide, and the last ends at 346, on the
        // right margin.
        const int bw = (W - (int)(12.0f * s) - 2 * pad) / 4;
        for (int i = 0; i < 4; ++i)
            presetButtons[(size_t)i] = R ((float)(pad + i * (bw + (int)(4.0f * s))), (float)rangeRowY + 32.0f * s, (float)bw, 26.0f * s);
        const float by = (float)rangeRowY + 66.0f * s;
        cancelButton = R ((float)(W - pad) - 90.0f * s, by, 90.0f * s, 30.0f * s);
        // 98 is the button width of 90 plus a gap of 8.
        applyButton = cancelButton.translated (-98.0f * s, 0.0f);
    }

    void ModCurveEditor::paint (juce::Graphics& g)
    {
        const float s = currentUiScaleFactor();
        // Truncated just as in resized, so painted text lines up with the fields and buttons.
        const float W = (float)getWidth(), H = (float)getHeight(), pad = (float)(int)(14.0f * s);
        g.setGradientFill (juce::ColourGradient (C (0xF20E1220u), 0.0f, 0.0f, C (0xF2060A12u), 0.0f, H, false));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f * s);
        g.setColour (C (0xFF334155u));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 5.0f * s, 1.0f);

        g.setColour (C (0xFFFFFFFFu));
        g.setFont (juraSemiBoldFont (14.0f));
        // Jura has no arrow glyph: the marks helper draws it from the fallback face.
        drawTextWithMarks (g, inputName + "  " + juce::String::charToString ((juce::juce_wchar)0x2192) + "  " + outputName,
                           g.getCurrentFont(), C (0xFFFFFFFFu), R (pad, 8.0f * s, W - 2.0f * pad, 20.0f * s),
                           juce::Justification::centredLeft);

        // A grip of three by two dots marks the header strip that mouseDown lets the user drag.
        g.setColour (C (0x40FFFFFFu));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                g.fillEllipse (W - (44.0f - 10.0f * i) * s - 2.0f * s, (10.0f + 8.0f * j) * s - 2.0f * s, 4.0f * s, 4.0f * s);

        g.setColour (C (0xFF94A3B8u));
        g.setFont (juraMediumFont (10.0f));
        g.drawText (hintText, R (pad, 26.0f * s, W - 2.0f * pad, 14.0f * s), juce::Justification::centredLeft, true);

        const auto cb = canvas.getBounds().toFloat();
        g.setFont (juraSemiBoldFont (9.0f));
        g.drawText (inputName, R (cb.getX(), cb.getBottom() + s, cb.getWidth(), 12.0f * s), juce::Justification::centred, true);
        {
            // Undoes the rotation at the end of the block. Without it everything painted
            // afterwards would be turned as well.
            juce::Graphics::ScopedSaveState rotated (g);
            const juce::Point<float> centre (cb.getX() - 16.0f * s, cb.getCentreY());
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
            g.drawText (outputName, R (120.0f * s, 12.0f * s).withCentre (centre), juce::Justification::centred, true);
        }

        g.setColour (C (0xFFA0AEC0u));
        const auto valueFont = g.getCurrentFont();
        const auto maxText = formatRangeValue (outputMax) + unitSuffix(), minText = formatRangeValue (outputMin) + unitSuffix();
        // The range members are public and can change without a resized call, so the text is
        // measured again and the stored width only serves as a minimum.
        const float w = std::max ((float)widestValueWidth, std::max (valueFont.getStringWidthFloat (maxText), valueFont.getStringWidthFloat (minText)));
        g.drawText (maxText, R (cb.getX() - 2.0f * s - w, cb.getY(), w, 12.0f * s), juce::Justification::centredRight, false);
        g.drawText (minText, R (cb.getX() - 2.0f * s - w, cb.getBottom() - 12.0f * s, w, 12.0f * s), juce::Justification::centredRight, false);

        g.setColour (C (0xFF94A3B8u));
        g.setFont (juraMediumFont (12.0f));
        g.drawText ("Output Range:", R (pad, (float)rangeRowY, (float)rangeLabelWidth, 26.0f * s), juce::Justification::centredLeft, true);
        g.setColour (C (0xFF64748Bu));
        g.setFont (juraMediumFont (11.0f));
        const bool pitch = targetKind == 1;
        if (pitch)
            for (const auto* field : { &minField, &maxField })
                g.drawText ("st", R ((float)field->getRight() + 2.0f * s, (float)rangeRowY, 20.0f * s, 26.0f * s),
                            juce::Justification::centredLeft, false);
        // For pitch the word starts at 22, where the 20 wide "st" box that begins at 2 ends.
        // Without a unit it moves up to the field.
        g.drawText ("to", R ((float)minField.getRight() + (pitch ? 22.0f : 4.0f) * s, (float)rangeRowY, 20.0f * s, 26.0f * s),
                    juce::Justification::centred, false);

        g.setFont (juraSemiBoldFont (11.0f));
        for (int i = 0; i < 4; ++i)
        {
            const auto& b = presetButtons[(size_t)i];
            // hover starts at (-1, -1), so no button lights up before the first mouse move.
            const bool over = b.contains (hover);
            g.setColour (C (over ? 0xFF1E293Bu : 0xFF141A26u));
            g.fillRoundedRectangle (b, 3.0f * s);
            g.setColour (C (0xFF475569u));
            g.drawRoundedRectangle (b, 3.0f * s, 0.6f);
            g.setColour (over ? C (0xFFFFFFFFu) : C (0xFF94A3B8u));
            g.drawText (presetNames[i], b, juce::Justification::centred, false);
        }
        g.setFont (juraSemiBoldFont (12.0f));
        for (const auto& [b, colour, label] : { std::tuple (applyButton, C (0xFF22C55Eu), "Apply"),
                                                std::tuple (cancelButton, C (0xFFEF4444u), "Cancel") })
        {
            g.setColour (colour.withAlpha (b.contains (hover) ? 0.3f : 0.15f));
            g.fillRoundedRectangle (b, 4.0f * s);
            // withAlpha takes either a float from 0 to 1 or a byte. The cast picks the byte
            // version, and 0x99 is 153 / 255 = 0.6.
            g.setColour (colour.withAlpha ((juce::uint8)0x99));
            g.drawRoundedRectangle (b, 4.0f * s, 0.8f);
            g.setColour (lightened (colour));
            g.drawText (label, b, juce::Justification::centred, false);
        }
    }

    // Runs after the children are painted, which puts the crosshair and dot on top of the canvas
    // instead of hidden beneath it.
    void ModCurveEditor::paintOverChildren (juce::Graphics& g)
    {
        if (!liveInputValue)
            return;
        const float s = currentUiScaleFactor();
        const auto cb = canvas.getBounds().toFloat();
        const auto dot = liveDotPosition();
        g.setColour (C (0x5022C55Eu));
        g.fillRect (R (dot.x, cb.getY(), 1.0f, cb.getHeight()));
        g.fillRect (R (cb.getX(), dot.y, cb.getWidth(), 1.0f));
        g.setColour (C (0x3022C55Eu));
        g.fillEllipse (R (14.0f * s, 14.0f * s).withCentre (dot));
        g.setColour (C (0xFF22C55Eu));
        g.fillEllipse (R (10.0f * s, 10.0f * s).withCentre (dot));
        g.setColour (C (0xFFFFFFFFu));
        g.drawEllipse (R (10.0f * s, 10.0f * s).withCentre (dot), 1.2f * s);
        g.setColour (C (0xFF22C55Eu));
        g.setFont (juraSemiBoldFont (11.0f));
        // Fits between the input caption, which ends 13 scaled pixels below the canvas, and the
        // range row, which starts at 28.
        g.drawText (readoutText(), R (cb.getX(), cb.getBottom() + 13.0f * s, cb.getWidth(), 14.0f * s), juce::Justification::centred, false);
    }

    //==============================================================================================
    void ModCurveEditor::mouseDown (const juce::MouseEvent& e)
    {
        const auto p = e.position;
        if (p.y < (float)headerHeight)
        {
            dragging = true;
            dragger.startDraggingComponent (this, e);
            return;
        }
        for (int i = 0; i < 4; ++i)
            if (presetButtons[(size_t)i].contains (p))
            {
                // The index is used as the enum value, so presetButtons, presetNames and Preset
                // must keep the same order.
                applyPreset ((Preset)i);
                return;
            }
        // The owner deletes the editor from these: they run from a copy, and nothing follows.
        if (applyButton.contains (p))
        {
            // Needs the editor alive, so it comes before the callback that may delete it.
            takeOpenLabelEdits (*this);
            if (auto apply = onApply)
                apply();
            return;
        }
        if (cancelButton.contains (p))
            if (auto cancel = onCancel)
                cancel();
    }

    void ModCurveEditor::mouseDrag (const juce::MouseEvent& e)
    {
        // Only a press that began in the header moves the panel. Without the flag, dragging from a
        // preset button would move it too. No constrainer is passed, so nothing here limits where
        // it can go.
        if (dragging)
            dragger.dragComponent (this, e, nullptr);
    }

    void ModCurveEditor::mouseUp (const juce::MouseEvent&)
    {
        dragging = false;
    }

    void ModCurveEditor::mouseMove (const juce::MouseEvent& e)
    {
        // Kept for paint, which compares it with the button rectangles to choose the highlight.
        hover = e.position;
        repaint();
    }

    void ModCurveEditor::timerCallback()
    {
        // Without a live input nothing moves by itself, so idle ticks cause no painting.
        if (liveInputValue)
            repaint();
    }
} // namespace quillotone

/*
 * Paints the controller's cursor, length bar, mode pill and selection box in one pass, and hands
 * back the rectangle and text of what it drew. The cell, the mode pill and the box share one
 * cursor position, worked out from the view before any drawing, so the pill and the box appear at
 * the right place even while the cell is hidden. Cell and length bar are clipped to the note area;
 * the mode pill and the box follow once that clip is lifted. Nothing is kept between calls: the
 * pulse moves only as the phase in the inputs does.
 */
#include "pianoroll/paint/GamepadOverlay.h"

#include "pianoroll/keys/GamepadControl.h"
#include "ui/StyleFonts.h"

#include <cmath>

namespace quillotone::overlays
{
    namespace
    {
        // A label pill: 16 px high, the text's width plus 12, centred on (centreX, centreY).
        juce::Rectangle<float> paintLabel (juce::Graphics& g, const juce::String& text, float centreX, float centreY, juce::Colour accent)
        {
            const auto font = juraSemiBoldFont (10.0f);
            const float w = textWidthWithMarks (text, font) + 12.0f;
            const auto pill = juce::Rectangle<float> (w, 16.0f).withCentre ({ centreX, centreY });
            g.setColour (juce::Colour (0xDD0A1520u));
            g.fillRoundedRectangle (pill, 4.0f);
            drawTextWithMarks (g, text, font, accent.withAlpha (0.9f), pill, juce::Justification::centred);
            return pill;
        }

        // Whole counts go through int, because trimming the zeros off "2.0000" would leave "2."; a
        // fraction keeps up to four decimals, so 0.25 is formatted as "0.2500" and ends as "0.25
        // beats".
        juce::String beatsText (double beats)
        {
            const bool whole = beats == std::floor (beats);
            const auto number = whole ? juce::String ((int) beats) : juce::String (beats, 4).trimCharactersAtEnd ("0");
            return number + (beats == 1.0 ? " beat" : " beats");
        }
    } // namespace

    GamepadMarks paintGamepadOverlay (juce::Graphics& g, const GamepadPaintInputs& in)
    {
        GamepadMarks marks;
        const auto& pad = in.pad;
        if (!pad.connected)
            return marks;
        const auto& view = in.view;
        const auto area = view.getNoteArea();
        const juce::Rectangle<float> noteArea (area[0], area[1], std::max (0.0f, area[2]), std::max (0.0f, area[3]));
        const float rowHeight = view.getRowHeight();
        // The step is in beats, so it needs the zoom to become a width: a step of 0.25 at 80 px
        // per beat makes a 20 px cell.
        const float stepWidth = (float) gamepad::cursorStep (view.getPixelsPerBeat()) * view.getPixelsPerBeat();
        const float cursorX = view.beatToX (pad.snappedBeat);
        const float cursorTop = view.noteNumberToY (pad.cursor.roundedPitch);

        g.saveState();
        g.reduceClipRegion (noteArea.toNearestInt());
        if (pad.cursor.active)
        {
            // A thin crosshair through the cell, then the cell itself breathing with the pulse.
            g.setColour (in.accent.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (cursorX - 0.5f, noteArea.getY(), 1.0f, noteArea.getHeight()));
            g.fillRect (juce::Rectangle<float> (noteArea.getX(), cursorTop + rowHeight * 0.5f - 0.5f, noteArea.getWidth(), 1.0f));
            marks.cell = { cursorX, cursorTop, std::max (stepWidth, 4.0f), std::max (rowHeight, 2.0f) };
            // The phase counts turns, not radians: 0.25 gives a pulse of 1, 0.75 gives 0. Fill,
            // outline strength and outline spread all use this value and so peak together.
            const float pulse = 0.5f + 0.5f * std::sin (pad.cursor.pulsePhase * juce::MathConstants<float>::twoPi);
            g.setColour (in.accent.withAlpha (0.18f + 0.22f * pulse));
            g.fillRoundedRectangle (marks.cell, 2.0f);
            g.setColour (in.accent.withAlpha (0.7f + 0.3f * pulse));
            // The outline swells 1 to 2.5 px beyond marks.cell, which itself keeps a steady size.
            g.drawRoundedRectangle (marks.cell.expanded (1.0f + 1.5f * pulse), 3.0f, 1.5f);
        }

        // The note the hold lengthens: a bar along its whole span, with its length at the end.
        if (pad.holdMode == GamepadRollState::holdLength && in.lengthenedNote != nullptr)
        {
            const auto& n = *in.lengthenedNote;
            const float x0 = view.beatToX (n.startBeat), x1 = view.beatToX (n.startBeat + n.lengthBeats);
            const float y = view.noteNumberToY (n.noteNumber);
            // Sits on the bottom 3 px of the note's row, and stays at least 1 px wide for very
            // short notes.
            marks.lengthBar = { x0, y + rowHeight - 3.0f, std::max (1.0f, x1 - x0), 3.0f };
            g.setColour (in.accent);
            g.fillRect (marks.lengthBar);
            g.fillRect (juce::Rectangle<float> (x1 - 1.0f, y, 2.0f, rowHeight));
            marks.lengthText = beatsText (n.lengthBeats);
            g.setFont (juraSemiBoldFont (10.0f));
            g.setColour (in.accent.withAlpha (0.9f));
            g.drawText (marks.lengthText, juce::Rectangle<float> (x1 + 4.0f, y, 80.0f, std::max (rowHeight, 12.0f)),
                        juce::Justification::centredLeft, false);
        }
        // Must come before the pills: one under the lowest visible row would otherwise be cut off
        // by the note area's clip.
        g.restoreState();

        // The hold's mode, under the cursor cell.
        if (pad.holdMode != GamepadRollState::holdNone)
        {
            // Decoded as UTF-8 because the length label holds arrow characters.
            marks.modeText = juce::String::fromUTF8 (pad.holdMode == GamepadRollState::holdMove ? gamepadMoveLabel : gamepadLengthLabel);
            marks.modeLabel = paintLabel (g, marks.modeText, cursorX, cursorTop + rowHeight + 14.0f, in.accent);
        }

        // The trigger's box between its anchor cell and the cursor cell.
        if (pad.boxSelecting)
        {
            const float ax = view.beatToX (pad.boxAnchorBeat);
            const float anchorTop = view.noteNumberToY (pad.boxAnchorRow);
            const float left = std::min (ax, cursorX), right = std::max (ax, cursorX);
            // Both end rows are included whole: with tops at 100 and 60 and rows of 10 px, the box
            // runs from 60 to 110. Sideways it stops at the two beats, so it has no width while
            // they are equal.
            const float top = std::min (anchorTop, cursorTop), bottom = std::max (anchorTop, cursorTop) + rowHeight;
            marks.box = { left, top, right - left, bottom - top };
            g.setColour (in.accent.withAlpha (0.12f));
            g.fillRect (marks.box);
            g.setColour (in.accent.withAlpha (0.6f));
            g.drawRect (marks.box, 1.5f);
            if (in.selectedCount > 0)
            {
                marks.countText = juce::String (in.selectedCount) + " selected";
                marks.countLabel = paintLabel (g, marks.countText, marks.box.getCentreX(), marks.box.getY() - 18.0f, in.accent);
            }
        }
        return marks;
    }
} // namespace quillotone::overlays

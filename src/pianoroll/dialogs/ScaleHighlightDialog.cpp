/*
 * Draws the panel without child components and turns presses into changes of its public fields.
 * paint works out the layout on every run and stores the rectangles and positions that the mouse
 * handlers test later, so new controls can't be hit until a repaint has placed them. A press
 * changes a field, tells the owner through a callback and asks for a repaint. The owner fills the
 * fields and callbacks and sizes the panel from heightFor times the interface scale.
 */
#include "pianoroll/dialogs/ScaleHighlightDialog.h"

#include "model/MusicHelpers.h"
#include "pianoroll/core/PitchNames.h"
#include "pianoroll/core/ScaleQueries.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "ui/StandardCursors.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone
{
    namespace
    {
        // paint measures all of these to place the shared switch column and takes entries 2 to 4
        // by index for the lower rows, so the order matters. A longer caption moves the whole
        // column to the right.
        constexpr const char* captions[] = { "Scale", "Lock to Scale", "Predictor", "Fold to Scale", "Name rows 1-7" };

        // A pill switch of 44 x 22 (scaled) at x, centred on the row, with "On" / "Off" beside it.
        void drawSwitch (juce::Graphics& g, float x, const juce::Rectangle<float>& row, bool on, juce::Colour accent, float s)
        {
            // The 11 is half of the 22 height, which centres the pill on the row; the radius below
            // is half the height too, so the ends are full half circles.
            const juce::Rectangle<float> pill (x, row.getCentreY() - 11.0f * s, 44.0f * s, 22.0f * s);
            const float r = pill.getHeight() / 2.0f;
            if (on)
            {
                g.setColour (accent);
                g.fillRoundedRectangle (pill, r);
            }
            else
            {
                g.setColour (juce::Colour (0xFF1E293B));
                g.fillRoundedRectangle (pill, r);
                g.setColour (juce::Colour (0xFF475569));
                g.drawRoundedRectangle (pill.reduced (0.5f), r, 1.0f);
            }
            // The knob keeps 3 units from the pill's edge: off, it starts at x + 3; on, at x + 44
            // - 3 - 16 = x + 25. The same 3 units remain above and below it, as (22 - 16) / 2.
            const float knob = 16.0f * s, kx = on ? pill.getRight() - 3.0f * s - knob : pill.getX() + 3.0f * s;
            g.setColour (juce::Colours::white);
            g.fillEllipse (kx, pill.getCentreY() - knob / 2.0f, knob, knob);
            g.setColour (on ? accent : juce::Colour (0xFF64748B));
            g.setFont (juraSemiBoldFont (11.0f * s));
            g.drawText (on ? "On" : "Off", juce::Rectangle<float> (pill.getRight() + 6.0f * s, row.getY(), 28.0f * s, row.getHeight()),
                        juce::Justification::centredLeft);
        }

        void heading (juce::Graphics& g, const juce::String& text, float x, float y, float w, float s)
        {
            g.setColour (juce::Colour (0xFF64748B));
            g.setFont (juraSemiBoldFont (10.5f * s));
            g.drawText (text, juce::Rectangle<float> (x, y, w, 16.0f * s), juce::Justification::centredLeft);
        }

        // A cell of the root row or the scale grid: the chosen one in the accent's darker shades.
        void cell (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool chosen, bool hovered, juce::Colour accent, float s)
        {
            if (chosen)
            {
                // The gradient runs over the cell's own top and bottom, so both rows of the scale
                // grid get the same shading wherever they lie.
                g.setGradientFill (juce::ColourGradient (accent.darker (0.0f).withMultipliedBrightness (0.909f), 0.0f, r.getY(),
                                                         accent.withMultipliedBrightness (0.714f), 0.0f, r.getBottom(), false));
                g.fillRoundedRectangle (r, 4.0f * s);
            }
            else
            {
                g.setColour (juce::Colour (0xFF111827));
                g.fillRoundedRectangle (r, 4.0f * s);
                g.setColour (juce::Colour (0xFF1F2937));
                g.drawRoundedRectangle (r.reduced (0.5f), 4.0f * s, 1.0f);
            }
            g.setColour (chosen ? juce::Colours::white : hovered ? juce::Colour (0xFFCBD5E1) : juce::Colour (0xFF94A3B8));
            g.setFont (chosen ? juraBoldFont (12.0f * s) : juraSemiBoldFont (12.0f * s));
            g.drawText (text, r, juce::Justification::centred, false);
        }

        // Disabled wins over hovered, so a caller may pass the hover state as it is. This only
        // draws; mouseDown checks for itself whether the action is allowed.
        void button (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool enabled, bool hovered, float s)
        {
            g.setColour (!enabled ? juce::Colour (0xFF0F172A) : hovered ? juce::Colour (0xFF334155) : juce::Colour (0xFF1E293B));
            g.fillRoundedRectangle (r, 4.0f * s);
            g.setColour (juce::Colour (enabled ? 0xFF475569 : 0xFF1E293B));
            g.drawRoundedRectangle (r.reduced (0.5f), 4.0f * s, 1.0f);
            g.setColour (juce::Colour (enabled ? 0xFFE2E8F0 : 0xFF475569));
            g.setFont (juraSemiBoldFont (12.0f * s));
            g.drawText (text, r, juce::Justification::centred, false);
        }
    } // namespace

    ScaleHighlightDialog::ScaleHighlightDialog() = default;
    ScaleHighlightDialog::~ScaleHighlightDialog() = default;

    // Read from the settings at each call and not stored, so painting and hit tests follow a
    // changed interface scale.
    float ScaleHighlightDialog::scale() const { return uiScaleFactor (AppSettings::instance()); }

    // These follow the rows that paint lays out, and have to change with them. At scale 1 the
    // brightness row ends at 334 and Done starts 42 above the bottom, at 362 for a height of 404.
    // The 12-note grid adds buttons ending at 386, and a height of 456 puts Done at 414, again 28
    // below.
    int ScaleHighlightDialog::heightFor (bool on, bool twelve) noexcept { return !on ? 176 : twelve ? 456 : 404; }

    // On a 360 wide panel at scale 1 the step is (360 - 36) / 12 = 27, so cells are 25 wide with
    // gaps of 2, and cell 11 starts at 18 + 297 = 315. rootRowY is already scaled and comes from
    // paint.
    juce::Rectangle<float> ScaleHighlightDialog::rootCell (int i) const
    {
        const float s = scale(), w = ((float) getWidth() - 36.0f * s) / 12.0f;
        return { 18.0f * s + (float) i * w, rootRowY, w - 2.0f * s, 26.0f * s };
    }

    // Two rows of six. On a 360 wide panel at scale 1 the step is 54, so cell 7 is column 1 of row
    // 1: x = 18 + 54 = 72 and y = scaleGridY + 28.
    juce::Rectangle<float> ScaleHighlightDialog::scaleCell (int i) const
    {
        const float s = scale(), w = ((float) getWidth() - 36.0f * s) / 6.0f;
        return { 18.0f * s + (float) (i % 6) * w, scaleGridY + (float) (i / 6) * 28.0f * s, w - 2.0f * s, 24.0f * s };
    }

    int ScaleHighlightDialog::rootCellAt (juce::Point<float> p) const
    {
        // rootRowY keeps its last painted value after the highlight is switched off, so without
        // this test the hidden cells would still answer.
        if (!enabled)
            return -1;
        for (int i = 0; i < 12; ++i)
            if (rootCell (i).contains (p))
                return i;
        return -1;
    }

    int ScaleHighlightDialog::scaleCellAt (juce::Point<float> p) const
    {
        // Needed for the same reason as in rootCellAt: scaleGridY isn't reset when the grid is
        // hidden. A point in the gaps between cells also gives -1.
        if (!enabled)
            return -1;
        for (int i = 0; i < 12; ++i)
            if (scaleCell (i).contains (p))
                return i;
        return -1;
    }

    // Both the drawing and the layout pass. The hit rectangles are assigned here, in the order in
    // which later ones build on earlier ones, so moving a block can leave another with stale
    // positions.
    void ScaleHighlightDialog::paint (juce::Graphics& g)
    {
        const float s = scale(), W = (float) getWidth(), H = (float) getHeight();
        const auto A = juce::Colour (PianoColors::accent());
        const auto bounds = getLocalBounds().toFloat();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xF20E1220), 0.0f, 0.0f, juce::Colour (0xF2060A12), 0.0f, H, false));
        g.fillRoundedRectangle (bounds, 6.0f);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);
        g.setColour (juce::Colour (0x40FFFFFF));
        // Six grip dots, two rows of three, mark the top strip by which mouseDown lets the panel
        // be dragged.
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 2; ++row)
                g.fillEllipse (W / 2.0f - 9.5f * s + (float) col * 7.0f * s, 3.0f * s + (float) row * 5.0f * s, 3.0f * s, 3.0f * s);

        closeButton = { W - 34.0f * s, 8.0f * s, 24.0f * s, 24.0f * s };
        {
            const auto c = closeButton.getCentre();
            const float d = 5.0f * s;
            g.setColour (closeHovered ? juce::Colours::white : juce::Colour (0xFF64748B));
            g.drawLine (c.x - d, c.y - d, c.x + d, c.y + d, 1.6f);
            g.drawLine (c.x + d, c.y - d, c.x - d, c.y + d, 1.6f);
        }
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (20.0f * s));
        g.drawText ("Scale Highlight", juce::Rectangle<float> (18.0f * s, 8.0f * s, W - 60.0f * s, 24.0f * s), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (11.0f * s));
        g.drawText ("Live preview on the roll", juce::Rectangle<float> (18.0f * s, 32.0f * s, W - 36.0f * s, 14.0f * s), juce::Justification::centredLeft);

        // The switch column starts after the widest caption.
        const auto captionFont = juraSemiBoldFont (13.0f * s);
        // Measured in the font the captions are drawn with. The loop covers the captions of hidden
        // rows too, so the master switch stays in place when the highlight goes on or off.
        float widest = 0.0f;
        for (const char* c : captions)
            widest = std::max (widest, captionFont.getStringWidthFloat (c));
        switchColumnX = 18.0f * s + widest + 12.0f * s;
        const auto caption = [&] (const juce::String& text, const juce::Rectangle<float>& row, float x)
        {
            g.setColour (juce::Colour (0xFFE2E8F0));
            g.setFont (captionFont);
            g.drawText (text, juce::Rectangle<float> (x, row.getY(), row.getRight() - x, row.getHeight()), juce::Justification::centredLeft);
        };

        masterRow = { 18.0f * s, 52.0f * s, W - 36.0f * s, 28.0f * s };
        caption ("Scale", masterRow, masterRow.getX());
        drawSwitch (g, switchColumnX, masterRow, enabled, A, s);
        // An empty rectangle contains no point, so a control that isn't painted in this state
        // can't be pressed. This has to come before the blocks below, which fill in the ones that
        // are shown.
        lockRow = predictorRow = foldRow = nameRow = sharpButton = flatButton = snapButton = deleteButton = brightnessTrack = {};
        outOfScaleActionsEnabled = false;
        if (enabled)
        {
            // Laid out from the right edge: an 18 margin, 30 for the On / Off text and 44 for the
            // pill. At a width of 360 and scale 1 the switch starts at 268, and its caption ends 8
            // before that.
            lockSwitchX = W - 18.0f * s - 44.0f * s - 30.0f * s;
            const float lockCaptionX = lockSwitchX - captionFont.getStringWidthFloat ("Lock to Scale") - 8.0f * s;
            lockRow = { lockCaptionX, masterRow.getY(), masterRow.getRight() - lockCaptionX, masterRow.getHeight() };
            caption ("Lock to Scale", lockRow, lockCaptionX);
            drawSwitch (g, lockSwitchX, lockRow, lockToScale, juce::Colour (0xFFFBBF24), s);
        }

        // Done hangs from the bottom edge, so it follows the height the owner sets. It is placed
        // here but drawn last, as both states share it.
        const float doneY = H - 12.0f * s - 30.0f * s;
        doneButton = { (W - 96.0f * s) / 2.0f, doneY, 96.0f * s, 30.0f * s };

        if (!enabled)
        {
            juce::String text;
            if (guessed)
            {
                const auto spelling = PitchSpelling::forKey ({ root, useFlats, scaleMaskOf (scaleIndex), true });
                // Index 1 is worded as minor and any other index as major; the note name uses the
                // spelling of the guessed key.
                text << "Your notes look like " << formatNoteNameFromSpelling (spelling, root) << (scaleIndex == 1 ? " minor. " : " major. ");
            }
            text << "Turn it on to light up a key on the roll, lock notes to it, or fold away the rows outside it.";
            g.setColour (juce::Colour (0xFF94A3B8));
            g.setFont (juraMediumFont (12.0f * s));
            // At most two lines, and the minimum horizontal scale of 1.0 keeps the letters from
            // being squeezed to fit.
            g.drawFittedText (text, juce::Rectangle<float> (18.0f * s, 88.0f * s, W - 36.0f * s, 36.0f * s).toNearestInt(),
                              juce::Justification::topLeft, 2, 1.0f);
        }
        else
        {
            // The rows below are chained from this value: each block adds its height to the one
            // before, so a change here shifts them all down to the out-of-scale buttons.
            const float ry = 90.0f * s;
            heading (g, "ROOT NOTE", 18.0f * s, ry, 120.0f * s, s);
            flatButton = { W - 18.0f * s - 24.0f * s, ry - 1.0f * s, 24.0f * s, 18.0f * s };
            sharpButton = flatButton.translated (-28.0f * s, 0.0f);
            if (guessed)
            {
                g.setColour (A);
                g.setFont (juraMediumFont (10.5f * s));
                // Fills the space between the heading and the sharp button: at a width of 360 and
                // scale 1 it runs from 110 to 284, right-aligned.
                g.drawText ("guessed from your notes", juce::Rectangle<float> (110.0f * s, ry, sharpButton.getX() - 6.0f * s - 110.0f * s, 16.0f * s),
                            juce::Justification::centredRight);
            }
            // Both buttons read useFlats, one of them negated, so exactly one is lit.
            for (auto [r, glyph, lit] : { std::tuple { sharpButton, juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xaf")), !useFlats },
                                          std::tuple { flatButton, juce::String (juce::CharPointer_UTF8 ("\xe2\x99\xad")), useFlats } })
            {
                g.setColour (lit ? A.withAlpha (0.3f) : juce::Colour (0xFF111827));
                g.fillRoundedRectangle (r, 3.0f * s);
                g.setColour (lit ? A : juce::Colour (0xFF334155));
                g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, 1.0f);
                g.setColour (lit ? juce::Colours::white : juce::Colour (0xFF94A3B8));
                g.setFont (fallbackMarkFont (juraSemiBoldFont (13.0f * s)));
                g.drawText (glyph, r, juce::Justification::centred, false);
            }
            // Has to be set before the loop, since rootCell reads it; the same goes for scaleGridY
            // and scaleCell below.
            rootRowY = ry + 22.0f * s;
            // Built from the current root, scale and accidental choice, so all twelve names are
            // respelled when one of these changes.
            const auto spelling = PitchSpelling::forKey ({ root, useFlats, scaleMaskOf (scaleIndex), true });
            for (int i = 0; i < 12; ++i)
                cell (g, rootCell (i), formatNoteNameFromSpelling (spelling, i), i == root, i == hoveredRoot, A, s);

            const float sy = rootRowY + 34.0f * s;
            heading (g, "SCALE", 18.0f * s, sy, 120.0f * s, s);
            scaleGridY = sy + 20.0f * s;
            for (int i = 0; i < 12; ++i)
                cell (g, scaleCell (i), scaleEntry (i).shortName, i == scaleIndex, i == hoveredScale, A, s);

            // 56 is the two grid rows at their 28 step.
            float y = scaleGridY + 56.0f * s;
            // Each entry points at the member rectangle of its row, so the loop places the row for
            // later hit tests and draws it in one go. mouseDown pairs the same rectangles with the
            // flags they toggle.
            const struct
            {
                juce::Rectangle<float>* row;
                const char* text;
                bool on;
                juce::uint32 colour;
            } switches[] = { { &predictorRow, captions[2], predictor, 0xFFEF4444 },
                             { &foldRow, captions[3], foldToScale, 0xFFA78BFA },
                             { &nameRow, captions[4], nameRowsByDegree, 0xFF38BDF8 } };
            for (const auto& sw : switches)
            {
                *sw.row = { 18.0f * s, y, W - 36.0f * s, 28.0f * s };
                caption (sw.text, *sw.row, sw.row->getX());
                drawSwitch (g, switchColumnX, *sw.row, sw.on, juce::Colour (sw.colour), s);
                y += 28.0f * s;
            }

            const juce::Rectangle<float> bright (18.0f * s, y, W - 36.0f * s, 28.0f * s);
            caption ("Brightness", bright, bright.getX());
            // Starts in the switch column and stops 48 before the right margin, which leaves 44
            // for the percentage and a gap of 4.
            brightnessTrack = { switchColumnX, bright.getCentreY() - 3.0f * s, W - 18.0f * s - 48.0f * s - switchColumnX, 6.0f * s };
            g.setColour (juce::Colour (0xFF1E293B));
            g.fillRoundedRectangle (brightnessTrack, 3.0f * s);
            // brightness is a public field, so it is clamped before use. The default of 1.0 fills
            // a third of the track and reads 100%; the full track is 300%.
            const float fraction = std::clamp (brightness, 0.0f, 3.0f) / 3.0f;
            g.setColour (A);
            g.fillRoundedRectangle (brightnessTrack.withWidth (brightnessTrack.getWidth() * fraction), 3.0f * s);
            const float tx = brightnessTrack.getX() + brightnessTrack.getWidth() * fraction;
            g.setColour (juce::Colours::white);
            g.fillEllipse (tx - 7.0f * s, bright.getCentreY() - 7.0f * s, 14.0f * s, 14.0f * s);
            g.setColour (juce::Colour (0xFFE2E8F0));
            g.setFont (juraSemiBoldFont (12.0f * s));
            g.drawText (juce::String (juce::roundToInt (std::clamp (brightness, 0.0f, 3.0f) * 100.0f)) + "%",
                        juce::Rectangle<float> (W - 18.0f * s - 44.0f * s, bright.getY(), 44.0f * s, bright.getHeight()), juce::Justification::centredRight);
            y += 34.0f * s;

            if (twelveNoteGrid)
            {
                bool usedSelection = false;
                // The owner is asked for the count on every paint, so it follows the notes and the
                // chosen key. Through usedSelection it also says whether the count covers just the
                // selection. Without a callback the count is 0.
                const int count = countOutOfScale ? countOutOfScale (root, scaleIndex, usedSelection) : 0;
                // 0xFFF has all twelve pitch class bits set: no note can lie outside such a scale,
                // so the two actions stay off whatever the count.
                const bool allTwelve = scaleMaskOf (scaleIndex) == 0xFFF;
                outOfScaleActionsEnabled = count >= 1 && !allTwelve;
                heading (g, "OUT-OF-SCALE NOTES", 18.0f * s, y, 180.0f * s, s);
                g.setColour (juce::Colour (count == 0 ? 0xFF64748B : 0xFFE2E8F0));
                g.setFont (juraSemiBoldFont (11.0f * s));
                g.drawText (juce::String (count) + (usedSelection ? " of selection" : " in pattern"),
                            juce::Rectangle<float> (W / 2.0f, y, W / 2.0f - 18.0f * s, 16.0f * s), juce::Justification::centredRight);
                // Two equal buttons with a gap of 8: at a width of 360 and scale 1 each is 158
                // wide, and Delete starts at 18 + 158 + 8 = 184.
                const float bw = (W - 36.0f * s - 8.0f * s) / 2.0f;
                snapButton = { 18.0f * s, y + 20.0f * s, bw, 26.0f * s };
                deleteButton = snapButton.translated (bw + 8.0f * s, 0.0f);
                button (g, snapButton, "Snap to scale", outOfScaleActionsEnabled, hoveredAction == 0, s);
                button (g, deleteButton, "Delete", outOfScaleActionsEnabled, hoveredAction == 1, s);
            }
        }

        g.setColour (doneHovered ? A.brighter (0.2f) : A);
        g.fillRoundedRectangle (doneButton, 5.0f * s);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (14.0f * s));
        g.drawText ("Done", doneButton, juce::Justification::centred, false);
    }

    // The callback runs before the repaint, so whatever the owner alters in the panel, such as
    // clearing guessed, is in the next picture.
    void ScaleHighlightDialog::changed()
    {
        if (onChange)
            onChange();
        repaint();
    }

    void ScaleHighlightDialog::setBrightnessFrom (float x)
    {
        // The inverse of the fill drawn in paint: 60 along a track of 180 gives 60 / 180 * 3 =
        // 1.0. The clamp holds a drag past either end at 0 or 3, and the minimum width of 1 avoids
        // a division by zero.
        brightness = std::clamp ((x - brightnessTrack.getX()) / std::max (brightnessTrack.getWidth(), 1.0f), 0.0f, 1.0f) * 3.0f;
        changed();
    }

    // The tests run in a fixed order and the first match ends the press. onDone may close the
    // panel, so the handler returns right after it.
    void ScaleHighlightDialog::mouseDown (const juce::MouseEvent& e)
    {
        const auto p = e.position;
        const float s = scale();
        // Tested before the drag strip, because the close button lies inside it. It runs the same
        // callback as Done: changes have been reported as they were made, so there is nothing to
        // cancel.
        if (closeButton.contains (p))
        {
            if (onDone)
                onDone();
            return;
        }
        if (p.y < 42.0f * s)
        {
            draggingDialog = true;
            dragger.startDraggingComponent (this, e);
            return;
        }
        if (doneButton.contains (p))
        {
            if (onDone)
                onDone();
            return;
        }
        const bool onLock = enabled && lockRow.contains (p) && p.x >= lockSwitchX;
        // With the highlight on, the lock shares this row, so the master switch answers only from
        // the switch column to where the lock caption begins. With it off, lockRow is empty and
        // the rest of the row counts.
        if (masterRow.contains (p) && p.x >= switchColumnX && !onLock && (!enabled || p.x < lockRow.getX()))
        {
            enabled = !enabled;
            // Doesn't go through changed(), because onEnabledChanged has to run between onChange
            // and the repaint: the owner takes over the new state first, then fits the panel's
            // height to it.
            if (onChange)
                onChange();
            if (onEnabledChanged)
                onEnabledChanged (enabled);
            repaint();
            return;
        }
        if (!enabled)
            return;
        // Uses the current root, so a new root has to be stored before this is called.
        const auto flatsFor = [this] (int scaleIdx) { return preferFlatSpelling (root, scaleMaskOf (scaleIdx)); };
        if (sharpButton.contains (p) || flatButton.contains (p))
        {
            // A spelling picked by hand lasts until the next press on a root or scale cell, which
            // works it out afresh.
            useFlats = flatButton.contains (p);
            return changed();
        }
        if (const int r = rootCellAt (p); r >= 0)
        {
            root = r;
            useFlats = flatsFor (scaleIndex);
            return changed();
        }
        if (const int sc = scaleCellAt (p); sc >= 0)
        {
            scaleIndex = sc;
            useFlats = flatsFor (scaleIndex);
            return changed();
        }
        if (onLock)
        {
            lockToScale = !lockToScale;
            return changed();
        }
        // Only the part from the switch column rightwards toggles; a press on the caption does
        // nothing.
        for (auto [row, flag] : { std::pair { &predictorRow, &predictor }, std::pair { &foldRow, &foldToScale }, std::pair { &nameRow, &nameRowsByDegree } })
            if (row->contains (p) && p.x >= switchColumnX)
            {
                *flag = !*flag;
                return changed();
            }
        if ((snapButton.contains (p) || deleteButton.contains (p)) && outOfScaleActionsEnabled)
        {
            // True asks for deletion, false for snapping. No setting of the panel has changed, so
            // onChange isn't called; the repaint fetches the new count.
            if (onFixOutOfScale)
                onFixOutOfScale (deleteButton.contains (p));
            repaint();
            return;
        }
        // The 6 high track takes presses 8 above and below it, 22 in all. It isn't widened
        // sideways, so a drag has to begin on the track, though it may then run past the ends.
        if (!brightnessTrack.isEmpty() && brightnessTrack.expanded (0.0f, 8.0f * s).contains (p))
        {
            draggingBrightness = true;
            setBrightnessFrom (p.x);
        }
    }

    void ScaleHighlightDialog::mouseDrag (const juce::MouseEvent& e)
    {
        // mouseDown sets at most one of the two flags per press. No constrainer is passed, so the
        // dragger itself puts no limit on the position.
        if (draggingDialog)
            dragger.dragComponent (this, e, nullptr);
        else if (draggingBrightness)
            setBrightnessFrom (e.position.x);
    }

    void ScaleHighlightDialog::mouseUp (const juce::MouseEvent&) { draggingDialog = draggingBrightness = false; }

    // Decides the cursor alone. mouseDown makes its own tests, so a new control has to be added in
    // both places.
    bool ScaleHighlightDialog::isClickable (juce::Point<float> p) const
    {
        if (closeButton.contains (p) || doneButton.contains (p) || (masterRow.contains (p) && p.x >= switchColumnX))
            return true;
        if (!enabled)
            return false;
        return sharpButton.contains (p) || flatButton.contains (p) || rootCellAt (p) >= 0 || scaleCellAt (p) >= 0
               || (lockRow.contains (p) && p.x >= lockSwitchX)
               || ((predictorRow.contains (p) || foldRow.contains (p) || nameRow.contains (p)) && p.x >= switchColumnX)
               || ((snapButton.contains (p) || deleteButton.contains (p)) && outOfScaleActionsEnabled)
               || brightnessTrack.expanded (0.0f, 8.0f * scale()).contains (p);
    }

    void ScaleHighlightDialog::mouseMove (const juce::MouseEvent& e)
    {
        const auto p = e.position;
        const int action = snapButton.contains (p) ? 0 : deleteButton.contains (p) ? 1 : -1;
        const int r = rootCellAt (p), sc = scaleCellAt (p);
        const bool close = closeButton.contains (p), done = doneButton.contains (p);
        // Repaints only when a hover state changes, since each paint on the 12-note grid asks the
        // owner to count the notes again.
        if (action != hoveredAction || r != hoveredRoot || sc != hoveredScale || close != closeHovered || done != doneHovered)
        {
            hoveredAction = action;
            hoveredRoot = r;
            hoveredScale = sc;
            closeHovered = close;
            doneHovered = done;
            repaint();
        }
        setMouseCursor (isClickable (p) ? standardCursor (juce::MouseCursor::PointingHandCursor) : juce::MouseCursor (juce::MouseCursor::NormalCursor));
    }

    void ScaleHighlightDialog::mouseEnter (const juce::MouseEvent&)
    {
        // Notes may have been edited while the pointer was elsewhere, and nothing else here
        // notices that; the count is shown only in this state.
        if (enabled && twelveNoteGrid)
            repaint(); // the out-of-scale count is fresh
    }

    void ScaleHighlightDialog::mouseExit (const juce::MouseEvent&)
    {
        // -1 means nothing is hovered. The drag flags are left alone, so a drag goes on when the
        // pointer leaves the panel.
        hoveredAction = hoveredRoot = hoveredScale = -1;
        closeHovered = doneHovered = false;
        repaint();
    }
} // namespace quillotone

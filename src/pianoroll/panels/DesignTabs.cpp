/*
 * Draws the LAYOUT, GRID and OPTIONS tabs and holds the conversions between slider positions and
 * the values behind them. A draw function starts a RowCursor at the given corner, moves it down as
 * rows are painted and returns the y below its last row. Hit zones are recorded in the same pass
 * as the painting, so a control that is not drawn has no zone. Values come from the AppSettings
 * singleton, the frame, and the panel's design state, which also keeps the open/closed flag of the
 * GRID tab and the parsed shape pictures between paints.
 */
#include "pianoroll/panels/DesignTabs.h"

#include "ui/StyleFonts.h"
#include "pianoroll/core/RollViewValues.h"
#include "pianoroll/panels/DesignRows.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designpanel
{
    // Parsed pictures of the built-in shapes. The panel state holds them through a pointer that is
    // filled at the first paint of the OPTIONS tab, so later paints do not parse the SVG text
    // again.
    struct DesignPanelState::ShapeSkins
    {
        // The index is the number given to playheadPresetSvg and also the sub value of the shape's
        // hit zone; the three must stay in step.
        std::array<PlayheadSkin, 8> skins;
    };

    namespace
    {
        // Indexed by grid row. Rows 4..8 and 9..13 are drawn side by side, so label 4 + k shares
        // its line with "appears at" label 9 + k.
        constexpr const char* rowLabels[14] = {"Beats (of a bar line)", "Subdivisions (1/8 line)", "Rows (of a bar line)", "Detail",
                                               "1/8  (1/3)", "1/16  (1/6)", "1/32  (1/12)", "1/64  (1/24)", "1/128",
                                               "appears at", "appears at", "appears at", "appears at", "appears at"};
        // Shares of the five divisions relative to the first one, used when the stored shares are
        // too close to zero to give ratios. Position 0.5 then yields about 0.5, 0.474, 0.346,
        // 0.282 and 0.218.
        constexpr float defaultSubRatios[5] = {1.0f, 0.948718f, 0.6923078f, 0.5641026f, 0.43589747f};

        // Rounds to the nearest whole percent, halves upwards for positive values: 0.125 reads
        // "13%". formatPercent below truncates instead.
        juce::String roundedPercent (float v) { return juce::String ((int) std::lround (v * 100.0f)) + "%"; }

        // Falls back to default-constructed values while the panel has none. The fallback is
        // static because a reference to it is returned.
        const RollViewValues& valuesOf (const RollFrame& f)
        {
            static const RollViewValues defaults;
            return f.panels->designState.values != nullptr ? *f.panels->designState.values : defaults;
        }

        // Two equal columns with a 12 s gap: a width of 412 at scale 1 gives 200 each, and the
        // right column starts at x + 212.
        float columnWidth (float Wc, float s) { return (Wc - 12.0f * s) / 2.0f; }

        // Leaves the cursor where it is, as slider does. Callers place one or two of these on a
        // line and then advance c.y themselves.
        void gridRowSlider (RowCursor& c, const AppSettings& a, int row, float x, float w)
        {
            slider (c, x, w, rowLabels[row], gridRowText (a, row), gridRowPosition (a, row), gridRow, row);
        }

        // Lays out a 92 s square box on the left with buttons, message and size slider to its
        // right, then the strip of shapes, then the tint switch. Whether a picture is loaded
        // decides which of these parts appear, so the final cursor position depends on it too.
        void drawCustomPlayhead (RowCursor& c, const RollFrame& f)
        {
            auto& g = c.g;
            const float s = c.s, x = c.x, Wc = c.width;
            const auto& a = AppSettings::instance();
            sectionLabel (c, "CUSTOM PLAYHEAD");
            const float y = c.y;
            const juce::Rectangle<float> box (x, y, 92.0f * s, 92.0f * s);
            g.setColour (juce::Colour (0xFF0D1117u));
            g.fillRoundedRectangle (box, 4.0f * s);
            // A frame without a timeline gives a null pointer, which is handled from here on like
            // a timeline without a picture.
            auto* picture = f.timeline != nullptr ? &f.timeline->playheadPicture : nullptr;
            const bool has = picture != nullptr && picture->skin.hasPicture();
            const auto& values = valuesOf (f);
            const juce::Colour playhead (values.playheadColour);
            if (has)
            {
                g.setColour (juce::Colour (0xFF334155u));
                g.drawRoundedRectangle (box, 4.0f * s, 0.8f);
                // The picture is fitted to 64 s and centred in the 92 s box, which leaves a margin
                // for the line preview below it.
                const auto [w, h] = picture->skin.getFittedSize (64.0f * s);
                const auto area = juce::Rectangle<float> (w, h).withCentre (box.getCentre());
                // The anchor is stored as a fraction of the picture, so it holds at any drawn
                // size. With the box at the origin, scale 1 and a 64 by 64 picture at (14, 14), an
                // anchor of (0.5, 1) lands at (46, 78).
                const juce::Point<float> anchor (area.getX() + a.playheadImageAnchorX * area.getWidth(),
                                                 area.getY() + a.playheadImageAnchorY * area.getHeight());
                g.setColour (playhead.withAlpha (0.9f));
                // Preview of the playhead line, from the anchor to one pixel above the box's
                // bottom edge. It is painted before the picture so the picture covers it, and the
                // max keeps the height from going negative for a very low anchor.
                g.fillRect (juce::Rectangle<float> (anchor.x - 1.0f, anchor.y, 2.0f, std::max (0.0f, box.getBottom() - 1.0f - anchor.y)));
                picture->skin.draw (g, area, a.playheadImageTint, playhead, 1.0f);
                const float d = 8.0f * s;
                // A thin white ring over a wider dark one keeps the anchor mark visible on light
                // and dark pictures alike.
                g.setColour (juce::Colours::black.withAlpha (0.7f));
                g.drawEllipse (anchor.x - d / 2.0f, anchor.y - d / 2.0f, d, d, 2.6f);
                g.setColour (juce::Colours::white);
                g.drawEllipse (anchor.x - d / 2.0f, anchor.y - d / 2.0f, d, d, 1.2f);
                // pictureAreaRect looks this zone up later. It is recorded in this branch alone,
                // which is why that lookup comes back empty without a picture.
                c.record (area, pictureArea);
            }
            else
            {
                juce::Path outline, dashed;
                outline.addRoundedRectangle (box.reduced (0.5f), 4.0f * s);
                const float dashes[] = {4.0f, 3.0f};
                // createDashedStroke produces the outline of the dashes as a shape, 4 on and 3
                // off, so the result is filled rather than stroked.
                juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
                g.setColour (juce::Colour (0xFF475569u));
                g.fillPath (dashed);
                g.setFont (juraMediumFont (10.0f));
                g.setColour (juce::Colour (0xFF64748Bu));
                g.drawFittedText ("Drop a PNG\nor SVG here", box.reduced (6.0f * s).toNearestInt(), juce::Justification::centred, 2);
            }
            c.record (box, dropBox);

            // bx and A are the left edge and width of the column beside the box, after its 92 s
            // and a 12 s gap.
            const float bx = x + 92.0f * s + 12.0f * s, A = Wc - 92.0f * s - 12.0f * s;
            if (has)
            {
                const juce::Rectangle<float> change (bx, y, 0.58f * A, 22.0f * s);
                // Takes what the first button and a 6 s gap leave, so both layouts end at the same
                // right edge: with A = 300 at scale 1 the buttons are 174 and 120 wide.
                const juce::Rectangle<float> remove (change.getRight() + 6.0f * s, y, bx + A - change.getRight() - 6.0f * s, 22.0f * s);
                smallButton (g, change, "Change picture...");
                smallButton (g, remove, "Remove");
                c.record (change, choosePicture);
                c.record (remove, removePicture);
            }
            else
            {
                const juce::Rectangle<float> choose (bx, y, A, 22.0f * s);
                smallButton (g, choose, "Choose picture...");
                c.record (choose, choosePicture);
            }
            // The failure text wins over the other two messages, even while a picture is loaded.
            const bool failed = picture != nullptr && picture->failed;
            g.setFont (juraMediumFont (9.5f));
            g.setColour (juce::Colour (failed ? 0xFFF87171u : 0xFF64748Bu));
            const juce::String message = failed ? "That file could not be read as a picture. PNG, JPG and SVG work."
                                         : has  ? "Click the picture where the playhead line should meet it."
                                                : "PNG, JPG or SVG. It replaces the triangle at the top of the playhead.";
            g.drawFittedText (message, juce::Rectangle<float> (bx, y + 27.0f * s, A, 26.0f * s).toNearestInt(), juce::Justification::topLeft, 2);
            if (has)
            {
                // slider takes its y from the cursor, so a copy is moved down instead. c.y has to
                // stay at the top of the block until the box height is added below.
                RowCursor row = c;
                row.y = y + 57.0f * s;
                // Sizes from 8 to 128 px span the track: 68 px sits at (68 - 8) / 120 = 0.5.
                slider (row, bx, A, "Size", juce::String ((int) std::lround (a.playheadImageSize)) + "px",
                        (a.playheadImageSize - 8.0f) / 120.0f, pictureSizeSlider);
            }
            // The box sets the height of this block: the size slider's row ends at 57 s + 24 s =
            // 81 s, inside the box's 92 s.
            c.y += 92.0f * s + 10.0f * s;

            // The eight built-in shapes, tinted in the playhead colour.
            g.setFont (juraMediumFont (11.0f));
            g.setColour (juce::Colour (0xFFCBD5E1u));
            g.drawText ("Shapes", juce::Rectangle<float> (x, c.y, 58.0f * s, 26.0f * s), juce::Justification::centredLeft, false);
            // Taken by reference so that the shapes created below are stored in the panel state
            // and not in a local copy.
            auto& holder = f.panels->designState.shapes;
            if (holder == nullptr)
            {
                holder = std::make_shared<DesignPanelState::ShapeSkins>();
                for (int i = 0; i < 8; ++i)
                    holder->skins[(size_t) i].loadSvgText (playheadPresetSvg (i));
            }
            auto& shapes = holder->skins;
            // Tile side: the width left after the 58 s label and seven 6 s gaps, shared by eight
            // and capped at 26 s, the height the cursor advances by. A width of 300 at scale 1
            // gives 25.
            const float T = std::min ((Wc - 58.0f * s - 42.0f * s) / 8.0f, 26.0f * s);
            for (int i = 0; i < 8; ++i)
            {
                const juce::Rectangle<float> tile (x + 58.0f * s + (float) i * (T + 6.0f * s), c.y, T, T);
                g.setColour (juce::Colour (0xFF0D1117u));
                g.fillRoundedRectangle (tile, 3.0f);
                g.setColour (juce::Colour (0xFF334155u));
                g.drawRoundedRectangle (tile, 3.0f, 0.8f);
                const auto [w, h] = shapes[(size_t) i].getFittedSize (T - 8.0f * s);
                // The shapes are tinted whatever the tint setting says; the loaded picture above
                // follows playheadImageTint.
                shapes[(size_t) i].draw (g, juce::Rectangle<float> (w, h).withCentre (tile.getCentre()), true, playhead, 0.9f);
                c.record (tile, shapeTile, i);
            }
            c.y += 26.0f * s + 8.0f * s;
            if (has)
                toggleRow (c, "Tint", "Fill its shape with the playhead colour", a.playheadImageTint, tintSwitch);
        }
    } // namespace

    // Rows out of range are pinned to the first or last label instead of reading past the table.
    const char* gridRowLabel (int row) { return rowLabels[std::clamp (row, 0, 13)]; }

    // Inverse of setGridRowFromSlider. Shares map straight to positions, while detail and zoom use
    // a logarithmic track: detail 0.5, 1 and 2 sit at 0, 0.5 and 1, and zooms of 10, 200 and 4000
    // px per beat do the same.
    float gridRowPosition (const AppSettings& a, int row)
    {
        // Stays 0 for a row number that no branch below handles.
        float p = 0.0f;
        if (row == 0)
            p = a.gridBeatPct;
        else if (row == 1)
            p = a.gridSubPct[0];
        else if (row == 2)
            p = a.gridRowPct;
        else if (row == 3)
            p = std::log (2.0f * a.gridDetail) / std::log (4.0f);
        else if (row >= 4 && row <= 8)
            p = a.gridSubPct[(size_t) (row - 4)];
        else if (row >= 9 && row <= 13)
            p = std::log (a.gridAppear[(size_t) (row - 9)] / 10.0f) / std::log (400.0f);
        // A zoom below 10, which the setter's lower bound of 8 admits, has a negative logarithm
        // and is pinned to the left end here.
        return std::clamp (p, 0.0f, 1.0f);
    }

    // Rows 3 and 9..13 carry their own units and are picked out first; the remaining rows are
    // shares shown as percent.
    juce::String gridRowText (const AppSettings& a, int row)
    {
        if (row == 3)
            return juce::String (a.gridDetail, 2) + "x";
        if (row >= 9 && row <= 13)
            return juce::String ((int) std::lround (a.gridAppear[(size_t) (row - 9)])) + " px/beat";
        if (row == 0)
            return roundedPercent (a.gridBeatPct);
        if (row == 2)
            return roundedPercent (a.gridRowPct);
        if (row == 1)
            return roundedPercent (a.gridSubPct[0]);
        // Rows 4..8 arrive here. The clamp also keeps the index inside the five shares for a row
        // number outside the table.
        return roundedPercent (a.gridSubPct[(size_t) std::clamp (row - 4, 0, 4)]);
    }

    // Writes straight into the settings passed in. Position 0.5 on an "appears at" row gives 10 *
    // 400^0.5 = 200 px per beat, rounded to a whole number.
    void setGridRowFromSlider (AppSettings& a, int row, float position)
    {
        const float p = std::clamp (position, 0.0f, 1.0f);
        if (row == 0)
            a.gridBeatPct = p;
        else if (row == 1)
        {
            // The shares keep their proportions; from (near) zero they come back in the default ones.
            const float s0 = a.gridSubPct[0];
            // Ratios are taken against the first share, which itself ends up at exactly p: shares
            // 0.8 and 0.4 moved to 0.4 become 0.4 and 0.2. A share larger than the first stops at
            // 1.
            float ratios[5];
            for (size_t k = 0; k < 5; ++k)
                ratios[k] = s0 > 0.001f ? a.gridSubPct[k] / s0 : defaultSubRatios[k];
            for (size_t k = 0; k < 5; ++k)
                a.gridSubPct[k] = std::clamp (ratios[k] * p, 0.0f, 1.0f);
        }
        else if (row == 2)
            a.gridRowPct = p;
        else if (row == 3)
        {
            // Detail runs from 0.5 to 2 with 1 in the middle, and values within 0.03 of 1 snap to
            // it: position 0.49 gives about 0.986, stored as 1.
            float d = 0.5f * std::pow (4.0f, p);
            if (std::abs (d - 1.0f) < 0.03f)
                d = 1.0f;
            a.gridDetail = std::clamp (d, 0.5f, 2.0f);
        }
        else if (row >= 4 && row <= 8)
            a.gridSubPct[(size_t) (row - 4)] = p;
        else if (row >= 9 && row <= 13)
            a.gridAppear[(size_t) (row - 9)] = std::clamp ((float) std::round (10.0f * std::pow (400.0f, p)), 8.0f, 4000.0f);
    }

    // The square root gives thin notes more of the track: factor 0.515 is a quarter of the way
    // from 0.02 to 2.0 but sits at position 0.5.
    float thicknessPosition (double t) { return std::sqrt (std::clamp ((float) ((t - 0.02) / 1.98), 0.0f, 1.0f)); }
    // Inverse of thicknessPosition: position 0.5 gives 0.02 + 1.98 * 0.25 = 0.515. The two
    // constants must match those used there.
    double thicknessFromPosition (float p)
    {
        const double q = std::clamp (p, 0.0f, 1.0f);
        return 0.02 + 1.98 * q * q;
    }
    // Depth runs from 0 to 2, with a snap to 1 around the middle: positions 0.49 and 0.51 give
    // 0.98 and 1.02, and both return 1.
    float shadingDepthFromPosition (float p)
    {
        const float d = 2.0f * std::clamp (p, 0.0f, 1.0f);
        return std::abs (d - 1.0f) < 0.04f ? 1.0f : d;
    }

    // 0.05 reads "5.0%" and 0.999 reads "99%", since the whole percent is cut off and not rounded.
    juce::String formatPercent (double factor)
    {
        const double percent = factor * 100.0;
        if (factor < 0.1)
            return juce::String (percent, 1) + "%";
        return juce::String ((int) std::trunc (percent)) + "%";
    }

    // Sliders do not move the cursor, so each line of them is followed by an explicit 28 s step;
    // the segmented rows advance it on their own.
    float drawLayoutTab (juce::Graphics& g, const RollFrame& f, HitZones& zones, float x, float y, float Wc)
    {
        const float s = f.uiScale, colW = columnWidth (Wc, s), right = x + colW + 12.0f * s;
        RowCursor c {g, zones, x, y, Wc, s, juce::Colour (f.colours.accent)};
        const auto& v = valuesOf (f);
        const auto& a = AppSettings::instance();
        sectionLabel (c, "LAYOUT");
        const double t = v.noteWidthFactor;
        // The pixel figure has a floor of 1.5: a row height of 10 with factor 0.1 shows "1.50px",
        // while the percent text still shows the factor itself.
        const double px = std::max ((double) f.view.getRowHeight() * t, 1.5);
        slider (c, x, colW, "Note Thickness", formatPercent (t) + "  (" + juce::String (px, 2) + "px)", thicknessPosition (t), thicknessSlider);
        const float size = (float) v.pitchPointSize;
        // The text drops the fraction, so 7.9 reads "7px", and anything under half a pixel reads
        // "Off". The track covers 0 to 24.
        slider (c, right, colW, "Point Size", size < 0.5f ? juce::String ("Off") : juce::String ((int) size) + "px", size / 24.0f, pointSizeSlider);
        c.y += 28.0f * s;
        // Thickness 1 to 5 maps to position 0 to 1, and the text shows that position: thickness 3
        // reads "50%".
        const float opacity = (float) v.playheadOpacity, sizePos = ((float) v.playheadThickness - 1.0f) * 0.25f;
        slider (c, x, colW, "Playhead Opacity", juce::String ((int) (100.0f * opacity)) + "%", opacity, playheadOpacitySlider);
        slider (c, right, colW, "Playhead Size", juce::String ((int) (100.0f * sizePos)) + "%", sizePos, playheadSizeSlider);
        c.y += 28.0f * s;
        // The stored shading number is the index of the highlighted choice, so the order of these
        // labels must follow the setting's values.
        segmentedRow (c, "Note Shading", {"Crisp", "Edges", "Outline", "Soft"}, a.getNoteShading(), noteShadingSegment);
        segmentedRow (c, "MPE Notes", {"Bevel", "Crisp", "Soft"}, a.getBentNoteShading(), mpeShadingSegment);
        const float depth = a.getNoteShadingDepth();
        // Halving the depth undoes the doubling in shadingDepthFromPosition: depth 1 reads "100%"
        // at the middle of the track.
        slider (c, x, Wc, "Shading Depth", juce::String ((int) std::lround (100.0f * depth)) + "%", depth / 2.0f, shadingDepthSlider);
        c.y += 28.0f * s;
        return c.y;
    }

    // The tab's height varies with the ADVANCED section and with how the closing note wraps, so
    // the returned y has to be used rather than a fixed height.
    float drawGridTab (juce::Graphics& g, const RollFrame& f, HitZones& zones, float x, float y, float Wc)
    {
        const float s = f.uiScale, colW = columnWidth (Wc, s), right = x + colW + 12.0f * s;
        RowCursor c {g, zones, x, y, Wc, s, juce::Colour (f.colours.accent)};
        const auto& a = AppSettings::instance();
        auto& st = f.panels->designState;
        sectionLabel (c, "GRID");
        // This value comes from the frame's theme colours, unlike the other sliders of the tab,
        // which read AppSettings.
        slider (c, x, colW, "Opacity (per theme)", roundedPercent (f.colours.gridOpacity), f.colours.gridOpacity, gridOpacitySlider);
        gridRowSlider (c, a, 3, right, colW);
        c.y += 28.0f * s;
        gridRowSlider (c, a, 0, x, colW);
        gridRowSlider (c, a, 1, right, colW);
        c.y += 28.0f * s;
        gridRowSlider (c, a, 2, x, colW);
        c.y += 30.0f * s;

        const juce::Rectangle<float> header (x, c.y, 0.6f * Wc, 18.0f * s);
        // A down-pointing triangle while the section is open, a right-pointing one while it is
        // closed.
        const juce::String glyph = juce::String::charToString ((juce::juce_wchar) (st.advancedOpen ? 0x25BE : 0x25B8));
        drawTextWithMarks (g, glyph + "  ADVANCED - each division", juraSemiBoldFont (10.0f),
                           juce::Colour (st.advancedOpen ? 0xFFFFFFFFu : 0xFF94A3B8u), header, juce::Justification::centredLeft);
        c.record (header, advancedHeader);
        const juce::Rectangle<float> reset (x + Wc - 56.0f * s, c.y, 56.0f * s, 18.0f * s);
        g.setColour (juce::Colour (0xFF1E293Bu));
        g.fillRoundedRectangle (reset, 3.0f);
        g.setColour (juce::Colour (0xFF475569u));
        g.drawRoundedRectangle (reset, 3.0f, 0.7f);
        g.setFont (juraMediumFont (9.5f));
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.drawText ("Reset", reset, juce::Justification::centred, false);
        c.record (reset, gridReset);
        c.y += 8.0f * s + 18.0f * s;
        // k pairs a division's share (row 4 + k) with the zoom it appears at (row 9 + k). A closed
        // section records no zones for these ten sliders.
        if (st.advancedOpen)
            for (int k = 0; k < 5; ++k)
            {
                gridRowSlider (c, a, 4 + k, x, colW);
                gridRowSlider (c, a, 9 + k, right, colW);
                c.y += 28.0f * s;
            }
        const juce::String note = "Opacity sets the bar lines and is saved with the theme. Everything else is a share of a bar line and "
                                  "is yours across every theme. Detail scales every 'appears at' zoom - the same table Auto snapping "
                                  "uses, so lines and snapping arrive together.";
        juce::AttributedString text;
        text.append (note, juraMediumFont (10.5f), juce::Colour (0xFF94A3B8u));
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        // The wrapped height is known only after the layout has been made for this width; both the
        // drawing area and the cursor step depend on it.
        layout.createLayout (text, Wc);
        layout.draw (g, {x, c.y, Wc, layout.getHeight()});
        c.y += layout.getHeight() + 8.0f * s;
        return c.y;
    }

    // The sub values 0, 1 and 2 tell the three switches apart, since they share one control id.
    // The first two states come from the frame, the third from AppSettings.
    float drawOptionsTab (juce::Graphics& g, const RollFrame& f, HitZones& zones, float x, float y, float Wc)
    {
        const float s = f.uiScale;
        RowCursor c {g, zones, x, y, Wc, s, juce::Colour (f.colours.accent)};
        sectionLabel (c, "OPTIONS");
        toggleRow (c, "Clean UI", "Hide labels & baselines", f.state.cleanUi, optionSwitch, 0);
        toggleRow (c, "Flat Background", "Uniform row colors", f.state.flatBackground, optionSwitch, 1);
        toggleRow (c, "Realistic Keys", "White & black piano keyboard", AppSettings::instance().getRealisticPianoKeys(), optionSwitch, 2);
        c.y += 6.0f * s;
        drawCustomPlayhead (c, f);
        return c.y;
    }

    // Reads the rectangle back from the zones, so it is valid as long as they still hold the last
    // paint of the OPTIONS tab.
    juce::Rectangle<float> pictureAreaRect (const HitZones& zones)
    {
        // Region and index are compared as well as the id, because the id by itself does not say
        // which panel a zone belongs to.
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == themesIndex && z.id == (int) Control::pictureArea)
                return z.rect;
        return {};
    }
} // namespace quillotone::designpanel

/*
 * Lays out, paints and answers clicks for the export dialog, with its MIDI, AUDIO and SKETCH tabs.
 * The state of the roll, the processor and the settings is first condensed into a Facts value,
 * which the later steps read. A Painter then runs the same layout code in two modes: without a
 * Graphics it yields the height that modalBounds needs, with one it paints and records hit zones.
 * A click goes the other way: press finds the control under the point in the zones of an earlier
 * draw, then changes settings or panel state or calls back through Actions. A control therefore
 * has to be drawn before it can be pressed.
 */
#include "pianoroll/panels/ExportModal.h"

#include "ui/StyleFonts.h"
#include "export/MidiFileExport.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/menus/RenderRange.h"
#include "pianoroll/paint/DrawingPrimitives.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace quillotone::exportmodal
{
    namespace
    {
        // One row of the MIDI tab's format list: the description shows only while the row is
        // selected, and the use text only when the row is wide enough.
        struct Format
        {
            const char *name, *description, *use;
        };
        // The index is the layout number. Row i is highlighted when facts.layout is i, and a click
        // on it stores i as the format, so the order has to agree with the format names in
        // dragSummary, the badge on index 3 and the test for layout 4 in rotationLine.
        const Format formats[5] = {
            {"Notes only", "Just the notes, no bends.", "Notation, sharing"},
            {"Note steps", "Each bend becomes a run of plain notes, one per semitone.", "Step-based piano rolls, any synth"},
            {"Bend lane", "Notes plus one shared pitch wheel, for synths without MPE.", "Most synths"},
            {"MPE", "Every note bends and moves on its own.", "Hosts with MPE support"},
            {"Multi-channel", "Each note keeps its own MIDI channel.", "Hardware, per-channel import"},
        };
        // Indexed by range number. Entry 0 stays empty because range 0 is always available and the
        // layout shows hints for 1 to 3 only.
        const char* rangeHints[4] = {"", "Set a loop first: drag on the ruler.", "Select notes in the roll to export just those.",
                                     "Turn on the Playlist to export the whole song."};

        // Scales red, green and blue by k and keeps alpha, so a translucent colour stays as
        // translucent as it was. With k at 0.9090909 a channel of 0.8 becomes about 0.727.
        juce::Colour darkened (juce::Colour c, float k)
        {
            return juce::Colour::fromFloatRGBA (c.getFloatRed() * k, c.getFloatGreen() * k, c.getFloatBlue() * k, c.getFloatAlpha());
        }

        // The range that is in effect, as opposed to the stored one. A stored LOOP (1) without a
        // loop gives 0, but the setting itself is left alone, so LOOP is selected again as soon as
        // a loop exists. The highlighted cell and the drag summary both go through here and so
        // agree.
        int selectedRange (const Facts& facts, const AppSettings& settings)
        {
            // The clamp keeps a stored number outside 0 to 3 from indexing past the four flags.
            const int r = std::clamp (settings.exportMidiRange, 0, 3);
            return facts.rangeAvailable[r] ? r : 0;
        }

        // One layout pass of a tab's content: draws and records unless measuring.
        struct Painter
        {
            // These are references, so the Facts and the panels handed to painterOf must outlive
            // the painter.
            const Facts& facts;
            const AppSettings& settings;
            const RollPanels& panels;
            float s;
            juce::Colour accent, play, primary, secondary;
            // Null means a measuring pass. Painting has to stay behind a check of this pointer,
            // while each step that moves y has to stay outside one, or the measured height and the
            // drawn height drift apart.
            juce::Graphics* g = nullptr;
            HitZones* zones = nullptr;
            juce::Point<float> mouse {-1.0f, -1.0f};

            // Does nothing without zones, so measuring leaves no click targets behind. The sub
            // number is what press later uses to tell the controls apart.
            void record (juce::Rectangle<float> r, int sub) const
            {
                if (zones != nullptr)
                    zones->add (r, HitRegion::panel, panelIndex, -1, sub);
            }
            void text (const juce::String& t, juce::Font f, juce::Colour c, juce::Rectangle<float> r,
                       juce::Justification j = juce::Justification::centredLeft) const
            {
                if (g != nullptr)
                    drawTextWithMarks (*g, t, f, c, r, j);
            }
            // Returns the height of the wrapped text whether or not it paints, which lets callers
            // advance y the same way in both modes. The floor of 10 keeps the layout width
            // positive when a narrow dialog leaves no room after the margins.
            float wrapped (const juce::String& t, juce::Font f, juce::Colour c, float x, float y, float w) const
            {
                juce::AttributedString a;
                a.append (t, f, c);
                a.setWordWrap (juce::AttributedString::byWord);
                juce::TextLayout layout;
                layout.createLayout (a, std::max (w, 10.0f));
                if (g != nullptr)
                    layout.draw (*g, {x, y, std::max (w, 10.0f), layout.getHeight()});
                return layout.getHeight();
            }
            // Returns the y where the section's content starts: 16 for the text and 3 of gap, both
            // scaled. A header at y = 100 with s = 1 puts the content at 119.
            float sectionHeader (const juce::String& t, float x, float y, float w) const
            {
                text (t, juraSemiBoldFont (11.0f), PianoColors::isPerceivedLight() ? juce::Colour (0xFF555555) : juce::Colour (0xFFB0BEC5),
                      {x, y, w, 16.0f * s});
                return y + 19.0f * s;
            }
            // The position tells which part of a joined strip the button is: 0 stands alone, 1 is
            // the left end, 2 a middle part and 3 the right end.
            void button (juce::Rectangle<float> r, int sub, bool selected, int position, const juce::String& label, bool enabled = true,
                         float height = 12.5f) const
            {
                // Recorded even when the button is disabled, because press answers a click on an
                // unavailable range with a hint or a status text.
                record (r, sub);
                if (g == nullptr)
                    return;
                drawSegmentedButton (*g, r, selected, accent, position, r.contains (mouse));
                drawSegmentLabel (*g, label, r, selected, enabled, height, accent);
            }

            // Lays out the MIDI tab from the top of c and returns the height used. The height of c
            // is never read, so the measuring pass can hand in a huge area and the drawing pass an
            // empty one; x and width must be the ones that will be drawn.
            float midi (juce::Rectangle<float> c)
            {
                float y = c.getY();
                const float x = c.getX(), w = c.getWidth();
                y = sectionHeader ("Format", x, y, w);
                const int L = facts.layout;
                for (int i = 0; i < 5; ++i)
                {
                    const bool on = i == L;
                    const auto font = juraSemiBoldFont (12.0f);
                    // An unselected row is 30 units high before scaling. The selected one grows by
                    // its wrapped description plus 2, so choosing another format changes the
                    // height of the whole dialog.
                    float rowH = 30.0f * s;
                    float descH = 0.0f;
                    // The wrap width here has to equal the one used when the description is
                    // painted below, otherwise the lines break differently and the text no longer
                    // fits the row. The comma keeps the addition to rowH under the same condition.
                    if (on)
                        descH = wrapped (formats[i].description, juraMediumFont (10.5f), juce::Colour (0xFF94A3B8), 0.0f, 0.0f,
                                         std::max (w - 26.0f * s - 8.0f * s, 10.0f)) + 2.0f * s,
                        rowH += descH;
                    const auto row = juce::Rectangle<float> (x, y, w, rowH);
                    // The full row, description included, is the click target, not just the circle
                    // and the name.
                    record (row, formatFirst + i);
                    if (g != nullptr)
                    {
                        if (on || row.contains (mouse))
                            drawSegmentedButton (*g, row, false, accent, 0, !on);
                        if (on)
                        {
                            g->setColour (play);
                            g->fillRect (juce::Rectangle<float> (x, y + 3.0f * s, 2.0f * s, rowH - 6.0f * s));
                        }
                        const auto circle = juce::Rectangle<float> (x + 9.0f * s, y + 9.0f * s, 12.0f * s, 12.0f * s);
                        g->setColour (on ? play : juce::Colour (0xFF475569));
                        g->drawEllipse (circle, 1.4f * s);
                        if (on)
                            g->fillEllipse (circle.reduced (3.0f * s));
                        const auto nameArea = juce::Rectangle<float> (x + 28.0f * s, y, w - 36.0f * s, 30.0f * s);
                        text (formats[i].name, font, on ? juce::Colours::white : primary, nameArea);
                        const float nameW = textWidthWithMarks (formats[i].name, font);
                        // The badge belongs to the MPE row by its index and is placed 8 units
                        // after the measured end of the name.
                        if (i == 3)
                        {
                            const auto badgeFont = juraSemiBoldFont (9.0f);
                            const float bw = textWidthWithMarks ("RECOMMENDED", badgeFont) + 12.0f * s;
                            const auto badge = juce::Rectangle<float> (nameArea.getX() + nameW + 8.0f * s, y + 8.0f * s, bw, 14.0f * s);
                            g->setColour (accent.withAlpha (0.18f));
                            g->fillRoundedRectangle (badge, 3.0f * s);
                            g->setColour (accent.withAlpha (0.55f));
                            g->drawRoundedRectangle (badge, 3.0f * s, 1.0f);
                            text ("RECOMMENDED", badgeFont, accent, badge, juce::Justification::centred);
                        }
                        const auto useFont = juraMediumFont (10.5f);
                        // The use text is dropped when it would run into the name. The reserve of
                        // 120 units is the same for all rows and covers the badge. With s = 1 and
                        // w = 520 the name area is 484 wide, so name and use text together must
                        // stay under 364.
                        if (textWidthWithMarks (formats[i].use, useFont) + nameW + 120.0f * s < nameArea.getWidth())
                            text (formats[i].use, useFont, on ? juce::Colour (0xFFCBD5E1) : secondary, nameArea.withTrimmedRight (4.0f * s),
                                  juce::Justification::centredRight);
                        if (on)
                            wrapped (formats[i].description, juraMediumFont (10.5f), juce::Colour (0xFF94A3B8), nameArea.getX(),
                                     y + 26.0f * s, std::max (w - 26.0f * s - 8.0f * s, 10.0f));
                    }
                    y += rowH + 1.0f;
                }

                y += 8.0f * s;
                y = sectionHeader ("Range", x, y, w);
                const int selected = selectedRange (facts, settings);
                const char* labels[4] = {"ALL", "LOOP", "SELECTION", "SONG"};
                for (int i = 0; i < 4; ++i)
                {
                    const auto r = juce::Rectangle<float> (x + (float) i * w / 4.0f, y, w / 4.0f, 26.0f * s);
                    // The four cells share the width equally, and the numbers rangeFirst to
                    // rangeFirst + 3 are turned back into the range index by press. The highlight
                    // follows the range in effect, while the last argument marks what is
                    // unavailable.
                    button (r, rangeFirst + i, i == selected, i == 0 ? 1 : i == 3 ? 3 : 2, labels[i], facts.rangeAvailable[i]);
                    if (i > 0 && g != nullptr)
                    {
                        g->setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
                        g->fillRect (juce::Rectangle<float> (r.getX(), y + 2.0f, 1.0f, r.getHeight() - 4.0f));
                    }
                }
                y += 26.0f * s;
                // Set by press when an unavailable range is clicked. The second test hides the
                // line once the range becomes available: after a click on LOOP without a loop the
                // hint shows, and drawing a loop removes it without another click.
                const int hint = panels.exportRangeHint;
                // The text is placed from y before the addition takes effect, so it starts 5 units
                // lower and y ends at its bottom edge. The same pattern serves the other wrapped
                // lines of this tab.
                if (hint >= 1 && hint <= 3 && !facts.rangeAvailable[hint])
                    y += 5.0f * s + wrapped (rangeHints[hint], juraMediumFont (10.5f), secondary, x, y + 5.0f * s, w);

                // Layouts 0 and 1 write plain notes without bends, so a bend range has meaning
                // only from layout 2 (bend lane) upwards.
                if (L > 1)
                {
                    y += 12.0f * s;
                    if (g != nullptr)
                    {
                        g->setColour (juce::Colour (PianoColors::backgroundRaisedStrong()).withAlpha ((juce::uint8) 0x66));
                        g->fillRect (juce::Rectangle<float> (x, y, w, 1.0f));
                    }
                    y += 10.0f * s;
                    text ("Pitch bend range", juraMediumFont (12.0f), primary, juce::Rectangle<float> (x, y, 128.0f * s, 24.0f * s).reduced (6.0f * s, 0.0f));
                    const float sx = x + 128.0f * s;
                    button ({sx, y + 1.0f * s, 22.0f * s, 22.0f * s}, bendMinus, false, 1, juce::String::fromUTF8 ("\xe2\x88\x92"), true, 13.0f);
                    if (g != nullptr)
                    {
                        // The value between the two buttons is painted but not recorded, so a
                        // click on it lands on the dialog's body and changes nothing.
                        const auto value = juce::Rectangle<float> (sx + 22.0f * s, y + 1.0f * s, 56.0f * s, 22.0f * s);
                        drawSegmentedButton (*g, value, true, accent, 2, false);
                        drawSegmentLabel (*g, juce::String (settings.exportBendRange) + " ST", value, true, true, 12.5f, accent);
                    }
                    button ({sx + 78.0f * s, y + 1.0f * s, 22.0f * s, 22.0f * s}, bendPlus, false, 3, "+", true, 13.0f);
                    y += 24.0f * s;
                    y += 4.0f * s + wrapped (L > 2 ? "Match your synth (MPE synths: usually 48)" : "Match your synth's bend range",
                                             juraMediumFont (10.0f), secondary, x, y + 4.0f * s, w);
                }
                // Per-note expression and the track option are offered only for layouts 3 (MPE)
                // and 4 (multi-channel).
                if (L > 2)
                {
                    y += 10.0f * s;
                    text ("Expression", juraMediumFont (12.0f), primary, juce::Rectangle<float> (x, y, 128.0f * s, 24.0f * s).reduced (6.0f * s, 0.0f));
                    float px = x + 128.0f * s;
                    const char* pills[3] = {"PRESSURE", "SLIDE", "PAN"};
                    // Same order as the pill labels and as the cases expressionFirst, + 1 and + 2
                    // in press. Reordering one means reordering all three.
                    const bool on[3] = {settings.getExportIncludePressure(), settings.getExportIncludeSlide(), settings.getExportIncludePan()};
                    for (int i = 0; i < 3; ++i)
                    {
                        // Each pill is as wide as its own label plus padding, and px carries the
                        // running position. They are separate toggles, so several can be on at
                        // once and each is drawn as a standalone button.
                        const float pw = textWidthWithMarks (pills[i], sairaSemiBoldFont (11.0f)) + 22.0f * s;
                        const auto r = juce::Rectangle<float> (px, y + 1.0f * s, pw, 22.0f * s);
                        record (r, expressionFirst + i);
                        if (g != nullptr)
                        {
                            drawSegmentedButton (*g, r, on[i], darkened (play, 0.9090909f), 0, r.contains (mouse));
                            drawSegmentLabel (*g, pills[i], r, on[i], true, 11.0f, darkened (play, 0.9090909f));
                        }
                        px += pw + 5.0f * s;
                    }
                    y += 24.0f * s;
                    // Names the message behind each pill in the same order: pressure is
                    // aftertouch, slide is CC74 and pan is CC10.
                    y += 4.0f * s + wrapped ("aftertouch, CC74, CC10", juraMediumFont (10.0f), secondary, x + 128.0f * s, y + 4.0f * s, w - 128.0f * s);
                    y += 8.0f * s;
                    const auto row = juce::Rectangle<float> (x, y, w, 22.0f * s);
                    record (row, oneTrackRow);
                    if (g != nullptr)
                    {
                        drawCheckBox (*g, {x + 6.0f * s, y + 4.0f * s, 14.0f * s, 14.0f * s}, settings.getExportOneTrackPerChannel(), play);
                        text ("One track per channel", juraMediumFont (12.0f), primary, {x + 28.0f * s, y, 160.0f * s, 22.0f * s});
                        text ("Many hosts split channels into tracks", juraMediumFont (10.0f), secondary,
                              {x + 190.0f * s, y, w - 190.0f * s, 22.0f * s});
                    }
                    y += 22.0f * s;
                }
                // Empty for all layouts but multi-channel, in which case neither the line nor its
                // gap adds to the height.
                const auto rotation = rotationLine (facts);
                if (rotation.isNotEmpty())
                    y += 8.0f * s + wrapped (rotation, juraMediumFont (10.5f), secondary, x, y + 8.0f * s, w);
                return y - c.getY();
            }

            // Lays out the AUDIO tab under the same contract as midi: the height used is returned,
            // and the height of c is not read.
            float audio (juce::Rectangle<float> c)
            {
                const auto& a = panels.exportAudio;
                // The values below are reached by dereferencing the fields of exportAudio, so
                // nothing may be read before this test. An unset group gives an empty tab of
                // height 0.
                if (!a.isSet())
                    return 0.0f;
                float y = c.getY();
                const float x = c.getX(), w = c.getWidth();
                if (!facts.canRender)
                {
                    const auto font = juraSemiBoldFont (11.0f);
                    const juce::String warning ("Load a synth, the built-in synth or the sampler to render audio.");
                    // The text is measured ahead of painting because the box behind it must be
                    // filled first and needs the text's height. Both layouts use the width w - 24
                    // * s, which gives them the same line breaks.
                    juce::AttributedString measure;
                    measure.append (warning, font);
                    measure.setWordWrap (juce::AttributedString::byWord);
                    juce::TextLayout l;
                    l.createLayout (measure, w - 24.0f * s);
                    const auto box = juce::Rectangle<float> (x, y, w, l.getHeight() + 16.0f * s);
                    if (g != nullptr)
                    {
                        g->setColour (juce::Colour (0x24F59E0B));
                        g->fillRoundedRectangle (box, 5.0f * s);
                        g->setColour (juce::Colour (0xB2F59E0B));
                        g->drawRoundedRectangle (box, 5.0f * s, 1.0f);
                        wrapped (warning, font, juce::Colour (0xFFF59E0B), x + 12.0f * s, y + 8.0f * s, w - 24.0f * s);
                    }
                    y += box.getHeight() + 12.0f * s;
                }
                // A null third cell marks a row with two choices.
                struct OptionRow
                {
                    const char* label;
                    const char* cells[3];
                    int selected;
                    bool enabled[3];
                };
                // Maps the stored depth to a cell: 16 gives 0, 24 gives 1 and any other value
                // shows as 32 FLOAT.
                const int bit = *a.bitDepth == 16 ? 0 : *a.bitDepth == 24 ? 1 : 2;
                // Thresholds between the offered rates instead of equality tests, so an in-between
                // value still highlights a cell: 44100 gives 0, 48000 gives 1, and 88200 gives 2
                // and shows as 96K.
                const int rate = *a.sampleRate < 46000.0 ? 0 : *a.sampleRate < 72000.0 ? 1 : 2;
                const int range = std::clamp (*a.range, 0, 2);
                // The row order is fixed by the switch in press, which takes rows 0, 1 and 2 as
                // format, depth and rate and the last one as range. The 32 FLOAT cell is disabled
                // under FLAC. An unavailable range shows as ALL while the stored value stays as it
                // is.
                const OptionRow rows[4] = {
                    {"Format", {"WAV", "FLAC", nullptr}, *a.flac ? 1 : 0, {true, true, false}},
                    {"Bit depth", {"16-BIT", "24-BIT", "32 FLOAT"}, bit, {true, true, !*a.flac}},
                    {"Sample rate", {"44.1K", "48K", "96K"}, rate, {true, true, true}},
                    {"Range", {"ALL", "LOOP", "SELECTION"}, facts.audioRangeAvailable[range] ? range : 0,
                     {true, facts.audioRangeAvailable[1], facts.audioRangeAvailable[2]}},
                };
                const float labelW = 110.0f * s;
                for (int r = 0; r < 4; ++r)
                {
                    text (rows[r].label, juraMediumFont (12.0f), primary, {x, y, labelW, 26.0f * s});
                    const int n = rows[r].cells[2] != nullptr ? 3 : 2;
                    // Always a third of the space, even for the two-cell row, so that the columns
                    // of all four rows line up.
                    const float cw = (w - labelW) / 3.0f;
                    // Three numbers are set aside per row, also where only two are used. The 96K
                    // cell is row 2, cell 2 and gets audioCellFirst + 8, which press splits again
                    // by dividing by 3.
                    for (int i = 0; i < n; ++i)
                        button ({x + labelW + (float) i * cw, y, cw, 26.0f * s}, audioCellFirst + r * 3 + i, i == rows[r].selected,
                                n == 1 ? 0 : i == 0 ? 1 : i == n - 1 ? 3 : 2, rows[r].cells[i], rows[r].enabled[i]);
                    y += 26.0f * s + 8.0f * s;
                }
                text ("Tail", juraMediumFont (12.0f), primary, {x, y, labelW, 26.0f * s});
                button ({x + labelW, y + 1.0f * s, 24.0f * s, 24.0f * s}, tailMinus, false, 1, juce::String::fromUTF8 ("\xe2\x88\x92"), true, 13.0f);
                if (g != nullptr)
                {
                    // One decimal is enough for the half-second steps of the two buttons: 2.5
                    // reads "2.5 S".
                    const auto value = juce::Rectangle<float> (x + labelW + 24.0f * s, y + 1.0f * s, 62.0f * s, 24.0f * s);
                    drawSegmentedButton (*g, value, true, accent, 2, false);
                    drawSegmentLabel (*g, juce::String (*a.tailSeconds, 1) + " S", value, true, true, 12.5f, accent);
                }
                button ({x + labelW + 86.0f * s, y + 1.0f * s, 24.0f * s, 24.0f * s}, tailPlus, false, 3, "+", true, 13.0f);
                text ("after the last note, for reverb and delay tails", juraMediumFont (10.0f), secondary,
                      {x + labelW + 120.0f * s, y, w - labelW - 120.0f * s, 26.0f * s});
                y += 26.0f * s + 8.0f * s;
                // Both check rows share one layout, and each carries the number that press
                // toggles. The click target is the whole row including the hint.
                const struct
                {
                    int sub;
                    const char *label, *hint;
                    bool on;
                } checks[2] = {{normalizeRow, "Normalize peak to -1 dB", "loudest peak at -1 dBFS", *a.normalize},
                               {effectsRow, "Include effects and master level", "off: a dry stem at the synth's own level", *a.effects}};
                for (const auto& ch : checks)
                {
                    const auto row = juce::Rectangle<float> (x, y, w, 22.0f * s);
                    record (row, ch.sub);
                    if (g != nullptr)
                    {
                        drawCheckBox (*g, {x + 6.0f * s, y + 4.0f * s, 14.0f * s, 14.0f * s}, ch.on, play);
                        text (ch.label, juraMediumFont (12.0f), primary, {x + 28.0f * s, y, 220.0f * s, 22.0f * s});
                        text (ch.hint, juraMediumFont (10.0f), secondary, {x + 250.0f * s, y, w - 250.0f * s, 22.0f * s});
                    }
                    y += 22.0f * s + 6.0f * s;
                }
                return y - c.getY();
            }
        };

        // Builds a painter in measuring mode with the colours of the current theme. Drawing starts
        // only when the caller sets g and zones afterwards.
        Painter painterOf (const Facts& facts, const RollPanels& panels, float s)
        {
            const auto& settings = AppSettings::instance();
            const bool light = PianoColors::isPerceivedLight();
            // Aggregate initialisation: the values must follow the order of Painter's fields. The
            // remaining ones keep their defaults, which is what leaves g and zones null.
            return {facts,
                    settings,
                    panels,
                    s,
                    juce::Colour (PianoColors::accent()),
                    juce::Colour (PianoColors::playColour()),
                    light ? juce::Colour (0xFF111111) : juce::Colour (0xFFF1F5F9),
                    juce::Colour (PianoColors::textSecondary())};
        }

        // Header 36, gap 8, tab row 28, gap 12: 84 pixels that do not scale. The same 84 is part
        // of the chrome height in modalBounds, so a change here must be made there too. A dialog
        // at y = 100 has its content start at 184.
        float contentTop (juce::Rectangle<int> b) { return (float) b.getY() + 36.0f + 8.0f + 28.0f + 12.0f; }
    } // namespace

    // Returns an empty string when there is nothing to say, which callers test for. With a range
    // of 2 to 9 the text speaks of channels 2-9.
    juce::String rotationLine (const Facts& facts)
    {
        // Only the multi-channel layout rotates, and only a processor knows the channel range.
        if (facts.layout != 4 || !facts.hasProcessor)
            return {};
        return "Notes on Auto rotate over channels " + juce::String (facts.rotationFirst) + "-" + juce::String (facts.rotationLast)
               + "; notes with a channel keep it.";
    }

    Facts factsOf (const RollFrame& f) { return factsFor (f.view, f.model, f.state, f.processor, f.playing); }

    // Takes a snapshot of what the dialog needs to know. The processor may be null: the song range
    // then has no playlist to draw on, the layout is resolved without output settings, and the
    // fields for channel rotation and rendering keep their defaults.
    Facts factsFor (const RollView& view, const RollModel& model, const RollState& state, QuillotoneAudioProcessor* p, bool playing)
    {
        Facts facts;
        renderrange::Inputs in;
        in.sketchLengthBeats = getSketchLengthBeats (view, state, model.localNotes, playing);
        in.loopStart = state.loopStart;
        // These are pointers into the model and the selection, so the inputs are only good for the
        // duration of this call. The Facts that are returned keep plain results instead.
        in.notes = &model.localNotes;
        in.selectedIds = &state.selection.noteIds;
        if (p != nullptr)
        {
            in.hasProcessor = true;
            in.playlistOn = p->getPlaylistFlags().playlistMode.load();
            in.playlistTrivial = p->isPlaylistTrivial();
        }
        // Range 0 is available without a test, which makes it a valid fallback for selectedRange.
        for (int r = 0; r < 4; ++r)
            facts.rangeAvailable[r] = r == 0 || renderrange::hasRenderRange (r, in);
        // A loop with its end at or before its start counts as no loop, whatever the flag says.
        const bool loopSet = state.loopEndSet && state.loopEnd > state.loopStart;
        for (const auto& n : model.localNotes)
        {
            if (n.ghosted)
                continue;
            // Counts per range: 0 all notes, 1 those in the loop, 2 the selected ones; one note
            // can add to all three. Ghosted notes were skipped above. The song has no count, and
            // dragSummary returns before it would read one.
            ++facts.noteCount[0];
            // The start decides, and the end of the loop is exclusive. For a loop from 4 to 8, a
            // note at 4 counts, one at 8 does not, and neither does one that starts at 3.5 and
            // rings into the loop.
            if (loopSet && n.startBeat >= state.loopStart && n.startBeat < state.loopEnd)
                ++facts.noteCount[1];
            if (state.selection.noteIds.count (n.id) != 0)
                ++facts.noteCount[2];
        }
        const auto& settings = AppSettings::instance();
        facts.hasProcessor = p != nullptr;
        if (p != nullptr)
        {
            const auto& sk = p->getSketchSettings();
            facts.rotationFirst = sk.multiChLo;
            facts.rotationLast = sk.multiChHi;
            // The layout in effect comes from the stored format together with the processor's
            // output mode. Everything that depends on the format reads facts.layout, not the raw
            // setting.
            facts.layout = resolveMidiExportLayout (settings.exportMidiFormat, true, sk.midiOutputMode, sk.multiChannelOut);
            facts.canRender = p->getSynthHost().isReady() || p->hasBuiltInInstrument();
        }
        else
            facts.layout = resolveMidiExportLayout (settings.exportMidiFormat, false, 0, false);
        facts.audioRangeAvailable[1] = in.sketchLengthBeats <= 100000.0;
        facts.audioRangeAvailable[2] = !state.selection.noteIds.empty();
        return facts;
    }

    // Computes the dialog's rectangle by running the layout of the open tab without painting. It
    // has to be given the same facts and scale as the drawing, or the box will not fit its
    // content.
    juce::Rectangle<int> modalBounds (const RollPanels& panels, const Facts& facts, int W, int H, float s)
    {
        // The SKETCH tab has fixed content, so its box is a fixed 520 by 430, centred and
        // unscaled.
        if (panels.exportModalTab == 2)
            return {W / 2 - 260, H / 2 - 215, 520, 430};
        // Wants 560 scaled pixels but no more than the window less 24. The floor of 320 applies to
        // the window limit, not to the result: at s = 1 a window of 1000 gives 560, one of 500
        // gives 476 and one of 300 gives 320.
        const int w = std::min (std::max (320, W - 24), (int) (s * 560.0f));
        // Height outside the content: the fixed 84 above it, the scaled 60 of the action bar and a
        // scaled 14 of spare room.
        const float chrome = s * 14.0f + 84.0f + s * 60.0f;
        const int cap = std::max (200, H - 16);
        auto painter = painterOf (facts, panels, s);
        // The width less 40 must equal the content width in drawExportModal, because it decides
        // where texts wrap and so how high the tab is.
        const juce::Rectangle<float> measureArea (0.0f, 0.0f, (float) w - 40.0f, 10000.0f);
        if (panels.exportModalTab == 1)
        {
            const int h = std::min (cap, (int) std::ceil (chrome + painter.audio (measureArea)));
            return {W / 2 - w / 2, H / 2 - h / 2, w, h};
        }
        const int h = std::min (cap, (int) std::ceil (chrome + painter.midi (measureArea)));
        // A second measurement with the multi-channel layout, which shows all the optional
        // sections. It is used for the vertical position only.
        auto tallFacts = facts;
        tallFacts.layout = 4;
        auto tallPainter = painterOf (tallFacts, panels, s);
        const int tall = std::max (h, std::min (cap, (int) std::ceil (chrome + tallPainter.midi (measureArea))));
        // The top edge comes from the tall variant, so it stays put while the user clicks through
        // the formats and only the bottom edge moves. With H = 800, tall = 600 and h = 450 the top
        // is 400 - 300 = 100, and it is still 100 when layout 4 grows the box to 600.
        return {W / 2 - w / 2, std::max (8, H / 2 - tall / 2), w, h};
    }

    // The line under the drag label: count, format and range. With 12 notes in the loop, layout 3
    // and a bend range of 48, it reads "12 notes", then MPE with the 48, then "loop".
    juce::String dragSummary (const Facts& facts, const AppSettings& settings)
    {
        const int range = selectedRange (facts, settings);
        const char* what[4] = {"whole sketch", "loop", "selection", "the song"};
        // The names from index 2 on end in a space because the bend range is appended to them; the
        // first two take none.
        const char* format[5] = {"notes only", "note steps", "bend lane ", "MPE ", "multi-channel "};
        juce::String f (format[std::clamp (facts.layout, 0, 4)]);
        if (facts.layout >= 2)
            f << juce::String::fromUTF8 ("\xc2\xb1") << settings.exportBendRange;
        const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
        // Has to return before the count is looked up, since noteCount is filled for ranges 0 to 2
        // only.
        if (range == 3)
            return f + dot + what[3];
        const int count = facts.noteCount[range];
        return juce::String (count) + (count == 1 ? " note" : " notes") + dot + f + dot + what[range];
    }

    // Finds where a control was last drawn. The result is an empty rectangle when the zones do not
    // hold it, as for a control on a tab that is not open.
    juce::Rectangle<float> controlRect (const HitZones& zones, int sub)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == panelIndex && z.sub == sub)
                return z.rect;
        return {};
    }

    // Paints from back to front and records zones in the same order, which press relies on. Facts
    // and bounds are worked out anew on each call, so a changed setting or window size shows with
    // the next paint.
    void drawExportModal (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        if (f.panels == nullptr)
            return;
        auto& panels = *f.panels;
        const float s = f.uiScale;
        const auto facts = factsOf (f);
        const auto bounds = modalBounds (panels, facts, f.view.width, f.view.height, s);
        const auto b = bounds.toFloat();
        auto painter = painterOf (facts, panels, s);
        auto add = [&zones] (juce::Rectangle<float> r, int sub) { zones.add (r, HitRegion::panel, panelIndex, -1, sub); };

        // Dims the whole view but records no zone for it, so a click beside the dialog finds none
        // of its controls and press closes it.
        g.setColour (juce::Colour (0xBB0A0A14));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, (float) f.view.width, (float) f.view.height));
        const auto outline = juce::Colour (PianoColors::backgroundRaisedStrong());
        g.setColour (juce::Colour (PianoColors::panelShade()));
        g.fillRoundedRectangle (b, 8.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (b, 8.0f, 1.0f);
        // A headerBg of 0 means the theme has no header colour of its own, and the fixed dark one
        // takes over.
        g.setColour (juce::Colour (PianoColors::currentTheme().headerBg != 0 ? PianoColors::currentTheme().headerBg : 0xFF0B1220));
        // The rounded fill would also round the header's lower corners. The second fill covers its
        // last 8 pixels, 28 to 36, with a plain rectangle so that it meets the content with a
        // straight edge.
        g.fillRoundedRectangle (b.withHeight (36.0f), 8.0f);
        g.fillRect (b.withHeight (8.0f).withY (b.getY() + 28.0f));
        g.setColour (outline);
        g.fillRect (juce::Rectangle<float> (b.getX(), b.getY() + 36.0f, b.getWidth(), 1.0f));
        // Covers the whole dialog, so a click between controls is told apart from one outside.
        // press gives it the lowest rank of all matches.
        add (b, body);
        drawTextWithMarks (g, "Export", juraSemiBoldFont (14.0f), painter.primary, {b.getX() + 16.0f, b.getY(), b.getWidth() - 50.0f, 36.0f},
                           juce::Justification::centredLeft);
        const auto close = juce::Rectangle<float> (b.getRight() - 30.0f, b.getY() + 8.0f, 20.0f, 20.0f);
        add (close, closeButton);
        drawTextWithMarks (g, juce::String::fromUTF8 ("\xe2\x9c\x95"), juraSemiBoldFont (13.0f), juce::Colour (0xFF94A3B8), close,
                           juce::Justification::centred);

        const char* tabs[3] = {"MIDI", "AUDIO", "SKETCH"};
        const auto tabColour = darkened (painter.play, 0.9090909f);
        for (int i = 0; i < 3; ++i)
        {
            const auto r = juce::Rectangle<float> (b.getX() + 16.0f + 100.0f * (float) i, b.getY() + 44.0f, 100.0f, 28.0f);
            add (r, tabFirst + i);
            drawSegmentedButton (g, r, i == panels.exportModalTab, tabColour, i == 0 ? 1 : i == 2 ? 3 : 2, false);
            drawSegmentLabel (g, tabs[i], r, i == panels.exportModalTab, true, 12.5f, tabColour);
        }

        const float top = contentTop (bounds);
        // Height 0 is fine here because the painter reads only position and width.
        const auto content = juce::Rectangle<float> (b.getX() + 20.0f, top, b.getWidth() - 40.0f, 0.0f);
        // Up to here the painter served for its colours. From now on its calls paint and record.
        painter.g = &g;
        painter.zones = &zones;
        // This tab has its own fixed layout and its own buttons, and returns before the scaled
        // action bar.
        if (panels.exportModalTab == 2)
        {
            drawTextWithMarks (g, "Sketch Export", juraSemiBoldFont (11.0f), painter.secondary, {b.getX() + 20.0f, top, 200.0f, 18.0f},
                               juce::Justification::centredLeft);
            drawTextWithMarks (g, "Save as .qo (native Quillotone format)", juraMediumFont (12.0f), painter.primary,
                               {b.getX() + 28.0f, top + 28.0f, 400.0f, 18.0f}, juce::Justification::centredLeft);
            drawTextWithMarks (g, "Preserves all notes, pitch curves, expression data,", juraMediumFont (10.5f), painter.secondary,
                               {b.getX() + 28.0f, top + 52.0f, 440.0f, 14.0f}, juce::Justification::centredLeft);
            drawTextWithMarks (g, "colors, gradients, chop settings, and CC automation.", juraMediumFont (10.5f), painter.secondary,
                               {b.getX() + 28.0f, top + 68.0f, 440.0f, 14.0f}, juce::Justification::centredLeft);
            painter.button ({b.getX() + 20.0f, b.getBottom() - 40.0f, 130.0f, 32.0f}, cancelButton, false, 0, "CANCEL", true, 13.0f);
            painter.button ({b.getRight() - 150.0f, b.getBottom() - 40.0f, 130.0f, 32.0f}, saveSketchButton, true, 0, "SAVE SKETCH", true, 13.0f);
            return;
        }

        const float bottom = b.getBottom() - s * 60.0f;
        // Centred in the bar of 60 and then lifted by 6, all scaled. With s = 1 and the dialog's
        // bottom at 700, the bar starts at 640 and the button spans 644 to 684.
        const auto actionButton = juce::Rectangle<float> (b.getRight() - s * 140.0f - 20.0f, bottom + (s * 60.0f - s * 40.0f) / 2.0f - s * 6.0f,
                                                          s * 140.0f, s * 40.0f);
        {
            // On a low window the box is capped and its content can be longer than the space, so
            // painting is cut off above the action bar. The saved state ends with this block;
            // without that the bar itself would be clipped away. Zones are not clipped, but those
            // of the bar are added later and win where the two overlap.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (juce::Rectangle<float> (b.getX(), top, b.getWidth(), std::max (0.0f, bottom - top)).toNearestInt());
            if (panels.exportModalTab == 0)
                painter.midi (content);
            else
                painter.audio (content);
        }
        if (panels.exportModalTab == 0)
        {
            // Takes the width that the action button leaves, less a scaled gap of 10.
            const auto drag = juce::Rectangle<float> (content.getX(), actionButton.getY(), actionButton.getX() - s * 10.0f - content.getX(),
                                                      actionButton.getHeight());
            // press has no case for this zone, so a plain click on it leaves the dialog open and
            // changes nothing.
            add (drag, dragArea);
            drawSegmentedButton (g, drag, false, painter.accent, 0, panels.exportDragHover);
            if (panels.exportDragHover)
            {
                juce::Path outlinePath;
                outlinePath.addRoundedRectangle (drag.reduced (1.5f), 2.5f);
                const float dashes[2] = {5.0f * s, 4.0f * s};
                juce::Path dashed;
                // The dashes, 5 on and 4 off, come back as a closed shape of stroke width 1.2,
                // which is why the result is filled and not stroked.
                juce::PathStrokeType (1.2f).createDashedStroke (dashed, outlinePath, dashes, 2);
                g.setColour (painter.play);
                g.fillPath (dashed);
            }
            g.setColour ((panels.exportDragHover ? painter.play : juce::Colour (0xFF94A3B8)).withAlpha ((juce::uint8) 0x99));
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 2; ++col)
                    g.fillEllipse (drag.getX() + 12.0f * s + (float) col * 5.0f * s, drag.getCentreY() - 7.5f * s + (float) row * 5.0f * s, 2.5f * s,
                                   2.5f * s);
            const float tx = drag.getX() + 30.0f * s;
            drawTextWithMarks (g, "Drag to your DAW", juraSemiBoldFont (12.0f), painter.primary,
                               {tx, drag.getY() + 2.0f * s, drag.getRight() - tx - 4.0f, drag.getHeight() / 2.0f - 2.0f * s},
                               juce::Justification::bottomLeft);
            drawTextWithMarks (g, dragSummary (facts, AppSettings::instance()), juraMediumFont (10.0f), juce::Colour (0xFF94A3B8),
                               {tx, drag.getCentreY() + 2.0f * s, drag.getRight() - tx - 4.0f, drag.getHeight() / 2.0f - 4.0f * s},
                               juce::Justification::topLeft);
            add (actionButton, exportToFile);
            juce::Path shape;
            shape.addRoundedRectangle (actionButton, 2.5f);
            drawBevelBox (g, shape, painter.accent);
            drawSegmentLabel (g, "EXPORT TO FILE", actionButton, true, true, 13.5f, painter.accent);
        }
        else
        {
            // The zone exists even when rendering is not possible. press then ignores the click
            // and the dialog stays open with its warning.
            add (actionButton, renderButton);
            drawSegmentedButton (g, actionButton, facts.canRender, painter.accent, 0, false);
            drawSegmentLabel (g, "RENDER", actionButton, facts.canRender, facts.canRender, 13.5f, painter.accent);
            if (facts.audioStatus.isNotEmpty())
                drawTextWithMarks (g, facts.audioStatus, juraMediumFont (10.5f), painter.secondary,
                                   {content.getX(), actionButton.getY(), actionButton.getX() - content.getX() - 8.0f, actionButton.getHeight()},
                                   juce::Justification::centredLeft);
        }
    }

    // Resolves the click to one control and acts on it. The facts should describe the same state
    // as the draw that filled the zones, since they decide which ranges and whether RENDER can be
    // used.
    void press (const HitZones& zones, RollPanels& panels, const Facts& facts, juce::Point<float> p, AppSettings& settings, const Actions& actions)
    {
        int sub = -1;
        // The last match wins, except that the body never replaces a control already found. On the
        // close button both the body and the button match, and the button is kept; the body
        // remains only when nothing else lies under the point.
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == panelIndex && z.rect.contains (p) && (sub == -1 || z.sub != body))
                sub = z.sub;
        auto close = [&panels] { panels.exportModalOpen = false; };
        // No match at all means the click was outside the dialog, which closes it just like the
        // close button.
        if (sub == -1 || sub == closeButton)
            return close();
        if (sub >= tabFirst && sub < tabFirst + 3)
        {
            panels.exportModalTab = sub - tabFirst;
            return;
        }
        if (sub >= formatFirst && sub < formatFirst + 5)
            return settings.setExportMidiFormat (sub - formatFirst);
        if (sub >= rangeFirst && sub < rangeFirst + 4)
        {
            const int r = sub - rangeFirst;
            // A usable range is stored and clears an older hint. An unusable one leaves the
            // setting as it is and only asks for the hint that the MIDI tab then shows.
            if (facts.rangeAvailable[r])
            {
                settings.setExportMidiRange (r);
                panels.exportRangeHint = -1;
            }
            else
                panels.exportRangeHint = r;
            return;
        }
        // Taken as a reference only. The cases of the first switch do not touch it, so the MIDI
        // and SKETCH controls also work when the audio values are not set.
        auto& a = panels.exportAudio;
        switch (sub)
        {
            case bendMinus: return settings.setExportBendRange (settings.exportBendRange - 1);
            case bendPlus: return settings.setExportBendRange (settings.exportBendRange + 1);
            case expressionFirst: return settings.setExportIncludePressure (!settings.getExportIncludePressure());
            case expressionFirst + 1: return settings.setExportIncludeSlide (!settings.getExportIncludeSlide());
            case expressionFirst + 2: return settings.setExportIncludePan (!settings.getExportIncludePan());
            case oneTrackRow: return settings.setExportOneTrackPerChannel (!settings.getExportOneTrackPerChannel());
            case exportToFile:
                // The dialog is already marked closed when the callback runs. A callback that is
                // not set is skipped, and the dialog still closes.
                close();
                // Hands over the resolved layout, which is the one the dialog showed as selected.
                if (actions.exportMidi)
                    actions.exportMidi (facts.layout);
                return;
            case cancelButton: return close();
            case saveSketchButton:
                close();
                if (actions.saveSketch)
                    actions.saveSketch();
                return;
            default: break;
        }
        if (!a.isSet())
            return;
        if (sub >= audioCellFirst && sub < audioCellFirst + 12)
        {
            // Undoes the numbering of the audio cells: an offset of 5 is row 1, cell 2, which is
            // 32 FLOAT.
            const int row = (sub - audioCellFirst) / 3, cell = (sub - audioCellFirst) % 3;
            switch (row)
            {
                case 0:
                    *a.flac = cell == 1;
                    // FLAC is not offered with 32 bits, so the depth drops to 24 along with the
                    // switch. Going back to WAV does not bring the 32 back.
                    if (*a.flac && *a.bitDepth == 32)
                        *a.bitDepth = 24;
                    break;
                case 1:
                    // The other half of the same rule: under FLAC a click on 32 FLOAT is ignored,
                    // so the pair cannot come about from this side either.
                    if (!(cell == 2 && *a.flac))
                        *a.bitDepth = cell == 0 ? 16 : cell == 1 ? 24 : 32;
                    break;
                case 2: *a.sampleRate = cell == 0 ? 44100.0 : cell == 1 ? 48000.0 : 96000.0; break;
                default:
                    // An unavailable range keeps the old choice and reports what is missing
                    // through the status callback, if there is one.
                    if (facts.audioRangeAvailable[cell])
                        *a.range = cell;
                    else if (actions.status)
                        actions.status (cell == 1 ? "Set a loop first (drag on the ruler)" : "Select some notes first");
                    break;
            }
            return;
        }
        switch (sub)
        {
            // Half-second steps held within 0 to 10 seconds: from 9.8 a step up gives 10.0, and at
            // 0 a step down stays at 0.
            case tailMinus: *a.tailSeconds = std::clamp (*a.tailSeconds - 0.5, 0.0, 10.0); break;
            case tailPlus: *a.tailSeconds = std::clamp (*a.tailSeconds + 0.5, 0.0, 10.0); break;
            case normalizeRow: *a.normalize = !*a.normalize; break;
            case effectsRow: *a.effects = !*a.effects; break;
            case renderButton:
                if (facts.canRender)
                {
                    close();
                    if (actions.render)
                        actions.render();
                }
                break;
            default: break;
        }
    }
} // namespace quillotone::exportmodal

/*
 * Draws the modal MIDI recording card over the piano roll and turns pointer presses on it into
 * setting changes. Each paint lays the rows out from top to bottom and records a hit rectangle per
 * control in HitZones; press and setStrengthFrom look those rectangles up again, so they work on
 * what was last painted. Painting reads its state afresh from AppSettings, the processor and the
 * note pass. The card's height comes from the previous paint: drawPanel measures its content,
 * stores the height and asks for another frame when it changed.
 */
#include "pianoroll/panels/MidiRecordPanel.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillotone::midirecord
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        // Layout in units from the panel's top: the title row, the status box, the content inset.
        constexpr float titleTop = 18.0f, titleHeight = 24.0f;
        // 18 + 44 puts the status box 62 units below the panel's top. With its own 44 and a gap of
        // 16, the rows start at 122 units, which drawPanel passes to drawRows.
        constexpr float statusTop = titleTop + 44.0f, statusHeight = 44.0f;
        constexpr float contentInset = 24.0f;
        constexpr juce::uint32 slate = 0xFF475569;

        juce::Colour muted() { return juce::Colour (0xFF94A3B8); }
        juce::Colour lightGrey() { return juce::Colour (0xFFCBD5E1); }
        juce::Colour nearWhite() { return juce::Colour (0xFFF1F5F9); }

        // The control number goes into the zone's sub field and panelIndex into its index;
        // zoneRect, pressAt and isOverControl match on both, so a control missing from this paint
        // cannot be found by a press.
        void addZone (HitZones& zones, Rect r, Control c)
        {
            zones.add (r, HitRegion::panel, panelIndex, -1, (int) c);
        }

        // The rows below the status box, laid out top to bottom by a cursor in pixels.
        struct Rows
        {
            // drawRows fills this struct by position, so the order of these members must match its
            // initialiser: graphics, zones, scale, left, right, top, accent, pointer. The edges
            // and y are pixels, while the methods take units and multiply them by s.
            juce::Graphics& g;
            HitZones& zones;
            float s, left, right, y;
            juce::Colour accent;
            juce::Point<float> pointer; // for hover highlights (far away when unknown)

            float width() const { return right - left; }
            // Gives the strip at the cursor without moving it; the caller has to call down itself,
            // or the next row is drawn on top of this one.
            Rect line (float h) const { return {left, y, width(), h * s}; }
            void down (float units) { y += units * s; }

            // The caption takes 14 units, the rule sits at 18 and the next element starts at 27.
            // The rule is one pixel thick at any scale.
            void header (const juce::String& text)
            {
                g.setColour (muted());
                g.setFont (sairaSemiBoldFont (10.0f));
                g.drawText (text, line (14.0f), juce::Justification::centredLeft, false);
                g.setColour (juce::Colour (0xFF1E293B));
                g.fillRect (Rect (left, y + 18.0f * s, width(), 1.0f));
                down (27.0f);
            }

            // One segment or cell: the accent fill, outline and bottom bar when on.
            void segment (Rect r, const juce::String& text, bool on, bool first, bool last, bool cell)
            {
                const float radius = 3.0f * s;
                juce::Path shape;
                // The four flags are top left, top right, bottom left and bottom right, so the
                // first segment is rounded on its left side, the last on its right, and the ones
                // between stay square and join up.
                shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius, first, last, first, last);
                if (on)
                    g.setColour (accent.withAlpha (0.18f));
                else
                    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF151C2C), r.getX(), r.getY(), juce::Colour (0xFF0D1320), r.getX(),
                                                             r.getBottom(), false));
                g.fillPath (shape);
                g.setColour (on ? accent.withAlpha (0.85f) : juce::Colour (slate));
                g.strokePath (shape, juce::PathStrokeType (1.0f));
                if (on)
                {
                    // The bar is 52 units wide, but in a narrow segment it shrinks to leave 6
                    // units free on either side: at scale 1 a segment of 50 gets a bar of 38.
                    const float barW = std::min (r.getWidth() - 12.0f * s, 52.0f * s);
                    g.setColour (accent);
                    g.fillRect (Rect (r.getCentreX() - barW / 2.0f, r.getBottom() - 3.0f * s, barW, 2.0f * s));
                }
                // Independent cells grey their label when off; a bar's other choices stay readable.
                g.setColour (on ? juce::Colours::white : cell ? juce::Colour (0xFF64748B) : lightGrey());
                g.setFont (sairaSemiBoldFont (12.0f));
                g.drawText (text, r, juce::Justification::centred, true);
            }

            // n equal segments; on(i) says which are lit; each segment's rectangle is recorded. As
            // cells each is a switch of its own (the first, Pitch, is fixed on).
            template <typename On>
            void bar (const juce::StringArray& labels, On on, int firstControl, bool cells = false)
            {
                const int n = labels.size();
                const float w = width() / (float) n;
                for (int i = 0; i < n; ++i)
                {
                    const Rect r (left + (float) i * w, y, w, 30.0f * s);
                    segment (r, labels[i], on (i), i == 0, i == n - 1, cells);
                    if (i > 0)
                    {
                        // Drawn after this segment's own fill, which would otherwise cover the
                        // half of the divider lying on its side of the boundary.
                        g.setColour (juce::Colour (0xFF0A0F1A));
                        g.fillRect (Rect (r.getX() - 0.5f, r.getY() + 4.0f * s, 1.0f, r.getHeight() - 8.0f * s));
                    }
                    addZone (zones, r, (Control) (firstControl + i)); // Pitch's too: the press passes it over
                }
                down (30.0f + 13.0f);
            }

            // A line of explanation under the element above it.
            void hint (const juce::String& text, float fontHeight = 10.0f, juce::Colour colour = lightGrey())
            {
                g.setColour (colour);
                g.setFont (juraMediumFont (fontHeight));
                // The text box reaches 7 units back above the cursor, into the 13-unit gap a bar
                // leaves. For a bar starting at 0, the segments end at 30, the cursor stands at
                // 43, the hint covers 36 to 50 and the next row starts at 62.
                g.drawText (text, Rect (left, y - 7.0f * s, width(), 14.0f * s), juce::Justification::centredLeft, true);
                down (7.0f + 12.0f);
            }

            // The tick's points are fractions of the box, so it keeps its shape at any size; only
            // its line width follows the scale.
            void checkBox (Rect box, bool on)
            {
                g.setColour (on ? accent : juce::Colour (slate));
                g.fillRoundedRectangle (box, 3.0f * s);
                if (on)
                {
                    // The tick drawn, not typed: the panel's fonts have no check-mark glyph.
                    juce::Path tick;
                    tick.startNewSubPath (box.getX() + 0.24f * box.getWidth(), box.getY() + 0.52f * box.getHeight());
                    tick.lineTo (box.getX() + 0.44f * box.getWidth(), box.getY() + 0.72f * box.getHeight());
                    tick.lineTo (box.getX() + 0.78f * box.getWidth(), box.getY() + 0.28f * box.getHeight());
                    g.setColour (juce::Colours::white);
                    g.strokePath (tick, juce::PathStrokeType (1.8f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                }
            }

            // Takes 36 units without a hint and 52 with one (30 + 16 + 6). The hover test and the
            // recorded zone use the same row rectangle, so what lights up is what can be pressed;
            // the hint text below is not part of it.
            void toggle (const juce::String& label, const juce::String& hintText, bool on, Control c)
            {
                const auto row = line (30.0f);
                g.setColour (juce::Colours::white.withAlpha (row.contains (pointer) ? 0.07f : 0.03f));
                g.fillRoundedRectangle (row, 4.0f * s);
                checkBox (Rect (row.getX() + 10.0f * s, row.getCentreY() - 7.5f * s, 15.0f * s, 15.0f * s), on);
                g.setColour (nearWhite());
                g.setFont (juraMediumFont (12.0f));
                g.drawText (label, row.withTrimmedLeft (34.0f * s), juce::Justification::centredLeft, true);
                addZone (zones, row, c);
                down (30.0f);
                if (hintText.isNotEmpty())
                {
                    g.setColour (muted());
                    g.setFont (juraMediumFont (9.0f));
                    g.drawText (hintText, Rect (left + 34.0f * s, y + 1.0f * s, width() - 34.0f * s, 13.0f * s), juce::Justification::centredLeft, true);
                    down (16.0f);
                }
                down (6.0f);
            }

            void slider (const juce::String& label, float value, const juce::String& valueText, Control c)
            {
                // A stored value outside 0 to 1 is drawn at the nearer end, so the fill and knob
                // stay tied to the track.
                const float v = std::clamp (value, 0.0f, 1.0f);
                g.setColour (nearWhite());
                g.setFont (juraSemiBoldFont (10.0f));
                g.drawText (label, Rect (left, y, 92.0f * s, 16.0f * s), juce::Justification::centredLeft, true);
                const Rect column (left + 96.0f * s, y, width() - 96.0f * s, 16.0f * s);
                const Rect track (column.getX(), column.getCentreY() - 3.0f * s, column.getWidth(), 6.0f * s);
                g.setColour (juce::Colour (0xFF1E293B));
                g.fillRoundedRectangle (track, 3.0f * s);
                g.setColour (accent);
                // The fill is at least as wide as the track is high, which keeps its rounded ends
                // intact near zero. The knob is placed from the unwidened value, so it still shows
                // the true position.
                g.fillRoundedRectangle (track.withWidth (std::max (6.0f * s, track.getWidth() * v)), 3.0f * s);
                const float kx = track.getX() + track.getWidth() * v;
                g.setColour (juce::Colours::white);
                g.fillEllipse (kx - 6.0f * s, track.getCentreY() - 6.0f * s, 12.0f * s, 12.0f * s);
                g.setColour (muted());
                g.setFont (juraMediumFont (9.0f));
                g.drawText (valueText, Rect (column.getX(), column.getBottom() + 3.0f * s, column.getWidth(), 13.0f * s),
                            juce::Justification::centredLeft, true);
                // Records the 16-unit column rather than the 6-unit track, which makes the slider
                // easier to grab. Both share the same left edge and width, and setStrengthFrom
                // depends on that to turn a pointer x into a value.
                addZone (zones, column, c);
                down (41.0f);
            }

            // "Record timing offset" with its - / value / + controls at the right.
            void timing (int ms)
            {
                const auto row = line (28.0f);
                g.setColour (nearWhite());
                g.setFont (juraMediumFont (12.0f));
                g.drawText ("Record timing offset", row, juce::Justification::centredLeft, false);
                const float bw = 26.0f * s, gap = 3.0f * s, box = 84.0f * s;
                // Placed from the right edge inwards: plus, the value box, then minus, each
                // starting from the one before. Changing one width therefore moves everything to
                // its left.
                const Rect plus (right - bw, row.getY(), bw, row.getHeight());
                const Rect value (plus.getX() - gap - box, row.getY(), box, row.getHeight());
                const Rect minus (value.getX() - gap - bw, row.getY(), bw, row.getHeight());
                for (const auto& [r, text, c] : {std::tuple {minus, "-", offsetMinus}, std::tuple {plus, "+", offsetPlus}})
                {
                    g.setColour (juce::Colour (r.contains (pointer) ? 0xFF1A2334 : 0xFF0D1320));
                    g.fillRoundedRectangle (r, 3.0f * s);
                    g.setColour (juce::Colour (0xFF243044));
                    g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, 1.0f);
                    g.setColour (nearWhite());
                    g.setFont (juraSemiBoldFont (14.0f));
                    g.drawText (text, r, juce::Justification::centred, false);
                    addZone (zones, r, c);
                }
                g.setColour (juce::Colour (0xFF0D1320));
                g.fillRoundedRectangle (value, 3.0f * s);
                // A non-zero offset gets an accent outline and white text, so a shift that affects
                // recorded notes stands out from the neutral 0 ms.
                g.setColour (ms != 0 ? accent.withAlpha (0.55f) : juce::Colour (slate));
                g.drawRoundedRectangle (value.reduced (0.5f), 3.0f * s, 1.0f);
                g.setColour (ms != 0 ? juce::Colours::white : muted());
                g.setFont (juraMediumFont (12.0f));
                g.drawText (offsetText (ms), value, juce::Justification::centred, false);
                down (28.0f + 4.0f);
                g.setColour (muted());
                g.setFont (juraMediumFont (9.0f));
                g.drawText ("Most players hit 30-80ms early on a click; + shifts recorded notes later", line (12.0f),
                            juce::Justification::centredLeft, true);
                down (12.0f + 20.0f);
            }

            // Unlike a toggle, both lines of text lie inside the 40-unit row, so the explanation
            // can be pressed too. No gap follows: this is the last row, and the cursor it leaves
            // is the bottom edge that drawRows returns for the height measurement.
            void rawTake (bool on)
            {
                const auto row = line (40.0f);
                g.setColour (juce::Colours::white.withAlpha (row.contains (pointer) ? 0.07f : 0.03f));
                g.fillRoundedRectangle (row, 4.0f * s);
                checkBox (Rect (row.getX() + 10.0f * s, row.getCentreY() - 7.5f * s, 15.0f * s, 15.0f * s), on);
                g.setColour (nearWhite());
                g.setFont (juraMediumFont (11.0f));
                g.drawText ("Record raw and simplified", Rect (left + 34.0f * s, row.getY() + 4.0f * s, width() - 40.0f * s, 16.0f * s),
                            juce::Justification::centredLeft, true);
                g.setColour (muted());
                g.setFont (juraMediumFont (9.5f));
                g.drawText ("Adds the untouched take as a silent red ghost - heavy curves, bigger sketches. Off after restart.",
                            Rect (left + 34.0f * s, row.getY() + 21.0f * s, width() - 40.0f * s, 14.0f * s), juce::Justification::centredLeft, true);
                addZone (zones, row, rawAndSimplified);
                down (40.0f);
            }
        };

        // The rows from RECORD EXPRESSION to the raw take; returns the lowest content drawn.
        float drawRows (juce::Graphics& g, const RollFrame& f, HitZones& zones, float left, float right, float top)
        {
            const auto& settings = AppSettings::instance();
            auto* proc = f.processor;
            // Without mouse state the pointer is put a million pixels away, so no row draws itself
            // as hovered and the drawing code needs no null checks.
            Rows rows {g, zones, f.uiScale, left, right, top, juce::Colour (f.colours.accent),
                       f.mouse != nullptr ? f.mouse->pointerAt : juce::Point<float> (-1.0e6f, -1.0e6f)};

            rows.header ("RECORD EXPRESSION");
            // These are the states shown when there is no note pass. Entry 0, Pitch, stays true in
            // either case because pitch cannot be disarmed here.
            std::array<bool, 4> armed {true, true, true, false};
            if (f.notePass != nullptr)
                armed = {true, f.notePass->expression.laneRecordArm[1], f.notePass->expression.laneRecordArm[2],
                         f.notePass->expression.laneRecordArm[3]};
            rows.bar ({"Pitch", "Pressure", "Slide", "Pan"}, [&armed] (int i) { return armed[(size_t) i]; }, expressionFirst, true);

            rows.header ("PITCH BEND RANGE");
            const int range = proc != nullptr ? proc->getPitchBendRangeOverride() : 0;
            // Maps the override to a segment: 48 lights the third one, index 2. Any value other
            // than 24, 48 or 96 lights Auto, including the 0 used when there is no processor.
            const int selected = range == 24 ? 1 : range == 48 ? 2 : range == 96 ? 3 : 0;
            const int effective = proc != nullptr ? proc->getEffectivePitchBendRange() : 48;
            rows.bar ({"Auto (" + juce::String (effective) + ")", "24st", "48st", "96st"}, [selected] (int i) { return i == selected; }, bendRangeFirst);
            rows.hint ("Match your controller - Seaboard, Osmose and Push 3 use 48st");

            rows.header ("CAPTURE");
            const bool high = settings.mpeHighSampleRecording;
            // Comparing the two booleans lights exactly one segment: with high false, i = 0 gives
            // false == false and is lit, while i = 1 gives true == false and is not.
            rows.bar ({"Standard", "High sample"}, [high] (int i) { return (i == 1) == high; }, captureStandard);
            rows.hint (high ? "~3x denser event capture, kept almost verbatim - heavy on purpose"
                            : "Throttled event capture - the take is then reduced below");

            rows.header ("SIMPLIFY TAKES");
            // In this mode neither the simplify bar nor its sliders are drawn, so they record no
            // zones and presses cannot reach them.
            if (high)
            {
                g.setColour (lightGrey());
                g.setFont (juraMediumFont (11.0f));
                g.drawText ("Bypassed - High sample keeps every event (~0.2 cent tolerance).", rows.line (16.0f),
                            juce::Justification::centredLeft, true);
                // line does not advance the cursor, so the second sentence is shifted down by
                // hand: it covers 18 to 34 units, and the 44 below leaves a gap of 10 before the
                // next header.
                g.drawText ("Set Capture to Standard to reduce takes.", rows.line (16.0f).translated (0.0f, 18.0f * rows.s),
                            juce::Justification::centredLeft, true);
                rows.down (44.0f);
            }
            else
            {
                // The stored mode is the segment's index: 0 Musical, 1 Geometric, 2 Off. press
                // writes the same index back, so reordering the labels would change what saved
                // settings mean.
                const int mode = settings.recordSimplifyMode;
                rows.bar ({"Musical", "Geometric", "Off"}, [mode] (int i) { return i == mode; }, simplifyFirst);
                rows.hint (mode == 0   ? "Keeps holds flat, vibrato peaks and on-beat landmarks"
                           : mode == 1 ? "Plain shape-preserving reduction (Douglas-Peucker)"
                                       : "Ships every raw sample - heavy, for forensic capture");
                // With simplifying off, the sliders and their zones disappear and the content
                // becomes 82 units shorter (two sliders of 41); drawPanel notices this and resizes
                // the card on the next frame.
                if (mode != 2)
                {
                    rows.slider ("Pitch", settings.recordSimplifyStrength, pitchStrengthText (settings.recordSimplifyStrength), pitchStrength);
                    rows.slider ("Expression", settings.recordSimplifyStrengthExpr, expressionStrengthText (settings.recordSimplifyStrengthExpr),
                                 expressionStrength);
                }
            }

            rows.header ("LFO CAPTURE");
            rows.toggle ("Replace performed vibrato with editable LFOs", "Converts when an LFO reproduces the gesture (sine or triangle)",
                         settings.recordCaptureLFOs, lfoCapture);
            rows.toggle ("Preserve fine tuning (JI / EDO / microtonal)",
                         "Cleanup keeps deliberate detunes instead of snapping levels to the nearest semitone", settings.preserveFineTuning,
                         fineTuning);

            rows.timing (settings.recordOffsetMs);

            rows.header ("COUNT-IN");
            rows.toggle ("4 beats of click before the take", {}, settings.recordCountIn, countIn);

            rows.rawTake (settings.recordRawAndSimplified);
            return rows.y;
        }
    } // namespace

    // nowMs must come from the same millisecond clock as the ports' activity times, since the two
    // are subtracted below. A null processor is allowed and is treated as having no inputs.
    Status readStatus (QuillotoneAudioProcessor* processor, juce::uint32 nowMs)
    {
        Status s;
        juce::StringArray inputs;
        if (processor != nullptr)
        {
            s.plugin = isPluginInstance (processor);
            inputs = processor->getChosenMidiInputs();
            s.armed = processor->isMidiRecordArmed();
            auto& ports = processor->getMidiInputPorts();
            for (const auto& name : inputs)
            {
                const auto last = ports.getActivityTimes (name).first;
                // One recently active input is enough. A time of 0 counts as no activity yet; with
                // a last event at 10000, a paint at 11500 shows it as receiving and one at 12000
                // no longer does.
                if (last != 0 && nowMs - last < 2000u)
                    s.receiving = true;
            }
        }
        const juce::String receivingText = s.receiving ? "Receiving MIDI" : "Waiting for MIDI";
        if (s.plugin)
        {
            s.line1 = "DAW MIDI: on (keys / piano roll pass through)";
            s.line2 = inputs.isEmpty() ? receivingText : "Also direct: " + inputs.joinIntoString (", ");
        }
        else
        {
            // An empty input list is a warning only outside a plugin host, because in a plugin the
            // DAW delivers MIDI without any direct input.
            s.line1Warning = inputs.isEmpty();
            s.line1 = s.line1Warning ? juce::String ("No MIDI inputs enabled") : "Inputs: " + inputs.joinIntoString (", ");
            s.line2 = receivingText;
        }
        s.footer = juce::String ("Status: ")
                   + (s.armed ? "ARMED - play your controller to record" : "Ready - arm RECORD to capture");
        return s;
    }

    // Works in unscaled units and adds 72 for the footer: Done takes up the lowest 60, which
    // leaves 12 between it and the last row. The result is held between 200 and 1500, so content
    // of 100 gives 200, 700 gives 772 and 1600 gives 1500.
    float heightForContent (float contentUnits)
    {
        return 200.0f > contentUnits + 72.0f ? 200.0f : std::min (1500.0f, contentUnits + 72.0f);
    }

    // storedHeight is in pixels, already scaled, while the fallback height is in units. A stored
    // height of 1 or less means nothing has been measured yet, and the first-paint height is used
    // instead.
    juce::Rectangle<float> panelRect (float rollWidth, float rollHeight, float uiScale, float storedHeight, juce::Point<float> offset)
    {
        const float w = widthUnits * uiScale, h = storedHeight > 1.0f ? storedHeight : firstHeightUnits * uiScale;
        // Centres the card, adds the user's move and keeps 4 pixels free at both ends. With an
        // extent of 1000 and a size of 600, the centre is 200; a move of 300 would give 500 but
        // stops at 396. A card larger than the roll is pinned at 4.
        auto place = [] (float extent, float size, float moved)
        {
            const float at = (extent - size) / 2.0f + moved;
            return at < 4.0f ? 4.0f : std::min (std::max (extent - size - 4.0f, 4.0f), at);
        };
        return {place (rollWidth, w, offset.x), place (rollHeight, h, offset.y), w, h};
    }

    // Zero and negative values get no plus sign: 15 gives "+15 ms", 0 gives "0 ms" and -5 gives
    // "-5 ms".
    juce::String offsetText (int ms)
    {
        return (ms >= 1 ? "+" : "") + juce::String (ms) + " ms";
    }

    juce::String pitchStrengthText (float strength)
    {
        const auto v = (double) std::clamp (strength, 0.0f, 1.0f);
        // The threshold is 0.8 cents times 10 to the power of the strength, rounded to whole
        // cents: strength 0 shows 1, 0.5 shows 3 (from 2.53) and 1 shows 8. The slider is thus
        // logarithmic over one decade.
        const int cents = (int) std::lround (std::pow (10.0, v) * 0.008 * 100.0);
        return juce::String ((int) (v * 100.0)) + "% - keeps pitch detail above ~" + juce::String (cents) + " cents";
    }

    juce::String expressionStrengthText (float strength)
    {
        const auto v = (double) std::clamp (strength, 0.0f, 1.0f);
        return juce::String ((int) (v * 100.0)) + "% - pressure / slide / pan lanes";
    }

    // Paints from back to front and records zones on the way. The height used here was measured by
    // the previous paint, so after a change of content one frame may be drawn at the old height
    // before the follow-up frame corrects it.
    void drawPanel (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const float s = f.uiScale;
        const float rollW = (float) f.view.width, rollH = (float) f.view.height;

        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, rollW, rollH));

        auto panel = f.panels != nullptr ? panelRect (rollW, rollH, s, f.panels->midiPanelHeight, f.panels->midiPanelOffset)
                                         : panelRect (rollW, rollH, s, 0.0f, {});
        if (f.panels != nullptr)
        {
            // Taller than the roll, the card would leave its lower rows and Done out of reach: it
            // scrolls with the wheel (the modal cards' shared offset), 4 px in at the top unscrolled.
            auto& scroll = f.panels->modalScroll;
            // The scroll state is shared between cards, so a position left by another owner is
            // dropped before it can shift this one.
            if (scroll.owner != panelIndex)
                scroll = {panelIndex, 0.0f, false};
            // How far the card can scroll, counting a 4-pixel margin at the top and bottom. A card
            // of 900 in a roll of 700 gives 208: fully scrolled, its top is at 4 - 208 = -204 and
            // its bottom at 696.
            const float beyond = panel.getHeight() + 8.0f - rollH;
            scroll.overflows = beyond > 0.5f;
            // Clamped on every paint, because the roll may have grown or the content shrunk since
            // the offset was set. When the card fits, the offset returns to zero.
            scroll.offset = scroll.overflows ? juce::jlimit (0.0f, beyond, scroll.offset) : 0.0f;
            // Must happen before any zone is recorded or any row placed, so that the hit
            // rectangles move together with the picture.
            panel.translate (0.0f, -scroll.offset);
        }
        addZone (zones, panel, body);
        addZone (zones, panel.withHeight (46.0f), header);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF111827), panel.getX(), panel.getY(),
                                                 juce::Colour (0xFF0B1120), panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 6.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f * s, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (panel.getX() + 6.0f * s, panel.getY() + 1.0f, panel.getWidth() - 12.0f * s, 1.0f);

        const float left = panel.getX() + contentInset * s, right = panel.getRight() - contentInset * s;
        const auto status = readStatus (f.processor, f.nowMs);
        const auto pointer = f.mouse != nullptr ? f.mouse->pointerAt : juce::Point<float> (-1.0e6f, -1.0e6f);

        // Title row: the record dot, "Recording", the close button.
        const float titleY = panel.getY() + titleTop * s;
        const auto dot = juce::Rectangle<float> (left, titleY + 7.0f * s, 10.0f * s, 10.0f * s);
        g.setColour (juce::Colour (0x40D92626));
        g.fillEllipse (dot.expanded (3.0f * s));
        g.setColour (juce::Colour (0xFFD92626));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (18.0f));
        g.drawText ("Recording", juce::Rectangle<float> (left + 18.0f * s, titleY, 300.0f * s, titleHeight * s),
                    juce::Justification::centredLeft, false);
        const auto close = juce::Rectangle<float> (panel.getRight() - 42.0f * s, titleY + 3.0f * s, 18.0f * s, 18.0f * s);
        drawCloseIcon (g, close, close.contains (pointer));
        addZone (zones, close, closeButton);

        // Status box: dot, two lines, the "MIDI Settings" button.
        const auto box = juce::Rectangle<float> (left, panel.getY() + statusTop * s, right - left, statusHeight * s);
        g.setColour (juce::Colour (0xFF0F172A));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setColour (juce::Colour (0xFF1E293B));
        g.drawRoundedRectangle (box, 4.0f * s, 1.0f);
        g.setColour (status.receiving ? juce::Colour (PianoColors::playColour()) : juce::Colour (slate));
        g.fillEllipse (box.getX() + 10.0f * s, box.getCentreY() - 4.5f * s, 9.0f * s, 9.0f * s);
        // The text stops 140 units short of the box's right edge. The button starts at 108, so
        // long input names are cut off with an ellipsis 32 units before it.
        const float textX = box.getX() + 26.0f * s, textW = box.getWidth() - 26.0f * s - 140.0f * s;
        g.setColour (status.line1Warning ? juce::Colour (0xFFF59E0B) : juce::Colour (0xFFF1F5F9));
        g.setFont (juraMediumFont (11.0f));
        g.drawText (status.line1, juce::Rectangle<float> (textX, box.getY() + 6.0f * s, textW, 16.0f * s),
                    juce::Justification::centredLeft, true);
        g.setColour (muted());
        g.setFont (juraMediumFont (9.5f));
        g.drawText (status.line2, juce::Rectangle<float> (textX, box.getY() + 23.0f * s, textW, 14.0f * s),
                    juce::Justification::centredLeft, true);
        const auto settings = juce::Rectangle<float> (box.getRight() - 8.0f * s - 100.0f * s,
                                                      box.getCentreY() - 12.0f * s, 100.0f * s, 24.0f * s);
        const bool settingsHover = settings.contains (pointer);
        g.setColour (settingsHover ? juce::Colour (f.colours.accent) : juce::Colour (slate));
        g.drawRoundedRectangle (settings, 3.0f * s, 1.0f);
        g.setColour (settingsHover ? juce::Colours::white : muted());
        g.setFont (juraMediumFont (10.5f));
        g.drawText ("MIDI Settings", settings, juce::Justification::centred, false);
        addZone (zones, settings, midiSettingsButton);

        const float lowest = drawRows (g, f, zones, left, right, panel.getY() + (statusTop + statusHeight + 16.0f) * s);

        // Footer: the status text and Done.
        const auto done = juce::Rectangle<float> (panel.getRight() - 24.0f * s - 96.0f * s,
                                                  panel.getBottom() - 24.0f * s - 36.0f * s, 96.0f * s, 36.0f * s);
        const auto accent = juce::Colour (PianoColors::accent()).brighter (done.contains (pointer) ? 0.2f : 0.0f);
        g.setGradientFill (juce::ColourGradient (accent.brighter (0.15f), done.getX(), done.getY(), accent.darker (0.2f),
                                                 done.getX(), done.getBottom(), false));
        g.fillRoundedRectangle (done, 4.0f * s);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (14.0f));
        g.drawText ("Done", done, juce::Justification::centred, false);
        addZone (zones, done, doneButton);

        g.setColour (status.armed ? juce::Colour (PianoColors::playColour()) : juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (11.0f));
        g.drawText (status.footer,
                    juce::Rectangle<float> (left, panel.getBottom() - 48.0f * s, right - left - 110.0f * s, 18.0f * s),
                    juce::Justification::centredLeft, true);

        // The next paint takes the height this content asks for.
        const float measured = heightForContent ((lowest - panel.getY()) / s) * s;
        // The one-pixel tolerance keeps rounding differences from requesting repaints forever.
        if (f.panels != nullptr && std::abs (measured - f.panels->midiPanelHeight) > 1.0f)
        {
            f.panels->midiPanelHeight = measured;
            if (f.wantsAnotherFrame != nullptr)
                *f.wantsAnotherFrame = true;
        }
    }

    PressResult pressAt (const HitZones& zones, juce::Point<float> p)
    {
        const HitZone* panel = nullptr;
        const HitZone* control = nullptr;
        for (const auto& z : zones.all())
        {
            if (z.region != HitRegion::panel || z.index != panelIndex)
                continue;
            if (z.sub == body)
                panel = &z;
            else if (z.rect.contains (p))
                control = &z;
        }
        if (control != nullptr)
            return control->sub == midiSettingsButton ? PressResult::openSettings : PressResult::close;
        if (panel == nullptr || !panel->rect.contains (p))
            return PressResult::close;
        return PressResult::nothing;
    }
    // Leaves out the card and its title strip, which can be pressed but are not controls.
    bool isOverControl (const HitZones& zones, juce::Point<float> p)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == panelIndex && z.sub != body && z.sub != header && z.rect.contains (p))
                return true;
        return false;
    }

    juce::Rectangle<float> strengthHitArea (juce::Rectangle<float> track)
    {
        // Widens the grab area by 2 pixels at each side and 5 above and below. An empty rectangle
        // is returned as it is, because expanding it would create a 4 by 10 target near the origin
        // for a slider that is not on screen.
        return track.isEmpty() ? track : track.expanded (2.0f, 5.0f);
    }

    namespace
    {
        // Returns the first zone recorded for the control, or an empty rectangle when it was not
        // painted. hits rejects empty rectangles, so press can ask about controls hidden by the
        // current mode without checking the mode itself.
        juce::Rectangle<float> zoneRect (const HitZones& zones, int control)
        {
            for (const auto& z : zones.all())
                if (z.region == HitRegion::panel && z.index == panelIndex && z.sub == control)
                    return z.rect;
            return {};
        }

        // Left and top edges inside, right and bottom outside.
        bool hits (juce::Rectangle<float> r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }
    } // namespace

    // Slider 0 is pitch and any other number is expression. Only x matters, so the pointer may
    // leave the track vertically while dragging.
    void setStrengthFrom (const HitZones& zones, int slider, float x, AppSettings& settings)
    {
        const auto track = zoneRect (zones, slider == 0 ? pitchStrength : expressionStrength);
        // No recorded track means the slider is not on screen; returning here also avoids dividing
        // by a zero width.
        if (track.isEmpty())
            return;
        // With a track starting at 200 and 400 wide, a pointer at 300 gives 0.25. Positions beyond
        // either end, including the widened grab margin, clamp to 0 or 1.
        const float v = std::clamp ((x - track.getX()) / track.getWidth(), 0.0f, 1.0f);
        if (slider == 0)
            settings.setRecordSimplifyStrength (v, false);
        else
            settings.setRecordSimplifyStrengthExpr (v, false);
    }

    // The first match wins, so the tests run from specific to general. The close button comes
    // before the title strip it lies in, and the card itself is tested last because it contains
    // every control.
    Outcome press (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        Outcome out;
        auto& s = env.settings;
        auto* proc = env.processor;
        const auto at = [&zones, p] (int control) { return hits (zoneRect (zones, control), p); };
        // The comma runs the assignment first and then returns out. The later branches use the
        // same form to call a setter and return the outcome otherwise untouched.
        if (at (closeButton) || at (doneButton))
            return out.close = true, out;
        if (at (header))
        {
            out.startMove = true;
            // Remembers the pointer relative to the card's current offset. Subtracting this grab
            // from a later pointer position gives the new offset, so the card does not jump when a
            // move begins: pressing at 300 with an offset of 20 stores 280.
            env.panels.midiPanelGrab = p - env.panels.midiPanelOffset;
            return out;
        }
        // bendRanges must follow the order of the segments drawn, since i indexes both. Without a
        // processor there is nothing to set, and the press falls through to the card and does
        // nothing.
        for (int i = 0; i < 4; ++i)
            if (proc != nullptr && at (bendRangeFirst + i))
                return proc->setPitchBendRangeOverride (bendRanges[i]), out;
        // Starts at 1 because Pitch is fixed on; a press on its segment matches nothing until the
        // card test at the end.
        for (int i = 1; i < 4; ++i)
            if (at (expressionFirst + i))
            {
                // Lanes 1..3 of the expression panel are pressure, slide and pan, as the rows are.
                bool& flag = env.laneArm[(size_t) i];
                // flag refers to the caller's lane array, so the flip is visible there at once;
                // the same value is then stored in the processor's record block to keep the two in
                // step.
                flag = !flag;
                if (proc != nullptr)
                {
                    auto& record = proc->getTriggerBlock().record;
                    (i == 1 ? record.recordPressure : i == 2 ? record.recordSlide : record.recordPan).store (flag);
                }
                return out;
            }
        if (at (captureStandard) || at (captureHighSample))
        {
            // Segments share an edge but a point belongs to just one of them, so testing the
            // second is enough to tell which was pressed. The setting decides what the next paint
            // lights, and the processor gets its own copy.
            const bool high = at (captureHighSample);
            s.setMpeHighSampleRecording (high);
            if (proc != nullptr)
                proc->getTriggerBlock().record.fineCapture.store (high);
            return out;
        }
        for (int i = 0; i < 3; ++i)
            if (at (simplifyFirst + i))
                return s.setRecordSimplifyMode (i), out;
        for (int slider = 0; slider < 2; ++slider)
            if (hits (strengthHitArea (zoneRect (zones, slider == 0 ? pitchStrength : expressionStrength)), p))
            {
                // The value jumps to the pointer on the press itself, before any drag.
                // strengthSlider then tells the caller which slider was taken.
                setStrengthFrom (zones, slider, p.x, s);
                out.strengthSlider = slider;
                return out;
            }
        // Sets both flags: this card closes as the MIDI settings open.
        if (at (midiSettingsButton))
            return out.close = out.openSettings = true, out;
        if (at (rawAndSimplified))
            return s.setRecordRawAndSimplified (!s.recordRawAndSimplified), out;
        if (at (lfoCapture))
            return s.setRecordCaptureLfos (!s.recordCaptureLFOs), out;
        if (at (fineTuning))
            return s.setPreserveFineTuning (!s.preserveFineTuning), out;
        if (at (offsetMinus) || at (offsetPlus))
        {
            // Moves in steps of 5 ms within -150 to 150, so another press on plus at 150 leaves it
            // there. The clamped value goes to both the setting and the processor, which keeps
            // them equal.
            const int ms = std::clamp (s.recordOffsetMs + (at (offsetPlus) ? 5 : -5), -150, 150);
            s.setRecordOffsetMs (ms);
            if (proc != nullptr)
                proc->setRecordOffsetMs (ms);
            return out;
        }
        if (at (countIn))
            return s.setRecordCountIn (!s.recordCountIn), out;
        // Reached when no control took the press. Outside the card it closes the panel, while a
        // gap between rows leaves the outcome as it was. If the card was never painted, its
        // rectangle is empty and the press counts as outside.
        if (!at (body))
            out.close = true;
        return out;
    }
} // namespace quillotone::midirecord

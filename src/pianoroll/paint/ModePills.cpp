/*
 * Turns the roll's current state into a row of labelled pills and paints it right-aligned above
 * the lower edge of the notes. Data runs one way: inputsOf gathers the frame, settings and live
 * modifier keys into a plain Inputs, itemsFor turns that into ordered items without touching the
 * frame, and drawModePills measures, places and paints them. Each painted pill leaves its
 * rectangle in the panels record under its kind, not its place in the row. Those rectangles are
 * wiped at the start of a paint, so they describe the latest one.
 */
#include "pianoroll/paint/ModePills.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "pianoroll/core/RollGeometry.h"
#include "pianoroll/core/RollSettings.h"
#include "pianoroll/core/RollState.h"
#include "pianoroll/mouse/TimeSnapLabel.h"
#include "pianoroll/paint/GridBody.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"

#include <array>

namespace quillotone::modepills
{
    namespace
    {
        const juce::Colour offColour (0xFF64748Bu), amber (0xFFFBBF24u);

        // Labels of up to 20 characters pass unchanged. A longer one keeps 18 and gains an
        // ellipsis, so 21 characters shrink to 19 before the note sign and space are put in front.
        juce::String tuningNameText (const juce::String& label)
        {
            const auto shown = label.length() > 20 ? label.substring (0, 18) + juce::String::charToString ((juce::juce_wchar) 0x2026) : label;
            return juce::String::charToString ((juce::juce_wchar) 0x266B) + " " + shown;
        }

        Inputs inputsOf (const RollFrame& f)
        {
            const auto& st = f.state;
            Inputs in;
            in.timeSnapOn = st.timeSnapOn;
            in.pitchSnapOn = st.pitchSnapOn;
            // The keys are read live at paint time, so a held bypass key shows on the next paint
            // and not before.
            const auto mods = juce::ModifierKeys::currentModifiers;
            in.altHeld = mods.isAltDown();
            in.ctrlHeld = mods.isCtrlDown();
            in.showPitchPoints = AppSettings::instance().showPitchPoints;
            in.edoDivisions = f.view.edoDivisions;
            in.scaleLockShown = st.scaleHighlight && st.scaleLockOn;
            std::array<float, 5> appear {};
            for (int i = 0; i < 5; ++i)
                appear[(size_t) i] = gridAppearSetting (i);
            // The label below is built from this result together with the same choice, dotted and
            // triplet flags, so both calls must be given matching values.
            const int divisions = getGridDivisions (f.view, st.gridDivisionChoice, st.tripletGrid, st.dottedGrid, gridDetailSetting(), appear);
            in.timeSnapLabel = snaplabel::getTimeSnapLabel (st.gridDivisionChoice, st.dottedGrid, st.tripletGrid, divisions);
            in.accent = juce::Colour (f.colours.accent);
            in.play = juce::Colour (PianoColors::playColour());
            return in;
        }
    } // namespace

    // The first five items are present for any input and the last two depend on it, so the list
    // holds five to seven. The order of the pushes is the order on screen.
    std::vector<Item> itemsFor (const Inputs& in)
    {
        std::vector<Item> items;
        items.push_back ({in.edoDivisions == 12 ? juce::String ("12-TET") : juce::String (in.edoDivisions) + "-EDO", in.accent, false, tuning});
        // Holding Alt shows the snap as off without changing the setting: timeSnapOn true with
        // altHeld true gives a dimmed "Time Snap OFF". The division pill follows the same flag, so
        // the two dim together.
        const bool timeOn = in.timeSnapOn && !in.altHeld;
        const auto timeColour = timeOn ? in.play : offColour;
        items.push_back ({timeOn ? "Time Snap" : "Time Snap OFF", timeColour, !timeOn, timeSnap});
        items.push_back ({in.timeSnapLabel, timeColour, !timeOn, timeDivision});
        const bool pitchOn = in.pitchSnapOn && !in.ctrlHeld;
        items.push_back ({pitchOn ? "Pitch Snap" : "Pitch Snap OFF", pitchOn ? in.play : offColour, !pitchOn, pitchSnap});
        items.push_back ({in.showPitchPoints ? "Points" : "Points OFF", in.showPitchPoints ? in.play : offColour, !in.showPitchPoints, points});
        if (in.tuningLabel.isNotEmpty())
            items.push_back ({tuningNameText (in.tuningLabel), amber, false, tuningName});
        if (in.scaleLockShown)
            items.push_back ({"Scale Lock", amber, false, scaleLock});
        return items;
    }

    bool hidden (const RollFrame& f)
    {
        // A frame without a panels record counts as hidden, so the pointer is tested before its
        // flags are read.
        const auto* p = f.panels;
        if (p == nullptr)
            return true;
        return p->helpOverlayOpen || p->shortcutsOpen || p->designModalOpen || p->preferencesOpen || p->cameraSettingsOpen || p->exportModalOpen
               || p->shortcutEditorOpen || f.state.currentTool == 6 || f.playing || f.state.expressionPanelOpen;
    }

    void drawModePills (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        // Clearing comes before the hidden test; otherwise a row that has just been hidden would
        // leave its old rectangles behind for presses to hit.
        auto& rects = f.panels->modePills;
        for (auto& r : rects)
            r = {};
        f.panels->modePillRow = {};
        if (hidden (f))
            return;

        const float s = f.uiScale;
        const auto font = juraSemiBoldFont (11.0f * s);
        const auto items = itemsFor (inputsOf (f));
        std::vector<float> widths;
        // One gap fewer than there are pills, so five pills give 64 units at scale 1. The unsigned
        // subtraction relies on the list not being empty, which itemsFor guarantees.
        float total = 16.0f * s * (float) (items.size() - 1);
        for (const auto& item : items)
        {
            widths.push_back (textWidthWithMarks (item.text, font));
            total += widths.back();
        }

        const auto area = f.view.getNoteArea();
        const float W = (float) f.view.width;
        // Measured from the canvas's right edge. With a width of 1000, a note area ending at 980
        // and scale 1, this is 1000 - 948 + 14 = 66, so the text ends at 934. The floor is 10
        // scaled units.
        const float margin = std::max (W - (area[0] + area[2] - 32.0f * s) + 14.0f * s, 10.0f * s);
        constexpr float leftContentLimit = 100.0f;
        // The left limit wins over the right margin: a row too wide for the canvas starts at 108
        // at scale 1 and runs on to the right.
        float x = std::max (W - total - margin, leftContentLimit + 8.0f * s);
        const float y = getModePillRowY (f.view, f.state, s) - 4.0f * s - 16.0f * s;

        const juce::Rectangle<float> capsule (x - 8.0f * s, y - 4.0f * s, total + 16.0f * s, 24.0f * s);
        f.panels->modePillRow = capsule;
        g.setColour (juce::Colour (0xD9000000u));
        g.fillRoundedRectangle (capsule, 4.0f * s);
        g.setColour (juce::Colour (0x30FFFFFFu));
        // The half-pixel inset centres the one-pixel stroke on pixels and keeps it inside the
        // filled capsule.
        g.drawRoundedRectangle ({capsule.getX() + 0.5f, capsule.getY() + 0.5f, capsule.getWidth() - 1.0f, capsule.getHeight() - 1.0f},
                                4.0f * s, 1.0f);

        g.setFont (font);
        for (size_t i = 0; i < items.size(); ++i)
        {
            const auto& item = items[i];
            const float w = widths[i];
            // The kind is the index, so the array must have a slot for the highest kind, 7. The
            // rectangle reaches 4 units past the text on either side, which leaves 8 of the
            // 16-unit gap between neighbours.
            rects[(size_t) item.kind] = {x - 4.0f * s, y - 4.0f * s, w + 8.0f * s, 24.0f * s};
            // The note sign of the tuning name is one the faces lack.
            drawTextWithMarks (g, item.text, font, ensureReadableTextColour (item.colour, juce::Colours::black).withAlpha (item.dimmed ? 0.5f : 1.0f),
                               juce::Rectangle<float> (x, y, 4.0f * s + w, 16.0f * s).toNearestInt().toFloat(), juce::Justification::centredLeft);
            x += w;
            if (i + 1 < items.size())
            {
                // The separator dot is 4 units wide and starts 6 into the 16-unit gap, so it sits
                // midway between the pills.
                g.setColour (juce::Colour (0xFF64748Bu).withAlpha ((juce::uint8) 128));
                g.fillEllipse (x + 6.0f * s, y + 8.0f * s - 2.0f * s, 4.0f * s, 4.0f * s);
                x += 16.0f * s;
            }
        }
    }
} // namespace quillotone::modepills

/*
 * Paints the card that shows recording is armed and, once opened, a popup of what a recording
 * captures, then turns presses on them into flag changes. Each paint gathers the record flags and
 * CC lanes into one Inputs value, derives the text lines from it and stores a rectangle with a
 * kind and value for each clickable line. A press is matched against those stored rectangles, so
 * it acts on what was last drawn. It flips the roll's own flag and, for notes and expression
 * streams, copies the result to the processor's record block.
 */
#include "pianoroll/panels/RecordArmPanel.h"

#include "model/MusicHelpers.h"
#include "model/NoteSequence.h"
#include "pianoroll/mouse/RollMouse.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "pianoroll/paint/QuickBarOverlays.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"

#include <algorithm>

namespace quillotone::recarm
{
    namespace
    {
        using Rect = juce::Rectangle<float>;
        // Controllers use the numbering of a lane's ccNumber: 0 and up is a MIDI CC, negative
        // codes are the other messages. The negative codes are named again in press, so a new one
        // needs a name there too.
        constexpr Suggestion table[] = {{"Mod Wheel", 1}, {"Pitch Bend", -1}, {"Aftertouch", -2},
                                        {"Expression", 11}, {"Breath", 2}, {"Sustain", 64}};
        constexpr juce::uint32 slate = 0xFF64748B;

        // The lane list and the armed map are borrowed by pointer from the frame, so the result
        // must not outlive it. Without a note pass the expression streams read as unarmed.
        Inputs inputsOf (const RollFrame& f)
        {
            Inputs in;
            in.recordNotes = f.state.recordNotes;
            in.recordPitchBend = f.state.recordPitchBend;
            if (f.notePass != nullptr)
                in.laneArm = f.notePass->expression.laneRecordArm;
            in.mpeOutput = f.processor == nullptr || f.processor->getMidiOutputMode() == 0;
            in.lanes = &f.model.localCcLanes;
            in.ccArmed = &f.state.ccLanesArmed;
            return in;
        }

        // Needs the chip's rectangle set and the row list empty, because the popup hangs from the
        // chip and rows are appended. The running y must advance by the same amounts that the
        // height adds up, or the content no longer fits the box.
        void drawPopup (juce::Graphics& g, const RollFrame& f, RollPanels::RecordArmRects& r)
        {
            const float s = f.uiScale;
            const auto accent = juce::Colour (f.colours.accent);
            const auto lines = buildLines (inputsOf (f));
            const auto adds = suggestions (f.model.localCcLanes);
            const float w = 250.0f * s;
            // Title with its gaps (34), 20 per line, the chip heading and chip rows, the footer
            // (15) and a bottom margin (12). With MPE notes recorded and no lanes there are 7
            // lines and 6 chips in 3 rows: 140 + 34 + 75 + 15 + 12 = 276, times the scale.
            const float h = ((float) lines.size() * 20.0f + 22.0f + 12.0f
                             + (adds.empty() ? 0.0f : (float) ((adds.size() + 1) / 2) * 20.0f + 15.0f) + 15.0f + 12.0f) * s;
            const float gridLeft = (float) f.view.keyColumnWidth;
            const float rightAligned = r.chip.getRight() - w;
            // Right-aligned with the chip, but kept 4 pixels inside the view's right edge and
            // clear of the key column. At scale 1 with a view of 1000 and keys of 80, a chip
            // ending at 1000 gives 750, cut to 746; one ending at 300 gives 50, raised to 84.
            const float x = gridLeft + 4.0f > rightAligned ? gridLeft + 4.0f
                                                           : std::min (std::max ((float) f.view.width - w - 4.0f, gridLeft + 4.0f), rightAligned);
            r.popup = Rect (x, r.chip.getBottom() + 6.0f, w, h);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xF2111827), x, r.popup.getY(), juce::Colour (0xF20B1120), x,
                                                     r.popup.getBottom(), false));
            g.fillRoundedRectangle (r.popup, 6.0f);
            g.setColour (juce::Colour (0xFF475569));
            g.drawRoundedRectangle (r.popup.reduced (0.5f), 6.0f, 1.0f);

            g.setColour (juce::Colours::white);
            g.setFont (juraSemiBoldFont (12.0f));
            const Rect title (x + 12.0f * s, r.popup.getY() + 7.0f * s, w - 24.0f * s, 22.0f * s);
            g.drawText ("Armed for recording", title, juce::Justification::centredLeft, false);
            r.close = Rect (r.popup.getRight() - 12.0f * s - 14.0f * s, title.getCentreY() - 7.0f * s, 14.0f * s, 14.0f * s);
            const bool overClose = f.mouse != nullptr && r.close.contains (f.mouse->pointerAt);
            g.setColour (juce::Colour (overClose ? 0xFFEF4444 : slate));
            const auto c = r.close.reduced (3.5f);
            g.drawLine (c.getX(), c.getY(), c.getRight(), c.getBottom(), 1.4f);
            g.drawLine (c.getRight(), c.getY(), c.getX(), c.getBottom(), 1.4f);

            float y = title.getBottom() + 5.0f * s;
            for (const auto& line : lines)
            {
                const Rect row (x, y, w, 20.0f * s);
                // Moved on before the heading's early continue, so a heading takes up a full line
                // too.
                y += 20.0f * s;
                if (line.header)
                {
                    g.setColour (juce::Colour (slate));
                    g.setFont (juraSemiBoldFont (9.0f));
                    g.drawText (line.label, row.withTrimmedLeft (12.0f * s), juce::Justification::centredLeft, false);
                    continue;
                }
                // A line that can't be toggled gets no row, so press finds nothing there and just
                // swallows the click.
                if (line.clickable)
                    r.rows.push_back ({Rect (x + 6.0f * s, row.getY(), w - 12.0f * s, row.getHeight()), line.kind, line.value});
                const float bx = x + (12.0f + (line.subRow ? 14.0f : 0.0f)) * s;
                const Rect box (bx, row.getCentreY() - 6.0f * s, 12.0f * s, 12.0f * s);
                const bool lit = line.armed && line.clickable;
                // The uint8 cast picks JUCE's 0 to 255 alpha, so 20 is about 8% opaque; the float
                // overload takes 0 to 1.
                g.setColour (lit ? accent.withAlpha (0.25f) : juce::Colours::white.withAlpha ((juce::uint8) 20));
                g.fillRoundedRectangle (box, 2.5f);
                g.setColour (lit ? accent : line.clickable ? juce::Colour (slate) : juce::Colour (0xFF334155));
                g.drawRoundedRectangle (box, 2.5f, 1.1f);
                if (line.armed)
                {
                    juce::Path tick;
                    tick.startNewSubPath (box.getX() + 0.24f * box.getWidth(), box.getY() + 0.52f * box.getHeight());
                    tick.lineTo (box.getX() + 0.44f * box.getWidth(), box.getY() + 0.72f * box.getHeight());
                    tick.lineTo (box.getX() + 0.78f * box.getWidth(), box.getY() + 0.28f * box.getHeight());
                    g.setColour (line.clickable ? accent : juce::Colour (slate));
                    g.strokePath (tick, juce::PathStrokeType (1.7f));
                }
                g.setColour (lit ? juce::Colours::white : line.clickable ? juce::Colour (0xFFCBD5E1) : juce::Colour (0xFF64748B));
                g.setFont (juraMediumFont (11.0f));
                g.drawText (line.label, Rect (box.getRight() + 6.0f * s, row.getY(), w, row.getHeight()), juce::Justification::centredLeft, false);
                if (line.detail.isNotEmpty())
                {
                    g.setColour (juce::Colour (slate));
                    g.setFont (juraMediumFont (9.0f));
                    g.drawText (line.detail, row.withTrimmedRight (12.0f * s), juce::Justification::centredRight, false);
                }
            }
            if (!adds.empty())
            {
                g.setColour (juce::Colour (slate));
                g.setFont (juraSemiBoldFont (9.0f));
                g.drawText ("ADD + ARM A LANE", Rect (x + 12.0f * s, y, w, 15.0f * s), juce::Justification::centredLeft, false);
                y += 15.0f * s;
                // Two columns fill the 226 units between the side margins: 110 + 6 + 110.
                const float chipW = ((250.0f - 24.0f) - 6.0f) / 2.0f * s;
                for (size_t i = 0; i < adds.size(); ++i)
                {
                    // Chips run left to right, then down: index 3 lands in the second column of
                    // the second row.
                    const Rect chip (x + 12.0f * s + (float) (i % 2) * (chipW + 6.0f * s), y + (float) (i / 2) * 20.0f * s + 1.0f, chipW,
                                     20.0f * s - 3.0f);
                    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 20));
                    g.fillRoundedRectangle (chip, 3.0f);
                    g.setColour (juce::Colour (0xFF475569));
                    g.drawRoundedRectangle (chip, 3.0f, 0.9f);
                    g.setColour (accent.withAlpha ((juce::uint8) 230));
                    g.setFont (juraSemiBoldFont (10.0f));
                    g.drawText (juce::String ("+ ") + adds[i].name, chip, juce::Justification::centred, false);
                    // The value here is a controller number, not a lane id, as the lane is only
                    // created by the press.
                    r.rows.push_back ({chip, 4, adds[i].controller});
                }
                // An odd count still takes a whole last row: 5 chips give 3 rows, 60 units.
                y += (float) ((adds.size() + 1) / 2) * 20.0f * s;
            }
            g.setColour (juce::Colour (slate));
            g.setFont (juraMediumFont (9.0f));
            g.drawText ("Right-click the chip: capture + reduction settings", Rect (x + 12.0f * s, y, w, 15.0f * s),
                        juce::Justification::centredLeft, false);
        }
    } // namespace

    // The order here is the order on screen. Entries fill Line by position: label, detail, armed,
    // subRow, clickable, header, kind, value. The kind and value pair is what press switches on,
    // so a change to either must be made in both places.
    std::vector<Line> buildLines (const Inputs& in)
    {
        std::vector<Line> lines;
        // Stays clickable while notes are off, so the same row can switch them back on.
        Line notes {"Notes", !in.recordNotes ? "overdub - no notes" : in.mpeOutput ? "MPE" : "Pitch wheel", in.recordNotes, false, true, false, 0, 0};
        lines.push_back (notes);
        // Leaving the streams out does not touch their flags, so they come back with the same
        // ticks once MPE notes are recorded again.
        if (in.mpeOutput && in.recordNotes)
        {
            lines.push_back ({"Pitch bend", {}, in.recordPitchBend, true, true, false, 1, 0});
            lines.push_back ({"Pressure", {}, in.laneArm[1], true, true, false, 1, 1});
            lines.push_back ({"Slide (CC74)", {}, in.laneArm[2], true, true, false, 1, 2});
            lines.push_back ({"Pan (CC10)", {}, in.laneArm[3], true, true, false, 1, 3});
        }
        lines.push_back ({"CC LANES", {}, false, false, false, true, 2, -2});
        // Uses find because the map is const and operator[] would have to insert; a lane without
        // an entry counts as unarmed.
        const auto armedLane = [&in] (int id)
        {
            if (in.ccArmed == nullptr)
                return false;
            const auto it = in.ccArmed->find (id);
            return it != in.ccArmed->end() && it->second;
        };
        if (in.lanes != nullptr)
            for (const auto& lane : *in.lanes)
            {
                const juce::String name (lane.name);
                // Pitch bend (-1) and aftertouch (-2) pass this test along with the real CCs.
                // Numbers from -1000 down are plug-in parameters, listed but not clickable.
                if (lane.ccNumber > -1000)
                    lines.push_back ({name.isNotEmpty() ? name : "CC " + juce::String (lane.ccNumber), {}, armedLane (lane.id), false, true, false, 2,
                                      lane.id});
                else
                    lines.push_back ({name.isNotEmpty() ? name : juce::String ("Parameter"), "not recordable - map it to a CC", false, false, false,
                                      false, 3, lane.id});
            }
        if (in.lanes == nullptr || in.lanes->empty())
            lines.push_back ({"No CC lanes yet", {}, false, false, false, false, 2, -1});
        return lines;
    }

    // Drops each table entry whose controller already has a lane and keeps the table's order. With
    // lanes for CC 1 and pitch bend, what remains is Aftertouch, Expression, Breath and Sustain.
    std::vector<Suggestion> suggestions (const std::vector<CCAutomationLane>& lanes)
    {
        std::vector<Suggestion> out;
        for (const auto& s : table)
            if (std::none_of (lanes.begin(), lanes.end(), [&s] (const CCAutomationLane& l) { return l.ccNumber == s.controller; }))
                out.push_back (s);
        return out;
    }

    // Works in stages, and an early return leaves the later rectangles empty: no card while
    // unarmed, no popup while closed.
    void drawRecArmPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        auto& p = *f.panels;
        p.ccLanesPanelOpen = p.recordArmOpen; // one panel under two names: the popup's flag rules
        // This also empties the row list. drawPopup only appends, so without it rows would pile up
        // from paint to paint.
        p.recordArm = {};
        p.recArmCard = {};
        p.ccLanesPanel = {};
        p.ccLanesRows.clear();
        // The card is the recorder's armed flag made visible: nothing to see or hit without it.
        if (f.processor == nullptr || !f.processor->isMidiRecordArmed())
            return;
        const float s = f.uiScale;
        p.recArmCard = quickcolumn::recArmCardBounds ((float) f.view.width, (float) f.view.noteAreaTop, s, p.recordArmOpen);
        quickcolumn::paintRecArmCard (g, p.recArmCard, s, p.recordArmOpen, f.hiResMs);
        // Must be set before drawPopup, which reads the chip's right and bottom edges.
        p.recordArm.chip = p.recArmCard;
        if (!p.recordArmOpen)
            return;
        drawPopup (g, f, p.recordArm);
        // The popup is the CC lanes panel the card's "settings" opens, under its other name.
        p.ccLanesPanel = p.recordArm.popup;
        // Rectangles only; the kind and value stay in recordArm.rows at the same index.
        for (const auto& row : p.recordArm.rows)
            p.ccLanesRows.push_back (row.rect);
    }

    // The button matters only on the chip: inside the popup a right press toggles a row just as a
    // left one does.
    bool press (juce::Point<float> p, bool rightButton, Environment& env)
    {
        auto& r = env.panels.recordArm;
        auto& state = env.state;
        // The open flag alone is not enough: until a paint has placed the popup its rectangle is
        // empty and there are no rows to match.
        if (env.panels.recordArmOpen && !r.popup.isEmpty() && r.popup.contains (p))
        {
            if (r.close.contains (p))
            {
                // Both names of the flag change together, so they agree even before the next paint
                // copies one onto the other.
                env.panels.recordArmOpen = env.panels.ccLanesPanelOpen = false;
                return true;
            }
            const auto row = std::find_if (r.rows.begin(), r.rows.end(), [p] (const RollPanels::RecordArmRow& x) { return x.rect.contains (p); });
            // Title, headings and gaps end up here; the press is taken so that it doesn't reach
            // what lies beneath the popup.
            if (row == r.rows.end())
                return true;
            // Null without a processor; the toggles then change the roll's flags alone.
            auto* record = env.processor != nullptr ? &env.processor->getTriggerBlock().record : nullptr;
            if (row->kind == 0)
            {
                state.recordNotes = !state.recordNotes;
                if (record != nullptr)
                    record->recordNotes.store (state.recordNotes);
            }
            else if (row->kind == 1 && row->value == 0)
            {
                state.recordPitchBend = !state.recordPitchBend;
                if (record != nullptr)
                    record->recordPitch.store (state.recordPitchBend);
            }
            else if (row->kind == 1 && row->value >= 1 && row->value <= 3)
            {
                // The range check above keeps the index inside the four-element array. Pitch bend,
                // value 0, has its own flag in state and was handled before.
                bool& flag = env.laneArm[(size_t) row->value];
                flag = !flag;
                if (record != nullptr)
                    (row->value == 1 ? record->recordPressure : row->value == 2 ? record->recordSlide : record->recordPan).store (flag);
            }
            else if (row->kind == 2 && row->value >= 0)
                state.ccLanesArmed[row->value] = !state.ccLanesArmed[row->value];
            else if (row->kind == 4)
            {
                const int c = row->value;
                const juce::String name = c == -1 ? juce::String ("Pitch Bend") : c == -2 ? juce::String ("Aftertouch") : getCCName (c);
                // The returned id, not the controller number, is the key for the armed map and the
                // lane selector below.
                const int id = env.sequence.addCCLane (c, name.toStdString(), -1);
                // The roll's copy has to follow the sequence, since the popup's lines and chips
                // are built from local lanes.
                env.localLanes = env.sequence.getCCLanes();
                state.ccLanesArmed[id] = true;
                if (env.expressionLane != nullptr)
                    *env.expressionLane = 4;
                if (env.expressionCcLane != nullptr)
                    *env.expressionCcLane = id;
                // The timer is woken only when the panel goes from closed to open; a panel already
                // open just switches to the new lane.
                if (!state.expressionPanelOpen)
                {
                    state.expressionPanelOpen = true;
                    if (env.wakeTimer)
                        env.wakeTimer();
                }
            }
            return true;
        }
        if (!r.chip.isEmpty() && r.chip.contains (p))
        {
            if (rightButton)
            {
                if (env.openMidiSettings)
                    env.openMidiSettings();
            }
            else
                env.panels.ccLanesPanelOpen = env.panels.recordArmOpen = !env.panels.recordArmOpen;
            return true;
        }
        return false;
    }
} // namespace quillotone::recarm

/*
 * Turns presses and drags on the note designer panel into edits of a sketch (NoteDesignerState)
 * and of the notes reached through NoteDesignerHost. press tests the point against the rectangles
 * in d.rects in a fixed order: the panel, its header controls and tabs, the colour picker, the
 * open tab's own controls, then Cancel and Apply. Colour designs stay in the sketch until Apply,
 * while the style and expression tabs write to the target notes at once. A press pushes the undo
 * step and sets a drag flag, drag then writes without further steps, and release clears the flags.
 */
#include "pianoroll/panels/NoteDesignerPress.h"

#include "pianoroll/paint/NoteColours.h"
#include "pianoroll/paint/NoteDesigner.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designer
{
    namespace
    {
        using P = juce::Point<float>;
        // An empty rectangle takes no press, so controls without an area can stay in the chains of
        // tests below.
        bool hit (const juce::Rectangle<float>& r, P p) { return !r.isEmpty() && r.contains (p); }
        // The divisor is at least 1, so a rectangle without width does not divide by zero. From x
        // 100 and 200 wide, a point at 150 gives 0.25 and one at 90 gives 0.
        float fraction (const juce::Rectangle<float>& r, float x) { return std::clamp ((x - r.getX()) / std::max (1.0f, r.getWidth()), 0.0f, 1.0f); }
        // The square is a pad: saturation across it, brightness 0 at its bottom edge and 1 at its top.
        void setPickerFromSquare (NoteDesignerState& d, const juce::Rectangle<float>& square, P p)
        {
            d.saturation = fraction (square, p.x);
            // y grows downwards, so the distance is taken from the bottom: in a square 100 px
            // tall, a point 25 px below the top gives 0.75.
            d.brightness = std::clamp ((square.getBottom() - p.y) / std::max (1.0f, square.getHeight()), 0.0f, 1.0f);
        }

        // Called before the first write of an edit, so that the step holds the notes as they were.
        void undoStep (NoteDesignerHost& h) { h.sequence().pushUndoState(); }

        // Looks at the two end colours only, so callers clear selectedInnerStop first; otherwise
        // the picker would show one colour and edit another.
        void setPickerForEdited (NoteDesignerState& d) { setPickerFromColour (d, d.useColourB ? d.colourB : d.colourA); }

        // The notes leave the Default design: the sketch's flag clears and each loses its mark.
        void makeCustom (NoteDesignerState&, NoteDesignerHost& h)
        {
            // Pushes no undo step of its own; both callers do that just before.
            h.useDefault() = false;
            for (const int id : h.targets())
                h.sequence().setDesignDefault (id, false);
            h.resync();
        }

        // Gives every target the same complete list. No undo step is pushed here, because
        // applyPickerColour and drag come through on every move; the press before them has already
        // pushed one.
        void writeExprStops (NoteDesignerHost& h, const std::vector<ExprGradientStop>& stops)
        {
            ModelBatch batch (h.sequence());
            for (const int id : h.targets())
                h.sequence().setExprGradientStops (id, stops);
        }

        // Index of the first stop whose distance from t is at most within, or -1. With stops at 0,
        // 0.5 and 1, t = 0.5 and within = 0.001 give 1.
        int stopNear (const std::vector<ExprGradientStop>& stops, float t, float within)
        {
            for (size_t i = 0; i < stops.size(); ++i)
                if (std::abs (stops[i].position - t) <= within)
                    return (int) i;
            return -1;
        }

        // Tells press whether a point lies on a control that takes the notes out of the Default
        // design. The pitch controls (relative, global, note, hz and the range ends), Cancel and
        // Apply are not listed, so pressing them leaves Default on. A new control that edits the
        // design belongs in one of these lists.
        bool overEditingControl (const NoteDesignerState& d, P p)
        {
            const auto& r = d.rects;
            for (const auto* rect : { &r.square, &r.hueBar, &r.solid, &r.gradient, &r.gradientBar, &r.thicknessHit, &r.thicknessMode,
                                      &r.pointAuto, &r.pointCustom, &r.exprOff, &r.exprOn, &r.ccLane, &r.reset, &r.exprBar })
                if (hit (*rect, p))
                    return true;
            for (const auto& rect : r.quick)
                if (hit (rect, p))
                    return true;
            for (const auto& rect : r.named)
                if (hit (rect, p))
                    return true;
            for (const auto& rect : r.pointSwatches)
                if (hit (rect, p))
                    return true;
            for (const auto& rect : r.sources)
                if (hit (rect, p))
                    return true;
            for (const auto* list : { &r.designStops, &r.designRows, &r.presetTiles, &r.exprStops, &r.gradientRows })
                for (const auto& rect : *list)
                    if (hit (rect, p))
                        return true;
            return false;
        }

        // Leaves d.gradient alone: a solid design stays solid and merely keeps b ready as its
        // second colour. Inner stops belong to the old pair and are dropped together with their
        // selection.
        void loadPair (NoteDesignerState& d, NoteDesignerHost& h, std::uint32_t a, std::uint32_t b)
        {
            d.colourA = juce::Colour (a);
            d.colourB = juce::Colour (b);
            d.innerStops.clear();
            d.selectedInnerStop = -1;
            setPickerForEdited (d);
            h.useDefault() = false;
        }

        void useDefaultPress (NoteDesignerState& d, NoteDesignerHost& h)
        {
            undoStep (h);
            // The switch is a toggle. Turning it off only clears the marks and leaves the sketch's
            // colours as they are; turning it on gives the targets the default and then loads that
            // default into the sketch.
            if (h.useDefault())
            {
                makeCustom (d, h);
                return;
            }
            h.useDefault() = true;
            for (const int id : h.targets())
                h.applyNoteDefaults (id);
            h.resync();
            const auto& def = h.defaultDesign();
            const auto theme = h.themeDefaultColours();
            d.colourA = juce::Colour (def.custom ? def.colourA : theme.first);
            d.colourB = juce::Colour (def.custom ? def.colourB : theme.second);
            d.gradient = d.colourA != d.colourB;
            d.innerStops.clear();
            d.selectedInnerStop = -1;
            // The first and last stops are the end colours already held in colourA and colourB, so
            // only those between are copied: four stops give two inner ones. A list of two has
            // nothing between its ends.
            if (def.custom && def.stops.size() >= 3)
            {
                d.innerStops.assign (def.stops.begin() + 1, def.stops.end() - 1);
                d.gradient = true;
            }
            setPickerForEdited (d);
        }

        void setAsDefaultPress (NoteDesignerState& d, NoteDesignerHost& h)
        {
            h.captureNoteDesign (d.noteId);
            auto& def = h.defaultDesign();
            // The colours come from the sketch, not from the note, so colours not yet applied go
            // into the default as well. A solid design stores colourA at both ends.
            def.colourA = d.colourA.getARGB();
            def.colourB = d.gradient ? d.colourB.getARGB() : d.colourA.getARGB();
            def.gradient = d.gradient;
            def.stops = d.gradient && !d.innerStops.empty() ? fullStops (d) : std::vector<ColourStop> {};
            def.custom = true;
            h.showStatus ("Default design updated - notes you place from now on will use it", 4000);
        }

        // Apply writes the colour design, one undo step when it changes a note.
        void applyPress (NoteDesignerState& d, NoteDesignerHost& h)
        {
            // A brush takes a single colour and has no note to write to, so the sketch's other
            // fields are ignored.
            if (d.brushMode)
            {
                h.setBrushColour (d.colourA.getARGB());
                close (d, h);
                return;
            }
            if (d.noteId >= 0 && !h.useDefault())
            {
                // Only a gradient with inner stops needs the full list; a plain two-colour one is
                // written as the pair a and b. For a solid design b equals a.
                const bool asGradient = d.gradient && !d.innerStops.empty();
                const auto stops = fullStops (d);
                const auto a = d.colourA.getARGB(), b = d.gradient ? d.colourB.getARGB() : d.colourA.getARGB();
                const auto ids = h.targets();
                // Compares before writing, so Apply on an unchanged design adds no undo step.
                // Targets that findNote cannot find do not count as a change. A note without
                // custom colours does count, even if it would look the same.
                const bool changes = std::any_of (ids.begin(), ids.end(), [&] (int id)
                {
                    const auto* n = h.findNote (id);
                    if (n == nullptr)
                        return false;
                    if (asGradient)
                        return !n->customColours || n->colourStops != stops;
                    return !n->customColours || n->colourA != a || n->colourB != b || !n->colourStops.empty();
                });
                if (changes)
                {
                    undoStep (h);
                    ModelBatch batch (h.sequence());
                    for (const int id : ids)
                        if (asGradient)
                            h.sequence().setNoteGradient (id, stops);
                        else
                            h.sequence().setNoteColours (id, a, b);
                }
                // The batch has ended with the block above, so the notes are resynced after all
                // the writes are in.
                h.resync();
            }
            close (d, h);
        }

        // Handles the picker, the solid and gradient switches, the gradient bar and the quick
        // pairs. press calls it before the tab's own handler, whichever tab is open, and true
        // means that the press is used up.
        bool pickerPress (NoteDesignerState& d, NoteDesignerHost& h, P p, bool right)
        {
            auto& r = d.rects;
            // With an expression stop selected on tab 2, the picker writes into the notes, so an
            // undo step is needed first. In the other cases it changes only the sketch, which
            // needs none.
            const bool exprTarget = d.tab == 2 && d.selectedExprStop >= 0;
            if (!right && hit (r.square, p))
            {
                if (exprTarget)
                    undoStep (h); // the drag that follows recolours the notes' stop
                setPickerFromSquare (d, r.square, p);
                applyPickerColour (d, h);
                d.svDrag = true;
                return true;
            }
            if (!right && hit (r.hueBar, p))
            {
                if (exprTarget)
                    undoStep (h);
                // Hue runs from 0 at the top to 1 at the bottom: 50 px down a bar 200 px tall
                // gives 0.25.
                d.hue = std::clamp ((p.y - r.hueBar.getY()) / std::max (1.0f, r.hueBar.getHeight()), 0.0f, 1.0f);
                applyPickerColour (d, h);
                d.hueDrag = true;
                return true;
            }
            if (hit (r.solid, p))
            {
                // Colour B and the inner stops stay in the sketch, so pressing gradient afterwards
                // brings them back. The picker moves to colour A, the one a solid design shows.
                d.gradient = false;
                h.useDefault() = false;
                d.selectedInnerStop = -1;
                d.useColourB = false;
                setPickerFromColour (d, d.colourA);
                return true;
            }
            if (hit (r.gradient, p))
            {
                d.gradient = true;
                h.useDefault() = false;
                return true;
            }
            // Runs backwards, so the later of two overlapping handles takes the press. The handles
            // come before the gradient bar below; a press on one that lies over the bar must not
            // add another stop.
            for (int i = (int) r.designStops.size() - 1; i >= 0; --i)
                if (hit (r.designStops[(size_t) i], p))
                {
                    // Handle 0 is colour A, the last is colour B, and handle i between them is
                    // innerStops[i - 1]. With two inner stops there are four handles, and handle 2
                    // is innerStops[1].
                    const int last = (int) r.designStops.size() - 1;
                    const bool inner = i > 0 && i < last;
                    // A right press removes an inner stop. The two ends cannot be removed, but the
                    // press is still taken there.
                    if (right)
                    {
                        if (inner && i - 1 < (int) d.innerStops.size())
                        {
                            d.innerStops.erase (d.innerStops.begin() + (i - 1));
                            d.selectedInnerStop = -1;
                            d.useColourB = false;
                            setPickerFromColour (d, d.colourA);
                        }
                        return true;
                    }
                    d.selectedInnerStop = inner ? i - 1 : -1;
                    d.useColourB = i == last;
                    setPickerFromColour (d, inner ? juce::Colour (d.innerStops[(size_t) (i - 1)].colour) : i == last ? d.colourB : d.colourA);
                    // Only inner stops can be dragged; the ends keep their places.
                    if (inner)
                        d.draggedInnerStop = i - 1;
                    h.useDefault() = false;
                    return true;
                }
            if (!right && hit (r.gradientBar, p))
            {
                // A new stop keeps 0.02 away from both ends, which belong to colours A and B.
                const float t = std::clamp ((p.x - r.gradientBar.getX()) / std::max (1.0f, r.gradientBar.getWidth()), 0.02f, 0.98f);
                auto stops = fullStops (d);
                // Changes only this local copy, used to find the colour at t; the sketch's own
                // positions stay as they are.
                for (auto& s : stops)
                    s.position = std::clamp (s.position, 0.001f, 0.999f);
                const auto colour = colourAtStops (stops, t);
                d.innerStops.push_back ({ t, colour.getARGB() });
                std::stable_sort (d.innerStops.begin(), d.innerStops.end(), [] (auto& a, auto& b) { return a.position < b.position; });
                // Sorting may have moved the new stop, so its index is looked up again. The loop
                // has no break on purpose: at an occupied position the stable sort puts the new
                // stop after the older one, and the last match wins.
                for (size_t i = 0; i < d.innerStops.size(); ++i)
                    if (std::abs (d.innerStops[i].position - t) <= 1.0e-6f)
                        d.selectedInnerStop = d.draggedInnerStop = (int) i;
                d.useColourB = false;
                h.useDefault() = false;
                setPickerFromColour (d, colour);
                return true;
            }
            // Swatch i stands for colourPairs[i], as with the named swatches on the colour tab.
            // loadPair returns nothing; the comma makes the whole expression true, meaning taken.
            for (size_t i = 0; i < r.quick.size(); ++i)
                if (hit (r.quick[i], p))
                    return loadPair (d, h, colourPairs[i].a, colourPairs[i].b), true;
            return false;
        }

        bool colourTabPress (NoteDesignerState& d, NoteDesignerHost& h, P p)
        {
            auto& r = d.rects;
            for (size_t i = 0; i < r.named.size(); ++i)
                if (hit (r.named[i], p))
                    return loadPair (d, h, colourPairs[i].a, colourPairs[i].b), true;
            auto& entry = h.nameEntry();
            if (hit (r.saveDesign, p))
            {
                // A second press on the save control closes the name field again; opening it
                // starts with an empty name.
                entry = entry.kind == NameEntry::design ? NameEntry {} : NameEntry { NameEntry::design, {} };
                return true;
            }
            if (hit (r.okDesign, p))
            {
                h.saveDesign (entry.text);
                entry = {};
                return true;
            }
            for (size_t i = 0; i < r.designRows.size(); ++i)
            {
                // Deletes are tested before their row, so a button inside the row does not load
                // the design as well. designDeletes is read with the row's index and must be at
                // least as long as designRows.
                if (hit (r.designDeletes[i], p))
                    return h.deleteDesign ((int) i), true;
                if (hit (r.designRows[i], p) && i < h.designs().size())
                {
                    const auto& rec = h.designs()[i];
                    d.colourA = juce::Colour (rec.colA);
                    d.colourB = juce::Colour (rec.colB);
                    d.innerStops.clear();
                    d.selectedInnerStop = -1;
                    // A brush stays solid, so inner stops and the gradient flag are not taken over
                    // in brush mode. Otherwise the stops between the ends are copied: of four,
                    // numbers 1 and 2.
                    if (rec.colStops.size() >= 3 && !d.brushMode)
                        for (size_t k = 1; k + 1 < rec.colStops.size(); ++k)
                            d.innerStops.push_back ({ rec.colStops[k].position, rec.colStops[k].colour });
                    d.gradient = rec.gradient != 0 && !d.brushMode;
                    setPickerForEdited (d);
                    h.useDefault() = false;
                    return true;
                }
            }
            return false;
        }

        bool styleTabPress (NoteDesignerState& d, NoteDesignerHost& h, P p)
        {
            auto& r = d.rects;
            auto& seq = h.sequence();
            const auto* anchor = h.findNote (d.noteId);
            if (hit (r.thicknessHit, p))
            {
                // The track gives the width while thicknessHit takes the press, so a press beyond
                // the track's ends counts as its end. The undo step below also covers the drag
                // that follows.
                const float w = widthFromFraction (fraction (r.thicknessTrack, p.x));
                undoStep (h);
                for (const int id : h.targets())
                    seq.setLineWidth (id, w);
                d.thicknessDrag = true;
                return true;
            }
            if (hit (r.thicknessMode, p))
            {
                undoStep (h);
                // A negative width stands for following the global one. The anchor note decides
                // for all targets: if it follows, they all get the present global width as their
                // own; if it has its own, they all go back to -1.
                const float w = anchor == nullptr || anchor->lineWidth < 0.0f ? h.globalWidth() : -1.0f;
                for (const int id : h.targets())
                    seq.setLineWidth (id, w);
                return true;
            }
            if (hit (r.pointAuto, p))
            {
                undoStep (h);
                for (const int id : h.targets())
                    seq.clearPointColour (id);
                return true;
            }
            if (hit (r.pointCustom, p))
            {
                undoStep (h);
                // Custom starts from the first swatch colour; the swatches below replace it.
                for (const int id : h.targets())
                    seq.setPointColour (id, pointColours[0]);
                return true;
            }
            for (size_t i = 0; i < r.pointSwatches.size(); ++i)
                if (hit (r.pointSwatches[i], p))
                {
                    undoStep (h);
                    for (const int id : h.targets())
                        seq.setPointColour (id, pointColours[i]);
                    return true;
                }
            return false;
        }

        bool expressionTabPress (NoteDesignerState& d, NoteDesignerHost& h, P p, bool right)
        {
            auto& r = d.rects;
            auto& seq = h.sequence();
            const auto* anchor = h.findNote (d.noteId);
            // Source and gradient are set together by setExprColour, so the anchor's present
            // values are read here and passed back for whichever half a press leaves alone. Source
            // 0 is off.
            const int source = anchor != nullptr ? anchor->exprColourMode : 0;
            const int gradientIndex = anchor != nullptr ? anchor->exprGradientMode : 0;
            const auto setSource = [&] (int code, int gradient)
            {
                undoStep (h);
                for (const int id : h.targets())
                    seq.setExprColour (id, code, gradient);
                h.useDefault() = false;
            };
            if (hit (r.exprOff, p))
                return setSource (0, 0), true;
            if (hit (r.exprOn, p))
                return setSource (1, gradientIndex), true;
            for (size_t i = 0; i < r.sources.size(); ++i)
                if (hit (r.sources[i], p))
                    return setSource (sourceCodes[i], gradientIndex), true;
            // The assignment binds tighter than the comma: false is stored in the host's flag and
            // true is returned as taken. These switches write to no note, so they push no undo
            // step.
            if (hit (r.relative, p))
                return h.pitchGlobal() = false, true;
            if (hit (r.global, p))
                return h.pitchGlobal() = true, true;
            if (hit (r.note, p))
                return h.pitchHz() = false, true;
            if (hit (r.hz, p))
                return h.pitchHz() = true, true;
            if (hit (r.rangeLow, p))
                return h.editPitchRangeEnd (0), true;
            if (hit (r.rangeHigh, p))
                return h.editPitchRangeEnd (1), true;
            if (hit (r.ccLane, p))
                return h.showCCLaneMenu(), true;
            const auto& presets = h.presets();
            for (size_t i = 0; i < r.presetTiles.size() && i < presets.size(); ++i)
                if (hit (r.presetTiles[i], p))
                {
                    undoStep (h);
                    // A preset is stored twice on the note, as its index and as a copy of its
                    // stops. The source stays the anchor's, so choosing a preset while the
                    // colouring is off does not turn it on.
                    std::vector<ExprGradientStop> stops;
                    for (const auto& s : presets[i].stops)
                        stops.push_back ({ s.position, s.colour });
                    ModelBatch batch (seq);
                    for (const int id : h.targets())
                    {
                        seq.setExprColour (id, source, (int) i);
                        seq.setExprGradientStops (id, stops);
                    }
                    // The selected index referred to the old list of stops; kept, it would send
                    // the next picker colour to a stop of the new one.
                    d.selectedExprStop = -1;
                    h.useDefault() = false;
                    return true;
                }
            if (hit (r.reset, p))
            {
                undoStep (h);
                ModelBatch batch (seq);
                for (const int id : h.targets())
                {
                    // An empty list takes the notes' own stops away, and gradient index 0 replaces
                    // the chosen one; the source is kept.
                    seq.setExprGradientStops (id, {});
                    seq.setExprColour (id, source, 0);
                }
                d.selectedExprStop = -1;
                return true;
            }
            // A copy to work on: the edits below change it and then write the whole list back to
            // the targets.
            auto stops = workingStops (d, h);
            for (size_t i = 0; i < r.exprStops.size() && i < stops.size(); ++i)
                if (hit (r.exprStops[i], p))
                {
                    if (!right)
                    {
                        undoStep (h); // the drag that may follow writes without one
                        d.selectedExprStop = (int) i;
                        d.exprStopDrag = true;
                        setPickerFromColour (d, juce::Colour (stops[i].colour));
                        return true;
                    }
                    // Two stops are the least that remain. With three, a right press removes one;
                    // after that it is taken but changes nothing.
                    if (stops.size() > 2)
                    {
                        undoStep (h);
                        stops.erase (stops.begin() + (long) i);
                        writeExprStops (h, stops);
                        d.selectedExprStop = -1;
                        h.useDefault() = false;
                    }
                    return true;
                }
            if (!right && hit (r.exprBar, p) && !stops.empty())
            {
                const float t = std::clamp ((p.x - r.exprBar.getX()) / std::max (1.0f, r.exprBar.getWidth()), 0.01f, 0.99f);
                juce::Colour colour = juce::Colours::white;
                if (stops.size() >= 2)
                {
                    // Looks for the stops around t. With stops at 0, 0.4 and 1 and t = 0.55, upper
                    // becomes 2, and f is 0.15 / 0.6 = 0.25, a quarter of the way from the second
                    // colour to the third. Outside the outer stops, f clamps to the nearer colour;
                    // stops at most 0.001 apart give the lower one, which avoids dividing by a
                    // tiny gap.
                    size_t upper = stops.size() - 1;
                    for (size_t k = 1; k < stops.size(); ++k)
                        if (stops[k].position >= t)
                        {
                            upper = k;
                            break;
                        }
                    const auto& lo = stops[upper - 1];
                    const auto& hi = stops[upper];
                    const float gap = hi.position - lo.position;
                    const float f = gap > 0.001f ? std::clamp ((t - lo.position) / gap, 0.0f, 1.0f) : 0.0f;
                    colour = juce::Colour (lo.colour).interpolatedWith (juce::Colour (hi.colour), f);
                }
                undoStep (h);
                stops.push_back ({ t, colour.getARGB() });
                std::stable_sort (stops.begin(), stops.end(), [] (auto& a, auto& b) { return a.position < b.position; });
                writeExprStops (h, stops);
                d.selectedExprStop = stopNear (stops, t, 0.001f);
                h.useDefault() = false;
                return true;
            }
            auto& entry = h.nameEntry();
            if (hit (r.saveGradient, p))
            {
                entry = entry.kind == NameEntry::gradient ? NameEntry {} : NameEntry { NameEntry::gradient, {} };
                return true;
            }
            if (hit (r.okGradient, p))
            {
                h.saveGradient (entry.text, stops);
                entry = {};
                return true;
            }
            for (size_t i = 0; i < r.gradientRows.size(); ++i)
            {
                // Same order as on the colour tab: the delete button before its row, with both
                // lists sharing one index.
                if (hit (r.gradientDeletes[i], p))
                    return h.deleteGradient ((int) i), true;
                if (hit (r.gradientRows[i], p) && i < h.gradients().size())
                {
                    std::vector<ExprGradientStop> saved;
                    for (const auto& s : h.gradients()[i].stops)
                        saved.push_back ({ s.position, s.colour });
                    undoStep (h);
                    // Only the stops change; the source and gradient index of the notes stay.
                    writeExprStops (h, saved);
                    d.selectedExprStop = -1;
                    return true;
                }
            }
            return false;
        }
    } // namespace

    std::vector<ExprGradientStop> workingStops (const NoteDesignerState& d, NoteDesignerHost& h)
    {
        // The stops of the one note the panel was opened for stand for all targets: edits start
        // from this list and are written to every one.
        return workingExprStops (h.findNote (d.noteId), &h.presets());
    }

    // Sends the picker's colour to whatever is selected, in this order: the expression stop on tab
    // 2, an inner stop, colour B, colour A. The first goes straight into the notes, the others
    // into the sketch. It runs on every move of a drag, so the undo step is left to the press.
    void applyPickerColour (NoteDesignerState& d, NoteDesignerHost& h)
    {
        h.useDefault() = false;
        const auto c = pickerColour (d);
        if (d.tab == 2 && d.selectedExprStop >= 0 && !d.brushMode)
        {
            auto stops = workingStops (d, h);
            if (d.selectedExprStop < (int) stops.size())
            {
                stops[(size_t) d.selectedExprStop].colour = c.getARGB();
                writeExprStops (h, stops);
                h.resync();
            }
            return;
        }
        if (d.selectedInnerStop >= 0 && d.selectedInnerStop < (int) d.innerStops.size())
            d.innerStops[(size_t) d.selectedInnerStop].colour = c.getARGB();
        else if (d.useColourB)
            d.colourB = c;
        else
            d.colourA = c;
    }

    // Loads the sketch from the note. If the note is not found, the previous colours stay, but the
    // selection and drags are still reset. With single false, the Default flag and the scroll
    // position are kept.
    void openForNote (NoteDesignerState& d, NoteDesignerHost& h, int noteId, bool single, juce::Colour accent, float& scroll)
    {
        d.noteId = noteId;
        d.brushMode = false;
        if (const auto* n = h.findNote (noteId))
        {
            if (n->customColours)
            {
                d.colourA = juce::Colour (n->colourA);
                d.colourB = juce::Colour (n->colourB);
                // Equal ends can still be a gradient, for example red, blue, red, so three or more
                // stops count as well.
                d.gradient = n->colourA != n->colourB || n->colourStops.size() >= 3;
            }
            else
            {
                d.colourA = accent;
                // Colour B is prepared as a darker accent, about 77% of each channel, for when the
                // gradient is switched on; 0.5 becomes about 0.385.
                d.colourB = juce::Colour::fromFloatRGBA (accent.getFloatRed() * 0.7692308f, accent.getFloatGreen() * 0.7692308f,
                                                         accent.getFloatBlue() * 0.7692308f, accent.getFloatAlpha());
                d.gradient = false;
            }
            d.innerStops.clear();
            if (n->customColours && n->colourStops.size() >= 3)
                d.innerStops.assign (n->colourStops.begin() + 1, n->colourStops.end() - 1);
            if (single)
                h.useDefault() = n->designDefault;
        }
        d.selectedInnerStop = -1;
        if (single)
            scroll = 0.0f;
        setPickerFromColour (d, d.colourA);
        d.useColourB = false;
        d.endDrags();
        h.repaint();
    }

    void openForBrush (NoteDesignerState& d, NoteDesignerHost& h, juce::Colour colour, float& scroll)
    {
        // Saves only on entry. Opening again while already in brush mode would otherwise overwrite
        // the saved values with the brush's own, Default off and tab 0, and close would restore
        // those.
        if (!d.brushMode)
        {
            d.savedUseDefault = h.useDefault();
            d.savedTab = d.tab;
        }
        d.colourA = d.colourB = colour;
        setPickerFromColour (d, colour);
        d.brushMode = true;
        h.useDefault() = false;
        d.noteId = -1;
        d.tab = 0;
        d.gradient = false;
        d.innerStops.clear();
        d.selectedInnerStop = -1;
        d.useColourB = false;
        if (h.nameEntry().kind == NameEntry::design || h.nameEntry().kind == NameEntry::gradient)
            h.nameEntry() = {};
        d.selectedExprStop = -1;
        scroll = 0.0f;
        d.endDrags();
        h.repaint();
    }

    // Cancel, Apply and a press outside the panel all end here. Unapplied colours are not written,
    // but style and expression edits are already in the notes and stay.
    void close (NoteDesignerState& d, NoteDesignerHost& h)
    {
        d.noteId = -1;
        if (d.brushMode)
        {
            h.useDefault() = d.savedUseDefault;
            d.tab = d.savedTab;
            d.brushMode = false;
        }
        d.endDrags();
        h.close();
    }

    void press (NoteDesignerState& d, NoteDesignerHost& h, juce::Point<float> p, bool right, float& scroll)
    {
        auto& r = d.rects;
        if (!hit (r.panel, p))
        {
            // Outside the panel, an edge of the pitch band comes first: a nonzero value starts its
            // drag and keeps the panel open.
            if (const int edge = h.bandEdgeAt (p); edge != 0)
            {
                d.bandEdgeDrag = edge;
                return;
            }
            close (d, h);
            return;
        }
        const auto done = [&h] { h.resync(), h.repaint(); };
        if (!right && hit (r.useDefault, p))
            return useDefaultPress (d, h), done();
        if (!right && hit (r.setDefault, p))
            return setAsDefaultPress (d, h), h.repaint();
        if (!right && hit (r.header, p))
        {
            d.headerDrag = true;
            // Keeps the distance between pointer and offset, so the panel does not jump. With
            // offset 10 and a press at x 200 the anchor is 190; moving to 230 gives offset 40, the
            // 30 px moved.
            d.dragAnchor = p - d.offset;
            return;
        }
        for (int i = 0; i < 3; ++i)
            if (!right && hit (r.tabs[(size_t) i], p))
            {
                d.tab = i;
                // Without a selected expression stop, the picker goes back to editing the sketch.
                d.selectedExprStop = -1;
                scroll = 0.0f;
                return h.repaint();
            }
        // The first edit takes the notes out of Default, and the same press then goes on to do its
        // own work below.
        if (h.useDefault() && !d.brushMode && overEditingControl (d, p))
        {
            undoStep (h);
            makeCustom (d, h);
        }
        // The picker goes first, and the tab's handler runs only if it took nothing. Brush mode
        // has only the colour controls, whatever d.tab says, and the style tab ignores right
        // presses.
        const bool taken = pickerPress (d, h, p, right)
                           || (d.tab == 0 || d.brushMode ? colourTabPress (d, h, p)
                               : d.tab == 1           ? (!right && styleTabPress (d, h, p))
                                                      : expressionTabPress (d, h, p, right));
        if (taken)
            return done();
        if (!right && hit (r.cancel, p))
            return close (d, h);
        if (!right && hit (r.apply, p))
            return applyPress (d, h);
        h.repaint();
    }

    // Continues the drag that press started and returns true while one is under way. The branches
    // write without undo steps, since press pushed the step where notes are changed.
    bool drag (NoteDesignerState& d, NoteDesignerHost& h, juce::Point<float> p, bool ctrl)
    {
        auto& r = d.rects;
        if (d.headerDrag)
        {
            d.offset = p - d.dragAnchor;
            h.repaint();
            return true;
        }
        if (d.draggedInnerStop >= 0 && d.draggedInnerStop < (int) d.innerStops.size() && !r.gradientBar.isEmpty())
        {
            const auto i = (size_t) d.draggedInnerStop;
            // A stop stays 0.01 away from its neighbours: between 0.3 and 0.6 it can move from
            // 0.31 to 0.59. The list is not sorted again, so the dragged index stays valid.
            const float lower = i == 0 ? 0.01f : d.innerStops[i - 1].position + 0.01f;
            const float upper = i + 1 >= d.innerStops.size() ? 0.99f : d.innerStops[i + 1].position - 0.01f;
            const float t = (p.x - r.gradientBar.getX()) / std::max (1.0f, r.gradientBar.getWidth());
            // std::clamp needs its lower bound not to exceed the upper one; with neighbours less
            // than 0.02 apart the stop is set to lower.
            d.innerStops[i].position = std::clamp (t, lower, std::max (lower, upper));
            h.repaint();
            return true;
        }
        if (d.svDrag || d.hueDrag)
        {
            if (d.svDrag)
            {
                setPickerFromSquare (d, r.square, p);
            }
            else
                d.hue = std::clamp ((p.y - r.hueBar.getY()) / std::max (1.0f, r.hueBar.getHeight()), 0.0f, 1.0f);
            applyPickerColour (d, h);
            h.repaint();
            return true;
        }
        if (d.thicknessDrag)
        {
            const float w = widthFromFraction (fraction (r.thicknessTrack, p.x));
            {
                // The inner braces end the batch before resync runs.
                ModelBatch batch (h.sequence());
                for (const int id : h.targets())
                    h.sequence().setLineWidth (id, w);
            }
            h.resync();
            h.repaint();
            return true;
        }
        if (d.exprStopDrag && d.selectedExprStop >= 0 && !r.exprBar.isEmpty())
        {
            // Read afresh on every move, so each one builds on what the last has written.
            auto stops = workingStops (d, h);
            if (d.selectedExprStop >= (int) stops.size())
                return true;
            const float t = fraction (r.exprBar, p.x);
            auto& moved = stops[(size_t) d.selectedExprStop];
            moved.position = t;
            // Copied before sorting: moved refers to a place in the vector, which may hold another
            // stop afterwards.
            const auto colour = moved.colour;
            std::stable_sort (stops.begin(), stops.end(), [] (auto& a, auto& b) { return a.position < b.position; });
            // An expression stop may pass its neighbours, so the selection follows it by position
            // and colour. Dragging stop 1 of 0, 0.3, 0.6, 1 to 0.7 gives 0, 0.6, 0.7, 1 and makes
            // the selection 2.
            for (size_t i = 0; i < stops.size(); ++i)
                if (std::abs (stops[i].position - t) <= 0.001f && stops[i].colour == colour)
                    d.selectedExprStop = (int) i;
            writeExprStops (h, stops);
            h.resync();
            h.repaint();
            return true;
        }
        if (d.bandEdgeDrag != 0)
        {
            h.dragBandEdge (d.bandEdgeDrag, p, ctrl);
            h.repaint();
            return true;
        }
        return false;
    }

    // Nothing is left to save here, as each move has already written its result.
    void release (NoteDesignerState& d) { d.endDrags(); }
} // namespace quillotone::designer

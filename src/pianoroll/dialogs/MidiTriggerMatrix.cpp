// The trigger dialog's MOD MATRIX: routes from what the player moves live onto playback parameters,
// painted under the cue list, edited in place in the processor's route list and published through
// onChanged; and the controller learn, armed here and answered by the audio thread.
#include "pianoroll/dialogs/MidiTriggerDialog.h"
#include "pianoroll/dialogs/TriggerDialogMarks.h"

#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{
    using namespace triggermarks;

    namespace
    {
        using C = juce::Colour;
        using R = juce::Rectangle<float>;

        // The ids fall into separate ranges so applySourceMenu can turn a result back into a value
        // by subtraction. The first three note items must stay consecutive because they map to
        // sources 1 to 3, cue ids run from 60 to 79, and controller ids from 100 to 227. Zero
        // stays unused because JUCE returns it for a dismissed menu. The target menu borrows
        // ccBase as well.
        enum SourceMenuIds
        {
            sourceLearn = 1,
            noteBendItem = 10, pressureItem = 11, slideItem = 12, velocityItem = 13,
            pitchWheelItem = 20, modWheelItem = 21, expressionItem = 22,
            globalItem = 50, followItem = 51, cueBase = 60, ccBase = 100
        };

        // Controller names by number (below 75 only).
        juce::String controllerName (int cc)
        {
            // These cases match the numbers listed under "More CCs..." in buildSourceMenu one for
            // one. A number added there without a case here would show as "CC 20 (CC20)".
            switch (cc)
            {
                case 1: return "Mod Wheel";
                case 2: return "Breath";
                case 7: return "Volume";
                case 10: return "Pan";
                case 11: return "Expression";
                case 64: return "Sustain";
                case 71: return "Resonance";
                case 74: return "Timbre";
                default: return "CC " + juce::String (cc);
            }
        }

        void text (juce::Graphics& g, const juce::String& t, R r, juce::Justification j = juce::Justification::centred)
        {
            // The last argument makes JUCE end text that is too wide with an ellipsis.
            g.drawText (t, r, j, true);
        }

        // A downward caret after a cell's text.
        void drawCaret (juce::Graphics& g, float x, float cy, float s, C colour)
        {
            // The box is 6 by 4 units and centred on cy, so callers pass the middle of their cell.
            // True asks for the same open shape as the expanded matrix header.
            drawDisclosure (g, R (x, cy - 2.0f * s, 6.0f * s, 4.0f * s), true, colour);
        }
    } // namespace

    //==============================================================================================
    TriggerModRoute MidiTriggerDialog::makeNewRoute()
    {
        // A new route listens to velocity and drives nothing until a target is picked. The
        // controller numbers are only starting values, shown once source 5 or target 4 is chosen.
        // A boundCue of -1 goes with every binding except 1. The range of -12 to 12 lasts until a
        // target other than None is picked, which replaces it.
        TriggerModRoute r;
        r.enabled = 1;
        r.source = 6;
        r.sourceController = 1;
        r.target = 0;
        r.targetController = 1;
        r.overrideValue = 0;
        r.anchor = 0.5;
        r.binding = 0;
        r.boundCue = -1;
        r.curve = TriggerModRoute::defaultCurve();
        r.outMin = -12.0;
        r.outMax = 12.0;
        return r;
    }

    juce::String MidiTriggerDialog::formatRouteSource (const TriggerModRoute& r)
    {
        // Binding 2 (follow the trigger) and binding 1 (one fixed cue) get different marks, and a
        // global route gets none. The marks are not ASCII, so they go through fromUTF8, and
        // paintRouteRow draws the result with drawTextWithMarks instead of the plain text helper.
        juce::String prefix;
        if (r.binding == 2)
            prefix = juce::String::fromUTF8 ("\xe2\x97\x86 ");
        else if (r.binding == 1)
            prefix = juce::String::fromUTF8 ("\xe2\x97\x87 ");
        // These source codes are also spelled out in getLiveSourceValue, buildSourceMenu,
        // applySourceMenu and the input names in openCurveEditor, so a new code has to be added in
        // all of them. Code 5 is the one that needs sourceController as well.
        switch (r.source)
        {
            case 1: return prefix + "Note Bend";
            case 2: return prefix + "Pressure";
            case 3: return prefix + "Slide (CC74)";
            case 4: return prefix + "Pitch Wheel";
            case 5: return prefix + "CC " + juce::String (r.sourceController);
            case 6: return prefix + "Velocity";
            default: return prefix + "Select...";
        }
    }

    juce::String MidiTriggerDialog::formatRouteTarget (const TriggerModRoute& r)
    {
        // Target codes, shared with resetRouteOutputRange, buildTargetMenu, applyTargetMenu and
        // the output names in openCurveEditor. Code 4 is the one that needs targetController.
        switch (r.target)
        {
            case 1: return "Pitch";
            case 2: return "Pressure";
            case 3: return "Slide";
            case 4: return "CC" + juce::String (r.targetController);
            case 5: return "Velocity";
            default: return "None";
        }
    }

    void MidiTriggerDialog::resetRouteOutputRange (TriggerModRoute& r)
    {
        // The output range is held in the target's own unit: semitones for pitch, 0 to 127 for the
        // 7-bit targets, and 0 to 1 otherwise. Numbers set for one unit mean nothing in another,
        // so picking a target overwrites whatever range the curve editor had stored.
        if (r.target == 1)
            r.outMin = -12.0, r.outMax = 12.0;
        else if (r.target >= 2 && r.target <= 5)
            r.outMin = 0.0, r.outMax = 127.0;
        else
            r.outMin = 0.0, r.outMax = 1.0;
    }

    double MidiTriggerDialog::getLiveSourceValue (int index) const
    {
        // Scales the route's current input to 0..1, the x axis of its curve. Bends are 14-bit and
        // divide by 16383, so a centred wheel at 8192 gives about 0.5; the others are 7-bit, so 64
        // gives about 0.504. A bad index gives 0, which also covers the curve editor asking while
        // curveRoute is -1.
        if (processor == nullptr)
            return 0.0;
        const auto& list = processor->getTriggerModRoutes();
        if (index < 0 || index >= (int)list.size())
            return 0.0;
        const auto& r = list[(size_t)index];
        const auto& live = processor->getTriggerBlock().playback;
        switch (r.source)
        {
            case 1: return live.getLiveBend() / 16383.0;
            case 2: return live.getLivePressure() / 127.0;
            case 3: return live.getLiveSlide() / 127.0;
            case 4: return live.getLiveChannelOneBend() / 16383.0;
            case 5: return live.getLiveController (r.sourceController) / 127.0;
            case 6: return live.getLastTriggerVelocity() / 127.0;
            default: return 0.0;
        }
    }

    //==============================================================================================
    void MidiTriggerDialog::paintMatrix (juce::Graphics& g, float s, float top)
    {
        // Painting also lays out the mouse targets: each rectangle drawn here is stored in hits,
        // and pressMatrix tests against those. The row vectors are appended to and not cleared
        // here, so they must be empty on entry for entry i to belong to route i.
        const float W = (float)getWidth(), H = (float)getHeight(), L = 14.0f * s, listW = W - 28.0f * s;
        const C accent (PianoColors::accent());
        juce::Path panel;
        // Only the two top corners are rounded; the bottom edge stays square.
        panel.addRoundedRectangle (0.0f, top, W, H - top, 5.0f, 5.0f, true, true, false, false);
        g.setGradientFill (juce::ColourGradient (C (0xF5050910u), 0.0f, top, C (0xF5080C16u), 0.0f, H, false));
        g.fillPath (panel);
        g.setColour (C (0xFF1E293Bu));
        g.fillRect (R (0.0f, top + 4.0f * s, W, 1.0f));

        const bool open = isMatrixOpen();
        // Stored before the test for an open matrix, because the header has to take clicks while
        // the matrix is collapsed in order to open it again.
        hits.matrixHeader = { L, top + 6.0f * s, listW, 18.0f * s };
        const C headerColour (hits.matrixHeader.contains (hover) ? 0xFFCBD5E1u : 0xFF94A3B8u);
        const auto h = hits.matrixHeader;
        drawDisclosure (g, R (h.getX() + 1.0f * s, h.getCentreY() - 3.5f * s, 7.0f * s, 7.0f * s), open, headerColour);
        g.setFont (juraSemiBoldFont (11.0f));
        g.setColour (headerColour);
        text (g, "MOD MATRIX", h.withTrimmedLeft (14.0f * s), juce::Justification::centredLeft);
        g.setColour (C (0xFF475569u));
        g.setFont (juraMediumFont (10.0f));
        text (g, "All Triggers", hits.matrixHeader, juce::Justification::centredRight);
        if (!open)
            return;

        auto& list = routes();
        // A full list only greys the button out. Its hit box is still stored, and addRoute itself
        // refuses the extra route.
        const bool full = list.size() >= (size_t)maxRoutes;
        const R add (L, h.getBottom() + 4.0f * s, listW, 18.0f * s);
        hits.addRoute = add;
        const bool addHovered = !full && add.contains (hover);
        g.setColour (C (full ? 0xFF0A0D14u : addHovered ? 0xFF1A2334u : 0xFF141A26u));
        g.fillRoundedRectangle (add, 3.0f * s);
        g.setColour (full ? C (0xFF1E293Bu) : addHovered ? accent.withAlpha (0.6f) : C (0xFF33405Au));
        g.drawRoundedRectangle (add.reduced (0.5f), 3.0f * s, 1.0f);
        g.setColour (full ? C (0xFF334155u) : addHovered ? accent : C (0xFF94A3B8u));
        g.setFont (juraSemiBoldFont (10.5f));
        text (g, "+ Add Route", add);

        // The list grows with its rows up to 130 units and scrolls beyond that. At scale 1, three
        // routes need 102 and all fit, while five need 170, show 130 and can scroll by 40.
        const float rowH = 34.0f * s;
        const float contentH = (float)list.size() * rowH;
        const float visible = std::min (contentH, 130.0f * s);
        // Clamped on every paint, so an offset left over from a longer list is pulled back once
        // routes are removed, and becomes 0 when everything fits.
        routeScroll = juce::jlimit (0.0f, std::max (0.0f, contentH - 130.0f * s), routeScroll);
        const R band (L, add.getBottom() + 4.0f * s, listW, visible);
        {
            // Limits drawing to the band so that half-scrolled rows do not spill over the button
            // or the panel edge. The saved state restores the clip at the end of this block,
            // before the scroll bar is drawn.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (band.toNearestInt());
            for (size_t i = 0; i < list.size(); ++i)
            {
                const R row (L, band.getY() + rowH * (float)i - routeScroll, listW, rowH);
                if (row.getBottom() <= band.getY() || row.getY() >= band.getBottom())
                {
                    // A row scrolled out of view still adds one empty rectangle to each of the
                    // seven vectors that paintRouteRow fills. Without them the visible rows would
                    // be stored under the wrong index, and a click would edit another route.
                    // pressMatrix skips the empty ones.
                    for (auto* l : { &hits.routeRows, &hits.routeSource, &hits.routeTarget, &hits.routeCurve,
                                     &hits.routeMode, &hits.routeAnchor, &hits.routeRemove })
                        l->push_back ({});
                    continue;
                }
                paintRouteRow (g, list[i], (int)i, row, s);
            }
        }
        if (contentH > 130.0f * s)
        {
            // The thumb takes the same share of the bar as the band does of the content. With 170
            // units of content and 130 visible it is about 99 long, leaving about 31 of travel, so
            // a scroll of 20 out of 40 puts it halfway. The enclosing test keeps contentH -
            // visible above zero.
            const float thumb = visible / contentH * visible;
            const float y = band.getY() + (routeScroll / (contentH - visible)) * (visible - thumb);
            g.setColour (C (0xFF475569u).withAlpha (0.7f));
            g.fillRoundedRectangle (R (band.getRight() - 3.0f * s, y, 3.0f * s, thumb), 1.5f);
        }
    }

    void MidiTriggerDialog::paintRouteRow (juce::Graphics& g, TriggerModRoute& r, int index, R row, float s)
    {
        const C accent (PianoColors::accent());
        const C green (0xFF22C55Eu);
        const bool enabled = r.enabled != 0;
        // A route stored without a curve gets the default one here, which is why r is not const:
        // the list entry itself is filled in before its curve is drawn.
        if (r.curve.empty())
            r.curve = TriggerModRoute::defaultCurve();
        // From here on, every path must push exactly one rectangle to each of the seven row
        // vectors, an empty one where a control is not shown, to keep them in step with the route
        // index.
        hits.routeRows.push_back (row);
        const float y = row.getY() + 3.0f * s, cellH = 28.0f * s;
        const auto cellBox = [&] (R cell)
        {
            const bool hovered = cell.contains (hover);
            g.setColour (C (hovered ? 0xFF1E293Bu : 0xFF141A26u));
            g.fillRoundedRectangle (cell, 3.0f * s);
            g.setColour (hovered ? accent.withAlpha (0.6f) : C (0xFF33405Au));
            g.drawRoundedRectangle (cell.reduced (0.5f), 3.0f * s, 1.0f);
        };

        float x = row.getX();
        // The cells run from left to right, with x carrying the next free position. At scale 1 the
        // fixed cells and gaps use 382 units, and the anchor slider gets what remains before the
        // remove cross.
        const R source (x, y, 168.0f * s, cellH);
        hits.routeSource.push_back (source);
        cellBox (source);
        g.setFont (juraMediumFont (10.5f));
        const C sourceColour = enabled ? C (0xFFFFFFFFu) : C (0xFF64748Bu);
        g.setColour (sourceColour);
        const auto sourceText = formatRouteSource (r);
        drawTextWithMarks (g, sourceText, g.getCurrentFont(), sourceColour, source.withTrimmedLeft (8.0f * s).withTrimmedRight (14.0f * s),
                           juce::Justification::centredLeft);
        drawCaret (g, source.getRight() - 12.0f * s, source.getCentreY(), s, sourceColour);
        x = source.getRight();

        g.setColour (C (0xFF475569u));
        g.drawArrow (juce::Line<float> (x + 5.0f * s, source.getCentreY(), x + 15.0f * s, source.getCentreY()), 1.0f,
                     4.0f * s, 4.0f * s);
        x += 20.0f * s;

        const R target (x, y, 90.0f * s, cellH);
        hits.routeTarget.push_back (target);
        cellBox (target);
        const C targetColour = enabled ? accent : C (0xFF64748Bu);
        g.setColour (targetColour);
        text (g, formatRouteTarget (r), target.withTrimmedRight (10.0f * s));
        drawCaret (g, target.getRight() - 12.0f * s, target.getCentreY(), s, targetColour);
        x = target.getRight() + 6.0f * s;

        const R curve (x, row.getY() + 4.0f * s, 38.0f * s, 26.0f * s);
        hits.routeCurve.push_back (curve);
        g.setColour (C (curve.contains (hover) ? 0xFF1A2030u : 0xFF0A0E16u));
        g.fillRoundedRectangle (curve, 2.0f * s);
        g.setColour (C (0xFF334155u));
        g.drawRoundedRectangle (curve.reduced (0.5f), 2.0f * s, 1.0f);
        if (r.curve.size() >= 2)
        {
            const auto inner = curve.reduced (2.0f * s);
            juce::Path line;
            // Takes about one sample per pixel column and never fewer than two. At scale 1 the
            // inner width is 34, giving 34 steps and 35 points.
            const int columns = std::max (2, (int)inner.getWidth());
            for (int c = 0; c <= columns; ++c)
            {
                const double t = (double)c / columns;
                const double v = juce::jlimit (0.0, 1.0, evaluateBezierCurve (r.curve, t));
                const float px = inner.getX() + (float)t * inner.getWidth();
                // Screen y grows downwards, so the value is subtracted from the bottom edge to
                // make 1 the top of the cell.
                const float py = inner.getBottom() - (float)v * inner.getHeight();
                if (c == 0)
                    line.startNewSubPath (px, py);
                else
                    line.lineTo (px, py);
            }
            g.setColour (enabled ? accent : C (0xFF64748Bu));
            g.strokePath (line, juce::PathStrokeType (1.2f));
            if (enabled && processor != nullptr)
            {
                // The dot sits on the curve at the live input: x is the source value and y the
                // curve's answer to it. It shows the curve's 0..1 output, before outMin and outMax
                // come in.
                const double in = juce::jlimit (0.0, 1.0, getLiveSourceValue (index));
                const double out = juce::jlimit (0.0, 1.0, evaluateBezierCurve (r.curve, in));
                const float d = 6.0f * s;
                g.setColour (green);
                g.fillEllipse (inner.getX() + (float)in * inner.getWidth() - d / 2.0f,
                               inner.getBottom() - (float)out * inner.getHeight() - d / 2.0f, d, d);
            }
        }
        x = curve.getRight() + 6.0f * s;

        // One rectangle holds both halves. pressMatrix splits it at the centre, so the two halves
        // must stay equally wide, with "Ovr" on the left.
        const R pair (x, row.getCentreY() - 12.0f * s, 42.0f * s, 24.0f * s);
        hits.routeMode.push_back (pair);
        const bool ovr = r.overrideValue != 0;
        const auto half = [&] (R part, bool lit, C colour, const char* label, bool leftSide)
        {
            // Only the outer corners of each half are rounded, so the two read as one joined
            // switch.
            juce::Path p;
            p.addRoundedRectangle (part.getX(), part.getY(), part.getWidth(), part.getHeight(), 4.0f * s, 4.0f * s,
                                   leftSide, !leftSide, leftSide, !leftSide);
            g.setColour (lit ? colour.withAlpha (0.18f) : C (0xFF0E1220u));
            g.fillPath (p);
            g.setColour (lit ? colour.withAlpha (0.7f) : C (0xFF334155u));
            g.strokePath (p, juce::PathStrokeType (1.0f));
            g.setColour (lit ? colour : C (0xFF64748Bu));
            g.setFont (juraSemiBoldFont (9.5f));
            text (g, label, part);
        };
        half (pair.withWidth (21.0f * s), ovr, accent, "Ovr", true);
        half (pair.withTrimmedLeft (21.0f * s), !ovr, green, "Add", false);
        x = pair.getRight() + 6.0f * s;
        g.setColour (C (0xFF1E293Bu));
        g.fillRect (R (x, row.getY() + 8.0f * s, 1.0f, row.getHeight() - 16.0f * s));
        x += 6.0f * s;

        const R remove (row.getRight() - 20.0f * s, y, 20.0f * s, cellH);
        // This is the space left between the divider and the cross. A row 460 units wide at scale
        // 1 leaves 54, so the slider gets its full 52; a row of 424 leaves 18, which is not more
        // than the cross's 20, so no slider is drawn. Override mode hides it at any width.
        const float room = remove.getX() - x - 4.0f * s;
        if (!ovr && room > remove.getWidth())
        {
            const R slider (x, row.getCentreY() - 7.0f * s, std::min (room, 52.0f * s), 14.0f * s);
            hits.routeAnchor.push_back (slider);
            const R track = slider.withSizeKeepingCentre (slider.getWidth(), 5.0f * s);
            g.setColour (C (0xFF1A2030u));
            g.fillRoundedRectangle (track, 2.5f);
            // The stored anchor is clamped for drawing only, which keeps the fill and the knob on
            // the track.
            const float a = (float)juce::jlimit (0.0, 1.0, r.anchor);
            g.setColour (green.withAlpha (0.45f));
            g.fillRoundedRectangle (track.withWidth (track.getWidth() * a), 2.5f);
            g.setColour (C (0xFF334155u));
            // The ticks mark the three positions that a shift-press snaps to in setAnchorAt.
            // Taking one pixel off the width keeps the last tick inside the track.
            for (const float t : { 0.0f, 0.5f, 1.0f })
                g.fillRect (R (track.getX() + t * (track.getWidth() - 1.0f), slider.getY(), 1.0f, 3.0f * s));
            g.setColour (green);
            g.fillEllipse (track.getX() + a * track.getWidth() - 4.0f * s, slider.getCentreY() - 4.0f * s, 8.0f * s, 8.0f * s);
        }
        else
            hits.routeAnchor.push_back ({});

        hits.routeRemove.push_back (remove);
        drawCross (g, remove, C (remove.contains (hover) ? 0xFFEF4444u : 0xFF475569u), 7.0f * s);
    }

    //==============================================================================================
    void MidiTriggerDialog::addRoute()
    {
        // The limit is checked here because the button stays clickable when the list is full. The
        // size is updated before edited() because the extra row can make the matrix taller.
        auto& list = routes();
        if (list.size() >= (size_t)maxRoutes)
            return;
        list.push_back (makeNewRoute());
        updateSize();
        edited();
    }

    void MidiTriggerDialog::removeRoute (int index)
    {
        auto& list = routes();
        if (index < 0 || index >= (int)list.size())
            return;
        // Later routes move down by one, so the two remembered indexes have to follow: with route
        // 3 learning, removing route 1 makes it route 2. Removing the remembered route itself
        // gives -1. An open curve editor then stays up, but onCurveChanged ignores its changes.
        list.erase (list.begin() + index);
        if (learningRoute == index)
            learningRoute = -1;
        else if (learningRoute > index)
            --learningRoute;
        if (curveRoute == index)
            curveRoute = -1;
        else if (curveRoute > index)
            --curveRoute;
        updateSize();
        edited();
    }

    void MidiTriggerDialog::setAnchorAt (int index, float x, bool snap)
    {
        auto& list = routes();
        if (index < 0 || index >= (int)list.size() || index >= (int)hits.routeAnchor.size())
            return;
        // The position is measured against the slider rectangle from the last paint. An empty one
        // means the row was out of view or showed no slider, and returning here also avoids
        // dividing by a zero width.
        const auto slider = hits.routeAnchor[(size_t)index];
        if (slider.isEmpty())
            return;
        // Clamping lets the pointer run past either end of the slider. For a slider at x 100 and
        // 52 wide, a pointer at 126 gives 0.5. Snapping sends 0.2 to 0, 0.6 to 0.5 and 0.8 to 1,
        // while exactly 0.25 or 0.75 goes to the middle.
        double f = juce::jlimit (0.0, 1.0, (double)((x - slider.getX()) / slider.getWidth()));
        if (snap)
            f = f < 0.25 ? 0.0 : f > 0.75 ? 1.0 : 0.5;
        list[(size_t)index].anchor = f;
        edited();
    }

    juce::PopupMenu MidiTriggerDialog::buildSourceMenu (int index) const
    {
        juce::PopupMenu menu;
        // Without a processor the menu reflects the dialog's own list. An index outside the list
        // gives an empty menu.
        const auto& list = processor != nullptr ? processor->getTriggerModRoutes() : ownRoutes;
        if (index < 0 || index >= (int)list.size())
            return menu;
        const auto& r = list[(size_t)index];
        // The learn item is a toggle: while a learn is armed it is ticked and reads "Cancel
        // Learn", whichever route the menu was opened for.
        const bool learning = processor != nullptr && processor->getTriggerBlock().playback.isRouteLearnArmed();
        menu.addItem (sourceLearn, learning ? "Cancel Learn" : "Learn...", processor != nullptr, learning);
        menu.addSeparator();
        juce::PopupMenu binding;
        binding.addItem (globalItem, "Global (all voices)", true, r.binding == 0);
        binding.addItem (followItem, "Follow Trigger (per-cue)", true, r.binding == 2);
        if (processor != nullptr && !processor->getTriggerCues().empty())
        {
            juce::PopupMenu bound;
            const auto& cueList = processor->getTriggerCues();
            // The item id carries the cue's index. applySourceMenu accepts twenty ids from
            // cueBase, so raising maxTriggerCues above 20 would mean widening that test too, and
            // the ids must stay below ccBase. An unnamed cue at index 2 is listed as "Trigger 3".
            for (int i = 0; i < (int)cueList.size() && i < maxTriggerCues; ++i)
            {
                const auto& name = cueList[(size_t)i].name;
                bound.addItem (cueBase + i, name.isEmpty() ? "Trigger " + juce::String (i + 1) : name, true,
                               r.binding == 1 && r.boundCue == i);
            }
            binding.addSubMenu ("Cue-Bound", bound);
        }
        menu.addSubMenu ("Binding", binding);
        menu.addSeparator();
        menu.addItem (velocityItem, "Velocity (trigger key)", true, r.source == 6);
        juce::PopupMenu mpe;
        mpe.addItem (noteBendItem, "Note Bend", true, r.source == 1);
        mpe.addItem (pressureItem, "Pressure (Aftertouch)", true, r.source == 2);
        mpe.addItem (slideItem, "Slide (CC74)", true, r.source == 3);
        menu.addSubMenu ("MPE", mpe);
        juce::PopupMenu controller;
        controller.addItem (pitchWheelItem, "Pitch Wheel", true, r.source == 4);
        controller.addItem (modWheelItem, "Mod Wheel (CC1)", true, r.source == 5 && r.sourceController == 1);
        controller.addItem (expressionItem, "Expression (CC11)", true, r.source == 5 && r.sourceController == 11);
        juce::PopupMenu more;
        // Controllers 1 and 11 can be reached here and through their own items above. Both ways
        // store the same source and number, so both items are ticked together.
        for (const int n : { 1, 2, 7, 10, 11, 64, 71, 74 })
            more.addItem (ccBase + n, controllerName (n) + " (CC" + juce::String (n) + ")", true,
                          r.source == 5 && r.sourceController == n);
        controller.addSubMenu ("More CCs...", more);
        menu.addSubMenu ("Controller", controller);
        return menu;
    }

    void MidiTriggerDialog::applySourceMenu (int index, int result)
    {
        auto& list = routes();
        // The index was captured when the menu opened and the list may have changed since, so it
        // is checked again before use.
        if (index < 0 || index >= (int)list.size())
            return;
        auto& r = list[(size_t)index];
        if (result == sourceLearn)
        {
            if (processor == nullptr)
                return;
            // Asks for the opposite of the current state. A true result is taken to mean that a
            // learn was already armed, so this pick cancelled it and no route is waiting;
            // otherwise this route is remembered for collectLearnedController. The route itself
            // has not changed yet, so a repaint is enough and edited() is skipped.
            const bool was = processor->getTriggerBlock().playback.armRouteLearn (
                !processor->getTriggerBlock().playback.isRouteLearnArmed());
            learningRoute = was ? -1 : index;
            repaint();
            return;
        }
        // Binding and source are independent: each pick changes one and leaves the other alone.
        // For example, 62 binds to cue 2, 11 selects source 2, and 174 selects source 5 with
        // controller 74. A dismissed menu gives 0, which matches no branch and returns without
        // reporting an edit.
        if (result == globalItem)
            r.binding = 0, r.boundCue = -1;
        else if (result == followItem)
            r.binding = 2, r.boundCue = -1;
        else if (result >= cueBase && result < cueBase + 20)
            r.binding = 1, r.boundCue = result - cueBase;
        else if (result >= noteBendItem && result <= slideItem)
            r.source = result - noteBendItem + 1;
        else if (result == velocityItem)
            r.source = 6;
        else if (result == pitchWheelItem)
            r.source = 4;
        else if (result == modWheelItem || result == expressionItem)
            r.source = 5, r.sourceController = result == modWheelItem ? 1 : 11;
        else if (result >= ccBase && result <= ccBase + 127)
            r.source = 5, r.sourceController = result - ccBase;
        else
            return;
        edited();
    }

    juce::PopupMenu MidiTriggerDialog::buildTargetMenu (int index) const
    {
        juce::PopupMenu menu;
        const auto& list = processor != nullptr ? processor->getTriggerModRoutes() : ownRoutes;
        if (index < 0 || index >= (int)list.size())
            return menu;
        const auto& r = list[(size_t)index];
        // Ids here are the target code plus one, keeping 0 free for a dismissed menu. Id 5 is left
        // out because target 4 is chosen through the controller ids, which also carry the number.
        menu.addItem (1, "None", true, r.target == 0);
        menu.addSeparator();
        menu.addItem (2, "Pitch", true, r.target == 1);
        menu.addItem (3, "Pressure", true, r.target == 2);
        menu.addItem (4, "Slide (CC74)", true, r.target == 3);
        menu.addItem (6, "Velocity", true, r.target == 5);
        menu.addSeparator();
        juce::PopupMenu cc;
        const std::pair<int, const char*> named[] = { { 1, "Mod Wheel" }, { 7, "Volume" }, { 10, "Pan" }, { 11, "Expression" },
                                                      { 71, "Resonance" }, { 74, "Brightness" }, { 91, "Reverb" }, { 93, "Chorus" } };
        // The named entries use the same ids as their twins under "All CCs...", so either one
        // selects the same target and both show the tick.
        for (const auto& [n, name] : named)
            cc.addItem (ccBase + n, "CC" + juce::String (n) + " " + name, true, r.target == 4 && r.targetController == n);
        cc.addSeparator();
        juce::PopupMenu all;
        for (int n = 0; n <= 127; ++n)
            all.addItem (ccBase + n, "CC" + juce::String (n), true, r.target == 4 && r.targetController == n);
        cc.addSubMenu ("All CCs...", all);
        menu.addSubMenu ("CC", cc);
        return menu;
    }

    void MidiTriggerDialog::applyTargetMenu (int index, int result)
    {
        auto& list = routes();
        if (index < 0 || index >= (int)list.size())
            return;
        auto& r = list[(size_t)index];
        // Undoes the plus one of the menu ids: 3 becomes target 2 with a range of 0 to 127, and
        // 191 becomes target 4 with controller 91. Choosing None leaves the range untouched, and
        // the curve is kept in every case.
        if (result == 1)
            r.target = 0;
        else if (result >= 2 && result <= 4)
            r.target = result - 1, resetRouteOutputRange (r);
        else if (result == 6)
            r.target = 5, resetRouteOutputRange (r);
        else if (result >= ccBase && result <= ccBase + 127)
            r.target = 4, r.targetController = result - ccBase, r.outMin = 0.0, r.outMax = 127.0;
        else
            return;
        edited();
    }

    void MidiTriggerDialog::collectLearnedController()
    {
        if (processor == nullptr)
            return;
        int cc = 0;
        // Picks up what the audio thread learned. A negative kind means there is nothing to
        // collect; any other value is stored directly as the route's source code, with cc used for
        // kind 5 only.
        const int kind = processor->getTriggerBlock().playback.takeLearnedSource (cc);
        if (kind < 0)
            return;
        auto& list = routes();
        // The result goes to the route whose menu armed the learn. If that index is -1 or no
        // longer in the list, a new route is appended with the learned source in place of
        // velocity, and with a full list the result is dropped.
        if (learningRoute >= 0 && learningRoute < (int)list.size())
        {
            auto& r = list[(size_t)learningRoute];
            r.source = kind;
            if (kind == 5)
                r.sourceController = cc;
        }
        else if (list.size() < (size_t)maxRoutes)
        {
            auto r = makeNewRoute();
            r.source = kind;
            if (kind == 5)
                r.sourceController = cc;
            list.push_back (r);
        }
        learningRoute = -1;
        edited();
    }

    //==============================================================================================
    void MidiTriggerDialog::openCurveEditor (int index)
    {
        auto& list = routes();
        if (index < 0 || index >= (int)list.size())
            return;
        // Has to come before curveRoute is set, because closing resets it to -1. Closing restores
        // nothing itself, so edits already made through an earlier editor stay in their route.
        closeCurveEditor();
        auto& r = list[(size_t)index];
        if (r.curve.empty())
            r.curve = TriggerModRoute::defaultCurve();
        curveEditor = std::make_unique<ModCurveEditor>();
        curveRoute = index;
        auto& editor = *curveEditor;
        editor.loadRoute (r, r.target);
        // Indexed by source code. Slot 5 is blank because controllers get a name built from their
        // number instead. The output names below are indexed by target code in the same way.
        const char* const inputs[] = { "Input", "MPE Note Bend", "Pressure", "Slide (CC74)", "Pitch Wheel", "", "Velocity" };
        editor.inputName = r.source == 5 ? "CC " + juce::String (r.sourceController)
                                         : juce::String (r.source >= 1 && r.source <= 6 ? inputs[r.source] : "Input");
        const char* const outputs[] = { "Output", "Pitch (st)", "Pressure", "Slide", "Output", "Velocity" };
        editor.outputName = r.target >= 1 && r.target <= 5 ? outputs[r.target] : "Output";
        editor.anchorInput = r.anchor;
        editor.overrideMode = r.overrideValue != 0;
        // Reads curveRoute at each call instead of capturing the index, so the live value still
        // follows the right route after removeRoute has shifted it.
        editor.liveInputValue = [this] { return getLiveSourceValue (curveRoute); };

        // Copies, not references: the editor overwrites the route while the user drags, and these
        // are what Cancel puts back.
        const auto keptCurve = r.curve;
        const double keptMin = r.outMin, keptMax = r.outMax;
        // Each change goes straight into the route and is published, so the player hears the curve
        // while shaping it. The index is checked first because the route may have been removed
        // while the editor was open.
        editor.onCurveChanged = [this]
        {
            auto& l = routes();
            if (curveEditor == nullptr || curveRoute < 0 || curveRoute >= (int)l.size())
                return;
            auto& route = l[(size_t)curveRoute];
            route.curve = curveEditor->canvas.points;
            route.outMin = curveEditor->outputMin;
            route.outMax = curveEditor->outputMax;
            edited();
        };
        // The route already holds every change by now, so Apply has nothing left to store.
        editor.onApply = [this]
        {
            closeCurveEditor();
            repaint();
        };
        editor.onCancel = [this, keptCurve, keptMin, keptMax]
        {
            auto& l = routes();
            // Worked out before closing, which resets curveRoute to -1. If the route is gone there
            // is nothing to restore and no edit to report.
            const bool valid = curveRoute >= 0 && curveRoute < (int)l.size();
            if (valid)
            {
                auto& route = l[(size_t)curveRoute];
                route.curve = keptCurve;
                route.outMin = keptMin;
                route.outMax = keptMax;
            }
            closeCurveEditor();
            if (valid)
                edited();
        };

        const float s = currentUiScaleFactor();
        editor.setSize (juce::roundToInt (370.0f * s), juce::roundToInt (410.0f * s));
        // JUCE clips a child to its parent, so the editor is placed in the dialog's parent where
        // there is one, and can then extend beyond the dialog. Adding it does not transfer
        // ownership; curveEditor still holds it.
        auto* parent = getParentComponent() != nullptr ? getParentComponent() : static_cast<juce::Component*> (this);
        parent->addAndMakeVisible (editor);
        editor.setCentrePosition (parent->getLocalBounds().getCentre());
        editor.toFront (false);
    }

    void MidiTriggerDialog::closeCurveEditor()
    {
        // Deleting a JUCE component also takes it out of its parent, so no separate removal is
        // needed. Calling this with no editor open does nothing harmful.
        curveRoute = -1;
        curveEditor.reset();
    }

    bool MidiTriggerDialog::pressMatrix (const juce::MouseEvent& e, juce::Point<float> p)
    {
        // Returns true when the press was used here. The header comes first because it must work
        // while the matrix is collapsed; without a processor there is nowhere to keep the expanded
        // state, so the click is used up with no effect.
        if (hits.matrixHeader.contains (p))
        {
            if (processor == nullptr)
                return true;
            processor->setTriggerModMatrixExpanded (!processor->isTriggerModMatrixExpanded());
            updateSize();
            repaint();
            return true;
        }
        if (processor == nullptr || !isMatrixOpen())
            return false;
        if (hits.addRoute.contains (p))
        {
            addRoute();
            return true;
        }
        // Rejects rows missing from a vector as well as the empty rectangles left for hidden rows
        // and sliders.
        const auto inRow = [&] (const std::vector<R>& l, size_t i) { return i < l.size() && !l[i].isEmpty() && l[i].contains (p); };
        for (size_t i = 0; i < hits.routeRows.size(); ++i)
        {
            // The menu callbacks capture this number and not a reference to the route, since the
            // list can change while a menu is open. Only one control is handled per press: the
            // loop returns straight after it, so it never goes on to rows whose index a removal
            // has just shifted. A press between cells moves on to the next row and finally returns
            // false.
            const int index = (int)i;
            if (inRow (hits.routeRemove, i))
                removeRoute (index);
            else if (inRow (hits.routeSource, i))
                openMenu (buildSourceMenu (index), [this, index] (int r) { applySourceMenu (index, r); });
            else if (inRow (hits.routeTarget, i))
                openMenu (buildTargetMenu (index), [this, index] (int r) { applyTargetMenu (index, r); });
            else if (inRow (hits.routeCurve, i))
                openCurveEditor (index);
            else if (inRow (hits.routeMode, i))
            {
                auto& list = routes();
                if (index < (int)list.size())
                {
                    // The left half means override and the right half add, as painted. For a
                    // switch at x 334 and 42 wide the centre is 355, so a press at 350 selects
                    // override.
                    list[i].overrideValue = p.x < hits.routeMode[i].getCentreX() ? 1 : 0;
                    edited();
                }
            }
            else if (inRow (hits.routeAnchor, i))
            {
                // Remembers which route's slider was grabbed. The press itself already moves the
                // anchor to the pointer, and holding shift snaps it to an end or the middle.
                anchorDragRoute = index;
                setAnchorAt (index, p.x, e.mods.isShiftDown());
            }
            else
                continue;
            return true;
        }
        return false;
    }
} // namespace quillotone

/*
 * Turns a wheel event into one action on the roll or on a panel over it. handleWheel walks a table
 * of tests and runs the first row that applies, so a row's place decides who gets an event that
 * several could take. The handler returns an Outcome with a name and whether to repaint. The zoom
 * rows and handleMagnify share two functions that hold the point under the pointer still, and a
 * flag in the mouse state keeps a zoom's momentum from turning into scrolling.
 */
#include "pianoroll/mouse/Wheel.h"
#include "pianoroll/panels/MidiRecordPanel.h"

#include "ui/UiScale.h"
#include "pianoroll/keys/NoteKeys.h"
#include "pianoroll/keys/UnisonPreview.h"
#include "pianoroll/panels/DesignPress.h"
#include "pianoroll/panels/PreferencesPanel.h"

#include <algorithm>
#include <cmath>

namespace quillotone::wheel
{
    Event Event::from (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
    {
        Event out;
        out.x = (float) e.getPosition().x;
        out.y = (float) e.getPosition().y;
        out.dx = w.deltaX;
        out.dy = w.deltaY;
        out.smooth = w.isSmooth;
        out.inertial = w.isInertial;
        out.shift = e.mods.isShiftDown();
        // Command counts as Ctrl, so the Ctrl rows answer to either key.
        out.ctrl = e.mods.isCtrlDown() || e.mods.isCommandDown();
        out.alt = e.mods.isAltDown();
        return out;
    }

    void zoomHorizontalAround (RollView& v, float x, float factor, const std::function<int()>& canvasLength)
    {
        // A canvas not measured yet is measured first, since its length divides and scales
        // everything below.
        if (v.canvasLengthBeats < 1)
            v.canvasLengthBeats = std::max (1, canvasLength());
        const int canvas = v.canvasLengthBeats;
        const float gridWidth = (float) (v.width - v.keyColumnWidth);
        const float fraction = std::clamp ((x - (float) v.keyColumnWidth) / std::max (gridWidth, 1.0f), 0.0f, 1.0f);
        // The beat under the pointer, taken before the zoom changes. With an 800 px grid, 32 beats
        // at zoom 2 (50 px a beat), scrollX 4 and the pointer 400 px in, it is 12. Doubling the
        // zoom leaves 8 beats visible, and 12 - 0.5 * 8 puts scrollX at 8, so beat 12 stays under
        // the pointer.
        const double anchor = (double) (x - (float) v.keyColumnWidth) / ((double) gridWidth / ((double) canvas / v.zoomX)) + v.scrollX;
        const float maxZoom = (float) std::max (canvas, 128);
        float z = v.zoomX * factor;
        // Zoom 1 shows the whole canvas. From 128 beats up the limit equals the canvas length, so
        // the closest view shows one beat.
        z = z < 1.0f ? 1.0f : std::min (z, maxZoom);
        v.zoomX = z;
        v.scrollX = (float) (anchor - fraction * (double) canvas / z);

        // Measured again only after the new zoom and scroll are in the view, in case the length
        // depends on them.
        const int newCanvas = canvasLength();
        if (!v.autoExpandTimeline && newCanvas != canvas && canvas > 0)
        {
            // Zoom is relative to the canvas, so a new length needs a new zoom to keep the same
            // beats visible: going from 32 to 64 beats, zoom 4 becomes 8 and 8 beats still show.
            // The scroll is worked out again because the limits may have changed that zoom.
            float z2 = (float) newCanvas * z / (float) canvas;
            z2 = z2 < 1.0f ? 1.0f : std::min (z2, maxZoom);
            v.canvasLengthBeats = newCanvas;
            v.zoomX = z2;
            v.scrollX = (float) (anchor - fraction * (double) newCanvas / z2);
        }

        const float visible = (float) v.canvasLengthBeats / v.zoomX;
        // With the view before bar one allowed, a quarter of the visible span may lie left of beat
        // 0: 2 beats when 8 are visible.
        const float lower = v.viewBeforeBarOne ? -(visible * 0.25f) : 0.0f;
        v.scrollX = v.scrollX < lower ? lower : std::min (std::max ({(float) canvas - visible, 0.0f, lower}), v.scrollX);
    }

    void zoomVerticalAround (RollView& v, float y, float factor)
    {
        // The pointer's distance from the top in rows as they are at zoom 1, where 128 rows fill
        // the area. Dividing by the zoom gives rows at that zoom, so the same offset serves before
        // and after the change.
        const double offset = (double) (y - (float) v.noteAreaTop) / std::max (v.height - v.noteAreaTop, 1) * 128.0;
        const double anchorRow = offset / v.zoomY + v.scrollY;
        // The limits run from 256 visible rows down to about 3.
        v.zoomY = std::clamp (v.zoomY * factor, 0.5f, 42.0f);
        const float rows = 128.0f / v.zoomY;
        float lower = -(rows * 0.25f);
        float upper = (float) v.getRowCount() - rows + rows * 0.25f;
        // When more than twice the existing rows would fit, the limits cross, and std::clamp
        // requires them in order. Their midpoint centres the rows: with 100 rows and 256 visible,
        // -64 and -92 both become -78, leaving 78 blank rows on each side.
        if (lower > upper)
            lower = upper = (lower + upper) * 0.5f;
        v.scrollY = std::clamp ((float) (anchorRow - offset / v.zoomY), lower, upper);
    }

    namespace
    {
        bool tiny (float d) { return std::abs (d) < 0.001f; }

        // Past the end the view creeps on at a quarter of the asked distance; the canvas catches up
        // when it is next measured.
        void scrollHorizontallyTo (RollView& v, float proposed)
        {
            const float visible = v.getVisibleBeats();
            const float maxX = std::max (0.0f, (float) v.canvasLengthBeats - visible);
            // Only movement further right is slowed; moving back goes through the ordinary clamp.
            // With maxX 16 and scrollX 14, a request for 20 starts from 16 and lands on 17.
            if (proposed > maxX && proposed > v.scrollX)
            {
                const float base = std::max (maxX, v.scrollX);
                v.scrollX = base + 0.25f * (proposed - base);
            }
            else
                v.scrollX = v.clampHorizontalScroll (proposed, maxX);
        }

        // The wheel speed setting applies to notched wheels only; smooth input gets 1.
        float speedOf (const Target& t, const Event& e) { return e.smooth ? 1.0f : t.wheelSpeed; }

        // Wheel units become scroll units: an accelerating curve on a trackpad.
        float amountOf (const Target& t, const Event& e, float d)
        {
            if (!e.smooth)
                return d * speedOf (t, e);
            // The curve is (15a + 1) * a, with the sign put back: 0.1 gives 0.25 and 0.2 gives
            // 0.8, so a swipe twice as fast scrolls more than three times as far.
            const float a = std::abs (d);
            return t.trackpadSpeed * (d > 0.0f ? 1.0f : -1.0f) * (15.0f * a + 1.0f) * a;
        }

        using Test = bool (*) (Target&, const Event&);
        using Run = Outcome (*) (Target&, const Event&);
        // The array position sets the priority, not number: handleWheel reads only applies and
        // run. A run may rely on what its own test has established, such as a pointer not being
        // null.
        struct Row
        {
            int number;
            const char* name;
            Test applies; // null: the row's feature comes with its overlay or tool; never applies
            Run run;
        };

        Outcome done (const char* name, bool repaint = true) { return {name, repaint}; }

        // 1.
        bool bothTiny (Target&, const Event& e) { return tiny (e.dx) && tiny (e.dy); }
        Outcome nothing (Target&, const Event&) { return done ("tiny", false); }

        bool inside (juce::Rectangle<float> r, const Event& e)
        {
            return r.getWidth() > 0.0f && r.getHeight() > 0.0f && r.contains (e.x, e.y);
        }

        // 2. Detuned Unison: the wheel over its rail or panel (or during the first pull) counts voices.
        bool unisonOverlay (Target& t, const Event& e)
        {
            const auto& u = t.keys.unison;
            return u.active && (u.pulling || inside (u.railRect, e) || inside (u.panelRect, e));
        }
        Outcome unisonVoices (Target& t, const Event& e)
        {
            // A sideways event over the rail or panel is still taken, so the roll does not scroll
            // beneath it.
            if (tiny (e.dy))
                return done ("unison", false);
            auto& u = t.keys.unison;
            // One voice per event, however large dy is, kept between 2 and 9. The count has to be
            // set before the rebuild that uses it.
            u.voices = std::clamp (u.voices + (e.dy > 0.0f ? 1 : -1), 2, 9);
            KeyTarget keys { t.roll, t.mouse, t.keys };
            rebuildUnisonPreview (keys);
            t.mouse.hint = "Detune  " + juce::String (u.spread, 2) + " st  |  " + juce::String (u.voices) + " voices";
            return done ("unison", false); // the rebuild repaints
        }

        // 3. The shortcuts overlay scrolls 80 px a wheel unit, within its list.
        bool helpOverlay (Target& t, const Event& e) { return t.keys.overlay.open && !tiny (e.dy); }
        Outcome helpScroll (Target& t, const Event& e)
        {
            wheelShortcutOverlay (t.keys.overlay, e.dy);
            return done ("helpOverlay");
        }

        // 8. The preferences panel scrolls wherever the pointer is.
        bool preferencesOpen (Target& t, const Event&) { return t.roll.panels.preferencesOpen; }
        Outcome preferencesScroll (Target& t, const Event& e)
        {
            // At the end of its travel the panel reports no movement, which saves a repaint while
            // the event is still taken.
            const bool moved = prefs::wheel (t.roll.panels, e.dy, currentUiScaleFactor());
            return done ("preferences", moved);
        }

        // 4. The scan panel's LAYERS list steps a row at a time once it holds more than four.
        bool scanLayerList (Target& t, const Event& e)
        {
            return inside (t.roll.panels.scanPanel.layerList, e) && t.scanLayerCount > 4 && !tiny (e.dy);
        }
        Outcome scanLayerStep (Target& t, const Event& e)
        {
            auto& first = t.roll.panels.scanPanel.layerListFirstRow;
            // Wheel up moves towards the first layer. Four rows show at once, so with 7 layers the
            // first row runs from 0 to 3. The test has already required more than four, which
            // keeps the upper limit above the lower.
            first = std::clamp (first + (e.dy > 0.0f ? -1 : 1), 0, t.scanLayerCount - 4);
            return done ("scanLayerList");
        }

        // 5. Over the scan panel its content scrolls; the roll under it does not.
        bool scanPanel (Target& t, const Event& e) { return t.overScanPanel && t.overScanPanel (e.x, e.y); }
        Outcome scanPanelScroll (Target& t, const Event& e)
        {
            // Without a scroll callback the event is still taken, just with no repaint.
            const bool moved = t.scrollScanPanel && t.scrollScanPanel (e.x, e.y, e.dy);
            return done ("scanPanel", moved);
        }

        // 6. The note design picker's body.
        bool noteDesignBody (Target& t, const Event& e)
        {
            // The dy test lets a purely sideways swipe fall on to the later rows; the other panel
            // tests that check dy do the same.
            return t.roll.panels.colourPickerOpen && !tiny (e.dy) && inside (t.roll.panels.noteDesign.body, e);
        }
        Outcome noteDesignScroll (Target& t, const Event& e)
        {
            auto& d = t.roll.panels.noteDesign;
            d.scroll = std::clamp (d.scroll - t.uiScale * 60.0f * e.dy, 0.0f, d.maxScroll);
            return done ("noteDesign");
        }

        // 9. Playback Settings: the shared card scroll.
        bool playbackSettingsOpen (Target& t, const Event& e) { return t.roll.panels.playbackSettingsOpen && !tiny (e.dy); }
        Outcome playbackSettingsScroll (Target& t, const Event& e)
        {
            auto& offset = t.roll.panels.modalScroll.offset;
            // Wheel up has a positive dy, so it lowers the offset and stops at 0.
            offset = std::max (0.0f, offset - 60.0f * e.dy);
            return done ("playbackSettings");
        }

        // 10. The Recording card taller than the roll scrolls as a whole, so its lower rows and Done
        // stay within reach.
        bool recordingCardOverflows (Target& t, const Event& e)
        {
            const auto& p = t.roll.panels;
            // The scroll record is shared between cards, so its owner is checked before its
            // overflow flag is believed. When the card fits, the event passes to the rows below.
            return p.midiSettingsOpen && !tiny (e.dy) && p.modalScroll.owner == midirecord::panelIndex && p.modalScroll.overflows;
        }
        Outcome recordingCardScroll (Target& t, const Event& e)
        {
            auto& offset = t.roll.panels.modalScroll.offset;
            offset = std::max (0.0f, offset - 60.0f * e.dy);
            return done ("recordingCard");
        }

        // 10. Tuning Snap: a card taller than the roll scrolls as a whole outside its list; the list
        // scrolls everywhere else on the card.
        bool tuningSnapPanel (Target& t, const Event& e)
        {
            return t.roll.panels.tuningPanelOpen && !tiny (e.dy) && inside (t.roll.panels.tuningSnapPanel, e);
        }
        Outcome tuningSnapScroll (Target& t, const Event& e)
        {
            auto& p = t.roll.panels;
            // The card moves only if it overflows and the pointer is off the list. A card that
            // fits sends the wheel to the list even from outside it.
            auto& target = p.modalScroll.overflows && !inside (p.tuningList, e) ? p.modalScroll.offset : p.tuningListScroll;
            target = std::max (0.0f, target - 60.0f * e.dy);
            return done ("tuningSnap");
        }

        // 7. The design panel scrolls its tab wherever the pointer is.
        bool designOpen (Target& t, const Event&) { return t.roll.panels.designModalOpen; }
        Outcome designScroll (Target& t, const Event& e)
        {
            designpanel::wheel (t.roll.panels, e.dy);
            // Sideways events are taken here too, but only vertical ones ask for a repaint.
            return done ("themePanel", !tiny (e.dy));
        }

        // 11. Any other modal panel swallows the wheel.
        bool modalOpen (Target& t, const Event&) { return t.roll.panels.anyModalOpen(); }
        Outcome swallow (Target&, const Event&) { return done ("modal", false); }

        // 14. The expression panel's tab row, across by the larger delta.
        bool expressionTabs (Target& t, const Event& e)
        {
            // The null test has to come first. expressionTabScroll dereferences the pointer
            // without a test of its own and relies on this one.
            return t.expression != nullptr && t.roll.state.expressionPanelOpen && t.expression->laneTabMaxScroll > 0.5f
                   && inside (t.expression->laneTabStripRect, e);
        }
        Outcome expressionTabScroll (Target& t, const Event& e)
        {
            auto& p = *t.expression;
            const float delta = std::abs (e.dx) > std::abs (e.dy) ? e.dx : e.dy;
            // A positive delta scrolls back towards the first tab, by 90 scaled px per wheel unit.
            p.tabScroll = std::clamp (p.tabScroll - t.uiScale * 90.0f * delta, 0.0f, p.laneTabMaxScroll);
            return done ("expressionPanel");
        }

        // 15. The Perform tool's wheel value while it records a lane.
        bool performValue (Target& t, const Event& e)
        {
            return t.roll.state.performCapturing && t.roll.state.currentTool == 6 && t.keys.performWheelTarget != 0
                   && !tiny (e.dy);
        }
        Outcome performWheel (Target& t, const Event& e)
        {
            // Each wheel unit moves the value by 0.15, so going from 0 to 1 takes about 6.7 units.
            t.keys.performWheelValue = std::clamp (t.keys.performWheelValue + 0.15 * e.dy, 0.0, 1.0);
            return done ("performValue");
        }

        // 13. The Stamp tool's pattern list.
        bool stampPatternList (Target& t, const Event& e)
        {
            const auto& w = t.mouse.stampWheel;
            return t.roll.state.currentTool == 5 && w.panelPage == 1 && inside (w.patternListRect, e) && !tiny (e.dy);
        }
        Outcome stampPatternScroll (Target& t, const Event& e)
        {
            auto& w = t.mouse.stampWheel;
            // The two factors multiply to 60, so the list moves 60 scaled px per wheel unit.
            w.patternListScroll = std::max (0.0f, w.patternListScroll - t.uiScale * 128.0f * e.dy * 0.46875f);
            return done ("stampPatternList");
        }

        // 16. The wheel's value: dy, or with Shift the larger delta (dx only when strictly larger).
        float stampValue (const Event& e) { return e.shift && std::abs (e.dx) > std::abs (e.dy) ? e.dx : e.dy; }

        // 17. The Stamp tool steps its chord unless Alt zooms.
        bool stampChords (Target& t, const Event& e)
        {
            // Without Shift a sideways swipe has no stamp value and goes on to scroll the roll.
            // Ctrl is not tested, so with this tool and chords present a Ctrl wheel arrives here
            // and not at the time zoom.
            return t.chords != nullptr && t.roll.state.currentTool == 5 && !tiny (stampValue (e)) && !e.alt;
        }
        Outcome stampStep (Target& t, const Event& e) { return stepStampChord (t, e, stampValue (e)); }

        // 18. Ctrl: horizontal zoom about the pointer; a swipe across zooms by -dx.
        bool ctrlHeld (Target&, const Event& e) { return e.ctrl; }
        Outcome zoomTime (Target& t, const Event& e)
        {
            // Momentum events are taken but do nothing, so the zoom stops when the fingers lift.
            if (e.inertial)
                return done ("zoomTime", false);
            const float delta = std::abs (e.dy) > std::abs (e.dx) ? e.dy : -e.dx;
            if (tiny (delta))
                return done ("zoomTime", false);
            // Stays set after Ctrl is released, so plainScroll can tell the zoom's remaining
            // momentum from a fresh scroll.
            t.mouse.wheelZoomActive = true;
            const float k = e.smooth ? 0.9f : 0.3f * t.wheelSpeed;
            // The exponential makes equal turns up and down cancel out. A notch of 1 at speed 1
            // zooms by about 1.35, and no single event goes beyond halving or doubling.
            zoomHorizontalAround (t.roll.view, e.x, std::clamp (std::exp (k * delta), 0.5f, 2.0f), t.canvasLength);
            return done ("zoomTime");
        }

        // 19. Alt: vertical zoom about the pointer.
        bool altHeld (Target&, const Event& e) { return e.alt; }
        Outcome zoomRows (Target& t, const Event& e)
        {
            if (e.inertial)
                return done ("zoomRows", false);
            const float delta = std::abs (e.dy) > std::abs (e.dx) ? e.dy : -e.dx;
            if (tiny (delta))
                return done ("zoomRows", false);
            // The same flag as in zoomTime: either zoom's momentum is held back from the plain
            // scroll.
            t.mouse.wheelZoomActive = true;
            const float k = e.smooth ? 1.0f : 0.3f * t.wheelSpeed;
            zoomVerticalAround (t.roll.view, e.y, std::clamp (std::exp (k * delta), 0.5f, 2.0f));
            return done ("zoomRows");
        }

        // 20. Shift (not with the Stamp tool): across the beats by the larger delta.
        bool shiftHeld (Target& t, const Event& e) { return e.shift && t.roll.state.currentTool != 5; }
        Outcome scrollAcross (Target& t, const Event& e)
        {
            const float v = std::abs (e.dx) > std::abs (e.dy) ? e.dx : e.dy;
            auto& view = t.roll.view;
            // Uses speedOf and not amountOf, so a trackpad moves in proportion here, without the
            // accelerating curve. With 16 beats visible, one unit at speed 1 moves 1.28 beats.
            scrollHorizontallyTo (view, view.scrollX - view.getVisibleBeats() * 0.08f * speedOf (t, e) * v);
            return done ("shiftScroll");
        }

        // 21. Plain scroll; a zoom's momentum tail is dropped until a plain, non-inertial event.
        Outcome plainScroll (Target& t, const Event& e)
        {
            // This has to be tested before the flag is cleared: momentum that arrives after the
            // modifier is released would otherwise scroll the roll.
            if (e.inertial && t.mouse.wheelZoomActive)
                return done ("scroll", false);
            if (!e.inertial)
                t.mouse.wheelZoomActive = false;
            auto& view = t.roll.view;
            // Both axes are handled in turn, so a diagonal swipe moves the view both ways in one
            // event.
            if (!tiny (e.dx))
                scrollHorizontallyTo (view, view.scrollX - view.getVisibleBeats() * 0.06f * amountOf (t, e, e.dx));
            if (!tiny (e.dy))
            {
                // A step covers a share of the visible rows, so it shrinks as the view zooms in:
                // with 40 rows showing, one wheel unit at speed 1 moves 4 rows.
                const float f = tiny (e.dx) ? 0.1f : 0.12f;
                view.scrollY = view.clampVerticalScroll (view.scrollY - view.getVisibleRows() * f * amountOf (t, e, e.dy));
            }
            return done ("scroll");
        }
        bool always (Target&, const Event&) { return true; }

        // The order is behaviour. The LAYERS list stands before the scan panel, the panels that
        // scroll stand before the modal row that would swallow their events, and the Stamp chords
        // before the Ctrl zoom. The plain scroll accepts every event, so a row placed after it
        // would never run.
        const Row rows[] = {
            {1, "tiny", bothTiny, nothing},
            {2, "unison", unisonOverlay, unisonVoices},
            {3, "helpOverlay", helpOverlay, helpScroll},
            {4, "scanLayerList", scanLayerList, scanLayerStep},
            {5, "scanPanel", scanPanel, scanPanelScroll},
            {6, "noteDesign", noteDesignBody, noteDesignScroll},
            {7, "themePanel", designOpen, designScroll},
            {8, "preferences", preferencesOpen, preferencesScroll},
            {9, "playbackSettings", playbackSettingsOpen, playbackSettingsScroll},
            {10, "recordingCard", recordingCardOverflows, recordingCardScroll},
            {10, "tuningSnap", tuningSnapPanel, tuningSnapScroll},
            {11, "modal", modalOpen, swallow},
            {13, "stampPatternList", stampPatternList, stampPatternScroll},
            {14, "expressionPanel", expressionTabs, expressionTabScroll},
            {15, "performValue", performValue, performWheel},
            {17, "stampChords", stampChords, stampStep},
            {18, "zoomTime", ctrlHeld, zoomTime},
            {19, "zoomRows", altHeld, zoomRows},
            {20, "shiftScroll", shiftHeld, scrollAcross},
            {21, "scroll", always, plainScroll},
        };
    } // namespace

    Outcome handleWheel (Target& t, const Event& e)
    {
        for (const auto& row : rows)
            if (row.applies != nullptr && row.applies (t, e))
                return row.run (t, e);
        return {};
    }

    void handleMagnify (Target& t, float x, float y, float scale)
    {
        // Written as a negated test so that NaN is turned away along with zero and negative
        // scales; any of these would spoil the zoom and scroll values.
        if (!(scale > 0.0f))
            return;
        // A pinch zooms both axes by the same factor, each about the pointer, and does not pass
        // through the table, so no panel test applies to it here.
        zoomHorizontalAround (t.roll.view, x, scale, t.canvasLength);
        zoomVerticalAround (t.roll.view, y, scale);
    }
} // namespace quillotone::wheel

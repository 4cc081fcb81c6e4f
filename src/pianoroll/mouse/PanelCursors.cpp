/*
 * Answers pointer moves over the panels drawn above the grid by choosing a cursor, and in places a
 * status line or a repaint. Each function first checks that its panel or button is present, then
 * tests the pointer against recorded rectangles or asks the panel's own hit test. Returning true
 * claims the move, while false lets the hover walk go on to what lies beneath. Where rectangles
 * overlap, the order of the tests decides which cursor wins.
 */
#include "pianoroll/mouse/PanelCursors.h"

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/panels/ExportModal.h"
#include "pianoroll/panels/NoteDesignerState.h"
#include "pianoroll/stamps/PatternBrowser.h"
#include "pianoroll/stamps/PatternLibrary.h"
#include "pianoroll/stamps/SaveStampForm.h"
#include "pianoroll/stamps/StampPanel.h"
#include "pianoroll/stamps/StampTool.h"
#include "ui/StandardCursors.h"

#include <initializer_list>

namespace quillotone::panelcursors
{
    using hoverchain::cursor;
    using hoverchain::Event;
    using hoverchain::holds;
    using hoverchain::Target;
    using C = juce::MouseCursor;

    namespace
    {
        // A template, so that the fixed list of single controls and the picker's own rectangle
        // collections share one test. An empty collection holds nothing and gives false.
        template <typename Rects>
        bool anyHolds (const Rects& rects, juce::Point<float> p)
        {
            for (const auto& r : rects)
                if (holds (r, p))
                    return true;
            return false;
        }

        // Collects the picker's controls that show the hand. A new control needs its rectangle
        // added here, or the pointer keeps the plain arrow over it. The square, hue bar and header
        // stay out because notePicker gives them other cursors.
        bool overDesignerControl (const DesignerRects& r, juce::Point<float> p)
        {
            // Everything the picker's presses take, its square, hue bar and header aside.
            const std::initializer_list<juce::Rectangle<float>> singles {
                r.useDefault, r.setDefault, r.solid, r.gradient, r.gradientBar, r.saveDesign, r.okDesign, r.thicknessHit,
                r.thicknessMode, r.pointAuto, r.pointCustom, r.exprOff, r.exprOn, r.relative, r.global, r.rangeLow,
                r.rangeHigh, r.note, r.hz, r.ccLane, r.reset, r.exprBar, r.saveGradient, r.okGradient, r.cancel, r.apply};
            if (anyHolds (singles, p) || anyHolds (r.tabs, p) || anyHolds (r.quick, p) || anyHolds (r.named, p)
                || anyHolds (r.pointSwatches, p) || anyHolds (r.sources, p))
                return true;
            for (const auto* list : {&r.designStops, &r.designRows, &r.designDeletes, &r.presetTiles, &r.exprStops, &r.gradientRows,
                                     &r.gradientDeletes})
                if (anyHolds (*list, p))
                    return true;
            return false;
        }
    } // namespace

    bool exportPanel (Target& t, const Event& e)
    {
        auto& p = t.ctx.panels;
        if (!p.exportModalOpen)
            return false;
        using namespace exportmodal;
        const auto& zones = t.ctx.zones;
        const auto area = controlRect (zones, body);
        // Its rows and buttons light under the pointer: the panel repaints on every move.
        hoverchain::repaint (t, area.expanded (4.0f));
        // The drag card counts only on tab 0. The flag is stored before the area test below, so a
        // move that leaves the panel clears it too.
        const bool overCard = p.exportModalTab == 0 && holds (controlRect (zones, dragArea), e.p);
        p.exportDragHover = overCard;
        // Outside its area the open panel still claims the move, so nothing beneath it gets to set
        // a cursor.
        if (!holds (area, e.p))
            return true;
        bool clickable = false;
        // The zone for the panel's whole body is skipped, since it would make every spot inside
        // count as clickable. The remaining zones must belong to this panel, by region and index,
        // before their rectangles are tested.
        for (const auto& z : zones.all())
            clickable = clickable || (z.region == HitRegion::panel && z.index == panelIndex && z.sub != body && holds (z.rect, e.p));
        // The card is asked first, so the dragging hand wins even where a clickable zone covers
        // the same spot.
        cursor (t, overCard ? C::DraggingHandCursor : clickable ? C::PointingHandCursor : C::NormalCursor);
        return true;
    }

    bool notePicker (Target& t, const Event& e)
    {
        if (!t.ctx.panels.colourPickerOpen)
            return false;
        const auto& d = t.roll.getMenus().design;
        const auto& r = d.rects;
        // Inside the panel the move is always claimed, even over bare background, so the band edge
        // test below never runs for a point the picker covers.
        if (holds (r.panel, e.p))
        {
            // The header's buttons before the header strip they sit on.
            if (d.headerDrag)
                cursor (t, C::DraggingHandCursor);
            else if (holds (r.square, e.p) || holds (r.hueBar, e.p))
                cursor (t, C::CrosshairCursor);
            else if (overDesignerControl (r, e.p))
                cursor (t, C::PointingHandCursor);
            else
                cursor (t, holds (r.header, e.p) ? C::DraggingHandCursor : C::NormalCursor);
            hoverchain::repaint (t);
            return true;
        }
        // A band edge drag in progress counts as being on the edge wherever the pointer is, so the
        // resize cursor does not flicker when the pointer runs ahead of the edge. With no drag,
        // the edge is tested only while the band is shown.
        const bool onEdge = d.bandEdgeDrag != 0 || (t.ctx.state.pitchColourBand.shown && t.roll.hitTestPitchColourBandEdge (e.p.x, e.p.y) > 0);
        if (!onEdge)
            return false;
        cursor (t, C::UpDownResizeCursor);
        hoverchain::repaint (t);
        return true;
    }

    bool stampPanel (Target& t, const Event& e)
    {
        auto& roll = t.roll;
        const auto& st = roll.getPlumbing().stampTool;
        const auto& l = st.panel;
        if (!holds (l.panel, e.p))
            return false;
        using stamppanel::Press;
        // The press's own classification, on copies: a hover changes no choice.
        auto choice = roll.getChords().selection;
        int tab = st.panelTab;
        const auto kind = stamppanel::press (l, e.p, choice, tab,
                                             [&roll] (int family) -> const std::vector<ChordType>& { return roll.getChordFamilyChords (family); });
        switch (kind)
        {
            case Press::previewToggle:
                cursor (t, C::PointingHandCursor);
                // The line is read from the roll's own selection, not from the copy handed to
                // press, so it tells the state as it stands before a click.
                t.mouse.hint = roll.getChords().selection.chordPreviewOn ? chordPreviewOnLine : chordPreviewOffLine;
                hoverchain::repaint (t, l.previewToggle.expanded (2.0f));
                return true;
            case Press::header: cursor (t, C::DraggingHandCursor); return true;
            case Press::none:
            case Press::consumed:
            {
                // Only the open Patterns tab (index 1) has more to ask. On another tab, or with
                // the panel collapsed, a spot that no control takes shows the arrow, and the move
                // is still claimed to keep the grid beneath from answering.
                if (st.panelTab != 1 || l.collapsed)
                    return cursor (t, C::NormalCursor), true;
                using B = patternbrowser::Press;
                const auto hit = patternbrowser::hitTest (roll.getPlumbing().patterns.browser, e.p);
                cursor (t, hit.press == B::search ? C::IBeamCursor : hit.press == B::none ? C::NormalCursor : C::PointingHandCursor);
                return true;
            }
            default: cursor (t, C::PointingHandCursor); return true;
        }
    }

    bool stampGhostButton (Target& t, const Event& e)
    {
        const auto button = t.roll.getPlumbing().stampTool.addChordButton;
        if (button.isEmpty())
            return false;
        // Repainted before the hit test, so that the move which leaves the button also redraws it
        // and removes the highlight. The margin of 4 covers drawing just outside the rectangle.
        hoverchain::repaint (t, button.expanded (4.0f)); // its highlight follows the pointer
        if (!holds (button, e.p))
            return false;
        cursor (t, C::PointingHandCursor);
        return true;
    }

    bool saveStampForm (Target& t, const Event& e)
    {
        if (!t.ctx.panels.saveStampDialogOpen)
            return false;
        using P = saveform::Press;
        // While the form is open every move is claimed, also beside the form, so the editor
        // beneath shows no cursor of its own.
        const auto hit = saveform::hitTest (t.roll.getPlumbing().patterns.form, e.p);
        cursor (t, hit == P::nameField ? C::IBeamCursor
                   : hit == P::chip || hit == P::add || hit == P::cancel || hit == P::save ? C::PointingHandCursor
                                                                                            : C::NormalCursor);
        return true;
    }
} // namespace quillotone::panelcursors

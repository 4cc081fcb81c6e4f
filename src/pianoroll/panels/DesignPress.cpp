/*
 * Turns presses, moves, releases and wheel turns on the design panel into changes of the theme,
 * the settings and the view values. A press is tested against the panel's own rectangles first;
 * inside the viewport, controlAt picks a recorded zone and pressControl acts on its kind. A
 * slider's press also leaves its kind in designState.drag, so that drag sends later moves to
 * setSlider, and release ends the drag and saves the kinds that live in the settings. Colour edits
 * meet in applyColour, which makes "Custom" current before it writes. The window's side effects go
 * through the optional callbacks of Environment.
 */
#include "pianoroll/panels/DesignPress.h"

#include "pianoroll/core/RollViewValues.h"
#include "pianoroll/keys/RollKeys.h"
#include "pianoroll/panels/DesignRows.h"
#include "pianoroll/panels/DesignTabs.h"
#include "pianoroll/panels/DesignThemes.h"
#include "pianoroll/paint/PlayheadSkin.h"
#include "pianoroll/settings/ThemeSlotEditor.h"
#include "settings/AppSettings.h"
#include "settings/ThemeColours.h"
#include "settings/ThemeFiles.h"

#include <algorithm>
#include <cmath>

namespace quillotone::designpanel
{
    namespace
    {
        // Parallel to design.scaleSegments: a press on segment i passes entry i to chooseScale, so
        // segment 2 asks for 125. Both must keep the same length and order.
        constexpr int scalePercents[6] = {75, 100, 125, 150, 175, 200};

        // Calling an empty std::function throws, so this and the next three wrappers test the
        // callback first; an environment may leave any of them unset.
        void repaint (Environment& env)
        {
            if (env.repaint)
                env.repaint();
        }
        // Passes false for apply: the field is closed without asking for its text to be used.
        void closeHex (Environment& env)
        {
            if (env.closeHexField)
                env.closeHexField (false);
        }
        void displayChanged (Environment& env)
        {
            if (env.displayValuesChanged)
                env.displayValuesChanged();
        }
        void themeApplied (Environment& env)
        {
            if (env.themeApplied)
                env.themeApplied();
        }
        // The entry is held by pointer and may be null; an entry of another kind does not count as
        // naming a theme.
        bool naming (const Environment& env)
        {
            const auto* e = env.panels.designState.nameEntry;
            return e != nullptr && e->kind == NameEntry::theme;
        }
        // Resets the entry only when it names a theme, so an entry opened for something else keeps
        // its text.
        void endNaming (Environment& env)
        {
            if (naming (env))
                *env.panels.designState.nameEntry = {};
        }

        // Makes "Custom" the current theme, starting from a copy of the one that was active. When
        // it is current already, nothing is copied, so earlier edits stay.
        void ensureCustomTheme (Environment& env)
        {
            auto& r = env.registry;
            const int custom = ThemeRegistry::getCustomIndex();
            if (r.current == custom)
                return;
            // The copy must come before the switch: afterwards r.current would be the custom index
            // itself and the source would be lost.
            r.copyThemeToCustom (r.current);
            // Switches only when the list really has an entry at the custom index.
            if ((int) r.themes.size() > custom)
                r.setCurrent (custom);
        }

        // Selects the slot that is already selected, for use after its gradient was rewritten
        // here. The flag colourLoaded is set wherever a slot is selected in this way and cleared
        // when the theme or the tab changes.
        void reloadSlot (Environment& env)
        {
            if (env.slots != nullptr)
                env.slots->selectSlot (env.slots->slot);
            env.panels.designState.colourLoaded = true;
        }

        // A colour from the editor goes to the edited slot (or stop); the playhead slot also
        // recolours the roll's playhead at once.
        void applyColour (Environment& env, juce::Colour colour)
        {
            if (env.slots == nullptr)
                return;
            // Must run before the colour is written, so that the edit meets "Custom" as the
            // current theme and not a preset.
            ensureCustomTheme (env);
            env.slots->applyPickedColour (colour.getARGB());
            // Target 6 is the playhead. The view values hold their own playhead colour, so writing
            // the theme alone would leave the roll showing the old one.
            if (env.slots->target == 6 && env.values != nullptr)
            {
                env.values->playheadColour = colour.getARGB();
                displayChanged (env);
            }
            themeApplied (env);
            repaint (env);
        }

        // Sends the close request only while armed, but clears the flag in either case, so the
        // state is right even when no callback is set.
        void closeEyedropper (Environment& env)
        {
            if (env.panels.designState.eyedropperArmed && env.openEyedropper)
                env.openEyedropper (false);
            env.panels.designState.eyedropperArmed = false;
        }

        // Rebuilds the colour from the editor's three components at full alpha. It needs env.slots
        // to be set; pressControl checks that before it starts one of these sliders.
        void applyHsb (Environment& env)
        {
            const auto& e = env.slots->edited;
            applyColour (env, juce::Colour::fromHSV (e.hue, e.saturation, e.brightness, 1.0f));
        }

        // The theme now active reaches the notes, the grid and the playhead.
        void afterThemeChange (Environment& env)
        {
            // The colour is read back from the registry, so the caller must have changed the
            // current theme before coming here.
            if (env.values != nullptr)
            {
                env.values->playheadColour = env.registry.getCurrent().playheadColor;
                displayChanged (env);
            }
            // The colour loaded in the editor came from the previous theme.
            env.panels.designState.colourLoaded = false;
            themeApplied (env);
            repaint (env);
        }

        // Writes a position of 0 to 1 straight into one component and leaves the other two. Any
        // kind except hue and saturation lands in brightness, so only the three colour sliders may
        // call this.
        void setHsbFrom (Environment& env, SliderDrag which, float position)
        {
            auto& e = env.slots->edited;
            (which == SliderDrag::hue ? e.hue : which == SliderDrag::saturation ? e.saturation : e.brightness) = position;
            applyHsb (env);
        }

        // Passes the map of opacities by theme name, which setSlider updates on each move, so at
        // release this gives the value last dragged to.
        float gridOpacityNow (const Environment& env)
        {
            return env.registry.getGridOpacity (env.settings.themeGridOpacity);
        }

        // The pressed control that comes first in the press order.
        const HitZone* controlAt (const HitZones& zones, juce::Point<float> p)
        {
            // The lowest id wins where zones overlap, so the order of the Control enum decides
            // which control takes a press. Among equal ids the first recorded wins, except for
            // gradient handles, where the highest sub does: with handles 1 and 2 on one spot, 2 is
            // taken. The result points into zones and is good only while they stay unchanged.
            const HitZone* best = nullptr;
            for (const auto& z : zones.all())
            {
                if (z.region != HitRegion::panel || z.index != themesIndex || z.id < 0 || !z.rect.contains (p))
                    continue;
                // Handles are tested from the last to the first.
                if (best == nullptr || z.id < best->id || (z.id == best->id && z.id == gradientHandle && z.sub > best->sub))
                    best = &z;
            }
            return best;
        }

        // A left press on a handle selects its stop, a right press on it removes the stop, and a
        // left press on the bar adds one. The work is done on a copy of the stops, which counts
        // only once setEditedGradient gets it. The caller has checked env.slots.
        void pressGradient (const HitZones& zones, Environment& env, const HitZone& z, juce::Point<float> p, bool right)
        {
            auto& slots = *env.slots;
            auto& st = env.panels.designState;
            auto stops = slots.getEditedGradient();
            if (z.id == gradientHandle)
            {
                // The index dates from the last paint, so it is checked against the stops as they
                // are now.
                const int i = z.sub;
                if (i < 0 || i >= (int) stops.size())
                    return;
                if (!right)
                {
                    slots.selectedStop = i;
                    slots.target = gradientStopTarget;
                    // Loads the stop's colour into the editor, so the hue, saturation and
                    // brightness sliders go on from it.
                    slots.setEditedColourHsb (stops[(size_t) i].colour);
                    // Only inner stops can be dragged; the first and the last mark the ends. With
                    // three stops, only index 1 starts a drag.
                    if (i > 0 && i + 1 < (int) stops.size())
                    {
                        st.draggedStop = i;
                        st.drag = SliderDrag::gradientStop;
                    }
                    return;
                }
                // A gradient keeps at least two stops; going down to one colour is the solid
                // button's work.
                if (stops.size() <= 2)
                    return;
                stops.erase (stops.begin() + i);
                // Removing an end stop leaves its neighbour short of the edge, so both ends are
                // pinned again: 0, 0.4, 1 without its first stop becomes 0, 1.
                stops.front().position = 0.0f;
                stops.back().position = 1.0f;
                slots.setEditedGradient (stops);
                // Selects the stop left of the removed one, or the new first stop when the first
                // was removed.
                slots.selectedStop = std::clamp (i - 1, 0, (int) stops.size() - 1);
                reloadSlot (env);
                themeApplied (env);
                return;
            }
            if (right)
                return;
            const auto bar = controlRect (zones, gradientBar);
            // Keeps a new stop off the two ends. On a bar from x = 100 with width 200, a press at
            // 150 gives 0.25, and one at 101 gives 0.005, raised to 0.02. The lower bound of 1 on
            // the width avoids a division by zero.
            const float position = std::clamp ((p.x - bar.getX()) / std::max (1.0f, bar.getWidth()), 0.02f, 0.98f);
            // Sampled before the stop is added, so the new stop starts with the colour the
            // gradient has at that place.
            const auto colour = gradientColourAt (stops, position);
            stops.push_back ({position, colour.getARGB()});
            // The sort is stable and the new stop was pushed last, so it ends up behind an older
            // stop at the same position.
            std::stable_sort (stops.begin(), stops.end(), [] (const ColourStop& a, const ColourStop& b) { return a.position < b.position; });
            slots.setEditedGradient (stops);
            // Sorting moved the new stop, so its index is looked up by position. The last match is
            // kept, which is the new stop when an older one shares its place.
            int chosen = 0;
            for (size_t k = 0; k < stops.size(); ++k)
                if (std::abs (stops[k].position - position) <= 1e-6f)
                    chosen = (int) k;
            slots.selectedStop = chosen;
            slots.target = gradientStopTarget;
            slots.setEditedColourHsb (colour.getARGB());
            // The same press goes on as a drag of the new stop, without a second click.
            st.draggedStop = chosen;
            st.drag = SliderDrag::gradientStop;
            themeApplied (env);
        }

        // Changes the stops only when the slot is not yet in the wanted form; pressing the button
        // that already applies just goes back to stop 0 and reloads the slot.
        void pressSolidOrGradient (Environment& env, bool gradient)
        {
            auto& slots = *env.slots;
            const auto stops = slots.getEditedGradient();
            const bool notes = slots.slot == 3;
            // The notes slot (3) keeps its last stop as the solid colour, the other slots their
            // first. This mirrors the gradients built below, so solid to gradient and back returns
            // the colour it began with.
            if (!gradient && stops.size() >= 2)
                slots.setEditedGradient ({{0.0f, (notes ? stops.back() : stops.front()).colour}});
            else if (gradient && stops.size() < 2)
            {
                // With no stops at all, the target's plain colour is the seed.
                const juce::Colour c (stops.empty() ? slots.colourForTarget (slots.target) : stops.front().colour);
                // Notes run from a brighter tone to the colour itself. Other slots start at the
                // colour and move away from it: a brightness of 0.8 gets a darker second stop, 0.3
                // a brighter one.
                if (notes)
                    slots.setEditedGradient ({{0.0f, c.brighter (0.35f).getARGB()}, {1.0f, c.getARGB()}});
                else
                    slots.setEditedGradient ({{0.0f, c.getARGB()},
                                              {1.0f, (c.getBrightness() > 0.5f ? c.darker (0.35f) : c.brighter (0.45f)).getARGB()}});
            }
            slots.selectedStop = 0;
            reloadSlot (env);
            themeApplied (env);
        }

        // A slider's press and every move of its drag.
        void setSlider (const HitZones& zones, Environment& env, SliderDrag which, int row, juce::Point<float> p)
        {
            auto& a = env.settings;
            auto* v = env.values;
            // Looked up again on each call, so a drag follows the control if a paint in between
            // has moved it.
            auto rectOf = [&] (Control kind, int sub = -1) { return controlRect (zones, kind, sub); };
            switch (which)
            {
                // The three colour sliders return here because applyColour has already asked for
                // the repaint.
                case SliderDrag::hue: setHsbFrom (env, which, positionIn (rectOf (hueSlider), p.x)); return;
                case SliderDrag::saturation: setHsbFrom (env, which, positionIn (rectOf (saturationSlider), p.x)); return;
                case SliderDrag::brightness: setHsbFrom (env, which, positionIn (rectOf (brightnessSlider), p.x)); return;
                case SliderDrag::gradientStop:
                {
                    auto stops = env.slots->getEditedGradient();
                    const int i = env.panels.designState.draggedStop;
                    const auto bar = rectOf (gradientBar);
                    // The end stops stay where they are, a stale index is refused, and a bar that
                    // was not painted has no scale to measure against.
                    if (i <= 0 || i + 1 >= (int) stops.size() || bar.isEmpty())
                        return;
                    const float x = (p.x - bar.getX()) / std::max (1.0f, bar.getWidth());
                    // Held 0.01 away from both neighbours, so the stops never change order and
                    // draggedStop keeps naming the same one. Between 0.2 and 0.6 the stop can
                    // reach 0.21 to 0.59.
                    stops[(size_t) i].position = std::clamp (x, stops[(size_t) i - 1].position + 0.01f, stops[(size_t) i + 1].position - 0.01f);
                    env.slots->setEditedGradient (stops);
                    themeApplied (env);
                    break;
                }
                case SliderDrag::gridOpacity:
                {
                    const float o = positionIn (rectOf (gridOpacitySlider), p.x);
                    // Moves set the shown value; the press and the release store it for the theme (and save).
                    env.settings.themeGridOpacity[env.registry.getCurrent().name] = o;
                    env.settings.gridOpacity = o;
                    break;
                }
                case SliderDrag::gridRow: setGridRowFromSlider (a, row, positionIn (rectOf (gridRow, row), p.x)); break;
                // Release calls save for this slider once the drag has ended.
                case SliderDrag::shadingDepth: a.setNoteShadingDepth (shadingDepthFromPosition (positionIn (rectOf (shadingDepthSlider), p.x)), false); break;
                case SliderDrag::thickness:
                    if (v != nullptr)
                        v->noteWidthFactor = thicknessFromPosition (positionIn (rectOf (thicknessSlider), p.x));
                    displayChanged (env);
                    break;
                case SliderDrag::pointSize:
                    // Covers 0 to 24; the middle of the track gives 12.
                    if (v != nullptr)
                        v->pitchPointSize = 24.0 * positionIn (rectOf (pointSizeSlider), p.x);
                    displayChanged (env);
                    break;
                case SliderDrag::playheadOpacity:
                    if (v != nullptr)
                        v->playheadOpacity = positionIn (rectOf (playheadOpacitySlider), p.x);
                    displayChanged (env);
                    break;
                case SliderDrag::playheadSize:
                    // Covers 1 to 5, so the thickness never reaches zero; the middle gives 3.
                    if (v != nullptr)
                        v->playheadThickness = 1.0 + 4.0 * positionIn (rectOf (playheadSizeSlider), p.x);
                    displayChanged (env);
                    break;
                case SliderDrag::pictureSize:
                {
                    const auto r = rectOf (pictureSizeSlider);
                    // Covers 8 to 128, with 68 in the middle. Without a painted slider the size
                    // stays as it was.
                    if (r.getWidth() > 0.0f)
                        a.playheadImageSize = positionIn (r, p.x) * 120.0f + 8.0f;
                    break;
                }
                case SliderDrag::pictureAnchor:
                {
                    const auto area = pictureAreaRect (zones);
                    // Both sides are divisors below.
                    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
                        return;
                    // Pulls a value within 0.07 of an edge or the centre onto it: 0.45 becomes
                    // 0.5, while 0.4 stays. The three catch ranges do not overlap, so the order of
                    // the tests does not matter.
                    auto snap = [] (float v)
                    {
                        for (float to : {0.0f, 0.5f, 1.0f})
                            if (std::abs (v - to) <= 0.07f)
                                return to;
                        return v;
                    };
                    // The anchor is a fraction of the picture area, 0 at the left or top and 1 at
                    // the right or bottom; a pointer dragged outside stays at the edge.
                    a.playheadImageAnchorX = snap (std::clamp ((p.x - area.getX()) / area.getWidth(), 0.0f, 1.0f));
                    a.playheadImageAnchorY = snap (std::clamp ((p.y - area.getY()) / area.getHeight(), 0.0f, 1.0f));
                    break;
                }
                case SliderDrag::none: return;
            }
            repaint (env);
        }

        // Records the drag and then handles the press as its first move, so a click without any
        // movement sets the value too. The row is -1 for sliders that have none.
        void startSlider (const HitZones& zones, Environment& env, SliderDrag which, int row, juce::Point<float> p)
        {
            auto& st = env.panels.designState;
            st.drag = which;
            st.dragRow = row;
            setSlider (zones, env, which, row, p);
            // setSlider has only changed the shown value; this stores it under the current theme's
            // name. Release does so again with the final value.
            if (which == SliderDrag::gridOpacity)
                env.settings.setThemeGridOpacity (env.registry.getCurrent().name, env.settings.gridOpacity);
        }

        // Acts on one control. Cases that break share the repaint at the end; those that return
        // either reach a function that repaints itself or only call out to the window.
        void pressControl (const HitZones& zones, Environment& env, const HitZone& z, juce::Point<float> p, bool right)
        {
            auto& st = env.panels.designState;
            auto& a = env.settings;
            const auto kind = (Control) z.id;
            // A press on any other control drops an open hex field. The field itself and the
            // eyedropper leave it open.
            if (kind != hexField && kind != eyedropper && env.hexFieldOpen())
                closeHex (env);
            switch (kind)
            {
                case themeCard:
                    env.registry.setCurrent (z.sub);
                    afterThemeChange (env);
                    return;
                case saveTheme:
                    // Starts an empty entry only when no theme is being named, so a second press
                    // does not wipe the text typed so far.
                    if (!naming (env) && st.nameEntry != nullptr)
                        *st.nameEntry = {NameEntry::theme, {}};
                    break;
                case savedThemesBox:
                    if (!env.savedThemes.empty() && env.showSavedThemesMenu)
                        env.showSavedThemesMenu (z.rect);
                    return;
                case nameOk: saveNamedTheme (env); return;
                case colourSlot:
                    if (env.slots != nullptr)
                    {
                        // The stop index belongs to the slot left behind, so it goes back to 0
                        // before the new slot is selected.
                        env.slots->selectedStop = 0;
                        env.slots->selectSlot (z.sub);
                        st.colourLoaded = true;
                    }
                    break;
                case solidButton:
                case gradientButton:
                    if (env.slots != nullptr)
                        pressSolidOrGradient (env, kind == gradientButton);
                    break;
                case viewSpan:
                case fullRangeSpan:
                    // The span is written into the custom theme, so that one has to be current
                    // first; otherwise the change would not show on an active preset.
                    ensureCustomTheme (env);
                    env.registry.getCustom().rollSpan = kind == fullRangeSpan ? 1 : 0;
                    st.colourLoaded = false;
                    break;
                case gradientHandle:
                case gradientBar:
                    if (env.slots != nullptr)
                        pressGradient (zones, env, z, p, right);
                    break;
                case hexField:
                    if (env.slots != nullptr && env.slots->target >= 0 && env.openHexField)
                        env.openHexField (z.rect);
                    return;
                case eyedropper:
                    // It picks for the colour being edited, so only with a slot loaded.
                    if (env.slots != nullptr && env.slots->target >= 0 && env.openEyedropper)
                        env.openEyedropper (!st.eyedropperArmed);
                    break;
                case hueSlider: if (env.slots != nullptr) startSlider (zones, env, SliderDrag::hue, -1, p); return;
                case saturationSlider: if (env.slots != nullptr) startSlider (zones, env, SliderDrag::saturation, -1, p); return;
                case brightnessSlider: if (env.slots != nullptr) startSlider (zones, env, SliderDrag::brightness, -1, p); return;
                case optionSwitch:
                    // The sub index tells the switches apart: 0 is the clean UI, 1 the flat
                    // background and anything else the realistic keys. Only the first also reports
                    // changed display values.
                    if (z.sub == 0)
                    {
                        env.state.cleanUi = !env.state.cleanUi;
                        displayChanged (env);
                    }
                    else if (z.sub == 1)
                        env.state.flatBackground = !env.state.flatBackground;
                    else
                        a.setRealisticPianoKeys (!a.getRealisticPianoKeys());
                    break;
                case advancedHeader: st.advancedOpen = !st.advancedOpen; break;
                case gridReset: a.resetGridDefaults(); break;
                // The row goes into dragRow, so the drag stays with the row that was pressed even
                // when the pointer crosses others.
                case gridRow: startSlider (zones, env, SliderDrag::gridRow, z.sub, p); return;
                case gridOpacitySlider: startSlider (zones, env, SliderDrag::gridOpacity, -1, p); return;
                case noteShadingSegment: a.setNoteShading (z.sub); break;
                case mpeShadingSegment: a.setBentNoteShading (z.sub); break;
                case shadingDepthSlider: startSlider (zones, env, SliderDrag::shadingDepth, -1, p); return;
                case thicknessSlider: startSlider (zones, env, SliderDrag::thickness, -1, p); return;
                case pointSizeSlider: startSlider (zones, env, SliderDrag::pointSize, -1, p); return;
                case playheadOpacitySlider: startSlider (zones, env, SliderDrag::playheadOpacity, -1, p); return;
                case playheadSizeSlider: startSlider (zones, env, SliderDrag::playheadSize, -1, p); return;
                case choosePicture:
                    if (env.choosePicture)
                        env.choosePicture();
                    return;
                case removePicture:
                    if (env.picture != nullptr)
                        env.picture->clearPicture();
                    break;
                case tintSwitch: a.setPlayheadImageTint (!a.getPlayheadImageTint()); break;
                case pictureSizeSlider: startSlider (zones, env, SliderDrag::pictureSize, -1, p); return;
                case shapeTile:
                    if (env.picture != nullptr)
                        env.picture->applyPreset (z.sub);
                    break;
                case dropBox:
                case pictureArea:
                    // With a picture loaded, a press on either zone places the anchor, measured
                    // against the picture area and not the pressed rectangle. Without one, it asks
                    // for a picture.
                    if (env.picture != nullptr && env.picture->skin.hasPicture())
                        startSlider (zones, env, SliderDrag::pictureAnchor, -1, p);
                    else if (env.choosePicture)
                        env.choosePicture();
                    return;
                case controlCount: break;
            }
            repaint (env);
        }
    } // namespace

    // Returns the first recorded match on the themes panel. A negative sub accepts any, while
    // controlRect (zones, gridRow, 2) finds only row 2.
    juce::Rectangle<float> controlRect (const HitZones& zones, Control kind, int sub)
    {
        for (const auto& z : zones.all())
            if (z.region == HitRegion::panel && z.index == themesIndex && z.id == (int) kind && (sub < 0 || z.sub == sub))
                return z.rect;
        return {};
    }

    // An index out of range is clamped, so 7 means tab 3. Choosing the tab already shown changes
    // nothing: its scroll position and a half-typed name survive.
    void selectTab (Environment& env, int tab)
    {
        auto& p = env.panels;
        tab = std::clamp (tab, 0, 3);
        if (tab == p.designTab)
            return;
        p.designTab = tab;
        endNaming (env);
        // Scroll and height describe the old tab's content and would put the new one at a wrong
        // place.
        p.designState.scroll = 0.0f;
        p.designState.contentHeight = 0.0f;
        closeHex (env);
        closeEyedropper (env);
        p.designState.colourLoaded = false;
        repaint (env);
    }

    // Ends whatever is still open or in progress. Because drag is set to none, the moves and the
    // release that follow the closing press do nothing. The scroll position is kept, unlike in
    // closeFromEscape.
    void closePanel (Environment& env)
    {
        env.panels.designModalOpen = false;
        endNaming (env);
        closeHex (env);
        closeEyedropper (env);
        env.panels.designState.headerDragging = false;
        env.panels.designState.drag = SliderDrag::none;
        repaint (env);
    }

    // Has no Environment and so calls nothing outside. The armed flag is cleared directly, which
    // means a later closeEyedropper would send no request; the name entry is left as it is.
    void closeFromEscape (RollPanels& panels)
    {
        auto& st = panels.designState;
        panels.designModalOpen = false;
        st.scroll = 0.0f;
        st.eyedropperArmed = false;
        st.headerDragging = false;
        st.drag = SliderDrag::none;
    }

    void pickColour (Environment& env, juce::Colour colour)
    {
        // A negative target means that no slot is loaded for editing.
        if (env.slots == nullptr || env.slots->target < 0)
            return;
        // Alpha is forced to full, so a picked colour goes in opaque like those from the sliders.
        const auto opaque = colour.withAlpha ((juce::uint8) 255);
        env.slots->setEditedColourHsb (opaque.getARGB());
        applyColour (env, opaque);
    }

    // Unlike a press on a theme card, which only changes the current theme, this also overwrites
    // "Custom" with the preset.
    void choosePresetTheme (Environment& env, int presetIndex)
    {
        env.registry.copyThemeToCustom (presetIndex);
        env.registry.setCurrent (presetIndex);
        afterThemeChange (env);
    }

    // The order of the tests decides who gets the press: closing, then the header, the tabs, the
    // controls and last the scale segments. A close button lying within the header therefore
    // closes the panel and does not start moving it.
    void press (const HitZones& zones, Environment& env, juce::Point<float> p, bool rightButton)
    {
        const auto& d = env.panels.design;
        auto& st = env.panels.designState;
        if (d.close.contains (p) || !d.panel.contains (p))
            return closePanel (env);
        if (d.header.contains (p))
        {
            st.headerDragging = true;
            // Keeps the pointer and the offset as they were at the press, the base from which each
            // move is worked out.
            st.dragStartMouse = p;
            st.dragStartOffset = env.panels.designPanelOffset;
            closeHex (env);
            return;
        }
        for (int tab = 0; tab < 4; ++tab)
            if (d.tabs[(size_t) tab].contains (p))
                return selectTab (env, tab);
        // A zone that reaches past the viewport cannot be pressed out there.
        if (d.viewport.contains (p))
            if (const auto* z = controlAt (zones, p))
                return pressControl (zones, env, *z, p, rightButton);
        for (int i = 0; i < 6; ++i)
            if (d.scaleSegments[(size_t) i].contains (p))
            {
                if (env.chooseScale)
                    env.chooseScale (scalePercents[i]);
                return repaint (env);
            }
    }

    // Moving the panel takes precedence over a slider. With neither under way, the move does
    // nothing.
    void drag (const HitZones& zones, Environment& env, juce::Point<float> p)
    {
        auto& st = env.panels.designState;
        if (st.headerDragging)
        {
            // Counted from the press and not from the last move, so no error builds up: offset
            // (10, 0), pressed at (200, 50), now at (230, 60), gives (40, 10).
            env.panels.designPanelOffset = st.dragStartOffset + (p - st.dragStartMouse);
            closeHex (env);
            return repaint (env);
        }
        if (st.drag != SliderDrag::none)
            setSlider (zones, env, st.drag, st.dragRow, p);
    }

    void release (Environment& env)
    {
        auto& st = env.panels.designState;
        // Copied before the reset, since the switch below still needs to know what ended.
        const auto ended = st.drag;
        st.headerDragging = false;
        st.drag = SliderDrag::none;
        st.dragRow = -1;
        st.draggedStop = -1;
        switch (ended)
        {
            case SliderDrag::gridOpacity: env.settings.setThemeGridOpacity (env.registry.getCurrent().name, gridOpacityNow (env)); break;
            // The moves of these four changed the settings in memory only; one save at the end
            // covers the whole drag. The other kinds need nothing more here.
            case SliderDrag::gridRow:
            case SliderDrag::shadingDepth:
            case SliderDrag::pictureSize:
            case SliderDrag::pictureAnchor: env.settings.save(); break;
            default: break;
        }
    }

    // Mirrors the tests of press without acting. The header gives the normal cursor although it
    // can be dragged, and an armed eyedropper outranks everything.
    HoverCursor hover (const HitZones& zones, RollPanels& panels, juce::Point<float> p)
    {
        auto& st = panels.designState;
        st.hoverPoint = p;
        if (st.eyedropperArmed)
            return HoverCursor::crosshair;
        const auto& d = panels.design;
        bool pressable = d.close.contains (p);
        for (const auto& t : d.tabs)
            pressable = pressable || t.contains (p);
        for (const auto& seg : d.scaleSegments)
            pressable = pressable || seg.contains (p);
        // The saved-themes box counts only while there are saved themes, just as a press on it
        // does nothing when the list is empty.
        if (!pressable && d.viewport.contains (p))
            if (const auto* z = controlAt (zones, p))
                pressable = z->id != savedThemesBox || !getSavedThemeList().empty();
        return pressable ? HoverCursor::hand : HoverCursor::normal;
    }

    bool wheel (RollPanels& panels, float deltaY)
    {
        if (!panels.designModalOpen)
            return false;
        if (std::abs (deltaY) > 0.001f)
        {
            auto& st = panels.designState;
            // A delta of 0.5 takes a scroll of 100 to 70. Only the top is bounded here.
            st.scroll = std::max (st.scroll - deltaY * 60.0f, 0.0f);
        }
        return true;
    }

    // With three saved themes, 2 applies the one at index 1, 1002 deletes that same one, and 0 or
    // 4 does nothing.
    void savedThemeChosen (Environment& env, int result)
    {
        const int n = (int) env.savedThemes.size();
        if (result >= 1 && result <= n)
        {
            applySavedTheme (env.savedThemes[(size_t) result - 1], env.registry);
            afterThemeChange (env);
        }
        else if (result > 1000 && result <= 1000 + n)
        {
            // Only the list changes, not the active theme, so a repaint is enough.
            deleteSavedTheme (env.savedThemes, (size_t) (result - 1001));
            repaint (env);
        }
    }

    void saveNamedTheme (Environment& env)
    {
        auto* entry = env.panels.designState.nameEntry;
        if (entry == nullptr)
            return;
        // A name of nothing but spaces is trimmed to empty and gets the default as well.
        auto name = entry->text.trim();
        if (name.isEmpty())
            name = "My Theme";
        saveThemeFile (env.savedThemes, name, env.registry);
        *entry = {};
        repaint (env);
    }
} // namespace quillotone::designpanel

/*
 * Finds which part of the top bar a press falls on and carries it out through RollPointer; the
 * second half supplies RollPointerAdapter's rectangles and its tool change. topBarRegion leaves
 * out the whole tool strip, gaps included, so topBarPress serves the rest of the bar and
 * toolButtonPress the buttons.
 */
#include "pianoroll/mouse/TopBarPress.h"

#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/core/RollContext.h"
#include "pianoroll/core/TopBarRects.h"
#include "pianoroll/mouse/RollPointerAdapter.h"
#include "pianoroll/paint/TopBarTools.h"
#include "editor/styles/UiScale.h"

namespace quillotone::topbarpress
{
    namespace
    {
        // Both edges count as inside.
        bool within (juce::Rectangle<float> r, float x, float y)
        {
            // Because edges count as inside, an empty rectangle at the origin would match a press
            // at 0, 0; empty ones are turned away first.
            return !r.isEmpty() && x >= r.getX() && x <= r.getRight() && y >= r.getY() && y <= r.getBottom();
        }
    } // namespace

    bool onToolStrip (const RollPointer& r, const PointerEvent& e) { return within (r.toolStripBounds(), e.x, e.y); }

    int toolButtonAt (const RollPointer& r, const PointerEvent& e)
    {
        for (int i = 0; i < 7; ++i)
            if (within (r.toolButtonBounds (i), e.x, e.y))
                return i;
        return -1;
    }

    bool topBarRegion (RollPointer& r, const PointerEvent& e)
    {
        return e.y >= 0.0f && e.y < r.topBarBounds().getBottom() && !onToolStrip (r, e);
    }

    bool topBarPress (RollPointer& r, const PointerEvent& e)
    {
        for (int i = 0; i < (int) TopBarElement::count; ++i)
        {
            // The lowest index wins where rectangles overlap. Unlike within, contains leaves out
            // the right and bottom edges.
            const auto b = r.topBarElementBounds (i);
            if (!b.isEmpty() && b.contains (e.x, e.y))
            {
                r.applyTopBarElement (i);
                return true;
            }
        }
        return true; // an empty part of the bar takes the press too
    }

    bool toolButtonPress (RollPointer& r, const PointerEvent& e)
    {
        // A press in the gap between two buttons gives -1 and is declined.
        const int button = toolButtonAt (r, e);
        if (button < 0)
            return false; // the marker band comes next
        r.selectTool (button);
        return true;
    }
} // namespace quillotone::topbarpress

namespace quillotone
{
    juce::Rectangle<float> RollPointerAdapter::topBarBounds() const
    {
        return { 0.0f, 0.0f, (float) ctx.view.width, (float) ctx.view.navBarHeight };
    }

    float RollPointerAdapter::uiScale() const { return currentUiScaleFactor(); }

    juce::Rectangle<float> RollPointerAdapter::toolStripBounds() const
    {
        const float s = uiScale(), right = (float) ctx.view.width - 6.0f;
        // The buttons scale but the 5 px gaps do not: the strip is 282 px wide at scale 1 and 408
        // at 1.5.
        const float left = right - 7.0f * 36.0f * s - 6.0f * 5.0f, h = 24.0f * s;
        return { left, ((float) ctx.view.navBarHeight - h) * 0.5f, right - left, h };
    }

    juce::Rectangle<float> RollPointerAdapter::toolButtonBounds (int index) const
    {
        if (index < 0 || index >= 7)
            return {};
        const auto layout = topbar::toolRowLayout (ctx.view, ctx.state, uiScale(), isPluginInstance (ctx.processor));
        return topbar::toolButtonBounds (layout, index);
    }

    void RollPointerAdapter::selectTool (int toolMode)
    {
        // The button index is stored as the tool number, so the order of the buttons and the tool
        // numbers have to agree.
        ctx.state.currentTool = toolMode;
        if (ctx.hooks.showToolCursor)
            ctx.hooks.showToolCursor();
        ctx.repaint();
    }

    juce::Rectangle<float> RollPointerAdapter::topBarElementBounds (int element) const
    {
        if (element < 0 || element >= (int) TopBarElement::count)
            return {};
        return ctx.panels.topBar[(TopBarElement) element];
    }
} // namespace quillotone

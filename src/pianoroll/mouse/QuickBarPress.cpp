/*
 * Runs the quick bar's pointer handling on a shared QuickBarState. hover records which button or
 * gear the pointer is over and whether the gear is leaving; press hit-tests the same rectangles
 * and calls the roll's matching command. The gearIndex that hover stores decides whose settings a
 * later gear press opens. Both return a bool, but hover's means the state changed and press's
 * means the press was taken.
 */
#include "pianoroll/mouse/QuickBarPress.h"

#include <array>

namespace quillotone::quickbar
{
    namespace
    {
        // Positions match the indices of QuickBarState::actions, so reordering one means
        // reordering the other.
        const std::array<const char*, QuickBarState::actionCount> names {"Ramp", "LFO", "Strum", "Join", "Chop", "Detune", "Arpeggiate", "Quantize"};

        bool hits (const juce::Rectangle<float>& r, const PointerEvent& e) { return !r.isEmpty() && r.contains (e.x, e.y); }
    } // namespace

    juce::String actionName (int index)
    {
        return index >= 0 && index < QuickBarState::actionCount ? juce::String (names[(size_t) index]) : juce::String();
    }

    juce::String settingsName (int index) { return actionName (index) + " Settings"; }

    bool hover (QuickBarState& q, juce::Point<float> p, double nowMs)
    {
        const auto on = [&p] (const juce::Rectangle<float>& r) { return !r.isEmpty() && r.contains (p); };
        bool changed = false;
        int button = -1;
        for (int i = 0; i < QuickBarState::actionCount && button < 0; ++i)
            if (on (q.actions[(size_t) i]))
                button = i;
        if (button != q.hoveredButton)
        {
            q.hoveredButton = button;
            q.emphasis = button >= 0 ? 1.0f : 0.5f;
            changed = true;
        }
        const auto startHide = [&]
        {
            if (q.gearShown && !q.gearLeaving)
            {
                // The guard above keeps the first time stamp: leaving at 1000 ms and moving again
                // at 1040 ms leaves gearLeavingSinceMs at 1000.
                q.gearLeaving = true;
                q.gearLeavingSinceMs = nowMs;
                changed = true;
            }
        };
        // A button wins where it overlaps the gear.
        const bool onGear = q.gearShown && button < 0 && on (q.gear);
        if (onGear != q.gearMouseInside)
        {
            q.gearMouseInside = onGear;
            changed = true;
        }
        if (button >= 0 && hasQuickActionSettings (button))
        {
            // Compared before the assignments below, which would otherwise hide the change.
            // Returning to a button whose gear is leaving cancels the leaving.
            changed |= !q.gearShown || q.gearIndex != button || q.gearLeaving;
            q.gearIndex = button;
            q.gearShown = true;
            q.gearLeaving = false;
        }
        else if (onGear)
        {
            changed |= q.gearLeaving;
            q.gearLeaving = false;
        }
        else
            startHide();
        return changed;
    }

    bool press (RollPointer& r, const PointerEvent& e)
    {
        auto* q = r.quickBar();
        if (q == nullptr || !e.left || e.right)
            return false;
        if (hits (q->collapse, e))
        {
            r.toggleQuickBarCollapsed();
            q->collapseHovered = false;
            r.repaintRoll();
            return true;
        }
        if (hits (q->gear, e))
        {
            r.openQuickActionSettings (q->gearIndex < 0 ? 3 : q->gearIndex);
            r.repaintRoll();
            return true;
        }
        const bool notes = !r.selectedNoteIds().empty() || r.currentNoteId() >= 0;
        for (int i = 0; i < QuickBarState::actionCount; ++i)
            if (hits (q->actions[(size_t) i], e))
            {
                // Nothing to act on: the press is still the bar's, so no note tool sees it.
                if (notes || !r.selectedPoints().empty())
                    r.runQuickAction (i, e);
                r.repaintRoll();
                return true;
            }
        const bool main = hits (q->flipMain, e), side = hits (q->flipSide, e);
        if (!main && !side)
            return false;
        if (notes)
        {
            // The main part repeats the last flip and the side part does the other one. With
            // lastFlipKind 0, a side press gives 1 - 0 = 1 and inverts pitch; that 1 is stored, so
            // the next main press inverts again. Without notes the press is still taken, but
            // nothing flips and the kind stays.
            const int kind = main ? q->lastFlipKind : 1 - q->lastFlipKind;
            if (kind == 1)
                r.invertSelectionPitch();
            else
                r.reverseSelectionInTime();
            q->lastFlipKind = kind;
            q->flipFlash = true;
            q->flipPressedMs = r.monotonicMs();
        }
        r.repaintRoll();
        return true;
    }
} // namespace quillotone::quickbar

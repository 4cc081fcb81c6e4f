#include "pianoroll/mouse/QuickBarPress.h"

#include <array>

namespace quillotone::quickbar
{
    namespace
    {
        const std::array<const char*, QuickBarState::actionCount> names {"Ramp", "LFO", "Strum", "Join", "Chop", "Detune", "Arpeggiate", "Quantize"};

        bool hits (const juce::Rectangle<float>& r, const PointerEvent& e) { return !r.isEmpty() && r.contains (e.x, e.y); }
    } // namespace

    juce::String actionName (int index)
    {
        return index >= 0 && index < QuickBarState::actionCount ? juce::String (names[(size_t) index]) : juce::String();
    }

    juce::String settingsName (int index) { return actionName (index) + " Settings"; }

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

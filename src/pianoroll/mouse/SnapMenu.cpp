// The snapping menu of the navigation bar's snap button and of the playback bar's snapping button: one
// builder (TopBarActions), one result handler, shown under the button it came from.
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/menus/NoteMenu.h"
#include "pianoroll/panels/TopBarPress.h"
#include "pianoroll/menus/MenuEntries.h"

void PianoRollEditor::showSnapMenu (juce::Rectangle<float> button)
{
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    quillotone::menus::MenuCallback callback = [safe] (int result) {
        if (safe != nullptr)
            safe->handleSnapMenuResult (result);
    };
    auto menu = quillotone::menus::toPopupMenu (quillotone::topbarpress::buildSnappingMenu (getState()));
    // A 1 x 1 target at the button's bottom-left, through the parents and their transforms.
    const auto corner = juce::Rectangle<int> (juce::roundToInt (button.getX()), juce::roundToInt (button.getBottom()), 1, 1);
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (localAreaToGlobal (corner))
                             .withMinimumWidth (180);
    quillotone::menus::present (getMenus().presenter, menu, options, std::move (callback));
}

void PianoRollEditor::handleSnapMenuResult (int result)
{
    auto ctx = context();
    quillotone::topbarpress::handleSnappingMenuResult (ctx, result);
}

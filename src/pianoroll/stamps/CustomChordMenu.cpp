// The right-button menu on one of the user's own chord chips in the Stamp tool's palette: edit the
// chord in the custom-chord editor, or delete it from the store.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/chords/CustomChordMenu.h"
#include "pianoroll/menus/MenuEntries.h"

namespace
{
    constexpr int stampTool = 5;
    constexpr int customFamily = 6;
} // namespace

int PianoRollEditor::customChordChipAt (float x, float y) const
{
    const auto& st = plumbing.stampTool;
    const auto& l = st.panel;
    if (state.currentTool != stampTool || st.panelTab != 0 || l.isEmpty() || l.collapsed || !l.panel.contains (x, y))
        return -1;
    if (chords.selection.family != customFamily)
        return -1;
    for (const auto& c : l.chords)
        if (c.value >= 0 && c.bounds.contains (x, y))
            return c.value < (int) assets.customChords.size() ? c.value : -1;
    return -1;
}

bool PianoRollEditor::customChordChipMenu (float x, float y)
{
    const int index = customChordChipAt (x, y);
    if (index < 0)
        return false;
    // The chord is found again by its place and name: the list may change while the menu is up.
    const auto name = assets.customChords[(size_t) index].name;
    const auto entries = quillotone::customchords::buildChordItemMenu (name);
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    quillotone::menus::MenuCallback callback = [safe, index, name] (int result)
    {
        if (safe == nullptr)
            return;
        const auto& list = safe->assets.customChords;
        if (index < (int) list.size() && list[(size_t) index].name == name)
            quillotone::customchords::applyChordItemMenuResult (*safe, index, result);
    };
    auto menu = quillotone::menus::toPopupMenu (entries);
    const auto options = juce::PopupMenu::Options().withTargetComponent (this).withMousePosition();
    quillotone::menus::present (menus.presenter, menu, options, std::move (callback));
    return true;
}

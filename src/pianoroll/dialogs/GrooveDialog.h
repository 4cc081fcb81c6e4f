#pragma once

#include "model/GrooveMap.h"
#include "pianoroll/dialogs/ToolDialog.h"

namespace quillotone
{

// The Groove dialog: the groove's grid, swing, tighten, accent and tail, which notes it works on
// ("Whole track" or the selection), and its endings. Every control change calls onPreview with the
// settings; the roll previews them. "Keep live" (whole track) or "Apply" (selection) call
// onKeepLive, "Bake" (whole track, only with notes) onBake, "Cancel" and the close box onCancel.
class GrooveDialog : public ToolDialog
{
public:
    GrooveDialog();
    static constexpr int baseWidth = 520, baseHeight = 286;

    GrooveSettings settings;
    bool hasNotes = false, hasSelection = false, hasChops = false;
    int scopeIndex = 0; // 0 whole track, 1 the selection
    juce::String selectionTitle;

    std::function<void (const GrooveSettings&)> onPreview;
    std::function<void (bool selectionOnly)> onScopeChanged;
    std::function<void()> onKeepLive, onBake;

    static constexpr const char* chopsNote = "Chops keep their own slice timing";

protected:
    std::vector<Control> controls() override;
    void controlChanged() override;
    void cancelled() override;
};

} // namespace quillotone

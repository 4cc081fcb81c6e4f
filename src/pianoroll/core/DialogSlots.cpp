#include "pianoroll/core/DialogSlots.h"

#include "dialogs/ConfirmDialog.h"

namespace quillotone
{
    void detachAndDeleteLater (juce::Component& parent, juce::Component* dialog)
    {
        if (dialog == nullptr)
            return;
        // -1 when it was never added: nothing is removed, the deletion still comes.
        const int index = parent.getIndexOfChildComponent (dialog);
        parent.removeChildComponent (index);
        (new DeferredDelete (dialog))->post();
    }

    std::unique_ptr<ConfirmDialog> makeConfirmDialog (const juce::String& title, const juce::String& message,
                                                      const juce::String& confirmText, bool destructive)
    {
        return std::make_unique<ConfirmDialog> (title, message, confirmText, destructive, "Cancel");
    }
} // namespace quillotone

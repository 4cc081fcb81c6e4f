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
        // Until the deletion comes, calls posted to it earlier find it retired: their roll may be gone.
        dialog->getProperties().set (retiredProperty, true);
        (new DeferredDelete (parent, dialog))->post();
    }

    DeferredDelete::DeferredDelete (juce::Component& parent, juce::Component* c)
    {
        retired.dialog.reset (c);
        retired.parent = &parent;
        parent.addComponentListener (&retired);
    }

    DeferredDelete::~DeferredDelete() { retired.release(); }

    void DeferredDelete::messageCallback() { retired.release(); }

    void DeferredDelete::Retired::componentBeingDeleted (juce::Component&) { release(); }

    void DeferredDelete::Retired::release()
    {
        if (auto* p = parent.getComponent())
            p->removeComponentListener (this);
        parent = nullptr;
        dialog.reset();
    }

    bool isRetiredDialog (const juce::Component& dialog) { return dialog.getProperties().contains (retiredProperty); }

    void ToolDialogRegistry::add (Kind kind) { list.push_back (std::move (kind)); }

    void ToolDialogRegistry::cancelAll()
    {
        // By index and with the open test per kind: a cancel may close or open other dialogs.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].open && list[i].cancel && list[i].open() != nullptr)
                list[i].cancel();
    }

    bool ToolDialogRegistry::anyShownPausingUndo() const
    {
        for (const auto& k : list)
            if (k.pausesUndo && k.open)
                if (auto* c = k.open(); c != nullptr && c->isVisible())
                    return true;
        return false;
    }

    bool ToolDialogRegistry::anyOpen() const
    {
        for (const auto& k : list)
            if (k.open && k.open() != nullptr)
                return true;
        return false;
    }

    bool ToolDialogRegistry::cancelFirstForEscape()
    {
        const Kind* first = nullptr;
        for (const auto& k : list)
            if (k.escapeRank >= 0 && k.open && k.cancel && k.open() != nullptr
                && (first == nullptr || k.escapeRank < first->escapeRank))
                first = &k;
        if (first == nullptr)
            return false;
        auto cancel = first->cancel; // the cancel may register nothing, but keep it alive regardless
        cancel();
        return true;
    }

    std::unique_ptr<ConfirmDialog> makeConfirmDialog (const juce::String& title, const juce::String& message,
                                                      const juce::String& confirmText, bool destructive)
    {
        return std::make_unique<ConfirmDialog> (title, message, confirmText, destructive, "Cancel");
    }
} // namespace quillotone

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ConfirmDialog;

namespace quillotone
{
    // A dialog is mostly closed from inside its own button handlers, so it may not be deleted there:
    // the slot is emptied first (a re-entrant close finds it empty), the dialog leaves its parent at
    // once, and a posted message deletes it through its virtual destructor once the handler returned.
    // Should the parent go first, the dialog goes with it: calls the framework posted to the dialog
    // before its deletion (a text editor's change notice) would otherwise run its callbacks into the
    // parent that is gone.
    class DeferredDelete : public juce::MessageManager::MessageBase
    {
    public:
        DeferredDelete (juce::Component& parent, juce::Component* c);
        ~DeferredDelete() override;
        void messageCallback() override;

    private:
        struct Retired : juce::ComponentListener
        {
            // Owned, so a message dropped at shutdown still deletes it.
            std::unique_ptr<juce::Component> dialog;
            juce::Component::SafePointer<juce::Component> parent;
            void componentBeingDeleted (juce::Component& p) override;
            void release();
        };
        Retired retired;
    };

    // Detaches a raw dialog from its parent (by index, with notifications) and posts its deletion.
    void detachAndDeleteLater (juce::Component& parent, juce::Component* dialog);
    // A dialog taken out of its roll and waiting for its deletion.
    inline const juce::Identifier retiredProperty { "retiredDialog" };
    bool isRetiredDialog (const juce::Component&);

    // One close operation for every dialog slot; an empty slot does nothing.
    template <typename Dialog>
    void closeDialogSlot (juce::Component& parent, std::unique_ptr<Dialog>& slot)
    {
        if (slot == nullptr)
            return;
        juce::Component* dialog = slot.release();
        detachAndDeleteLater (parent, dialog);
    }

    // Every kind of tool dialog the roll opens, as the rules they share see it. Each kind registers
    // once (the roll's constructor): how to find its open dialog and its own Cancel, which puts back
    // what its previews changed and leaves the undo and redo lists as they were. The roll's
    // destructor and a switch of pattern cancel every open one through it, so no preview outlives
    // the roll or is written into another pattern; the undo keys wait while one is shown.
    class ToolDialogRegistry
    {
    public:
        struct Kind
        {
            juce::String name;
            std::function<juce::Component*()> open; // the open dialog, nullptr while closed
            std::function<void()> cancel;            // called only while open is not nullptr
            bool pausesUndo = true;                   // a shown one makes the undo keys wait
            int escapeRank = -1; // among the dialogs an Esc reaching the roll cancels (lowest first); -1 none
        };

        void add (Kind kind);
        // Cancels every open dialog, each through its own path (a cancel may close others).
        void cancelAll();
        // True when a dialog that pauses undo exists and is visible.
        bool anyShownPausingUndo() const;
        // True when any registered dialog is open (shown or not).
        bool anyOpen() const;
        // Cancels the open dialog of the lowest escape rank; false when none is open.
        bool cancelFirstForEscape();
        const std::vector<Kind>& kinds() const noexcept { return list; }

    private:
        std::vector<Kind> list;
    };

    // The roll's tool dialogs, one owning slot each. The slots hold the generic component until the
    // dialogs' own classes land; the close operation is the same for all of them.
    struct DialogSlots
    {
        std::unique_ptr<juce::Component> arp, tune, strum, unison, quantize, groove, simplify, pitchSimplify;
        // Closed with the model switch too, but owned by their own features (deleted later as well).
        std::unique_ptr<juce::Component> lfoGenerator, chop, ramp;
        std::unique_ptr<juce::Component> joinSettings;
        ToolDialogRegistry tools;
    };

    // The house-style yes/no question with "Cancel" as its cancel text.
    std::unique_ptr<ConfirmDialog> makeConfirmDialog (const juce::String& title, const juce::String& message,
                                                      const juce::String& confirmText, bool destructive);

    // Runs fn on the dialog from the message loop, only if the dialog still exists then and is still
    // its roll's (the LFO dialog's shapes menu request is one).
    template <typename Dialog>
    void postWhileAlive (Dialog* dialog, std::function<void (Dialog&)> fn)
    {
        juce::Component::SafePointer<Dialog> safe (dialog);
        juce::MessageManager::callAsync ([safe, fn = std::move (fn)]
                                         {
                                             if (auto* d = safe.getComponent(); d != nullptr && !isRetiredDialog (*d))
                                                 fn (*d);
                                         });
    }

    // The answer to "overwrite the preset?": a non-zero answer saves the held preset, 0 does
    // nothing. The callback owns the preset until it is destroyed.
    template <typename Preset>
    std::function<void (int)> makeOverwriteAnswer (Preset preset, std::function<void (const Preset&)> save)
    {
        auto held = std::make_shared<Preset> (std::move (preset));
        return [held, save = std::move (save)] (int answer)
        {
            if (answer != 0 && save)
                save (*held);
        };
    }
} // namespace quillotone

#pragma once

// The window's frame of the roll kept while the Scan Audio dialog is open: the roll drawn behind
// it, dimmed, and the dialog over that, in one opaque picture, with the dimmed roll kept under the
// dialog and the dialog kept in a picture of its own. While nothing behind the modal changes, a
// repaint of the window costs one opaque copy of its area from the picture; a change of the
// dialog's own draws only the part that changed and lays it over the dimmed roll kept under it;
// what the roll damages behind the modal is drawn again there, the kept dialog laid over it.
// The roll's repaints reach it through the framework's cached-image hook, which also tells the
// window's paints from a picture taken of the roll alone (those draw everything afresh).
// Message thread only; owned by the roll's extraction side.

#include "pianoroll/scan/ScanAudioDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quillotone::scan
{
    class ScanDialogFrame
    {
    public:
        ScanDialogFrame();
        ~ScanDialogFrame();

        // Hooks the roll's repaints (and its paints within the window) while the dialog is open.
        void attach (juce::Component& roll);
        void detach();

        // What behind the modal is drawn with, besides the roll's own state: a change of any of
        // these (theme, interface scale) draws everything again even when no repaint of the roll's
        // own said so.
        juce::uint64 behindKey = 0;

        // True while the window paints the roll through the hook: the kept frame serves it.
        bool servesThisPaint() const noexcept { return painting; }

        // Paints the roll's frame from the kept picture, first drawing again what went out of date:
        // `behind` paints the roll's passes into the graphics it is given.
        void paint (juce::Graphics& g, ScanAudioDialog& dialog, const ScanAudioScene& scene,
                    const std::function<void (juce::Graphics&)>& behind);

        // The roll's area the dialog's change since the last frame needs drawn again (the whole
        // dialog when nothing was kept); repaint it with `repaintForDialog`.
        juce::Rectangle<int> dialogChangeArea (const ScanAudioDialog& dialog, const ScanAudioScene& scene) const;
        // A repaint of the roll that is the dialog's: nothing behind the modal changed.
        void repaintForDialog (juce::Component& roll, juce::Rectangle<int> area);

        // The roll's area that no repaint of the roll's own marks as changed behind the modal: the
        // typed field's bounds, inside the dialog's opaque box (its caret and text are its own).
        juce::Rectangle<int> ownChildArea;

        // What the frames did, for tests and the benchmark.
        struct Counts
        {
            int behindPaints = 0; // paints that drew the roll behind again
            int dialogPaints = 0; // paints that drew a changed part of the dialog alone
            juce::RectangleList<int> lastBehind; // what the last of those drew, roll pixels
            juce::Rectangle<int> lastDialog;
        };
        Counts counts;

        // Drops the pictures; the next frame draws everything.
        void release();

    private:
        class Hook;
        void behindChanged (juce::Rectangle<int> area);
        void behindChangedAll();

        juce::Component* owner = nullptr;
        Hook* hook = nullptr; // owned by the roll while attached
        bool painting = false;
        bool dialogRepainting = false;

        juce::Image composed;             // the whole roll: dimmed roll and dialog, device pixels
        juce::Image under;                // the dimmed roll under the dialog's area, device pixels
        juce::Image picture;              // the dialog alone over nothing, on `under`'s pixels
        juce::Rectangle<int> bounds;      // the roll, roll pixels
        juce::Rectangle<int> dialogArea;  // where `under` lies, roll pixels
        float device = 0.0f;
        juce::uint64 shownBehindKey = 0;
        ScanDialogKeys shown {};          // what the composed dialog shows
        bool dialogShown = false;
        juce::RectangleList<int> stale;   // behind the modal, changed since drawn into `composed`
    };
} // namespace quillotone::scan

/*
 * Shows a dialog it does not own in a desktop window and hands a press on the close button to
 * onClose, doing nothing when that is empty.
 */
#include "pianoroll/dialogs/TriggerPopoutWindow.h"

namespace quillotone
{
    // The last base argument keeps the window off the desktop; the roll adds it once the content
    // is set.
    TriggerPopoutWindow::TriggerPopoutWindow (bool alwaysOnTop)
        : juce::DocumentWindow (title, juce::Colour (0xFF0A0E1Au), juce::DocumentWindow::closeButton, false)
    {
        setUsingNativeTitleBar (true);
        setResizable (false, false);
        setAlwaysOnTop (alwaysOnTop);
        setWantsKeyboardFocus (false);
    }

    TriggerPopoutWindow::~TriggerPopoutWindow()
    {
        onClose = nullptr;
        clearContentComponent(); // the dialog is the roll's, never deleted here
    }

    void TriggerPopoutWindow::closeButtonPressed()
    {
        if (onClose)
            onClose();
    }
} // namespace quillotone

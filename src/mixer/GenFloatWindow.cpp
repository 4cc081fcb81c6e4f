#include "mixer/GenFloatWindow.h"

#include "mixer/RetiredEditors.h"

GenFloatWindow::GenFloatWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xFF0A0E1Au),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
}

GenFloatWindow::~GenFloatWindow()
{
    onClose = nullptr;
    // The content is the generator's editor, owned: retired rather than deleted here, since the
    // plug-in's embedded window may have posted calls into it.
    if (auto* content = getContentComponent())
    {
        // Left as non-owned first, so clearing it only takes it out.
        setContentNonOwned (content, false);
        clearContentComponent();
        quillotone::RetiredEditors::retire (std::unique_ptr<juce::Component> (content));
    }
}

void GenFloatWindow::closeButtonPressed()
{
    if (auto close = onClose)
        close();
}

// The roll's side of the eyedropper: the overlay over the top-level window with its three
// callbacks, each doing nothing once the roll is gone.

#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/eyedropper/EyedropperOverlay.h"
#include "pianoroll/eyedropper/ScreenSampler.h"
#include "pianoroll/panels/DesignPanelRoll.h"
#include "pianoroll/panels/DesignPress.h"

#include <cmath>

// Closing may be called with no overlay present and still resets the armed flag, the sampler and
// the cursor. Opening while an overlay exists changes nothing but the flag.
void PianoRollEditor::openEyedropper (bool open)
{
    panels.designState.eyedropperArmed = open;
    if (!open)
    {
        if (eyedropperOverlay != nullptr)
        {
            // It may be closing from inside its own press: deleted after that returns.
            if (auto* parent = eyedropperOverlay->getParentComponent())
                parent->removeChildComponent (eyedropperOverlay.get());
            // callAsync needs a copyable callable, so ownership moves into a shared_ptr that the
            // empty lambda holds; the overlay dies with that lambda, after the current event has
            // unwound.
            juce::MessageManager::callAsync ([overlay = std::shared_ptr<quillotone::EyedropperOverlay> (eyedropperOverlay.release())] {});
        }
        screenSampler.reset();
        // The crosshair the armed panel showed goes with it.
        if (getMouseCursor() != juce::MouseCursor (juce::MouseCursor::NormalCursor))
            setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
        return;
    }
    if (eyedropperOverlay != nullptr)
        return;
    screenSampler = hooks.makeScreenSampler ? hooks.makeScreenSampler() : nullptr;
    eyedropperOverlay = std::make_unique<quillotone::EyedropperOverlay>();
    juce::Component::SafePointer<PianoRollEditor> safe (this);
    eyedropperOverlay->sampler = [safe] (juce::Point<int> screen, juce::Colour& out)
    { return safe != nullptr && safe->sampleScreenColour (screen, out); };
    eyedropperOverlay->onColourPicked = [safe] (juce::Colour c)
    {
        if (safe != nullptr)
            safe->pickEyedropperColour (c);
    };
    eyedropperOverlay->onCancel = [safe]
    {
        if (safe != nullptr)
            safe->openEyedropper (false);
    };
    auto* top = getTopLevelComponent();
    eyedropperOverlay->setBounds (top->getLocalBounds());
    top->addAndMakeVisible (*eyedropperOverlay);
    eyedropperOverlay->toFront (false);
    // JUCE expects a component to be showing when it grabs focus. The focus is what brings Esc to
    // the overlay.
    if (eyedropperOverlay->isShowing())
        eyedropperOverlay->grabKeyboardFocus();
    repaint();
}

bool PianoRollEditor::sampleScreenColour (juce::Point<int> logical, juce::Colour& out)
{
    if (screenSampler == nullptr)
        return false;
    // The overlay reports logical points but the sampler reads physical pixels: on a single
    // display at scale 1.5, (101, 50) becomes (151.5, 75) and rounds to (152, 75).
    const auto physical = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical.toFloat());
    juce::Colour read;
    if (!screenSampler->sample ({(int) std::lround (physical.x), (int) std::lround (physical.y)}, read))
        return false;
    out = read.withAlpha ((juce::uint8) 255);
    return true;
}

void PianoRollEditor::pickEyedropperColour (juce::Colour c)
{
    // Runs inside the overlay's own mouseUp, which is why closing must not delete the overlay at
    // once. The panel gets the colour while eyedropperArmed is still set, as closing clears it.
    auto env = quillotone::designpanel::environmentFor (*this);
    quillotone::designpanel::pickColour (env, c);
    openEyedropper (false);
}

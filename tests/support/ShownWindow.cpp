#include "support/ShownWindow.h"

#include "support/ComponentPictures.h"
#include "support/MessagePump.h"

#include <cstring>

#include <unistd.h>

namespace testenv
{
namespace
{
    void pumpBriefly() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

} // namespace

ShownWindow::ShownWindow (juce::Component& content, const char* title, juce::Point<int> topLeft)
{
    topLevel = std::make_unique<juce::DocumentWindow> (title, juce::Colours::black, 0, true);
    topLevel->setUsingNativeTitleBar (true);
    topLevel->setContentNonOwned (&content, true);
    topLevel->setTopLeftPosition (topLeft);
    topLevel->setVisible (true);
    if (!x11.isOpen())
        return;
    xWindow = x11.waitForWindow (title, ::getpid(), waitCeilingMs, [] { pumpBriefly(); });
    if (xWindow == 0u)
        return;
    x11.raise (xWindow);
    topLevel->toFront (true);
    // What the content posted as it was made (a start size) first, then the window on the display
    // where and as large as the component has it: a click placed from the component's layout before
    // that lands where the window is not yet.
    ready = waitFor ([this] {
        drainPostedCalls();
        if (auto* peer = topLevel->getPeer())
            peer->performAnyPendingRepaintsNow();
        return handled() && x11.screenBounds (xWindow) == topLevel->getScreenBounds();
    });
    if (!ready)
        return;
    // Laid out: a component that places parts of itself as it paints (the editor's header) settles
    // within a paint or two, so the picture holding still over two looks says it is done. One that
    // never holds still (an animation) only costs the ceiling.
    auto last = capture();
    testenv::waitFor (
        [&] {
            auto now = capture();
            const bool same = samePixels (now, last);
            last = now;
            return same;
        },
        [this] { pumpAwake(); }, 5000);
}

ShownWindow::~ShownWindow()
{
    topLevel->clearContentComponent();
    topLevel.reset();
}

void ShownWindow::pumpAwake()
{
    x11.wake (xWindow);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

bool ShownWindow::handled()
{
    return x11.waitUntilHandled (xWindow, waitCeilingMs, [] { pumpBriefly(); });
}

bool ShownWindow::moveTo (juce::Point<int> screen)
{
    x11.movePointer (screen);
    return handled();
}

bool ShownWindow::clickAt (juce::Point<int> screen, int button)
{
    if (!moveTo (screen))
        return false;
    x11.click (button);
    return handled();
}

bool ShownWindow::typeKey (const char* keySymName, bool ctrl, bool shift)
{
    x11.typeKey (keySymName, ctrl, shift);
    return handled();
}

bool ShownWindow::waitFor (const std::function<bool()>& condition, int ceilingMs)
{
    return testenv::waitFor (condition, [this] { pumpAwake(); }, ceilingMs);
}

juce::Image ShownWindow::capture()
{
    // Input first, then the paints it asked for; the second exchange returns once the server has
    // drawn them, as the window's requests are served in order.
    handled();
    if (auto* peer = topLevel->getPeer())
        peer->performAnyPendingRepaintsNow();
    handled();
    return x11.capture (xWindow);
}

juce::Image ShownWindow::captureUntil (const std::function<bool (const juce::Image&)>& done, int ceilingMs)
{
    juce::Image image;
    testenv::waitFor (
        [&] {
            image = capture();
            return image.isValid() && done (image);
        },
        [this] { pumpAwake(); }, ceilingMs);
    return image;
}
} // namespace testenv

// Input the toolkit read off its display connection but did not hand on: the window's timer passes it
// to the components, even where the caller reads from the connection again straight after (a paint
// waits for the server's reply), so nothing new ever arrives on the socket to wake the loop.
#include <gtest/gtest.h> // before Xlib, whose macros (None, Bool) clash with it

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "support/ShownWindow.h"
#include "support/WaitFor.h"
#include "ui/PlatformWindowing.h"

#include <X11/Xlib.h>

namespace
{
    struct ClickCounter : juce::Component
    {
        int downs = 0, ups = 0;
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    };

    // A round trip on the toolkit's own connection: the reply follows every event the server sent
    // before it, which the library reads into its queue on the way.
    void roundTrip (::Display* display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }

    int queued (::Display* display)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return XEventsQueued (display, QueuedAlready);
    }
} // namespace

TEST (QueuedInput, AClickReadIntoTheQueueReachesItsComponentThoughTheCallerReadsAgain)
{
    ClickCounter content;
    content.setSize (240, 140);
    testenv::ShownWindow shown (content, "Queued input");
    ASSERT_TRUE (shown.isReady());
    ASSERT_TRUE (shown.moveTo (content.getScreenBounds().getCentre()));
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    shown.x11.click (1); // synced: the server has sent the press and release
    roundTrip (display);
    ASSERT_GE (queued (display), 2) << "the press and release wait in the library's queue";
    ASSERT_EQ (content.downs, 0);

    PlatformWindowing::get().deliverQueuedInput (shown.window());
    roundTrip (display);

    // Only the message loop runs from here: nothing is sent to the window.
    const bool clicked = testenv::waitFor ([&] { return content.downs == 1 && content.ups == 1; },
                                           [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); },
                                           testenv::waitCeilingMs);
    EXPECT_TRUE (clicked) << "downs " << content.downs << ", ups " << content.ups << ", still queued " << queued (display);
}

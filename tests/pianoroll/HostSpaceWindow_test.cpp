#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/keys/HostKeyForwarder.h"
#include "support/MessagePump.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

// Xlib's event names are macros that clash with juce::KeyPress.
constexpr int xKeyPress = KeyPress, xKeyRelease = KeyRelease;
#undef KeyPress
#undef KeyRelease

// Space handed to a host: the roll sits inside a top-level X window made here (as a plug-in editor
// sits inside a host's window); Space in DAW mode puts a synthetic Space press and release on that
// window. A roll that is its own top-level window sends nothing.

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Space events the host window received, read until a release came (or the ceiling passed).
    std::vector<int> spaceEventsOn (Display* d, Window w)
    {
        std::vector<int> types;
        testenv::waitFor (
            [&] {
                while (XPending (d) > 0)
                {
                    XEvent e;
                    XNextEvent (d, &e);
                    if ((e.type == xKeyPress || e.type == xKeyRelease) && e.xkey.window == w
                        && XLookupKeysym (&e.xkey, 0) == XK_space)
                        types.push_back (e.type);
                }
                return !types.empty() && types.back() == xKeyRelease;
            },
            [] { pump (10); });
        return types;
    }
} // namespace

TEST (HostSpaceWindow, SpaceInDawModeReachesTheHostWindow)
{
    Display* d = XOpenDisplay (nullptr);
    ASSERT_NE (d, nullptr);
    const Window host = XCreateSimpleWindow (d, DefaultRootWindow (d), 50, 50, 800, 500, 0, 0, 0);
    XSelectInput (d, host, KeyPressMask | KeyReleaseMask);
    XMapWindow (d, host);
    XSync (d, False);

    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setBounds (0, 0, 780, 480);
    roll.addToDesktop (0, (void*) (juce::pointer_sized_uint) host);
    roll.setVisible (true);
    ASSERT_TRUE (testenv::drainPostedCalls());
    ASSERT_NE (roll.getPeer(), nullptr);

    roll.getKeys().spaceToDaw = true; // Space belongs to the host
    int transportCalls = 0;
    roll.getKeys().transport = [&transportCalls] (double) { ++transportCalls; };
    EXPECT_TRUE (roll.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (spaceEventsOn (d, host), (std::vector<int> { xKeyPress, xKeyRelease }));
    EXPECT_EQ (transportCalls, 0);

    roll.removeFromDesktop();
    XDestroyWindow (d, host);
    XCloseDisplay (d);
}

TEST (HostSpaceWindow, ATopLevelRollSendsNothing)
{
    NoteSequence sequence;
    PianoRollEditor roll (sequence, nullptr);
    roll.setBounds (0, 0, 400, 300);
    roll.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    roll.setVisible (true);
    ASSERT_TRUE (testenv::drainPostedCalls());
    ASSERT_NE (roll.getPeer(), nullptr);
    EXPECT_FALSE (quillotone::postSpaceToTopLevelWindow (roll));
    roll.removeFromDesktop();
}

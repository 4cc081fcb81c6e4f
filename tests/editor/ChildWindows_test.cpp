// A hosted plug-in's native child windows found, raised and asked for the focus on the real X11
// display: the test makes the child windows itself inside a window of this process.
#include "ui/PlatformWindowing.h"
#include "editor/EditorRig.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
    struct XConnection
    {
        ::Display* d = XOpenDisplay (nullptr);
        ~XConnection()
        {
            if (d != nullptr)
                XCloseDisplay (d);
        }
        ::Window child (::Window parent, int x, int y)
        {
            const auto w = XCreateSimpleWindow (d, parent, x, y, 60, 40, 0, 0, 0);
            XMapWindow (d, w);
            XSync (d, False);
            return w;
        }
        std::vector<::Window> childrenOf (::Window w)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            std::vector<::Window> out;
            if (XQueryTree (d, w, &root, &parent, &children, &count) != 0 && children != nullptr)
            {
                out.assign (children, children + count);
                XFree (children);
            }
            return out;
        }
    };
} // namespace

TEST (ChildWindows, FoundWithin4PxOfTheCornerRaisedAndHoldingTheFocus)
{
    XConnection x;
    ASSERT_NE (x.d, nullptr) << "needs the test display";
    juce::Component top, slot;
    top.setBounds (100, 120, 400, 300);
    slot.setBounds (20, 30, 200, 150);
    top.addAndMakeVisible (slot);
    top.addToDesktop (0);
    top.setVisible (true);
    ASSERT_TRUE (edtest::pumpUntil ([&] { return top.getPeer() != nullptr && top.isShowing(); }));
    edtest::pump (100);
    auto& windowing = PlatformWindowing::get();
    const auto topWindow = (::Window) (uintptr_t) windowing.nativeWindowOf (top);
    ASSERT_NE (topWindow, 0u);
    EXPECT_EQ (windowing.nativeWindowOf (slot), windowing.nativeWindowOf (top)) << "a child draws into its top level's window";

    // 5 px right of the slot's corner: not the plug-in's window.
    const auto off = x.child (topWindow, 25, 30);
    EXPECT_EQ (windowing.findChildWindowAt (slot), nullptr);
    // Within 4 px each way: found, also below another window of the tree.
    const auto plugin = x.child (topWindow, 22, 27);
    const auto inner = x.child (plugin, 5, 5);
    const auto above = x.child (topWindow, 300, 200); // stacked above the plug-in's window
    EXPECT_EQ ((::Window) (uintptr_t) windowing.findChildWindowAt (slot), plugin);

    ASSERT_EQ (x.childrenOf (topWindow).back(), above);
    windowing.raiseChildWindowAt (slot);
    XSync (x.d, False);
    EXPECT_EQ (x.childrenOf (topWindow).back(), plugin) << "raised above its siblings";

    XSetInputFocus (x.d, inner, RevertToParent, CurrentTime);
    XSync (x.d, False);
    EXPECT_TRUE (windowing.isFocusInChildWindowAt (slot));
    XSetInputFocus (x.d, off, RevertToParent, CurrentTime);
    XSync (x.d, False);
    EXPECT_FALSE (windowing.isFocusInChildWindowAt (slot));

    // A window closed meanwhile is no longer found, and asking does not end the program.
    XDestroyWindow (x.d, plugin);
    XSync (x.d, False);
    EXPECT_EQ (windowing.findChildWindowAt (slot), nullptr);
    top.removeFromDesktop();
}

// The plug-in window hooks: the registered set decides when the hooks exist, and the decisions of
// both hook procedures over a window tree of the test's making.
#include "mixer/PluginWindowHooks.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace quillotone;

namespace
{
    // Records what the hooks ask of the system; each install hands out a fresh handle.
    struct RecordingBackend : PluginWindowHooks::Backend
    {
        juce::StringArray calls;
        int next = 1;
        bool failMouse = false;
        std::vector<std::unique_ptr<int>> handles;
        void* make()
        {
            handles.push_back (std::make_unique<int> (next++));
            return handles.back().get();
        }
        void* installKeyHook() override
        {
            calls.add ("key+");
            return make();
        }
        void* installMouseHook() override
        {
            calls.add ("mouse+");
            return failMouse ? nullptr : make();
        }
        void removeHook (void* h) override { calls.add ("-" + juce::String (*static_cast<int*> (h))); }
        juce::String take()
        {
            auto s = calls.joinIntoString (" ");
            calls.clear();
            return s;
        }
    };

    struct HookRig
    {
        RecordingBackend backend;
        explicit HookRig (bool reaper = false)
        {
            PluginWindowHooks::setBackendForTesting (&backend);
            PluginWindowHooks::setHostIsReaperForTesting (reaper);
        }
        ~HookRig()
        {
            for (auto w : std::vector<NativeWindowId> (PluginWindowHooks::registeredWindows().begin(),
                                                      PluginWindowHooks::registeredWindows().end()))
                PluginWindowHooks::remove ((void*) w);
            PluginWindowHooks::setBackendForTesting (nullptr);
            PluginWindowHooks::setHostIsReaperForTesting (std::nullopt);
        }
    };

    void* win (std::uintptr_t id) { return (void*) id; }

    // child -> parent; a window without a parent is a top level.
    struct Tree : WindowTreeView
    {
        std::map<NativeWindowId, NativeWindowId> parent;
        bool isChild (NativeWindowId p, NativeWindowId c) const override
        {
            for (auto it = parent.find (c); it != parent.end(); it = parent.find (it->second))
                if (it->second == p)
                    return true;
            return false;
        }
        NativeWindowId rootOf (NativeWindowId w) const override
        {
            for (auto it = parent.find (w); it != parent.end(); it = parent.find (w))
                w = it->second;
            return w;
        }
    };
} // namespace

TEST (PluginWindowHooks, TheHooksExistExactlyWhileAWindowIsRegistered)
{
    HookRig rig;
    PluginWindowHooks::install (nullptr);
    EXPECT_TRUE (PluginWindowHooks::registeredWindows().empty());
    EXPECT_EQ (rig.backend.take(), "");

    // One window twice, removed once: the set is empty and both hooks go.
    PluginWindowHooks::install (win (0x10));
    PluginWindowHooks::install (win (0x10));
    EXPECT_EQ (rig.backend.take(), "key+ mouse+");
    EXPECT_TRUE (PluginWindowHooks::hasKeyHook() && PluginWindowHooks::hasMouseHook());
    PluginWindowHooks::remove (win (0x10));
    EXPECT_TRUE (PluginWindowHooks::registeredWindows().empty());
    EXPECT_EQ (rig.backend.take(), "-1 -2");
    EXPECT_FALSE (PluginWindowHooks::hasKeyHook() || PluginWindowHooks::hasMouseHook());

    // Two: removing one keeps both hooks, the second removes them.
    PluginWindowHooks::install (win (0x20));
    PluginWindowHooks::install (win (0x30));
    EXPECT_EQ (rig.backend.take(), "key+ mouse+");
    PluginWindowHooks::remove (win (0x20));
    EXPECT_EQ (rig.backend.take(), "");
    EXPECT_TRUE (PluginWindowHooks::hasKeyHook() && PluginWindowHooks::hasMouseHook());
    PluginWindowHooks::remove (win (0x99)); // never registered
    EXPECT_EQ (rig.backend.take(), "");
    PluginWindowHooks::remove (win (0x30));
    EXPECT_EQ (rig.backend.take(), "-3 -4");

    // A failed hook stays missing while windows are registered; the next first window tries again.
    rig.backend.failMouse = true;
    PluginWindowHooks::install (win (0x40));
    PluginWindowHooks::install (win (0x50));
    EXPECT_EQ (rig.backend.take(), "key+ mouse+");
    EXPECT_FALSE (PluginWindowHooks::hasMouseHook());
    PluginWindowHooks::remove (win (0x40));
    PluginWindowHooks::remove (win (0x50));
    EXPECT_EQ (rig.backend.take(), "-5");
}

TEST (PluginWindowHooks, ReaperGetsTheMouseHookOnly)
{
    HookRig rig (true);
    PluginWindowHooks::install (win (0x10));
    EXPECT_EQ (rig.backend.take(), "mouse+");
    EXPECT_FALSE (PluginWindowHooks::hasKeyHook());
    PluginWindowHooks::remove (win (0x10));
    EXPECT_EQ (rig.backend.take(), "-1");
}

TEST (PluginWindowHooks, WhichKeysAreHooked)
{
    struct Case
    {
        int code;
        bool removed;
        unsigned int message;
        bool hooked;
    };
    const Case cases[] = {
        {0, true, 0x100, true},  {0, true, 0x101, true},  {0, true, 0x102, true},  {0, true, 0x103, false},
        {0, true, 0x104, true},  {0, true, 0x106, true},  {0, true, 0x107, false}, {0, true, 0x200, false},
        {0, false, 0x100, false}, {1, true, 0x100, false}, {-1, true, 0x100, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (isHookedKeyMessage (c.code, c.removed, c.message), c.hooked) << std::hex << c.message << " code " << c.code;
}

TEST (PluginWindowHooks, KeyAndWheelDecisions)
{
    // The program's window 1 holds the docked plug-in window 10 with its text field 11; the
    // floating window 20 holds 21. Another application's window is 90.
    Tree tree;
    tree.parent = {{10, 1}, {11, 10}, {21, 20}, {91, 90}};
    const std::set<NativeWindowId> docked {10}, both {10, 20}, none;
    struct KeyCase
    {
        const char* what;
        std::set<NativeWindowId> registered;
        NativeWindowId target, foreground, delivered;
    };
    const KeyCase keys[] = {
        {"a child of the docked window, program in front", docked, 11, 1, 11},
        {"the registered window itself", docked, 10, 1, 0},
        {"another application in front", docked, 11, 90, 0},
        {"a window outside the plug-in's", docked, 1, 1, 0},
        {"nothing registered", none, 11, 1, 0},
        {"the floating window in front, its child", both, 21, 20, 21},
        {"the floating window's child while the program is in front", both, 21, 1, 21},
        {"the focus on the child itself as foreground", docked, 11, 11, 11},
    };
    for (const auto& c : keys)
        EXPECT_EQ (keyMessageTarget (c.registered, c.target, c.foreground, tree), c.delivered) << c.what;

    // The wheel over a child goes to it, once, with the Ctrl and Shift flags and the point packed.
    const auto d = wheelTarget (docked, 11, tree, -120, true, true, 300, 200);
    ASSERT_TRUE (d.has_value());
    EXPECT_EQ (d->target, 11u);
    EXPECT_EQ (d->wParam, (0xFF88u << 16) | 12u);
    EXPECT_EQ (d->lParam, (200u << 16) | 300u);
    EXPECT_EQ (wheelTarget (docked, 11, tree, 120, false, true, 1, 2)->wParam, (120u << 16) | 4u);
    EXPECT_EQ (wheelTarget (docked, 11, tree, 120, true, false, 1, 2)->wParam, (120u << 16) | 8u);
    EXPECT_EQ (wheelTarget (docked, 11, tree, 120, false, false, 1, 2)->wParam, 120u << 16);
    EXPECT_FALSE (wheelTarget (docked, 10, tree, 120, false, false, 1, 2)) << "over the registered window itself";
    EXPECT_FALSE (wheelTarget (docked, 91, tree, 120, false, false, 1, 2)) << "elsewhere";
    EXPECT_FALSE (wheelTarget (docked, 0, tree, 120, false, false, 1, 2)) << "no window under the pointer";
    EXPECT_FALSE (wheelTarget (none, 11, tree, 120, false, false, 1, 2));
}

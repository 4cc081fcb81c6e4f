#pragma once

// Typing and wheel scrolling for a hosted plug-in's own native windows. The process keeps the
// ordered set of native window ids the hosted panel registered (its docked top-level window, its
// floating window); while the set is not empty a keyboard hook and a mouse hook exist on the
// message thread. What the hooks do with a message is decided by the pure functions below, over
// window ids and a window tree. Message thread only.
//
// On Linux JUCE 7's XEmbed already hands keys and the wheel to the plug-in's window, so the real
// backend installs nothing; the set and the decisions are the same everywhere, and tests put in a
// backend that records the calls.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <set>

namespace quillotone
{
using NativeWindowId = std::uintptr_t;

// What the hook decisions ask of the system's windows.
struct WindowTreeView
{
    virtual ~WindowTreeView() = default;
    // Whether `child` lies anywhere below `parent` (not itself).
    virtual bool isChild (NativeWindowId parent, NativeWindowId child) const = 0;
    // The top-level window holding `window` (itself when it is one).
    virtual NativeWindowId rootOf (NativeWindowId window) const = 0;
};

// The keyboard hook's messages: key down, key up and character, and their system variants; dead
// characters pass on. removed: the message is being taken off the queue (not only peeked at).
bool isHookedKeyMessage (int code, bool removed, unsigned int message);
// The registered window a key belongs to: the message's own window when it is a child of a
// registered window while that window (or one related to it) is in front; 0 passes the key on
// (a key for the registered window itself, or while another application is in front).
NativeWindowId keyMessageTarget (const std::set<NativeWindowId>& registered, NativeWindowId messageWindow,
                                 NativeWindowId foreground, const WindowTreeView& tree);

// A wheel message re-sent to a plug-in's child window under the pointer.
struct WheelDelivery
{
    NativeWindowId target = 0;
    std::uint32_t wParam = 0; // the wheel delta in the high word, the key flags in the low word
    std::uint32_t lParam = 0; // the pointer's screen x in the low word, y in the high word
};
static constexpr std::uint32_t wheelControlFlag = 8, wheelShiftFlag = 4;
std::optional<WheelDelivery> wheelTarget (const std::set<NativeWindowId>& registered, NativeWindowId underPointer,
                                          const WindowTreeView& tree, int wheelDelta, bool ctrl, bool shift,
                                          int screenX, int screenY);

class PluginWindowHooks
{
public:
    // The system's side: each install returns the hook's handle, or null when it failed (or the
    // system needs none).
    struct Backend
    {
        virtual ~Backend() = default;
        virtual void* installKeyHook() = 0;
        virtual void* installMouseHook() = 0;
        virtual void removeHook (void* hook) = 0;
    };

    static void install (void* window);
    static void remove (void* window);

    static const std::set<NativeWindowId>& registeredWindows();
    static bool hasKeyHook();
    static bool hasMouseHook();

    // Tests: their own backend (nullptr: the real one) and host (empty: the framework's detection).
    static void setBackendForTesting (Backend* backend);
    static void setHostIsReaperForTesting (std::optional<bool> reaper);
};
} // namespace quillotone

// The names the hosted panel calls.
inline void installPluginWindowHooks (void* window) { quillotone::PluginWindowHooks::install (window); }
inline void removePluginWindowHooks (void* window) { quillotone::PluginWindowHooks::remove (window); }

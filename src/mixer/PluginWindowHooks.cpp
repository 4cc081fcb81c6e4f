/*
 * Keeps the process-wide set of registered windows and the two hook handles in one shared state,
 * which install and remove change and the accessors read. The first window registered asks the
 * backend for the hooks and the last one removed hands them back. The message functions at the top
 * touch none of that state: they take the set and the window tree as arguments, so they can be run
 * on made-up ids.
 */
#include "mixer/PluginWindowHooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillotone
{
bool isHookedKeyMessage (int code, bool removed, unsigned int message)
{
    // A message that is only peeked at is still on the queue and comes by again when it is taken
    // off, so acting on both would handle one key twice.
    if (code != 0 || !removed)
        return false;
    // Key down, key up, character (0x100 to 0x102) and the system variants (0x104 to 0x106).
    return (message >= 0x100 && message <= 0x102) || (message >= 0x104 && message <= 0x106);
}

NativeWindowId keyMessageTarget (const std::set<NativeWindowId>& registered, NativeWindowId messageWindow,
                                 NativeWindowId foreground, const WindowTreeView& tree)
{
    if (registered.empty())
        return 0;
    bool inFront = false;
    // Four relations count as in front: the registered window itself, a window below it, a window
    // whose root it is, or the top-level window that holds it (the docked case).
    for (auto w : registered)
        if (w == foreground || (foreground != 0 && (tree.isChild (w, foreground) || tree.rootOf (foreground) == w))
            || tree.rootOf (w) == foreground)
        {
            inFront = true;
            break;
        }
    if (!inFront)
        return 0;
    // Keys for the registered window itself, or outside the plug-in's windows, go the normal way.
    for (auto w : registered)
        if (w != messageWindow && tree.isChild (w, messageWindow))
            return messageWindow;
    return 0;
}

std::optional<WheelDelivery> wheelTarget (const std::set<NativeWindowId>& registered, NativeWindowId underPointer,
                                          const WindowTreeView& tree, int wheelDelta, bool ctrl, bool shift,
                                          int screenX, int screenY)
{
    if (underPointer == 0 || registered.empty())
        return std::nullopt;
    for (auto w : registered)
        if (w != underPointer && tree.isChild (w, underPointer))
        {
            const std::uint32_t flags = (ctrl ? wheelControlFlag : 0u) | (shift ? wheelShiftFlag : 0u);
            WheelDelivery d;
            d.target = underPointer;
            // Going through 16 bits keeps a negative value out of the other word. A delta of -120
            // with both keys held gives 0xFF88 above and 8 + 4 below: 0xFF88000C. A screen x of -5
            // likewise becomes 0xFFFB in lParam and leaves y alone.
            d.wParam = ((std::uint32_t) (std::uint16_t) wheelDelta << 16) | flags;
            d.lParam = ((std::uint32_t) (std::uint16_t) screenY << 16) | (std::uint16_t) screenX;
            return d;
        }
    return std::nullopt;
}

namespace
{
    // JUCE 7's XEmbed hands keys and the wheel to a plug-in's window itself: nothing to install.
    struct NoHooksBackend : PluginWindowHooks::Backend
    {
        void* installKeyHook() override { return nullptr; }
        void* installMouseHook() override { return nullptr; }
        void removeHook (void*) override {}
    };

    struct HookState
    {
        std::set<NativeWindowId> windows;
        void* keyHook = nullptr;
        void* mouseHook = nullptr;
        PluginWindowHooks::Backend* testBackend = nullptr;
        std::optional<bool> testReaper;
    };

    HookState& state()
    {
        static HookState s;
        return s;
    }

    PluginWindowHooks::Backend& backend()
    {
        static NoHooksBackend none;
        return state().testBackend != nullptr ? *state().testBackend : none;
    }

    bool hostIsReaper()
    {
        // An override of false counts too; detection runs only while the optional is empty.
        if (state().testReaper)
            return *state().testReaper;
        return juce::PluginHostType().isReaper();
    }
} // namespace

void PluginWindowHooks::install (void* window)
{
    if (window == nullptr)
        return;
    auto& s = state();
    const bool wasEmpty = s.windows.empty();
    // A set does not count: registering a window twice still takes a single remove.
    s.windows.insert ((NativeWindowId) window);
    if (!wasEmpty)
        return; // the hooks exist already (a failed one is not tried again)
    // REAPER routes keys to plug-in windows itself; a keyboard hook there would deliver them twice.
    if (s.keyHook == nullptr && !hostIsReaper())
        s.keyHook = backend().installKeyHook();
    if (s.mouseHook == nullptr)
        s.mouseHook = backend().installMouseHook();
}

void PluginWindowHooks::remove (void* window)
{
    if (window == nullptr)
        return;
    auto& s = state();
    // An unknown window erases nothing, and with null handles the rest does nothing either.
    s.windows.erase ((NativeWindowId) window);
    if (!s.windows.empty())
        return;
    if (s.keyHook != nullptr)
    {
        backend().removeHook (s.keyHook);
        // Cleared so that the next first window installs a hook again.
        s.keyHook = nullptr;
    }
    if (s.mouseHook != nullptr)
    {
        backend().removeHook (s.mouseHook);
        s.mouseHook = nullptr;
    }
}

const std::set<NativeWindowId>& PluginWindowHooks::registeredWindows() { return state().windows; }
bool PluginWindowHooks::hasKeyHook() { return state().keyHook != nullptr; }
bool PluginWindowHooks::hasMouseHook() { return state().mouseHook != nullptr; }
// Switch while no hook exists: remove gives the handle to whichever backend is current then.
void PluginWindowHooks::setBackendForTesting (Backend* b) { state().testBackend = b; }
void PluginWindowHooks::setHostIsReaperForTesting (std::optional<bool> reaper) { state().testReaper = reaper; }
} // namespace quillotone

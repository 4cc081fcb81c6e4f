/*
 * Opens a connection to the default X display, creates a fixed list of window-manager atoms there
 * and hands the open connection to the caller.
 */
#include "support/BareXServer.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace testx
{
    _XDisplay* internWindowManagerAtoms()
    {
        ::Display* display = XOpenDisplay (nullptr);
        // Without a reachable display the result is null and nothing is interned.
        if (display == nullptr)
            return nullptr;
        // False for only_if_exists makes the server create a missing atom; an existing one keeps
        // its value, so repeating this is harmless.
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                 "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                 "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
                                 "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                                 "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_UTILITY"})
            XInternAtom (display, name, False);
        XSync (display, False);
        return display;
    }
} // namespace testx

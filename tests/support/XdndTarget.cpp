// A drop target for tests of drags out of our windows, as a file manager or another program would
// take them: a plain Xlib window that says it takes drops (XdndAware), accepts every position with
// a copy, asks for "text/uri-list" on the drop and prints what it got. Its lines on standard output,
// each flushed, are what the tests wait for:
//   ready <window id>       mapped and listening
//   enter                   a drag came in
//   position <n>            the n-th position message, answered
//   leave                   the drag went away without a drop
//   drop                    a drop came; its data is asked for
//   uri <text>              one line of a dropped URI list
//   dropped <n>             the n-th drop read and finished
// Usage: quillotone_xdnd_target <title> <x> <y> <width> <height>. It stays above the other windows
// and runs until it is signalled.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    void say (const std::string& line)
    {
        std::fputs ((line + "\n").c_str(), stdout);
        std::fflush (stdout);
    }

    void sendToSource (Display* d, Window source, Atom type, Window self, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = source;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) self;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (d, source, False, NoEventMask, &e);
        XFlush (d);
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s <title> <x> <y> <width> <height>\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 1;
    }
    const int x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const unsigned width = (unsigned) std::max (1, std::atoi (argv[4])), height = (unsigned) std::max (1, std::atoi (argv[5]));
    const int screen = DefaultScreen (d);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = 0x3050A0;
    attributes.override_redirect = True; // placed where asked, whatever manages the display
    // Told when another window covers it, so it can come back on top (the program under test
    // raises its own window at a press, and may again while the drag runs).
    attributes.event_mask = StructureNotifyMask | ExposureMask | VisibilityChangeMask;
    const Window self = XCreateWindow (d, RootWindow (d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName (d, self, argv[1]);
    const long pid = (long) getpid();
    XChangeProperty (d, self, XInternAtom (d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    const long version = 5;
    XChangeProperty (d, self, XInternAtom (d, "XdndAware", False), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);

    const Atom enter = XInternAtom (d, "XdndEnter", False), position = XInternAtom (d, "XdndPosition", False),
               status = XInternAtom (d, "XdndStatus", False), drop = XInternAtom (d, "XdndDrop", False),
               finished = XInternAtom (d, "XdndFinished", False), leave = XInternAtom (d, "XdndLeave", False), selection = XInternAtom (d, "XdndSelection", False),
               copy = XInternAtom (d, "XdndActionCopy", False), uriList = XInternAtom (d, "text/uri-list", False),
               property = XInternAtom (d, "QUILLOTONE_DROPPED", False);

    XMapRaised (d, self);
    XFlush (d);

    Window source = None;
    int positions = 0, drops = 0;
    bool ready = false;
    for (;;)
    {
        XEvent e;
        XNextEvent (d, &e);
        if (e.type == MapNotify && !ready)
        {
            ready = true;
            say ("ready " + std::to_string ((unsigned long) self));
        }
        else if (e.type == VisibilityNotify && e.xvisibility.state != VisibilityUnobscured)
        {
            XRaiseWindow (d, self);
            XFlush (d);
        }
        else if (e.type == ClientMessage && e.xclient.message_type == enter)
        {
            source = (Window) e.xclient.data.l[0];
            say ("enter");
        }
        else if (e.type == ClientMessage && e.xclient.message_type == position)
        {
            source = (Window) e.xclient.data.l[0];
            // Accepted with a copy anywhere, and more positions wanted (no quiet rectangle).
            sendToSource (d, source, status, self, 1 | 2, 0, 0, (long) copy);
            say ("position " + std::to_string (++positions));
        }
        else if (e.type == ClientMessage && e.xclient.message_type == leave)
            say ("leave");
        else if (e.type == ClientMessage && e.xclient.message_type == drop)
        {
            source = (Window) e.xclient.data.l[0];
            say ("drop");
            XConvertSelection (d, selection, uriList, property, self, (Time) e.xclient.data.l[2]);
            XFlush (d);
        }
        else if (e.type == SelectionNotify && e.xselection.property != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            std::string text;
            if (XGetWindowProperty (d, self, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data) == Success
                && data != nullptr)
            {
                text.assign (reinterpret_cast<const char*> (data), count);
                XFree (data);
            }
            // A URI list: lines ended by CR LF (a last line may have no end).
            size_t start = 0;
            while (start < text.size())
            {
                size_t end = text.find ('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                std::string line = text.substr (start, end - start);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty() && line[0] != '#')
                    say ("uri " + line);
                start = end + 1;
            }
            sendToSource (d, source, finished, self, 1, (long) copy, 0, 0);
            say ("dropped " + std::to_string (++drops));
        }
        else if (e.type == SelectionNotify)
        {
            sendToSource (d, source, finished, self, 0, None, 0, 0);
            say ("refused");
        }
    }
}

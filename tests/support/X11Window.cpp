/*
 * Drives and inspects an X server from a test: finds a program's windows, reads their size, title
 * and pixels, and sends keys, clicks and file drops. Window searches walk the server's tree from
 * the root and pick windows by the process id stored on them; the waiting calls repeat such a look
 * until it succeeds or a limit passes. Input goes through XTest, so it lands wherever the pointer
 * and keyboard focus are, not on a chosen window. The drop code plays the source side of the XDND
 * protocol with a small window of its own. The blob and corner finders work on captured images
 * without a server.
 */
#include "support/X11Window.h"
#include "support/WaitFor.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>

namespace testenv
{
namespace
{
// The session holds its connection as an untyped pointer; this gives it back its Xlib type and
// does not test for null.
Display* dpy (void* d) { return static_cast<Display*> (d); }

// Between two looks at the server's window tree.
void sleepAMoment() { juce::Thread::sleep (10); }

// Windows of other programs may go away while the tree is read; such errors only mean that window
// is not the one looked for.
int ignoreXError (Display*, XErrorEvent*) { return 0; }

// Compares the process id a client wrote on its own window. A window without that property, such
// as a window manager's frame, matches no process.
bool belongsTo (Display* d, Window w, pid_t pid)
{
    // True means "only if it exists": when no client has ever named this atom, no window can carry
    // the property, and the search ends without reading one.
    const Atom pidAtom = XInternAtom (d, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool match = false;
    if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
        && data != nullptr)
    {
        // Xlib hands out format 32 items as longs, 8 bytes each on a 64-bit machine, so the value
        // is read as an unsigned long and then narrowed.
        match = items == 1 && format == 32 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid;
        XFree (data);
    }
    return match;
}

// Depth first, each window before its children, which the server lists from the bottom of the
// stack up. The title must match byte for byte and the process id too, so a window of the same
// name from another program is passed over. 0 when nothing matches.
Window find (Display* d, Window w, const char* title, pid_t pid)
{
    XTextProperty property {};
    if (XGetWMName (d, w, &property) != 0 && property.value != nullptr)
    {
        const bool titled = std::string (reinterpret_cast<const char*> (property.value), property.nitems) == title;
        XFree (property.value);
        if (titled && belongsTo (d, w, pid))
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // A window that vanished during the walk ends just this branch; the caller goes on with its
    // siblings.
    if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = find (d, children[i], title, pid);
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

X11Session::X11Session()
{
    // Xlib has one error handler for the whole process, not one per connection, so this replaces
    // the handler of every other connection as well.
    XSetErrorHandler (ignoreXError);
    // A null name means $DISPLAY. The result is null when no server can be reached, and the
    // methods that test for it then return 0, false or an empty value.
    display = XOpenDisplay (nullptr);
}

// For a server that DISPLAY does not name, such as the ":N" of a testx::ExtraServer.
X11Session::X11Session (const char* displayName)
{
    XSetErrorHandler (ignoreXError);
    display = XOpenDisplay (displayName);
}

X11Session::~X11Session()
{
    // Closing the connection also makes the server destroy the windows created on it, for instance
    // one from showFilledWindow that is still up.
    if (display != nullptr)
        XCloseDisplay (dpy (display));
}

namespace
{
// best and bestArea carry the result through the whole recursion, so the caller sets them to zero
// first. Of two windows with equal area the first one met stays, as the comparison is strict.
void collectLargest (Display* d, Window w, pid_t pid, Window& best, long& bestArea)
{
    XWindowAttributes a {};
    // IsViewable asks for the window and all its ancestors to be mapped; a mapped window inside a
    // hidden parent does not count.
    if (XGetWindowAttributes (d, w, &a) != 0 && a.map_state == IsViewable && belongsTo (d, w, pid))
    {
        const long area = (long) a.width * a.height;
        if (area > bestArea)
        {
            best = w;
            bestArea = area;
        }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // The children are visited even when the window itself did not match: a frame without the
    // process id can hold the program's window.
    if (XQueryTree (d, w, &root, &parent, &children, &n) != 0)
    {
        for (unsigned int i = 0; i < n; ++i)
            collectLargest (d, children[i], pid, best, bestArea);
        if (children != nullptr)
            XFree (children);
    }
}
} // namespace

// Repeats the whole walk about every 10 ms until a large enough window is there. 0 at the limit,
// even if smaller windows were seen.
unsigned long X11Session::waitForLargestWindowOf (pid_t pid, int limitMs)
{
    if (display == nullptr)
        return 0;
    auto* d = dpy (display);
    // Another user of Xlib in this process may have its own handler; it is put back once the walk
    // is over.
    auto* previous = XSetErrorHandler (ignoreXError);
    Window best = 0;
    const bool found = waitFor (
        [&] {
            long area = 0;
            // Each look starts from nothing, so a window that has closed since the last look
            // cannot be returned.
            best = 0;
            collectLargest (d, DefaultRootWindow (d), pid, best, area);
            // Leaves out small helper windows: 100 x 100 is exactly 10000 and fails, 101 x 100
            // passes.
            return best != 0 && area > 100 * 100;
        },
        sleepAMoment, limitMs);
    XSetErrorHandler (previous);
    return found ? best : 0;
}

// One look with the same size limit as waitForLargestWindowOf and no waiting, for asking what is
// there right now.
unsigned long X11Session::largestWindowOf (pid_t pid)
{
    if (display == nullptr)
        return 0;
    auto* d = dpy (display);
    auto* previous = XSetErrorHandler (ignoreXError);
    Window best = 0;
    long area = 0;
    collectLargest (d, DefaultRootWindow (d), pid, best, area);
    XSetErrorHandler (previous);
    return area > 100 * 100 ? best : 0;
}

namespace
{
// Adds nested windows as well as top-level ones, a parent always before its children.
void collectMapped (Display* d, Window w, pid_t pid, std::vector<Window>& found)
{
    XWindowAttributes a {};
    if (XGetWindowAttributes (d, w, &a) != 0 && a.map_state == IsViewable && belongsTo (d, w, pid))
        found.push_back (w);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &n) != 0)
    {
        for (unsigned int i = 0; i < n; ++i)
            collectMapped (d, children[i], pid, found);
        if (children != nullptr)
            XFree (children);
    }
}
} // namespace

std::vector<unsigned long> X11Session::mappedWindowsOf (pid_t pid)
{
    std::vector<unsigned long> windows;
    if (display == nullptr)
        return windows;
    auto* d = dpy (display);
    auto* previous = XSetErrorHandler (ignoreXError);
    std::vector<Window> mapped;
    collectMapped (d, DefaultRootWindow (d), pid, mapped);
    XSetErrorHandler (previous);
    windows.assign (mapped.begin(), mapped.end());
    return windows;
}

// known is the list mappedWindowsOf gave before the step that opens the window; the first mapped
// window missing from it is the answer. As parents come before children, a new top-level window is
// found ahead of the windows inside it. An empty list accepts whichever mapped window comes first.
unsigned long X11Session::waitForNewWindowOf (pid_t pid, const std::vector<unsigned long>& known, int limitMs,
                                              const std::function<void()>& pump)
{
    // Stays 0 unless a look finds a window, so the result of the wait itself is not needed.
    unsigned long fresh = 0;
    waitFor (
        [&] {
            for (const auto w : mappedWindowsOf (pid))
                if (std::find (known.begin(), known.end(), w) == known.end())
                    return (fresh = w) != 0;
            return false;
        },
        pump ? pump : std::function<void()> (sleepAMoment), limitMs);
    return fresh;
}

// Tells what the window asked of a window manager through its Motif hints, not what is drawn
// around it. A window without the hints gives false.
bool X11Session::hasSystemTitleBar (unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = dpy (display);
    const Atom hints = XInternAtom (d, "_MOTIF_WM_HINTS", True);
    if (hints == None)
        return false;
    auto* previous = XSetErrorHandler (ignoreXError);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool titled = false;
    // The property's type is the hints atom itself, and the hints are five longs, of which the
    // first three are enough here.
    if (XGetWindowProperty (d, window, hints, 0, 5, False, hints, &type, &format, &items, &remaining, &data) == Success
        && data != nullptr)
    {
        // Flags 2 with decorations 8 gives true; flags 2 with decorations 0 is a window that wants
        // no frame; flags 0 gives false whatever the third field holds.
        const auto* fields = reinterpret_cast<const unsigned long*> (data);
        // flags (decorations given: 2), functions, decorations (title: 8)
        titled = format == 32 && items >= 3 && (fields[0] & 2) != 0 && (fields[2] & 8) != 0;
        XFree (data);
    }
    // Errors arrive later than the requests that caused them. The round trip brings them in while
    // ignoreXError is still set, before the earlier handler returns.
    XSync (d, False);
    XSetErrorHandler (previous);
    return titled;
}

// Compares the size and not the position. A window that is gone reads as 0 x 0, so the wait then
// runs to its limit.
bool X11Session::waitForSize (unsigned long window, int width, int height, int limitMs)
{
    return waitFor (
        [&] {
            const auto b = screenBounds (window);
            return b.getWidth() == width && b.getHeight() == height;
        },
        sleepAMoment, limitMs);
}

// Presses and releases one key for whichever window has the focus. The name is the X keysym name
// without its XK_ prefix, such as "Return". Modifiers go down first and come up last, so the key
// falls wholly inside them.
void X11Session::typeKey (const char* keySymName, bool ctrl, bool shift)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    // XTest sends physical keys, so the keysym only chooses the key and not its shifted level: "A"
    // without shift types the same as "a".
    const auto press = [d] (KeySym sym, Bool down) { XTestFakeKeyEvent (d, XKeysymToKeycode (d, sym), down, CurrentTime); };
    if (ctrl)
        press (XK_Control_L, True);
    if (shift)
        press (XK_Shift_L, True);
    const auto sym = XStringToKeysym (keySymName);
    press (sym, True);
    press (sym, False);
    if (shift)
        press (XK_Shift_L, False);
    if (ctrl)
        press (XK_Control_L, False);
    XFlush (d);
}

void X11Session::typeText (const juce::String& text)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    for (const auto c : text)
    {
        // A Latin-1 character's keysym is its code.
        const auto sym = (KeySym) c;
        const auto code = XKeysymToKeycode (d, sym);
        // No key on the server's layout gives this character; it is left out and the rest of the
        // text is still typed.
        if (code == 0)
            continue;
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping (d, code, 1, &perCode);
        // A key's first two keysyms are its plain and its shifted one. On a US layout '!' is
        // second on the '1' key, so Shift is held for it, and 'a' is first on its key, so it is
        // not. The perCode test keeps map[1] within the array.
        const bool shift = map != nullptr && perCode > 1 && map[0] != sym && map[1] == sym;
        if (map != nullptr)
            XFree (map);
        if (shift)
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Shift_L), False, CurrentTime);
        XFlush (d);
        // Every typed character costs at least this pause: 20 characters take 100 ms or more.
        juce::Thread::sleep (5);
    }
}

// The server keeps the key down for every program on the display until keyUp gets the same name.
// While auto-repeat is on, a held key also produces repeated presses.
void X11Session::keyDown (const char* keySymName)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (keySymName)), True, CurrentTime);
    XFlush (d);
}

void X11Session::keyUp (const char* keySymName)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    XTestFakeKeyEvent (d, XKeysymToKeycode (d, XStringToKeysym (keySymName)), False, CurrentTime);
    XFlush (d);
}

// A setting of the server's keyboard, not of this connection: it stays as set after the session
// closes.
void X11Session::keyAutoRepeat (bool on)
{
    if (display == nullptr)
        return;
    auto* d = dpy (display);
    if (on)
        XAutoRepeatOn (d);
    else
        XAutoRepeatOff (d);
    // Waits until the server has taken the setting, so that a keyDown sent next already follows
    // it.
    XSync (d, False);
}

bool X11Session::savePng (const juce::Image& image, const juce::File& file)
{
    // The PNG writer aborts on an empty image (a window that went away captures as one).
    if (!image.isValid() || image.getWidth() == 0 || image.getHeight() == 0)
        return false;
    // A FileOutputStream on an existing file writes after its old content, so the old file goes
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

// Collects connected areas of the pixels that take accepts, by a flood fill from each pixel not
// yet visited. Pixels join through their four sides, so two areas touching only at a corner are
// two blobs. The result runs from left to right; blobs with the same left edge have no fixed
// order.
std::vector<ColourBlob> findColourBlobs (const juce::Image& image, const std::function<bool (juce::Colour)>& take, int minArea)
{
    const int w = image.getWidth(), h = image.getHeight();
    std::vector<char> seen ((size_t) (w * h), 0);
    std::vector<ColourBlob> blobs;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (seen[(size_t) (y * w + x)] || !take (image.getPixelAt (x, y)))
                continue;
            ColourBlob b;
            // A stack on the heap instead of recursion: a blob as large as the image does not
            // deepen the call stack.
            std::vector<juce::Point<int>> stack { { x, y } };
            seen[(size_t) (y * w + x)] = 1;
            int x0 = x, x1 = x, y0 = y, y1 = y;
            while (!stack.empty())
            {
                const auto p = stack.back();
                stack.pop_back();
                ++b.area;
                x0 = std::min (x0, p.x);
                x1 = std::max (x1, p.x);
                y0 = std::min (y0, p.y);
                y1 = std::max (y1, p.y);
                for (auto d : { juce::Point<int> (1, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 1), juce::Point<int> (0, -1) })
                {
                    const auto q = p + d;
                    if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h || seen[(size_t) (q.y * w + q.x)] || !take (image.getPixelAt (q.x, q.y)))
                        continue;
                    // Marked when pushed, not when popped. Otherwise a pixel reached from two
                    // neighbours would be on the stack twice and count twice in the area.
                    seen[(size_t) (q.y * w + q.x)] = 1;
                    stack.push_back (q);
                }
            }
            // The right and bottom edges of a rectangle lie one past its last pixel: a single
            // pixel at (3, 5) gives a box at (3, 5) of size 1 x 1.
            b.box = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
            if (b.area >= minArea)
                blobs.push_back (b);
        }
    std::sort (blobs.begin(), blobs.end(), [] (const ColourBlob& a, const ColourBlob& b) { return a.box.getX() < b.box.getX(); });
    return blobs;
}

// Finds the first pixel, row by row, whose right and lower neighbours have the same colour: the
// top left corner of a frame. The colours must be equal exactly, so a blended edge is not found,
// while a filled area of that colour matches at its first corner.
std::optional<juce::Point<int>> findOutlineCorner (const juce::Image& image, juce::Colour outline)
{
    for (int y = 0; y + 1 < image.getHeight(); ++y)
        for (int x = 0; x + 1 < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == outline && image.getPixelAt (x + 1, y) == outline && image.getPixelAt (x, y + 1) == outline)
                return juce::Point<int> (x, y);
    return std::nullopt;
}

// Waits for a window with this exact title and process. When the window is made by the calling
// thread's own message loop, pump has to run that loop, since the default between looks only
// sleeps.
unsigned long X11Session::waitForWindow (const char* title, pid_t pid, int limitMs, const std::function<void()>& pump)
{
    if (display == nullptr)
        return 0;
    Window found = 0;
    waitFor ([&] { return (found = find (dpy (display), DefaultRootWindow (dpy (display)), title, pid)) != 0; },
             pump ? pump : std::function<void()> (sleepAMoment), limitMs);
    return found;
}

namespace
{
// Lists each process id once, in the order met. Unlike the searches for visible windows it does
// not ask whether a window is mapped.
void collectOwners (Display* d, Window w, Atom pidAtom, std::vector<pid_t>& owners)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &remaining, &data) == Success
        && data != nullptr)
    {
        if (items == 1 && format == 32)
        {
            const auto pid = (pid_t) *reinterpret_cast<unsigned long*> (data);
            if (std::find (owners.begin(), owners.end(), pid) == owners.end())
                owners.push_back (pid);
        }
        XFree (data);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        collectOwners (d, children[i], pidAtom, owners);
    if (children != nullptr)
        XFree (children);
}
} // namespace

std::vector<pid_t> X11Session::windowOwners()
{
    std::vector<pid_t> owners;
    if (display == nullptr)
        return owners;
    const Atom pidAtom = XInternAtom (dpy (display), "_NET_WM_PID", True);
    if (pidAtom != None)
        collectOwners (dpy (display), DefaultRootWindow (dpy (display)), pidAtom, owners);
    return owners;
}

// Puts up a plain window of one colour and returns once it can be seen on the screen. The caller
// ends it with destroyWindow; 0 means that nothing was left behind.
unsigned long X11Session::showFilledWindow (juce::Rectangle<int> screen, juce::Colour colour, int limitMs)
{
    if (display == nullptr || screen.isEmpty())
        return 0;
    auto* d = dpy (display);
    const int s = DefaultScreen (d);
    XColor c {};
    // Widens 8 bits to the 16 that X uses, so that the ends meet: 255 * 257 = 65535, and 128 * 257
    // = 32896.
    c.red = (unsigned short) (colour.getRed() * 257);
    c.green = (unsigned short) (colour.getGreen() * 257);
    c.blue = (unsigned short) (colour.getBlue() * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    // The server may choose the nearest colour it can show and writes its pixel value to c.pixel.
    // Comparing with that value later, not with the requested colour, also works on a screen with
    // fewer colours.
    if (XAllocColor (d, DefaultColormap (d, s), &c) == 0)
        return 0;
    XSetWindowAttributes attributes {};
    attributes.background_pixel = c.pixel;
    // Keeps a window manager from framing, moving or resizing it, so it covers exactly the
    // rectangle asked for.
    attributes.override_redirect = True;
    const Window w = XCreateWindow (d, RootWindow (d, s), screen.getX(), screen.getY(), (unsigned) screen.getWidth(),
                                    (unsigned) screen.getHeight(), 0, CopyFromParent, InputOutput, CopyFromParent,
                                    CWBackPixel | CWOverrideRedirect, &attributes);
    XStoreName (d, w, "filled");
    XMapRaised (d, w);
    XFlush (d);
    // Shown once its middle reads back as the pixel value it was filled with.
    const auto middle = screen.getCentre();
    const bool shown = waitFor (
        [&] {
            XImage* xi = XGetImage (d, DefaultRootWindow (d), middle.x, middle.y, 1, 1, AllPlanes, ZPixmap);
            if (xi == nullptr)
                return false;
            const bool same = XGetPixel (xi, 0, 0) == c.pixel;
            XDestroyImage (xi);
            return same;
        },
        sleepAMoment, limitMs);
    if (!shown)
    {
        destroyWindow (w);
        return 0;
    }
    return w;
}

void X11Session::destroyWindow (unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    XDestroyWindow (dpy (display), window);
    XSync (dpy (display), False);
}

// Sends what a window manager sends when its close button is pressed. The program decides what to
// do with it, so the window may still be there on return.
void X11Session::requestClose (unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    auto* d = dpy (display);
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events that client selected.
    XSendEvent (d, window, False, NoEventMask, &e);
    XSync (d, False);
}

juce::String X11Session::windowTitle (unsigned long window)
{
    if (display == nullptr || window == 0)
        return {};
    auto* d = dpy (display);
    auto* previous = XSetErrorHandler (ignoreXError);
    juce::String title;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 4-byte units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty (d, window, XInternAtom (d, "_NET_WM_NAME", False), 0, 1024, False,
                            XInternAtom (d, "UTF8_STRING", False), &type, &format, &items, &remaining, &data) == Success
        && data != nullptr)
    {
        title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
        XFree (data);
    }
    // Falls back to the older WM_NAME for a window that sets no UTF-8 title.
    if (title.isEmpty())
    {
        XTextProperty property {};
        if (XGetWMName (d, window, &property) != 0 && property.value != nullptr)
        {
            title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
            XFree (property.value);
        }
    }
    XSync (d, False);
    XSetErrorHandler (previous);
    return title;
}

// Under a window manager that frames windows this is the frame, not the root. The root itself has
// no parent and gives 0.
unsigned long X11Session::parentOf (unsigned long window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (display == nullptr || XQueryTree (dpy (display), window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return parent;
}

std::vector<unsigned long> X11Session::childrenOf (unsigned long window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (display == nullptr || XQueryTree (dpy (display), window, &root, &parent, &children, &count) == 0)
        return {};
    // Without children the pointer is null and the count 0, which makes an empty list. Otherwise
    // the order is the stacking order, lowest first.
    std::vector<unsigned long> out (children, children + count);
    if (children != nullptr)
        XFree (children);
    return out;
}

// A window that no longer exists gives false, and so does a mapped window whose parent is hidden,
// as X reports that as another state.
bool X11Session::isUnmapped (unsigned long window)
{
    XWindowAttributes a {};
    if (display == nullptr || XGetWindowAttributes (dpy (display), window, &a) == 0)
        return false;
    return a.map_state == IsUnmapped;
}

juce::Rectangle<int> X11Session::screenBounds (unsigned long window)
{
    XWindowAttributes a {};
    if (display == nullptr || XGetWindowAttributes (dpy (display), window, &a) == 0)
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a frame, so the
    // window's own origin is translated to the root instead.
    XTranslateCoordinates (dpy (display), window, DefaultRootWindow (dpy (display)), 0, 0, &x, &y, &child);
    return { x, y, a.width, a.height };
}

juce::Image X11Session::capture (unsigned long window)
{
    const auto b = screenBounds (window);
    if (b.isEmpty())
        return {};
    // Read from the root so what is shown on screen (the window's contents as composed) is what we get.
    XImage* xi = XGetImage (dpy (display), DefaultRootWindow (dpy (display)), b.getX(), b.getY(), (unsigned) b.getWidth(),
                            (unsigned) b.getHeight(), AllPlanes, ZPixmap);
    // The server refuses a rectangle that reaches past the screen, so a window partly off the
    // screen gives an empty image, not a cropped one.
    if (xi == nullptr)
        return {};
    juce::Image image (juce::Image::RGB, b.getWidth(), b.getHeight(), false);
    for (int y = 0; y < b.getHeight(); ++y)
        for (int x = 0; x < b.getWidth(); ++x)
        {
            // The shifts fit a screen with eight bits per colour in the order red, green, blue:
            // pixel 0x3366cc gives 0x33, 0x66 and 0xcc.
            const unsigned long p = XGetPixel (xi, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p & xi->red_mask) >> 16), (juce::uint8) ((p & xi->green_mask) >> 8),
                                                  (juce::uint8) (p & xi->blue_mask)));
        }
    XDestroyImage (xi);
    return image;
}

void X11Session::raise (unsigned long window)
{
    if (display == nullptr)
        return;
    XRaiseWindow (dpy (display), window);
    flush();
}

// On return the server has the request, but the program may not have reacted to it yet;
// waitForSize waits for the new size itself.
void X11Session::resizeWindow (unsigned long window, int width, int height)
{
    if (display == nullptr)
        return;
    XResizeWindow (dpy (display), window, (unsigned) width, (unsigned) height);
    XSync (dpy (display), False);
}

void X11Session::movePointer (juce::Point<int> p)
{
    // Root coordinates; -1 stands for the screen the pointer is already on.
    XTestFakeMotionEvent (dpy (display), -1, p.x, p.y, CurrentTime);
    flush();
}

void X11Session::wheel (int notches, bool ctrl, bool shift)
{
    auto* d = dpy (display);
    const auto ctrlKey = XKeysymToKeycode (d, XK_Control_L), shiftKey = XKeysymToKeycode (d, XK_Shift_L);
    if (ctrl)
        XTestFakeKeyEvent (d, ctrlKey, True, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, shiftKey, True, CurrentTime);
    // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release per
    // notch: -3 sends button 5 three times. With 0 the loop sends nothing.
    const unsigned int button = notches > 0 ? 4u : 5u;
    for (int i = 0; i < std::abs (notches); ++i)
    {
        XTestFakeButtonEvent (d, button, True, CurrentTime);
        XTestFakeButtonEvent (d, button, False, CurrentTime);
    }
    if (shift)
        XTestFakeKeyEvent (d, shiftKey, False, CurrentTime);
    if (ctrl)
        XTestFakeKeyEvent (d, ctrlKey, False, CurrentTime);
    flush();
}

// Clicks wherever the pointer is, so movePointer comes first.
void X11Session::click (int button)
{
    XTestFakeButtonEvent (dpy (display), (unsigned) button, True, CurrentTime);
    XTestFakeButtonEvent (dpy (display), (unsigned) button, False, CurrentTime);
    flush();
}

// Sends both clicks with no pause between them, which keeps them close enough in time to count as
// a double click.
void X11Session::doubleClick (int button)
{
    for (int k = 0; k < 2; ++k)
    {
        XTestFakeButtonEvent (dpy (display), (unsigned) button, True, CurrentTime);
        XTestFakeButtonEvent (dpy (display), (unsigned) button, False, CurrentTime);
    }
    flush();
}

// The button stays down across calls, so movePointer calls before the matching buttonUp make a
// drag.
void X11Session::buttonDown (int button)
{
    XTestFakeButtonEvent (dpy (display), (unsigned) button, True, CurrentTime);
    flush();
}

void X11Session::buttonUp (int button)
{
    XTestFakeButtonEvent (dpy (display), (unsigned) button, False, CurrentTime);
    flush();
}

// Holds modifiers over several other calls, where wheel and typeKey press and release their own. A
// second call with down false and the same flags lets them go.
void X11Session::modifierKeys (bool down, bool ctrl, bool shift, bool alt)
{
    auto* d = dpy (display);
    const auto state = down ? True : False;
    if (ctrl)
        XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Control_L), state, CurrentTime);
    if (shift)
        XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Shift_L), state, CurrentTime);
    if (alt)
        XTestFakeKeyEvent (d, XKeysymToKeycode (d, XK_Alt_L), state, CurrentTime);
    flush();
}

void X11Session::flush()
{
    // XSync returns once the server has processed the requests, where XFlush would only send them.
    // The program that receives the input may still be behind; waitUntilHandled covers that.
    if (display != nullptr)
        XSync (dpy (display), False);
}

// The message carries no data. What counts is that something arrives on the connection of the
// window's program, so that its loop looks at its events again.
void X11Session::wake (unsigned long window)
{
    if (display == nullptr || window == 0)
        return;
    auto* d = dpy (display);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) window;
    event.xclient.message_type = XInternAtom (d, "QUILLOTONE_TEST_WAKE", False);
    event.xclient.format = 32;
    XSendEvent (d, (Window) window, False, NoEventMask, &event);
    XFlush (d);
}
// Picks the notes out of a captured picture: green blobs, less the other green things that can be
// told apart by shape or place. The order from left to right is kept.
std::vector<ColourBlob> findNoteBlobs (const juce::Image& image, int minArea, int belowY)
{
    // Clearly green and not just bright: (60, 180, 90) passes, while (150, 180, 90) fails because
    // 180 is not above 150 + 50.
    const auto green = [] (juce::Colour c) { return c.getGreen() > 140 && c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 30; };
    auto blobs = findColourBlobs (image, green, minArea);
    const int rightEdge = image.getWidth();
    const auto notANote = [belowY, rightEdge] (const ColourBlob& b)
    {
        const int w = b.box.getWidth(), h = b.box.getHeight();
        // A note that happens to be about as wide as high within these sizes, such as 30 x 30, is
        // dropped too.
        const bool square = std::abs (w - h) <= 2 && w >= 20 && w <= 60;
        // Fewer than half of the box's pixels are filled: a one-pixel frame of 40 x 20 has 116
        // pixels, and 232 is below 800.
        const bool outline = b.area * 2 < w * h;
        // The lit curve-lane button (50 wide at scale 1) ends one pixel short of the roll's right edge.
        const bool laneButton = b.box.getRight() >= rightEdge - 4 && w <= 90 && h <= 36;
        // The top edge decides, so a blob that starts at or above belowY is left out even when it
        // reaches below it.
        return b.box.getY() <= belowY || square || outline || laneButton;
    };
    blobs.erase (std::remove_if (blobs.begin(), blobs.end(), notANote), blobs.end());
    return blobs;
}

bool X11Session::cursorImage (juce::Image& picture, juce::Point<int>& hotspot)
{
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0;
    // The cursor's picture comes from the XFixes extension, which a server need not have.
    if (!XFixesQueryExtension (dpy (display), &eventBase, &errorBase))
        return false;
    XFixesCursorImage* c = XFixesGetCursorImage (dpy (display));
    if (c == nullptr)
        return false;
    picture = juce::Image (juce::Image::ARGB, std::max<int> (1, c->width), std::max<int> (1, c->height), true);
    // Each pixel is a long with the 32-bit ARGB value in its low bits, and the rows follow one
    // another without a gap.
    for (int y = 0; y < c->height; ++y)
        for (int x = 0; x < c->width; ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) c->pixels[y * c->width + x]));
    hotspot = { (int) c->xhot, (int) c->yhot };
    XFree (c);
    return true;
}

} // namespace testenv

namespace testenv
{
namespace
{
    // The window itself or the first child below it that says it takes drops.
    Window dropTargetOf (Display* d, Window w, Atom aware, int depth = 0)
    {
        int count = 0;
        Atom* props = XListProperties (d, w, &count);
        bool found = false;
        for (int i = 0; i < count; ++i)
            found = found || props[i] == aware;
        if (props != nullptr)
            XFree (props);
        // The depth starts at 0, so windows down to five levels below the first are looked at, but
        // not the children of those.
        if (found || depth > 4)
            return found ? w : 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        Window hit = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &n))
        {
            for (unsigned int i = 0; i < n && hit == 0; ++i)
                hit = dropTargetOf (d, children[i], aware, depth + 1);
            if (children != nullptr)
                XFree (children);
        }
        return hit;
    }

    // The protocol version both sides speak: ours is 5, the target says its own.
    long dndVersionOf (Display* d, Window target, Atom aware)
    {
        long version = 5;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (d, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &left, &data) == Success
            && data != nullptr)
        {
            // The lower version wins: a target that says 3 gives 3, and one whose value cannot be
            // read leaves 5.
            if (format == 32 && items == 1)
                version = std::min (version, (long) *reinterpret_cast<unsigned long*> (data));
            XFree (data);
        }
        return version;
    }
} // namespace

// Uses the start of a drag as a question that the program answers from its own event loop. Events
// reach it in order, so its answer shows that it has come past the input sent before. It needs a
// window that takes drops, at or below the given one; without one the result is false at once.
bool X11Session::waitUntilHandled (unsigned long window, int limitMs, const std::function<void()>& pump)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = dpy (display);
    const auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
    const Atom aware = atom ("XdndAware"), status = atom ("XdndStatus");
    const Window target = dropTargetOf (d, (Window) window, aware);
    if (target == 0)
        return false;
    // Never mapped. It exists so that the target has an address to send its answers to.
    const Window source = XCreateSimpleWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, 0);
    const auto send = [&] (const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom (type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (d, target, False, NoEventMask, &e);
        XFlush (d);
    };
    XSync (d, True); // an answer left from an earlier exchange is not this one's
    // The drag offers one type nobody takes, so the owner drops nothing; it answers the entry with
    // its status at once.
    send ("XdndEnter", dndVersionOf (d, target, aware) << 24, (long) atom ("application/x-quillotone-test-handled"), 0, 0);
    // The answer goes to this exchange's own source window, so any status that arrives is its. The
    // owner is woken now and then: input its toolkit read off the connection but did not hand on
    // waits for the next thing that arrives.
    bool answered = false;
    int looks = 0;
    waitFor (
        [&] {
            // XNextEvent blocks when the queue is empty, which would defeat the time limit, so
            // XPending is asked first.
            while (!answered && XPending (d) > 0)
            {
                XEvent e {};
                XNextEvent (d, &e);
                answered = e.type == ClientMessage && e.xclient.message_type == status && e.xclient.window == source;
            }
            return answered;
        },
        [&] {
            // With the default sleep of 10 ms this wakes the owner about every 80 ms.
            if (++looks % 8 == 0)
                wake (window);
            if (pump)
                pump();
            else
                sleepAMoment();
        },
        limitMs);
    // Sent after a timeout too, so that the target does not go on with a drag whose source window
    // is destroyed next.
    send ("XdndLeave", 0, 0, 0, 0);
    XDestroyWindow (d, source);
    XFlush (d);
    return answered;
}

// Drops a list of files on a window as a file manager would: enter, position, wait for the status,
// drop, hand over the data, wait for the finish. True once the target reports the finish. Each of
// the two waits has the full limit, so a call that fails can take twice limitMs.
bool X11Session::dropUriList (unsigned long window, juce::Point<int> screen, const juce::String& uriList, int limitMs,
                              const std::function<void()>& pump)
{
    if (display == nullptr || window == 0)
        return false;
    auto* d = dpy (display);
    const auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
    const Atom aware = atom ("XdndAware"), selection = atom ("XdndSelection"), uriType = atom ("text/uri-list");
    const Window target = dropTargetOf (d, (Window) window, aware);
    if (target == 0)
        return false;
    const Window source = XCreateSimpleWindow (d, DefaultRootWindow (d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput (d, source, PropertyChangeMask);
    // The messages carry no file names. The target asks the owner of this selection for them, so
    // it must be owned before the drag begins.
    XSetSelectionOwner (d, selection, source, CurrentTime);
    const auto send = [&] (const char* type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom (type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (d, target, False, NoEventMask, &e);
        XFlush (d);
    };
    const std::string text = uriList.toStdString();
    // Answers selection requests and watches for the status and the finish until `done` holds or
    // the limit passes.
    bool finished = false, statusSeen = false;
    const Atom statusType = atom ("XdndStatus"), finishedType = atom ("XdndFinished");
    const auto serve = [&] (const std::function<bool()>& done)
    {
        waitFor (
            [&] {
                // Empties the queue at each look. Requests for the data are answered in both
                // waits, since a target may ask for it before the drop.
                while (XPending (d) > 0)
                {
                    XEvent e {};
                    XNextEvent (d, &e);
                    if (e.type == SelectionRequest)
                    {
                        const auto& r = e.xselectionrequest;
                        XEvent reply {};
                        reply.xselection.type = SelectionNotify;
                        reply.xselection.requestor = r.requestor;
                        reply.xselection.selection = r.selection;
                        reply.xselection.target = r.target;
                        reply.xselection.time = r.time;
                        // None is a refusal. It stays for a type that is not offered, and the
                        // requestor still gets a reply instead of waiting for one.
                        reply.xselection.property = None;
                        if (r.target == uriType && r.property != None)
                        {
                            // The data travels as a property written on the requestor's own
                            // window, in one piece; the notification sent afterwards tells it
                            // where to look.
                            XChangeProperty (d, r.requestor, r.property, uriType, 8, PropModeReplace,
                                             reinterpret_cast<const unsigned char*> (text.data()), (int) text.size());
                            reply.xselection.property = r.property;
                        }
                        XSendEvent (d, r.requestor, False, NoEventMask, &reply);
                        XFlush (d);
                    }
                    else if (e.type == ClientMessage && e.xclient.message_type == finishedType)
                        finished = true;
                    else if (e.type == ClientMessage && e.xclient.message_type == statusType)
                        statusSeen = true;
                }
                return done();
            },
            pump ? pump : std::function<void()> (sleepAMoment), limitMs);
    };
    // The version sits in the top byte, so 5 becomes 0x5000000. The lowest bit stays 0, which says
    // that the types offered are those in the message itself, here one.
    send ("XdndEnter", dndVersionOf (d, target, aware) << 24, (long) uriType, 0, 0);
    // Both coordinates share one value: x 300 and y 200 give 0x012c00c8. The mask keeps the sign
    // bits of a negative y out of the x half.
    send ("XdndPosition", 0, ((long) screen.x << 16) | ((long) screen.y & 0xffff), CurrentTime, (long) atom ("XdndActionCopy"));
    // The window's answer to the position comes before the drop, as a file manager waits for it.
    serve ([&] { return statusSeen; });
    send ("XdndDrop", 0, CurrentTime, 0, 0);
    serve ([&] { return finished; });
    // Destroying the window also gives up the selection, so it has to wait until the target has
    // had its data.
    XDestroyWindow (d, source);
    XFlush (d);
    return finished;
}
} // namespace testenv

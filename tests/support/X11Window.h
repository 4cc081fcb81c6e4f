#pragma once

// The one rig for tests that look at real windows under Xvfb: find a window by title and owner,
// read its pixels with XGetImage, and drive it with XTest (pointer, wheel, keys). Used for the
// standalone program started as a child and for windows this process opens itself.

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

namespace testenv
{
class X11Session
{
public:
    X11Session();  // opens the default display ($DISPLAY)
    explicit X11Session (const char* displayName); // another server (":3")
    ~X11Session();
    X11Session (const X11Session&) = delete;
    X11Session& operator= (const X11Session&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // The first window below the root with this title whose _NET_WM_PID is pid (0 for none found),
    // waiting up to limitMs.
    unsigned long waitForWindow (const char* title, pid_t pid, int limitMs, const std::function<void()>& pump = {});
    // The largest mapped window the process owns (0 for none), waiting up to limitMs.
    unsigned long waitForLargestWindowOf (pid_t pid, int limitMs);
    // The largest mapped window the process owns now (0 for none), without waiting.
    unsigned long largestWindowOf (pid_t pid);
    // Every mapped window the process owns now.
    std::vector<unsigned long> mappedWindowsOf (pid_t pid);
    // A mapped window of the process not among `known` (a menu, a dialog it opened since), waiting
    // up to limitMs; 0 for none by then.
    unsigned long waitForNewWindowOf (pid_t pid, const std::vector<unsigned long>& known, int limitMs,
                                      const std::function<void()>& pump = {});
    // Whether the window asks for the system's title bar (its _MOTIF_WM_HINTS decorations name one).
    bool hasSystemTitleBar (unsigned long window);
    // Waits until the window has this size; false at the limit.
    bool waitForSize (unsigned long window, int width, int height, int limitMs);
    // The process ids (_NET_WM_PID) of every window on the display, each once.
    std::vector<pid_t> windowOwners();
    // The window tree: a window's parent (0 when unknown), its children bottom to top (XQueryTree's
    // stacking order), and whether it is unmapped (XGetWindowAttributes' map state IsUnmapped).
    unsigned long parentOf (unsigned long window);
    std::vector<unsigned long> childrenOf (unsigned long window);
    bool isUnmapped (unsigned long window);
    // Screen rectangle of a window.
    juce::Rectangle<int> screenBounds (unsigned long window);
    // The window's pixels as they are on screen now (RGB, opaque).
    juce::Image capture (unsigned long window);

    // A plain window of the session's own filled with one colour (the server paints its
    // background; override-redirect, so no window manager moves it), mapped above the others at a
    // screen rectangle and waited for until the screen shows it there; 0 when it does not show
    // within limitMs. Gone with destroyWindow or the session.
    unsigned long showFilledWindow (juce::Rectangle<int> screen, juce::Colour colour, int limitMs);
    void destroyWindow (unsigned long window);
    // Asks another client's window to close as a window manager's close button does
    // (WM_DELETE_WINDOW); the owner decides what happens.
    void requestClose (unsigned long window);
    // The window's title as the window manager shows it (_NET_WM_NAME in UTF-8, else WM_NAME).
    juce::String windowTitle (unsigned long window);

    // Puts the window above the others (tests share one display), so input and pixels are its own.
    void raise (unsigned long window);
    // Gives another client's window a new size, as a window manager would, and returns once the
    // server has done it (so its ConfigureNotify is on its way to every client that listens).
    void resizeWindow (unsigned long window, int width, int height);

    // XTest input, in screen coordinates.
    void movePointer (juce::Point<int> screen);
    void wheel (int notches, bool ctrl = false, bool shift = false); // positive: up
    void click (int button = 1);
    // Two clicks queued before one flush, so the server stamps them together however loaded the
    // machine is, and the program sees a double click.
    void doubleClick (int button = 1);
    // A key by its keysym name ("a", "Right", "Delete", "space"), with Ctrl or Shift held.
    void typeKey (const char* keySymName, bool ctrl = false, bool shift = false);
    // Types text key by key (Latin-1 characters; Shift where the keyboard map puts the character).
    void typeText (const juce::String& text);
    // One key held down or let go, by its keysym name (a key held across pointer moves).
    void keyDown (const char* keySymName);
    void keyUp (const char* keySymName);
    // The display's key auto-repeat switched on or off (for every client of the display).
    void keyAutoRepeat (bool on);
    // One button held down or let go (a drag is buttonDown, movePointer steps, buttonUp).
    void buttonDown (int button = 1);
    void buttonUp (int button = 1);
    // Holds (down) or lets go of the modifier keys named.
    void modifierKeys (bool down, bool ctrl, bool shift, bool alt);
    void flush();
    // Sends the window's owner a message it ignores, so its loop reads the connection again. On a
    // loaded display typed input can sit unread by the owner for seconds otherwise; tests waiting
    // for typed keys to act send this while they wait.
    void wake (unsigned long window);

    // Waits until the window's owner has handled every event sent to it before this call: a drag
    // offering only a type nobody takes enters the window, and the owner's status answer, which it
    // sends as it handles the entry, in order after what came before, says so; the drag then
    // leaves. True then; false at the limit. pump runs while waiting.
    bool waitUntilHandled (unsigned long window, int limitMs, const std::function<void()>& pump = {});

    // Acts as a file manager dragging files onto the window at a screen point (XDND version 5): an
    // XdndEnter offering "text/uri-list", XdndPosition, then XdndDrop, answering the window's
    // selection requests with the URI list ("file:///..." lines). True when the window finished the
    // drop (XdndFinished) within limitMs; pump runs while waiting.
    bool dropUriList (unsigned long window, juce::Point<int> screen, const juce::String& uriList, int limitMs,
                      const std::function<void()>& pump = {});

    static bool savePng (const juce::Image& image, const juce::File& file);

    // The pointer's cursor as the server shows it now (XFixes): its picture and hotspot in pixels;
    // false when the extension answers nothing.
    bool cursorImage (juce::Image& picture, juce::Point<int>& hotspot);

private:
    void* display = nullptr; // Display*, kept opaque so includers need no X11 headers
};
// The toolkit's own X connection in this process (ToolkitX11.cpp): takes the window's next
// ConfigureNotify off it, after a round trip so that one the server has sent is there, and hands it
// to the framework's window embeddings as the toolkit's loop would, without running the loop.
enum class ToolkitDelivery
{
    noEvent,
    notEmbedded, // no embedding has the window as its client
    delivered
};
ToolkitDelivery deliverConfigureNotifyToEmbedding (unsigned long window);

// A connected area of pixels that pass a test, with its bounding box and pixel count.
struct ColourBlob
{
    juce::Rectangle<int> box;
    int area = 0;
};
// Every connected area (4-neighbour) of pixels for which `take` holds, with at least minArea
// pixels, left to right. Tests find notes on screen by their colour this way.
std::vector<ColourBlob> findColourBlobs (const juce::Image& image, const std::function<bool (juce::Colour)>& take, int minArea);
// The roll's notes on screen in the default note green: filled areas of at least minArea pixels
// whose top is below belowY. The export button's square and outlined frames (the navigator's view
// box) and the lit curve-lane button at the right edge are not notes.
std::vector<ColourBlob> findNoteBlobs (const juce::Image& image, int minArea, int belowY = -1);

// Where a component that paints the given 1-pixel outline colour at its top-left corner sits in a
// captured image: the first pixel with that colour to its right and below as well.
std::optional<juce::Point<int>> findOutlineCorner (const juce::Image& image, juce::Colour outline);
} // namespace testenv

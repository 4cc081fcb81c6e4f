/*
 * Runs the source side of an X11 drag and drop, from the held press to the target's answer.
 * dragFilesOut opens a display connection, gives it with the encoded URI list to an XdndDrag and
 * starts its timer. Each tick handles the events that came in, then reads the pointer and sends
 * enter, position, leave or drop messages to the window under it. The target fetches the list
 * through a selection request answered in those same ticks, so the object has to live on after the
 * drop. The phase moves forward only: dragging, then dropped or straight to finished.
 */
#include "ui/FileDragOut.h"

#include "ui/X11ErrorTrap.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace quillotone
{
namespace
{
    // The highest version an enter message announces. A target with a lower one is told its own
    // number, so a version 4 target gets 4.
    constexpr long protocolVersion = 5;
    // The oldest protocol version whose messages these are.
    constexpr long oldestVersion = 3;
    constexpr int tickMs = 10;
    // A target that took the drop but never says it finished.
    constexpr juce::uint32 finishWaitMs = 10000;

    bool isUnreserved (unsigned char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~'
               || c == '/';
    }

    // One drag from its start to the target's answer to the drop. The pointer is read from the
    // server each tick rather than grabbed, so the press that started the drag stays the
    // framework's and its release reaches the source component as usual.
    class XdndDrag : private juce::Timer
    {
    public:
        // Takes over the connection, which the destructor closes. The window, the selection and
        // the timer's work all depend on it.
        XdndDrag (Display* connection, std::string uriList) : d (connection), uris (std::move (uriList))
        {
            root = DefaultRootWindow (d);
            const auto atom = [this] (const char* name) { return XInternAtom (d, name, False); };
            aware = atom ("XdndAware");
            enter = atom ("XdndEnter");
            position = atom ("XdndPosition");
            status = atom ("XdndStatus");
            leave = atom ("XdndLeave");
            drop = atom ("XdndDrop");
            finished = atom ("XdndFinished");
            selection = atom ("XdndSelection");
            copy = atom ("XdndActionCopy");
            uriListType = atom ("text/uri-list");
            targets = atom ("TARGETS");
            // Never mapped: it only owns the dragged data and receives the target's answers.
            self = XCreateWindow (d, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
            // A target asks the owner of this selection for the data, so ownership is taken before
            // any message goes out.
            XSetSelectionOwner (d, selection, self, CurrentTime);
        }

        ~XdndDrag() override
        {
            // Stopped first, so no tick can use the closed connection.
            stopTimer();
            // Closing the connection also destroys the window made on it, which gives up the
            // selection.
            XCloseDisplay (d);
        }

        bool start()
        {
            // XGetSelectionOwner waits for the server's reply, so the window and selection
            // requests queued by the constructor have been carried out when the owner is compared.
            x11::ScopedErrorTrap trap (d);
            if (XGetSelectionOwner (d, selection) != self || !buttonHeld())
                return false;
            if (trap.failed())
                return false;
            startTimer (tickMs);
            return true;
        }

        bool isFinished() const { return phase == Phase::finished; }

    private:
        enum class Phase
        {
            dragging,
            dropped,
            finished
        };

        // A window of None means nothing under the pointer takes drops.
        struct Target
        {
            Window window = None;
            long version = 0;
        };

        void timerCallback() override
        {
            x11::ScopedErrorTrap trap (d);
            // Events go before the pointer, so a status that has already arrived counts when a
            // release chooses between drop and leave.
            while (XPending (d) > 0)
            {
                XEvent e;
                XNextEvent (d, &e);
                handle (e);
            }
            if (phase == Phase::dragging)
                followPointer();
            // Unsigned subtraction stays right when the counter wraps: 0x100 - 0xFFFFFF00 is 512
            // ms.
            if (phase == Phase::dropped && juce::Time::getMillisecondCounter() - droppedAt > finishWaitMs)
                finish();
            // Sent messages wait in Xlib's buffer. Without this the last leave or drop could stay
            // there once the timer stops.
            XFlush (d);
            if (phase == Phase::finished)
                stopTimer();
        }

        // Also stores the pointer's root position, which followPointer uses right after.
        // XQueryPointer fails when the pointer is on another screen, and a running drag then ends
        // as if the button were released.
        bool buttonHeld()
        {
            Window r = None, c = None;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            if (!XQueryPointer (d, root, &r, &c, &rx, &ry, &wx, &wy, &mask))
                return false;
            pointer = {rx, ry};
            return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
        }

        void followPointer()
        {
            if (!buttonHeld())
            {
                release();
                return;
            }
            const auto under = targetAt (pointer);
            if (under.window != current.window)
            {
                if (current.window != None)
                    send (current.window, leave, 0, 0, 0, 0);
                current = under;
                // An answer belongs to one target. With sentAt emptied, the new window gets a
                // first position even if the pointer has not moved.
                accepted = awaitingStatus = false;
                sentAt = {};
                // The version goes in the top byte: 5 << 24 is 0x05000000. The clear lowest bit
                // says the types fit in the three slots that follow, here one type and two None.
                if (current.window != None)
                    send (current.window, enter, std::min (current.version, protocolVersion) << 24, (long) uriListType, None, None);
            }
            // One position at a time: the next goes once the target has answered this one.
            if (current.window != None && !awaitingStatus && (!sentAt || *sentAt != pointer))
            {
                // Root x goes in the high 16 bits and y in the low ones: (300, 200) becomes
                // 0x012C00C8. The mask keeps the sign bits of a negative y out of x.
                send (current.window, position, 0, ((long) pointer.x << 16) | (pointer.y & 0xFFFF), CurrentTime, (long) copy);
                awaitingStatus = true;
                sentAt = pointer;
            }
        }

        void release()
        {
            // Uses the target found by the last tick with the button down. A window just entered
            // has accepted nothing until its status comes, so it gets a leave.
            if (current.window != None && accepted)
            {
                send (current.window, drop, 0, CurrentTime, 0, 0);
                phase = Phase::dropped;
                droppedAt = juce::Time::getMillisecondCounter();
                return;
            }
            if (current.window != None)
                send (current.window, leave, 0, 0, 0, 0);
            finish();
        }

        void finish() { phase = Phase::finished; }

        // The deepest window under the point that says it takes drops, from the top-level down.
        Target targetAt (juce::Point<int> p)
        {
            // Each turn asks which child of w holds the point and steps into it. The first window
            // with a high enough version ends the walk, so an aware top-level is taken before an
            // aware child inside it. The root itself is not asked.
            Window w = root;
            for (int depth = 0; depth < 32; ++depth)
            {
                Window child = None;
                int x = 0, y = 0;
                // No child here means the walk has reached the innermost window without finding a
                // target.
                if (!XTranslateCoordinates (d, root, w, p.x, p.y, &x, &y, &child) || child == None)
                    return {};
                w = child;
                if (const long version = awareVersion (w); version >= oldestVersion)
                    return {w, version};
            }
            return {};
        }

        // Gives 0, which is below oldestVersion, when the property is missing or has another
        // shape.
        long awareVersion (Window w)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            long version = 0;
            if (XGetWindowProperty (d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
                && data != nullptr)
            {
                // Xlib hands back 32-bit property items as longs, even where a long has 64 bits.
                if (format == 32 && count == 1)
                    version = *reinterpret_cast<const long*> (data);
                XFree (data);
            }
            return version;
        }

        void handle (const XEvent& e)
        {
            // Status and finished messages carry the target's window in l[0], so a late answer
            // from a window already left is ignored.
            if (e.type == ClientMessage && (Window) e.xclient.data.l[0] == current.window && current.window != None)
            {
                if (e.xclient.message_type == status)
                {
                    awaitingStatus = false;
                    // Bit 0 says whether the target would take a drop at this point.
                    accepted = (e.xclient.data.l[1] & 1) != 0;
                }
                else if (e.xclient.message_type == finished && phase == Phase::dropped)
                    finish();
            }
            else if (e.type == SelectionRequest)
                answer (e.xselectionrequest);
        }

        // Hands the URI list (or the list of types) to a target that asked for the dragged data.
        void answer (const XSelectionRequestEvent& request)
        {
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor it was refused. It is replaced only once the data has been
            // written.
            reply.xselection.property = None;
            // An old client names no property: the type's own name is used then.
            const Atom into = request.property != None ? request.property : request.target;
            if (request.selection == selection && request.target == uriListType)
            {
                XChangeProperty (d, request.requestor, into, uriListType, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (uris.data()), (int) uris.size());
                reply.xselection.property = into;
            }
            else if (request.selection == selection && request.target == targets)
            {
                // Format 32 data is passed to Xlib as an array of longs, the size of an Atom, and
                // the count is in items.
                const Atom offered[] = {targets, uriListType};
                XChangeProperty (d, request.requestor, into, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (offered), 2);
                reply.xselection.property = into;
            }
            // Sent for a refusal too, so the requestor is not left waiting.
            XSendEvent (d, request.requestor, False, NoEventMask, &reply);
        }

        void send (Window to, Atom type, long l1, long l2, long l3, long l4)
        {
            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.display = d;
            e.xclient.window = to;
            e.xclient.message_type = type;
            e.xclient.format = 32;
            // Our window, so the target knows where to send its answers.
            e.xclient.data.l[0] = (long) self;
            e.xclient.data.l[1] = l1;
            e.xclient.data.l[2] = l2;
            e.xclient.data.l[3] = l3;
            e.xclient.data.l[4] = l4;
            // With an empty event mask the message goes to the client that created the window.
            XSendEvent (d, to, False, NoEventMask, &e);
        }

        Display* d;
        std::string uris;
        Window root = None, self = None;
        Atom aware {}, enter {}, position {}, status {}, leave {}, drop {}, finished {}, selection {}, copy {}, uriListType {}, targets {};
        Phase phase = Phase::dragging;
        Target current;
        bool accepted = false, awaitingStatus = false;
        juce::Point<int> pointer;
        // Empty until the current target has been sent a position.
        std::optional<juce::Point<int>> sentAt;
        juce::uint32 droppedAt = 0;
    };

    // The one drag of ours; a finished one goes at the next start.
    std::unique_ptr<XdndDrag>& running()
    {
        static std::unique_ptr<XdndDrag> drag;
        return drag;
    }
} // namespace

juce::String fileUriList (const juce::StringArray& files)
{
    std::string out;
    for (const auto& path : files)
    {
        out += "file://";
        for (const char* c = path.toRawUTF8(); *c != 0; ++c)
        {
            // Unsigned, so bytes from 0x80 up index the hex digits properly: "é" is C3 A9 in UTF-8
            // and becomes %C3%A9, while a space becomes %20.
            const auto byte = (unsigned char) *c;
            if (isUnreserved (byte))
                out += (char) byte;
            else
            {
                static constexpr char hex[] = "0123456789ABCDEF";
                out += '%';
                out += hex[byte >> 4];
                out += hex[byte & 15];
            }
        }
        out += "\r\n";
    }
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

bool isDraggingFilesOut()
{
    // A finished drag is still held here, so the pointer alone does not tell.
    return running() != nullptr && !running()->isFinished();
}

bool dragFilesOut (const juce::StringArray& files)
{
    if (files.isEmpty() || isDraggingFilesOut())
        return false;
    running().reset();
    Display* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    const auto list = fileUriList (files);
    // From here the drag owns the connection, so a failed start closes it on return.
    auto drag = std::make_unique<XdndDrag> (d, std::string (list.toRawUTF8()));
    if (!drag->start())
        return false;
    running() = std::move (drag);
    return true;
}
} // namespace quillotone

/*
 * Lets one process hold a named lock and receive text from later processes over a named pipe, both
 * kept in a folder restricted to its owner. The listening side owns a pipe end that hands messages
 * to a handler on the message thread, and a timer reopens that end when it drops. The sending side
 * makes a short-lived connection and retries until a deadline. The lock is independent of the
 * pipe: a caller takes it first, and the outcome decides whether it listens or sends.
 */
#include "app/InstanceChannel.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillotone
{
    namespace
    {
        // Tags every message so that stray data on the pipe is rejected.
        constexpr juce::uint32 messageMagic = 0x514f4631; // "QOF1"
        // 1 MiB; messageReceived drops anything larger.
        constexpr int maxMessageBytes = 1 << 20;

        juce::File defaultFolder()
        {
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Quillotone")
                .getChildFile ("instances");
        }

        // The mode is set on each call, so a folder that already exists with wider permissions is
        // narrowed too. Both callers give up when this fails.
        bool makePrivateFolder (const juce::File& folder)
        {
            if (!folder.createDirectory())
                return false;
            // Other users must not be able to reach the endpoint (it would let them make this
            // program open files).
            return ::chmod (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0;
        }

        // One end of the pipe, used for both roles: the listener passes a handler and gets its
        // callbacks on the message thread, the sender passes none and ignores incoming data.
        class PipeConnection : public juce::InterprocessConnection
        {
        public:
            PipeConnection (bool onMessageThread, std::function<void (const juce::String&)> handler)
                : juce::InterprocessConnection (onMessageThread, messageMagic), onMessage (std::move (handler))
            {
            }
            // Disconnecting has to happen here, while the overrides still exist; the base class's
            // destructor would be too late for a callback in progress.
            ~PipeConnection() override { disconnect(); }

            void connectionMade() override {}
            void connectionLost() override {}
            void messageReceived (const juce::MemoryBlock& data) override
            {
                if (onMessage && data.getSize() > 0 && (int)data.getSize() <= maxMessageBytes)
                    onMessage (juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int)data.getSize()));
            }

        private:
            std::function<void (const juce::String&)> onMessage;
        };

        class PipeInstanceChannel : public InstanceChannel, private juce::Timer
        {
        public:
            PipeInstanceChannel (const juce::String& name, const juce::File& folder)
                : folder (folder == juce::File() ? defaultFolder() : folder),
                  pipePath (this->folder.getChildFile (juce::File::createLegalFileName (name)).getFullPathName())
            {
            }

            ~PipeInstanceChannel() override { stopListening(); }

            bool startListening (std::function<void (const juce::String&)> handler) override
            {
                // Stopping clears the handler, so it must come before the new one is stored. The
                // handler is in place before the pipe opens, and the timer starts only once that
                // worked, so a false result leaves no retries running.
                stopListening();
                if (!makePrivateFolder (folder))
                    return false;
                onMessage = std::move (handler);
                if (!openListener())
                    return false;
                startTimer (100);
                return true;
            }

            void stopListening() override
            {
                // The timer goes first so that it cannot reopen the listener being torn down.
                stopTimer();
                listener.reset();
                onMessage = nullptr;
            }

            bool send (const juce::String& message, int timeoutMs) override
            {
                // Without the folder no listener has set up here, so fail at once instead of
                // waiting out the timeout.
                if (!folder.isDirectory())
                    return false;
                PipeConnection client (false, nullptr);
                // A negative timeout counts as 0. The deadline is checked after a failed attempt,
                // so there is at least one try, and the call can outlast timeoutMs while blocking
                // its thread.
                const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, timeoutMs);
                // The lock holder may still be setting up its end: keep trying until the deadline.
                for (;;)
                {
                    if (client.connectToPipe (pipePath, juce::jmax (50, timeoutMs)))
                    {
                        // The bytes go without a terminating zero; the receiver decodes by length.
                        juce::MemoryBlock data (message.toRawUTF8(), message.getNumBytesAsUTF8());
                        // Success means the message was written to the pipe; no reply from the
                        // handler is awaited.
                        const bool sent = client.sendMessage (data);
                        client.disconnect();
                        if (sent)
                            return true;
                    }
                    if (juce::Time::getMillisecondCounter() >= deadline)
                        return false;
                    juce::Thread::sleep (50);
                }
            }

        private:
            bool openListener()
            {
                // The old end goes first: it removes the endpoint files it made, the new one makes them again.
                listener.reset();
                // Capturing this is sound because this object owns the connection and destroys it
                // first. The handler is looked up for each message.
                listener = std::make_unique<PipeConnection> (true,
                                                             [this] (const juce::String& m)
                                                             {
                                                                 if (onMessage)
                                                                     onMessage (m);
                                                             });
                // The -1 means no timeout, and false accepts an endpoint that already exists, such
                // as one left by a run that ended abruptly.
                if (!listener->createPipe (pipePath, -1, false))
                {
                    listener.reset();
                    return false;
                }
                return true;
            }

            // A peer that wrote something malformed ends the listener's reading; open a fresh one.
            void timerCallback() override
            {
                // A failed reopening leaves the listener null, so the next tick, 100 ms later,
                // tries again.
                if (onMessage != nullptr && (listener == nullptr || !listener->isConnected()))
                    openListener();
            }

            // Must stay declared before pipePath, which is built from it during construction.
            const juce::File folder;
            const juce::String pipePath;
            std::function<void (const juce::String&)> onMessage;
            std::unique_ptr<PipeConnection> listener;
        };
    } // namespace

    // Only works out the path; nothing is created on disk until tryEnter. The suffix keeps the
    // lock file apart from a pipe of the same name.
    InstanceLock::InstanceLock (const juce::String& name, const juce::File& privateFolder)
        : file ((privateFolder == juce::File() ? defaultFolder() : privateFolder)
                    .getChildFile (juce::File::createLegalFileName (name) + ".lock"))
    {
    }

    InstanceLock::~InstanceLock()
    {
        exit();
    }

    bool InstanceLock::tryEnter()
    {
        // Opening the file again would conflict with the lock this object already holds.
        if (handle >= 0)
            return true;
        if (!makePrivateFolder (file.getParentDirectory()))
            return false;

        // O_CLOEXEC keeps programs launched from here from inheriting the descriptor, which would
        // hold the lock after this process ends.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return false;

        // A lock on the open file itself: a second open in this process conflicts as another process
        // would, and the system releases it when the process ends.
        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (fd);
            // The handle stays -1, so a later call can try again.
            return false;
        }
        handle = fd;
        return true;
    }

    void InstanceLock::exit()
    {
        // Makes a second call harmless, as when the destructor follows an explicit exit. The file
        // itself stays on disk: its presence does not mean locked, and deleting it could let two
        // processes lock different files under one name.
        if (handle < 0)
            return;
        ::flock (handle, LOCK_UN);
        ::close (handle);
        handle = -1;
    }

    // Creates nothing on disk; the folder and pipe appear in startListening.
    std::unique_ptr<InstanceChannel> createInstanceChannel (const juce::String& name, const juce::File& privateFolder)
    {
        return std::make_unique<PipeInstanceChannel> (name, privateFolder);
    }
} // namespace quillotone

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Carries a text message from a newly started standalone instance to the one that holds the
// single-instance lock. On this platform the framework cannot broadcast between processes, so the
// lock holder owns a local connection that later instances write to.
namespace quillotone
{
    class InstanceChannel
    {
    public:
        virtual ~InstanceChannel() = default;

        // Lock holder: receive messages on the message thread until stopped.
        virtual bool startListening (std::function<void (const juce::String&)> onMessage) = 0;
        virtual void stopListening() = 0;

        // Another instance: deliver one message to the listener. False when nobody received it.
        virtual bool send (const juce::String& message, int timeoutMs) = 0;
    };

    // The single-instance lock. The framework's lock file lives in a folder shared by every user of
    // the machine, so one user's running program would turn another user's start into a hand-over
    // that nobody receives; this lock is a file in the same private folder as the channel, held with
    // an advisory file lock that the system drops when the process ends.
    class InstanceLock
    {
    public:
        InstanceLock (const juce::String& name, const juce::File& privateFolder = {});
        ~InstanceLock();

        // Takes the lock without waiting; true when this object holds it.
        bool tryEnter();
        void exit();
        bool isHeld() const noexcept { return handle >= 0; }

    private:
        juce::File file;
        int handle = -1;
        JUCE_DECLARE_NON_COPYABLE (InstanceLock)
    };

    // The platform's channel for the named lock. The endpoint lives in a folder only this user can
    // enter; by default a folder below the user's application-data folder.
    std::unique_ptr<InstanceChannel> createInstanceChannel (const juce::String& name,
                                                            const juce::File& privateFolder = {});
} // namespace quillotone

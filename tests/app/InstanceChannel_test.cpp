/*
 * Exercises the channel through which later instances pass text to the one that listens, and the
 * named lock that a single holder can own. Both sides live in this one process and meet through a
 * shared folder and name. Listeners append to the fixture's list, and the tests run the message
 * loop until the expected text turns up or time runs out.
 */
#include "app/InstanceChannel.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <sys/stat.h>

namespace
{
    using namespace quillotone;

    // Runs the message loop until the condition holds or the limit passes.
    template <typename Condition> bool pumpUntil (Condition&& condition, int limitMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)limitMs;
        // The condition is evaluated again on return, so it must have no side effects; a change
        // during the last 10 ms slice still counts.
        while (!condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return condition();
    }

    struct InstanceChannelTest : ::testing::Test
    {
        // The inner folder is only named here, not created, so the mode checked later is the one
        // the code under test gave it.
        juce::File folder{juce::String ((testenv::makeTempSubfolder ("ipc") / "private").string())};
        juce::StringArray received;
    };

    TEST_F (InstanceChannelTest, ListenerReceivesMessagesFromLaterInstances)
    {
        auto holder = createInstanceChannel ("TestLock", folder);
        ASSERT_TRUE (holder->startListening ([this] (const juce::String& m) { received.add (m); }));

        // The struct keyword is required because stat is also the name of a function.
        struct stat info
        {
        };
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits; 0700 leaves access to the owner alone.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << "the endpoint folder must be private";

        // The texts cover quotes with a space, a length above the 65536 bytes a Linux pipe holds
        // by default, and non-ASCII UTF-8.
        const juce::String messages[] = {"QuillotoneOpenFiles/\"/tmp/a b.qo\"",
                                         juce::String::repeatedString ("x", 70000),
                                         juce::CharPointer_UTF8 ("QuillotoneOpenFiles/\"/tmp/\xc3\xa9t\xc3\xa9.qo\"")};
        // The message loop does not run here, so sending must succeed without it, and the text
        // must arrive although its sender is already destroyed.
        for (const auto& m : messages)
        {
            auto sender = createInstanceChannel ("TestLock", folder);
            ASSERT_TRUE (sender->send (m, 2000));
        }
        ASSERT_TRUE (pumpUntil ([this] { return received.size() == 3; }));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (received[i], messages[i]);
    }

    TEST_F (InstanceChannelTest, SendWithoutListenerFails)
    {
        auto sender = createInstanceChannel ("NobodyListens", folder);
        EXPECT_FALSE (sender->send ("QuillotoneOpenFiles/", 200));

        // A listener that stopped no longer receives anything.
        auto holder = createInstanceChannel ("NobodyListens", folder);
        ASSERT_TRUE (holder->startListening ([this] (const juce::String& m) { received.add (m); }));
        holder->stopListening();
        EXPECT_FALSE (sender->send ("late", 200));
        EXPECT_TRUE (received.isEmpty());
    }

    TEST_F (InstanceChannelTest, ListenerRecoversFromGarbageOnThePipe)
    {
        auto holder = createInstanceChannel ("Garbage", folder);
        ASSERT_TRUE (holder->startListening ([this] (const juce::String& m) { received.add (m); }));

        // Something that is not one of our messages arrives first.
        {
            juce::NamedPipe raw;
            // Goes round the channel's own sender; this relies on the pipe lying in the folder
            // under the channel's name.
            ASSERT_TRUE (raw.openExisting (folder.getChildFile ("Garbage").getFullPathName()));
            const char junk[] = "not a framed message at all";
            ASSERT_GT (raw.write (junk, (int)sizeof (junk), 500), 0);
        }
        // Messages sent before the listener has started over may be lost; it must come back and take
        // later ones.
        auto sender = createInstanceChannel ("Garbage", folder);
        bool delivered = false;
        // A new text per attempt keeps a late earlier probe from passing for the current one.
        // Fifty attempts of 100 ms give the listener about five seconds of pumping; a probe may
        // get lost, but a failed send ends the test.
        for (int attempt = 0; attempt < 50 && !delivered; ++attempt)
        {
            const juce::String probe = "probe " + juce::String (attempt);
            ASSERT_TRUE (sender->send (probe, 2000));
            delivered = pumpUntil ([&] { return received.contains (probe); }, 100);
        }
        EXPECT_TRUE (delivered);
    }
} // namespace

namespace
{
    TEST_F (InstanceChannelTest, OnlyOneHolderOfTheLockAtATime)
    {
        quillotone::InstanceLock first ("TestLock", folder), second ("TestLock", folder), other ("OtherLock", folder);
        EXPECT_TRUE (first.tryEnter());
        EXPECT_TRUE (first.tryEnter()); // already held by this object
        EXPECT_FALSE (second.tryEnter());
        EXPECT_FALSE (second.isHeld());
        EXPECT_TRUE (other.tryEnter()); // another name is another lock

        // One exit is enough after two successful entries: the lock does not count them.
        first.exit();
        EXPECT_FALSE (first.isHeld());
        EXPECT_TRUE (second.tryEnter());
    }

    TEST_F (InstanceChannelTest, LockIsReleasedWhenItsOwnerGoesAway)
    {
        {
            // No exit call here: the destructor at the end of this scope has to free the lock.
            quillotone::InstanceLock holder ("Scoped", folder);
            ASSERT_TRUE (holder.tryEnter());
        }
        quillotone::InstanceLock next ("Scoped", folder);
        EXPECT_TRUE (next.tryEnter());
    }
} // namespace

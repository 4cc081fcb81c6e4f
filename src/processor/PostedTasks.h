#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Work that has to leave a host thread (or must wait for the message loop) is posted to the message
// thread. A posted task owns copies of what it needs and, when it finally runs, first checks that
// its owner still exists (a weak reference) and, for work that newer work supersedes, that nothing
// newer has been posted since (a generation number). A task that fails either check does nothing.
namespace quillotone
{
    // One counter per kind of restorable work (a drum kit, a SoundFont, a sample). The poster
    // advances it and captures the new value; only the task holding the current value acts.
    class TaskGeneration
    {
    public:
        int advance() noexcept { return value.fetch_add (1) + 1; }
        int current() const noexcept { return value.load(); }
        bool isCurrent (int generation) const noexcept { return value.load() == generation; }

    private:
        std::atomic<int> value{0};
    };

    namespace detail
    {
        // callAsync wants a copyable function; move-only work is kept behind a shared pointer.
        template <typename Fn> std::function<void()> makeCopyable (Fn&& fn)
        {
            auto shared = std::make_shared<std::decay_t<Fn>> (std::forward<Fn> (fn));
            return [shared] { (*shared)(); };
        }
    } // namespace detail

    // As postTask below, with a weak reference the caller already holds (safe to copy on any thread).
    template <typename Owner, typename Fn> bool postWeakTask (juce::WeakReference<Owner> weak, Fn&& work)
    {
        auto task = [weak = std::move (weak), work = std::forward<Fn> (work)]() mutable
        {
            if (auto* owner = weak.get())
                work (*owner);
        };
        return juce::MessageManager::callAsync (detail::makeCopyable (std::move (task)));
    }

    // Posts work (Owner&) to the message thread; it runs only while the owner is alive. The weak
    // reference is taken here, so owners that may post from several threads should create their
    // weak-reference master once up front (any WeakReference made on one thread does it).
    // False when there is no message loop to post to (the work is then destroyed unrun).
    template <typename Owner, typename Fn> bool postTask (Owner& owner, Fn&& work)
    {
        return postWeakTask (juce::WeakReference<Owner> (&owner), std::forward<Fn> (work));
    }

    // Posts work that a newer post of the same kind supersedes: the generation (a member of Owner)
    // is advanced now, and the work runs only while the owner lives and the generation still holds
    // the value it had at posting. Returns the generation the task carries.
    template <typename Owner, typename Fn>
    int postSupersedableTask (Owner& owner, TaskGeneration Owner::*generation, Fn&& work)
    {
        const int mine = (owner.*generation).advance();
        postWeakTask (juce::WeakReference<Owner> (&owner),
                      [generation, mine, work = std::forward<Fn> (work)] (Owner& o) mutable
                      {
                          // The owner is known to be alive here, so its counter may be read.
                          if ((o.*generation).isCurrent (mine))
                              work (o);
                      });
        return mine;
    }
} // namespace quillotone

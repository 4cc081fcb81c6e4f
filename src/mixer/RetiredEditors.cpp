#include "mixer/RetiredEditors.h"

#include "hosting/EditorHeldInstances.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <vector>

namespace quillotone::RetiredEditors
{
    namespace
    {
        struct Retired
        {
            juce::uint64 id = 0;
            const juce::AudioProcessor* processor = nullptr;
            std::unique_ptr<juce::Component> editor;
        };

        struct Waiter
        {
            const juce::AudioProcessor* processor = nullptr;
            std::function<void()> fn;
        };

        struct State
        {
            std::vector<Retired> retired;
            std::vector<Waiter> waiters;
            juce::uint64 nextId = 1;
        };

        // Never destroyed: what is left at the framework's shutdown is flushed then, and nothing
        // may delete a plug-in's editor later, from static destruction.
        State& state()
        {
            static State& s = *new State();
            return s;
        }

        // At the framework's shutdown no queued call runs any more, so the editors still waiting
        // can go at once; the process's holder of instances whose host went asks for the same
        // first, so they go before their instances.
        struct ShutdownFlush : juce::DeletedAtShutdown
        {
            static ShutdownFlush*& live()
            {
                static ShutdownFlush* f = nullptr;
                return f;
            }
            ~ShutdownFlush() override
            {
                live() = nullptr;
                deleteAllNow();
            }
        };

        void ensureShutdownFlush()
        {
            if (ShutdownFlush::live() != nullptr)
                return;
            ShutdownFlush::live() = new ShutdownFlush();
            EditorHeldInstances::setShutdownEditorFlush ([] { deleteAllNow(); });
        }

        const juce::AudioProcessor* processorOf (juce::Component& editor)
        {
            if (auto* e = dynamic_cast<juce::AudioProcessorEditor*> (&editor))
                return &e->processor;
            return nullptr;
        }

        // After this, the embedding no longer recognises the plug-in's window, so its events post
        // nothing more that could outlive the editor.
        void detachEmbeddedClients (juce::Component& c)
        {
#if JUCE_LINUX || JUCE_BSD
            if (auto* embed = dynamic_cast<juce::XEmbedComponent*> (&c))
                embed->removeClient();
#endif
            for (auto* child : c.getChildren())
                detachEmbeddedClients (*child);
        }

        // Runs, in the order they were asked, the waiters whose processor has no retired editor left.
        void runReadyWaiters()
        {
            auto& s = state();
            std::vector<Waiter> ready;
            for (auto it = s.waiters.begin(); it != s.waiters.end();)
                if (countFor (it->processor) == 0)
                {
                    ready.push_back (std::move (*it));
                    it = s.waiters.erase (it);
                }
                else
                    ++it;
            for (auto& w : ready)
                if (w.fn)
                    w.fn();
        }

        void deleteRetired (juce::uint64 id)
        {
            auto& s = state();
            const auto it = std::find_if (s.retired.begin(), s.retired.end(), [id] (const Retired& r) { return r.id == id; });
            if (it == s.retired.end())
                return; // flushed meanwhile
            // Out of the list first: the editor's destructor may retire or ask for more.
            auto editor = std::move (it->editor);
            s.retired.erase (it);
            editor = nullptr;
            runReadyWaiters();
        }
    } // namespace

    void retire (std::unique_ptr<juce::Component> editor)
    {
        if (editor == nullptr)
            return;
        JUCE_ASSERT_MESSAGE_THREAD
        ensureShutdownFlush();
        detachEmbeddedClients (*editor);
        editor->setVisible (false);
        if (auto* parent = editor->getParentComponent())
            parent->removeChildComponent (editor.get());
        if (editor->isOnDesktop())
            editor->removeFromDesktop();

        auto& s = state();
        const auto id = s.nextId++;
        s.retired.push_back ({id, processorOf (*editor), std::move (editor)});
        // Posted now, so it runs after every call the plug-in's windows queued before they were cut loose.
        juce::MessageManager::callAsync ([id] { deleteRetired (id); });
    }

    void whenGone (const juce::AudioProcessor* processor, std::function<void()> fn)
    {
        if (countFor (processor) == 0)
        {
            if (fn)
                fn();
            return;
        }
        state().waiters.push_back ({processor, std::move (fn)});
    }

    int countFor (const juce::AudioProcessor* processor)
    {
        const auto& retired = state().retired;
        if (processor == nullptr)
            return (int) retired.size();
        return (int) std::count_if (retired.begin(), retired.end(), [processor] (const Retired& r) { return r.processor == processor; });
    }

    int count() { return countFor (nullptr); }

    void deleteAllNow()
    {
        auto& s = state();
        while (!s.retired.empty())
        {
            auto editor = std::move (s.retired.back().editor);
            s.retired.pop_back();
            editor = nullptr;
        }
        runReadyWaiters();
    }
} // namespace quillotone::RetiredEditors

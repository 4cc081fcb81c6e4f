#include "hosting/EditorHeldInstances.h"

#include <utility>

namespace quillotone
{
    bool editorGoneSinceLastLook (const juce::AudioProcessor& instance, bool& editorSeenGone)
    {
        if (instance.getActiveEditor() != nullptr)
        {
            editorSeenGone = false;
            return false;
        }
        return std::exchange (editorSeenGone, true);
    }

    namespace
    {
        std::function<void()>& shutdownEditorFlush()
        {
            static std::function<void()> flush;
            return flush;
        }

        // Owned by the framework's shutdown list, so it goes before the message manager (and its
        // queue, whose calls will never run then).
        struct Orphanage : juce::DeletedAtShutdown
        {
            EditorHeldInstances holder;
            ~Orphanage() override;
        };

        Orphanage*& orphanage()
        {
            static Orphanage* o = nullptr;
            return o;
        }

        Orphanage::~Orphanage()
        {
            orphanage() = nullptr;
            if (auto flush = shutdownEditorFlush())
                flush();
        }
    } // namespace

    EditorHeldInstances::~EditorHeldInstances()
    {
        stopTimer();
        if (held.empty())
            return;
        if (!isOrphanage && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            handOver (orphans());
            return;
        }
        // The process's holder at shutdown, the editors on their way out flushed before it: no turn
        // of the message loop comes again, so an instance whose editor went is freed at once.
        while (!held.empty())
        {
            auto h = std::move (held.back());
            held.pop_back();
            if (h.instance != nullptr && h.instance->getActiveEditor() != nullptr)
                new std::shared_ptr<void> (std::move (h.owner)); // never freed: its editor still lives
        }
    }

    void EditorHeldInstances::handOver (EditorHeldInstances& to)
    {
        for (auto& h : held)
            to.held.push_back (std::move (h));
        held.clear();
        if (!to.isTimerRunning())
            to.startTimer (50);
    }

    EditorHeldInstances& EditorHeldInstances::orphans()
    {
        if (orphanage() == nullptr)
        {
            orphanage() = new Orphanage();
            orphanage()->holder.isOrphanage = true;
        }
        return orphanage()->holder;
    }

    void EditorHeldInstances::setShutdownEditorFlush (std::function<void()> flush) { shutdownEditorFlush() = std::move (flush); }

    void EditorHeldInstances::release (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        if (instance == nullptr)
            return;
        if (instance->getActiveEditor() == nullptr)
            return; // destroyed on the way out
        const auto* processor = instance.get();
        keep (*processor, std::shared_ptr<juce::AudioPluginInstance> (std::move (instance)));
    }

    void EditorHeldInstances::keep (const juce::AudioProcessor& instance, std::shared_ptr<void> owner)
    {
        if (owner == nullptr)
            return;
        if (instance.getActiveEditor() == nullptr)
            return; // dropped on the way out
        held.push_back ({&instance, std::move (owner), false});
        if (!isTimerRunning())
            startTimer (50);
    }

    void EditorHeldInstances::drain()
    {
        // One by one: an instance's teardown may come back here.
        for (size_t i = 0; i < held.size();)
            if (held[i].instance == nullptr || editorGoneSinceLastLook (*held[i].instance, held[i].editorSeenGone))
            {
                auto gone = std::move (held[i].owner);
                held.erase (held.begin() + (std::ptrdiff_t) i);
                gone = nullptr;
            }
            else
                ++i;
        if (held.empty())
            stopTimer();
    }
} // namespace quillotone

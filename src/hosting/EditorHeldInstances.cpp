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

    EditorHeldInstances::~EditorHeldInstances()
    {
        stopTimer();
        for (auto& h : held)
            if (h.instance != nullptr && h.instance->getActiveEditor() != nullptr)
                (void) h.instance.release();
    }

    void EditorHeldInstances::release (std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        if (instance == nullptr)
            return;
        if (instance->getActiveEditor() == nullptr)
            return; // destroyed on the way out
        held.push_back ({std::move (instance), false});
        if (!isTimerRunning())
            startTimer (50);
    }

    void EditorHeldInstances::drain()
    {
        // One by one: an instance's teardown may come back here.
        for (size_t i = 0; i < held.size();)
            if (held[i].instance == nullptr || editorGoneSinceLastLook (*held[i].instance, held[i].editorSeenGone))
            {
                auto gone = std::move (held[i].instance);
                held.erase (held.begin() + (std::ptrdiff_t) i);
                gone = nullptr;
            }
            else
                ++i;
        if (held.empty())
            stopTimer();
    }
} // namespace quillotone

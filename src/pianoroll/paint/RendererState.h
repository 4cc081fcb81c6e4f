#pragma once
// The software renderer's current state (target image, clip, transform, fill), for the paint
// code that writes a context's pixels itself.

#include <juce_graphics/juce_graphics.h>

namespace quillotone::rendererstate
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;
using Regions = juce::RenderingHelpers::ClipRegions<SavedState>;

// The renderer keeps its state in a protected stack; a derived name reaches it without copying
// any of the framework's code. Null when the context is not the software renderer.
struct StateAccess : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState* of (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        if (renderer == nullptr)
            return nullptr;
        return &*(renderer->*(&StateAccess::stack));
    }
};
} // namespace quillotone::rendererstate

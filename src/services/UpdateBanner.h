#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace quillotone
{
    // The notice that a newer version exists: a strip under the header. Whatever learns of an update
    // raises the pending notice; the editor's loop shows the banner then and never hides it itself.
    class UpdateBanner : public juce::Component
    {
    public:
        UpdateBanner();

        // Process-wide: an update notice waits to be shown (any thread may raise it).
        static void setNoticePending (bool pending, const juce::String& versionText = {});
        static bool isNoticePending() noexcept;

        // The banner's height at an interface scale.
        static int heightFor (float scale) noexcept { return (int)(26.0f * scale); }
        juce::String getText() const;

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (UpdateBanner)
    };
} // namespace quillotone

/*
 * Draws the update strip and keeps the pending notice behind it. The flag and version text are
 * shared by the whole process, so setNoticePending serves every banner; getText builds the wording
 * afresh for each paint.
 */
#include "services/UpdateBanner.h"

#include <mutex>

namespace quillotone
{
    namespace
    {
        std::atomic<bool> noticePending{false};
        std::mutex& versionLock()
        {
            // Built on first use, so it does not depend on the start-up order of other statics.
            static std::mutex m;
            return m;
        }
        juce::String& pendingVersion()
        {
            static juce::String v;
            return v;
        }
    } // namespace

    UpdateBanner::UpdateBanner()
    {
        setInterceptsMouseClicks (true, false);
    }

    void UpdateBanner::setNoticePending (bool pending, const juce::String& versionText)
    {
        {
            const std::lock_guard<std::mutex> lock (versionLock());
            pendingVersion() = versionText;
        }
        // Raised after the text is stored, so whoever sees the flag finds the matching version.
        noticePending.store (pending);
    }

    bool UpdateBanner::isNoticePending() noexcept
    {
        return noticePending.load();
    }

    juce::String UpdateBanner::getText() const
    {
        // Held until the returned string is built, because pendingVersion gives a reference to
        // shared text.
        const std::lock_guard<std::mutex> lock (versionLock());
        return pendingVersion().isEmpty() ? juce::String ("A new version of Quillotone is available")
                                          : "Quillotone " + pendingVersion() + " is available";
    }

    void UpdateBanner::paint (juce::Graphics& g)
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xFF1D4ED8));
        g.fillRect (area);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (std::max (9.0f, area.getHeight() * 0.5f)));
        g.drawText (getText(), getLocalBounds().reduced (8, 0), juce::Justification::centredLeft, true);
    }

    void UpdateBanner::mouseUp (const juce::MouseEvent&)
    {
        // Dismissed for this editor; the notice stays pending for the next one.
        setVisible (false);
        // The parent lays itself out again, now with the banner hidden.
        if (auto* parent = getParentComponent())
            parent->resized();
    }
} // namespace quillotone

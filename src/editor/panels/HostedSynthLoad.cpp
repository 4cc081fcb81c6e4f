// A hosted synth's load finishing: its editor built into the hosted panel with a breadcrumb line
// around each risky step, the sketch's mappings released to it, a toast when the scanner does not
// list it as MPE-capable, and its MPE guide in the parameter strip.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/LoadBreadcrumbs.h"
#include "hosting/SynthHost.h"
#include "processor/HostParameters.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
    // Tries the sources in order, and each later one is used only while the text is still empty.
    // The level is then read from the wording of the text found, not from where it came from.
    SynthGuide synthGuideFor (const juce::String& name, const std::vector<std::pair<juce::String, juce::String>>& entries,
                              const std::map<juce::String, juce::String>& remoteGuides,
                              const std::map<juce::String, juce::String>& builtInGuides)
    {
        juce::String guide;
        for (const auto& [entryName, text] : entries)
            if (entryName.equalsIgnoreCase (name))
            {
                // The first entry with the same name ends this search even if its text is empty;
                // the stages below then go on looking.
                guide = text;
                break;
            }
        if (guide.isEmpty())
        {
            // The longest entry name found inside the synth's name; a later one only when longer.
            int longest = 0;
            // For "Foo Bar Pro", the entry "Foo Bar" beats "Foo". Of two matches with equal length
            // the earlier one stays, and entries without text are passed over.
            for (const auto& [entryName, text] : entries)
                if (entryName.isNotEmpty() && text.isNotEmpty() && name.containsIgnoreCase (entryName) && entryName.length() > longest)
                {
                    longest = entryName.length();
                    guide = text;
                }
        }
        if (guide.isEmpty())
        {
            // Both maps are searched with a trimmed, lower-case key, so their own keys must be
            // stored that way to be found.
            const auto key = name.toLowerCase().trim();
            if (key.isNotEmpty())
            {
                // A remote guide that exists but is empty does not hide the built-in one.
                if (const auto it = remoteGuides.find (key); it != remoteGuides.end() && it->second.isNotEmpty())
                    guide = it->second;
                else if (const auto b = builtInGuides.find (key); b != builtInGuides.end())
                    guide = b->second;
            }
        }
        if (guide.isEmpty())
            guide = name + " may or may not be MPE compatible.\nPlease refer to " + name + "'s documentation for MPE setup instructions.";
        const auto lower = guide.toLowerCase();
        int level = 1;
        // The order decides when several phrases occur: a text with both "not supported" and
        // "ready" gets 2. The fallback sentence reaches 3 through "may or may not", and a text
        // with none of the phrases stays at 1.
        if (lower.contains ("no mpe") || lower.contains ("not supported") || lower.contains ("basic midi only"))
            level = 2;
        else if (lower.contains ("ready") || lower.contains ("out of the box") || lower.contains ("mpe presets"))
            level = 0;
        else if (lower.contains ("may or may not"))
            level = 3;
        return { guide, level };
    }
} // namespace quillotone

// Looks up the guide for the current synth, or for an empty name when none is ready. The result
// goes both to the strip and to guideText, which the panel's guide button reads.
void QuillotoneAudioProcessorEditor::refreshSynthGuide()
{
    auto& host = processor.getSynthHost();
    const auto name = host.isReady() ? host.getDescription().name : juce::String();
    const auto sources = synthGuideSources ? synthGuideSources() : SynthGuideSources{};
    const auto guide = quillotone::synthGuideFor (name, sources.entries, sources.remoteGuides, sources.builtInGuides);
    paramStrip.setTarget (name, guide.text, guide.level);
    guideText = guide.text;
}

// Ends the loading state for either outcome, then splits. A failure restores the earlier editor
// and reports the error; a success resets the mappings, builds the editor if needed, prepares the
// toast and refreshes the guide.
void QuillotoneAudioProcessorEditor::onHostedSynthLoaded (bool success, const juce::String& text)
{
    auto& host = processor.getSynthHost();
    hostedPanel.setLoading (false);
    if (success && quickStartOpen)
    {
        closeQuickStart();
        repaint();
    }
    // startHostedLoad has already removed the earlier plug-in's editor, which is why it may have
    // to be made again here. The early return leaves the instrument kind and the mappings as they
    // were.
    if (!success)
    {
        // The earlier plug-in, still loaded, shows its editor again.
        if (host.isReady() && !hostedPanel.hasPluginEditor())
            if (auto* made = host.createPluginEditor())
            {
                // The host hands out a raw pointer; the unique_ptr passes its ownership to the
                // panel.
                hostedPanel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (made), host.getDescription().name);
                setActiveTab (synthViewTab);
                synthTab.setLabel ("Piano Roll");
            }
        if (showWarningBox)
            showWarningBox ("Failed to load plugin", text);
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Failed to load plugin", text);
        return;
    }

    processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    for (int slot = 0; slot < quillotone::numMappableParameters; ++slot)
        processor.unmapParameter (slot);
    // Comes after the loop, so the strip reads the slots once they have all been released.
    paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
    const auto name = host.isReady() ? host.getDescription().name : juce::String();
    updateSynthTabLabel (name);

    const auto generation = (std::uint32_t) host.loadGeneration.load();
    // The editor is kept only if the panel has one and it was made for this same load. With an
    // editor from generation 4 and the host at 5, it is rebuilt.
    if (!(hostedPanel.hasPluginEditor() && hostedEditorGeneration == generation))
    {
        hostedPanel.clearPluginEditor();
        // Written before the call, so a trail that ends at this line shows that making the editor
        // did not return.
        quillotone::writeLoadBreadcrumb ("  [9] createHostedEditor()...");
        // The host asks the plug-in (under its fault guard) whether it has an editor at all.
        auto* made = host.createPluginEditor();
        quillotone::writeLoadBreadcrumb ("  [10] createHostedEditor() returned "
                                         + (made != nullptr ? "OK (" + juce::String (made->getWidth()) + "x" + juce::String (made->getHeight()) + ")"
                                                            : juce::String ("nullptr")));
        if (made != nullptr)
        {
            quillotone::writeLoadBreadcrumb ("  [11] setEditor() " + juce::String::fromUTF8 ("\xe2\x80\x94") + " hosting mode: " + name
                                             + "  (our editor onDesktop=" + (isOnDesktop() ? "yes" : "NO")
                                             + " peer=" + (getPeer() != nullptr ? "yes" : "NO") + ")");
            hostedPanel.setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> (made), name);
            quillotone::writeLoadBreadcrumb ("  [12] setEditor() complete");
            redockHostedPanelLater (name);
        }
    }
    // Stored even when no editor was made. A later call still tries again, because the test above
    // also asks whether the panel has an editor.
    hostedEditorGeneration = generation;
    // The loop's own look at the synth takes this load as seen.
    lastSynthGeneration = host.loadSerial.load();
    lastSynthReady = host.isReady();

    // Whether the scanner lists the synth as MPE-capable (0), not compatible (1) or not at all (3).
    const int category = synthCategory ? synthCategory (name, host.getDescription().fileOrIdentifier) : 3;
    // Emptied first, so a toast left from an earlier load is not shown for this synth.
    pendingToastTitle = {};
    pendingToastSubtitle = {};
    // The toasts advise switching the output to PW, so they are prepared only in output mode 0.
    // Category 0 leaves both texts empty.
    if (processor.getMidiOutputMode() == 0)
    {
        if (category == 1)
        {
            pendingToastTitle = name + " is not MPE-compatible";
            pendingToastSubtitle = "Switch the output to PW (click the MPE pill) and match its pitch bend range to hear bends.";
        }
        else if (category == 3)
        {
            pendingToastTitle = name + " is not in the MPE list";
            pendingToastSubtitle = "If bends don't sound: switch the output to PW (MPE pill) and match the pitch bend range.";
        }
    }
    flushPendingRollToast();

    setActiveTab (synthViewTab);
    // With no editor to cover it, the panel has to redraw itself to show that loading has ended.
    if (!hostedPanel.hasPluginEditor())
        hostedPanel.repaint();
    // Needed after each successful load: the guide button looks the text up only when it is blank,
    // so the former synth's guide would otherwise stay.
    refreshSynthGuide();
    synthTab.setLabel ("Piano Roll");
}

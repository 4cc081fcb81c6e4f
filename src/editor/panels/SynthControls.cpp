// Where the synth controls live, the detached instrument window and the choice of a built-in
// instrument.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/SynthHost.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

void QuillotoneAudioProcessorEditor::updateAutomationSidePanel()
{
    const bool wanted = activeTab == synthViewTab && paramStrip.getPluginName().isNotEmpty();
    if (sidePanel.isVisible() != wanted)
    {
        sidePanel.setVisible (wanted);
        resized();
    }
    rehomeSynthControls();
}

void QuillotoneAudioProcessorEditor::rehomeSynthControls()
{
    const int target = sidePanel.isVisible() ? 1 : 2;
    if (synthControlsHome == target)
        return;
    if (synthControlsHome == 1)
        sidePanel.clearControls();
    else if (synthControlsHome == 2)
        mixerPanel.clearControls();
    synthControlsHome = target;
    paramStrip.resized();
    const auto controls = paramStrip.getControls();
    for (int i = 0; i < ParamMappingStrip::numControls; ++i)
        if (target == 1)
            sidePanel.setControl (i, controls[(size_t) i]);
        else
            mixerPanel.setControl (i, controls[(size_t) i]);
    if (target == 1)
    {
        sidePanel.layout();
        sidePanel.repaint();
    }
    else
    {
        mixerPanel.relayoutControls();
        mixerPanel.repaint();
    }
}

//==================================================================================================
void QuillotoneAudioProcessorEditor::detachSynthView()
{
    if (detachedWindow != nullptr)
        return;
    detachedContent = std::make_unique<FloatContentHost>();
    const int page = builtInShell.getPage();
    const juce::String name = page == BuiltInSynthShell::synthPage       ? "Quillotone Synth"
                              : page == BuiltInSynthShell::kitPage       ? "Quillotone Kit"
                              : page == BuiltInSynthShell::soundFontPage ? "Quillotone SF Loader"
                                                                         : "Quillotone Sampler";
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    detachedWindow = std::make_unique<DetachedSynthWindow> (name, [safe]
                                                            {
                                                                // Posted: the window's own button press is still running.
                                                                juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->closeSynthView(); });
                                                            });
    detachedContent->onRedock = [safe] { juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->closeSynthView(); }); };
    detachedContent->onRefresh = [this]
    {
        paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
        builtInShell.repaint();
    };
    detachedContent->onPin = [this]
    {
        auto& settings = AppSettings::instance();
        settings.detachedSynthOnTop = !settings.detachedSynthOnTop;
        settings.save();
        if (detachedWindow != nullptr)
            detachedWindow->setAlwaysOnTop (settings.detachedSynthOnTop);
    };
    // The shell is the page's panel until the instruments bring panels of their own.
    detachedContent->setPanel (&builtInShell);
    detachedWindow->setContentNonOwned (detachedContent.get(), false);
    detachedWindow->setAlwaysOnTop (AppSettings::instance().detachedSynthOnTop);
    detachedWindow->centreWithSize (1020, 840);
    detachedWindow->setVisible (true);
    builtInShell.setDetached (true);
    for (int page = 0; page < BuiltInSynthShell::pageCount; ++page)
        getInstrumentPanel (page).showsDockBack = true;
}

void QuillotoneAudioProcessorEditor::closeSynthView()
{
    if (detachedWindow == nullptr)
        return;
    detachedWindow->setVisible (false);
    builtInShell.setDetached (false);
    for (int page = 0; page < BuiltInSynthShell::pageCount; ++page)
        getInstrumentPanel (page).showsDockBack = false;
    detachedWindow->clearContentComponent();
    detachedWindow = nullptr;
    detachedContent = nullptr;
    // The shell comes home into the synth view.
    addChildComponent (builtInShell);
    resized();
    builtInShell.toFront (false);
    repaint();
}

//==================================================================================================
void QuillotoneAudioProcessorEditor::selectBuiltInInstrument (int page, bool replaceHosted)
{
    auto& host = processor.getSynthHost();
    if (replaceHosted)
    {
        hostedPanel.clearPluginEditor();
        host.unloadPlugin();
    }
    if (page < 1 || page > 3)
        page = 0;
    processor.setRequestedInstrumentKind ((std::uint8_t) (page + 1));
    if (page == 0)
        processor.clearParamMappings();
    paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
    builtInShell.pageChosen = true;
    builtInShell.showPage (page);
    if (replaceHosted)
    {
        builtInShell.setBounds (hostedPanel.getBounds());
        hostedPanel.setVisible (false);
        paramStrip.setVisible (false);
        synthTab.setLabel ("Piano Roll");
    }
    static const char* names[] = {"Quillotone Synth", "Quillotone Sampler", "Quillotone SF Loader", "Quillotone Kit"};
    paramStrip.setTarget (names[page], "Fully MPE compatible out of the box", 0);
    rehomeSynthControls();
    repaint();
}

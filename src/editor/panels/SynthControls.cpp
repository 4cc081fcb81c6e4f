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

void QuillotoneAudioProcessorEditor::updateSynthHeader (bool layOut)
{
    // One name and one Learn: the mapping strip heads the synth view over a hosted synth, and the
    // hosted synth's own strip shows above the roll.
    auto& host = processor.getSynthHost();
    const bool hosted = host.isReady();
    const bool stripWanted = activeTab == synthViewTab && hosted && hostedPanel.isVisible();
    const bool rollStripWanted = activeTab == pianoRollTab && hosted;
    bool changed = false;
    // A synth that arrived without its own load report (a restored sketch's) is named here.
    if (hosted && paramStrip.getTargetName() != host.getDescription().name)
    {
        refreshSynthGuide();
        changed = true;
    }
    if (paramStrip.isVisible() != stripWanted)
    {
        paramStrip.setVisible (stripWanted);
        changed = true;
    }
    if (synthStrip != nullptr && synthStrip->isVisible() != rollStripWanted)
    {
        synthStrip->setVisible (rollStripWanted);
        synthStrip->refresh();
        changed = true;
    }
    if (changed && layOut)
    {
        updateAutomationSidePanel();
        resized();
    }
}

void QuillotoneAudioProcessorEditor::rehomeSynthControls()
{
    // The strip keeps only its header controls: the learn controls live in a panel.
    paramStrip.learnRowElsewhere = true;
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
    juce::Component::SafePointer<QuillotoneAudioProcessorEditor> safe (this);
    detachedWindow = std::make_unique<DetachedSynthWindow> (builtInShell.getPageTitle(), [safe]
                                                            {
                                                                // Posted: the window's own button press is still running.
                                                                juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->closeSynthView(); });
                                                            });
    detachedContent->onRedock = [safe] { juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->closeSynthView(); }); };
    detachedContent->onRefresh = [this]
    {
        paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
        getInstrumentPanel (builtInShell.getPage()).repaint();
    };
    detachedContent->onPin = [this]
    {
        auto& settings = AppSettings::instance();
        settings.detachedSynthOnTop = !settings.detachedSynthOnTop;
        settings.save();
        if (detachedWindow != nullptr)
            detachedWindow->setAlwaysOnTop (settings.detachedSynthOnTop);
    };
    // Only the current page's panel floats; the shell stays in the synth view with its notice.
    detachedContent->setPanel (&getInstrumentPanel (builtInShell.getPage()));
    detachedWindow->setContentNonOwned (detachedContent.get(), false);
    detachedWindow->setAlwaysOnTop (AppSettings::instance().detachedSynthOnTop);
    detachedWindow->centreWithSize (1020, 840);
    detachedWindow->setVisible (true);
    builtInShell.setDetached (true);
}

void QuillotoneAudioProcessorEditor::closeSynthView()
{
    if (detachedWindow == nullptr)
        return;
    detachedWindow->setVisible (false);
    // The shell takes its panel back before the host that held it goes.
    builtInShell.setDetached (false);
    detachedWindow->clearContentComponent();
    detachedWindow = nullptr;
    detachedContent = nullptr;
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
    builtInShell.choosePage (page);
    if (replaceHosted)
    {
        builtInShell.setBounds (hostedPanel.getBounds());
        hostedPanel.setVisible (false);
        paramStrip.setVisible (false);
        synthTab.setLabel ("Piano Roll");
    }
    paramStrip.setTarget (BuiltInSynthShell::pageTitle (page), "Fully MPE compatible out of the box", 0);
    rehomeSynthControls();
    repaint();
}

// The Link panel's saved side: the instance's name and the panel's open state travel with the
// sketch, and the editor's view record carries the open state between the roll and the sketch.

#include "pianoroll/RollRig.h"

#include "editor/transport/ViewRecord.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "processor/SketchSettings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillotone;

namespace
{
    struct Instance
    {
        // Declared before the rig, because the rig holds a bare pointer to this processor and
        // members are destroyed in reverse order: the roll goes first.
        std::unique_ptr<QuillotoneAudioProcessor> processor = std::make_unique<QuillotoneAudioProcessor>();
        std::unique_ptr<rollrig::RollRig> rig;

        Instance() { openEditor(); }
        void openEditor() { rig = std::make_unique<rollrig::RollRig> (1000, 700, processor.get()); }
        void closeEditor() { rig.reset(); }
        RollPanels& panels() { return (*rig)->getPanels(); }
        InstanceRegistry::Key key() { return processor->getLinks().getKey(); }
    };
} // namespace

TEST (LinkPanel, TheNameAndTheOpenPanelSurviveAStateSaveAndLoad)
{
    Instance one;
    one.panels().linkPanelOpen = true;
    one.processor->setInstanceName ("  Bass  ");
    EXPECT_EQ (InstanceRegistry::get().getInstanceName (one.key()), "Bass");
    // The open flag lives in the roll's panels, so it has to be copied into the sketch settings
    // before the state is written.
    storeViewRecord (**one.rig, one.processor->getSketchSettings());
    juce::MemoryBlock state;
    one.processor->getStateInformation (state);

    Instance loaded;
    loaded.processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (loaded.processor->getInstanceName(), "Bass");
    EXPECT_EQ (InstanceRegistry::get().getInstanceName (loaded.key()), "Bass") << "listed under its saved name";
    EXPECT_TRUE (loaded.processor->getSketchSettings().uiLinkPanel);
    // A new roll starts with the panel closed, even though the loaded settings already say open.
    // The flag reaches it through restoreViewRecord, which is why both values are checked around
    // that call.
    loaded.closeEditor();
    loaded.openEditor();
    EXPECT_FALSE (loaded.panels().linkPanelOpen);
    restoreViewRecord (loaded.processor->getSketchSettings(), **loaded.rig);
    EXPECT_TRUE (loaded.panels().linkPanelOpen) << "the reopened editor shows the panel";

    // Closed, it travels closed.
    loaded.panels().linkPanelOpen = false;
    storeViewRecord (**loaded.rig, loaded.processor->getSketchSettings());
    EXPECT_FALSE (loaded.processor->getSketchSettings().uiLinkPanel);
}

TEST (LinkPanel, TheStandaloneProgramIgnoresTheSavedOpenState)
{
    // JUCE reads this type while a processor is being constructed, so it is set just before and
    // put back at once. Left in place, it would make later processors in this test process
    // standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuillotoneAudioProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // The two sides are given opposite values: true in the sketch, false in the roll. A restore or
    // a store that copied the flag would therefore show.
    standalone.getSketchSettings().uiLinkPanel = true;
    rollrig::RollRig rig (1000, 700, &standalone);
    restoreViewRecord (standalone.getSketchSettings(), *rig);
    EXPECT_FALSE (rig->getPanels().linkPanelOpen);
    storeViewRecord (*rig, standalone.getSketchSettings());
    EXPECT_TRUE (standalone.getSketchSettings().uiLinkPanel) << "left as the sketch had it";
}

// The Recording card through a real window: the standalone program's editor on the test display,
// its header settings menu opened with a click and walked with the keys, then the card's "48st",
// "High sample" and Done clicked where the roll painted them.

#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/header/HeaderControls.h"
#include "pianoroll/panels/MidiRecordPanel.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
#include "support/ShownWindow.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillotone;

TEST (RecordingCardWindow, TheSettingsMenuOpensTheCardAnd48stHighSampleAndDoneReachTheProcessorAndTheFile)
{
    auto& settings = AppSettings::instance();
    settings.uiScale = settings.uiScalePlugin = 100;
    settings.uiScaleChosen = true;
    settings.mpeHighSampleRecording = false;
    settings.save();
    // The standalone program's kind of processor, whose settings menu lists Audio Settings too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    QuillotoneAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.getPitchBendRangeOverride(), 0);
    auto editor = std::make_unique<QuillotoneAudioProcessorEditor> (processor);
    testenv::ShownWindow shown (*editor, "Quillotone recording card window test");
    ASSERT_TRUE (shown.isReady());

    SettingsButton* button = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* b = dynamic_cast<SettingsButton*> (child))
            button = b;
    ASSERT_NE (button, nullptr);
    auto& desktop = juce::Desktop::getInstance();
    const int windowsBefore = desktop.getNumComponents();
    ASSERT_TRUE (shown.clickAt (button->localPointToGlobal (button->getLocalBounds().getCentre())));
    ASSERT_TRUE (shown.waitFor ([&] { return desktop.getNumComponents() > windowsBefore; })) << "the settings menu opened";
    auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_TRUE (shown.waitFor ([menu] { return menu->isShowing() && menu->getNumChildComponents() > 0; }));
    ASSERT_TRUE (shown.handled());
    // The standalone's menu lists User Preferences, MIDI Settings, Audio Settings, then Recording
    // Settings: its fourth row from the top.
    std::vector<juce::Component*> rows;
    for (auto* child : menu->getChildren())
        if (child->isVisible() && child->getHeight() > 4)
            rows.push_back (child);
    std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    ASSERT_GE (rows.size(), 4u);
    // The framework's menus pass over a release within 250 ms of opening (the opening click's own).
    const auto clickable = juce::Time::getMillisecondCounter() + 300;
    ASSERT_TRUE (shown.waitFor ([clickable] { return juce::Time::getMillisecondCounter() >= clickable; }));
    ASSERT_TRUE (shown.clickAt (rows[3]->localPointToGlobal (rows[3]->getLocalBounds().getCentre())));

    auto& roll = editor->getPianoRoll();
    auto& panels = roll.getPanels();
    ASSERT_TRUE (shown.waitFor ([&] { return panels.midiSettingsOpen; })) << "\"Recording Settings...\" opened the card";
    const auto zone = [&roll] (int control)
    {
        for (const auto& z : roll.getHitZones().all())
            if (z.region == HitRegion::panel && z.index == midirecord::panelIndex && z.sub == control)
                return z.rect;
        return juce::Rectangle<float>();
    };
    // Painted at its measured height (the first paint measures it).
    ASSERT_TRUE (shown.waitFor ([&] { return panels.midiPanelHeight > 1.0f && zone (midirecord::body).getHeight() == panels.midiPanelHeight; }));
    const auto screen = [&roll] (juce::Rectangle<float> r) { return roll.localPointToGlobal (r.getCentre()).roundToInt(); };

    const auto open = shown.capture();
    const auto folder = testenv::makeTempSubfolder ("recording-card");
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (juce::String (folder.string())).getChildFile ("recording-card-window.png"));
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (open, out));
    out.flush();

    ASSERT_FALSE (zone (midirecord::bendRangeFirst + 2).isEmpty());
    ASSERT_TRUE (shown.clickAt (screen (zone (midirecord::bendRangeFirst + 2))));
    EXPECT_TRUE (shown.waitFor ([&] { return processor.getPitchBendRangeOverride() == 48; }));
    EXPECT_EQ (processor.getEffectivePitchBendRange(), 48);
    ASSERT_TRUE (shown.clickAt (screen (zone (midirecord::captureHighSample))));
    EXPECT_TRUE (shown.waitFor ([&] { return processor.getTriggerBlock().record.fineCapture.load(); }));
    ASSERT_TRUE (shown.waitFor ([&] { return !zone (midirecord::doneButton).isEmpty(); }));
    // A card taller than the roll scrolls with the wheel (X11 button 5) until Done is on screen.
    const auto rollArea = roll.getLocalBounds().toFloat().reduced (2.0f);
    for (int i = 0; i < 30 && !rollArea.contains (zone (midirecord::doneButton)); ++i)
    {
        const auto before = zone (midirecord::body);
        ASSERT_TRUE (shown.clickAt (screen (zone (midirecord::body).withHeight (200.0f)), 5));
        ASSERT_TRUE (shown.waitFor ([&] { return zone (midirecord::body) != before; })) << "the wheel scrolled the card";
    }
    ASSERT_TRUE (rollArea.contains (zone (midirecord::doneButton)));
    ASSERT_TRUE (shown.clickAt (screen (zone (midirecord::doneButton))));
    EXPECT_TRUE (shown.waitFor ([&] { return !panels.midiSettingsOpen; })) << "Done closed the card";

    const auto saved = [] { return juce::JSON::parse (AppSettings::getSettingsFile()); };
    EXPECT_TRUE (shown.waitFor ([&] { return (bool) saved()["mpeHighSampleRecording"]; })) << AppSettings::getSettingsFile().getFullPathName();
    EXPECT_EQ (processor.getPitchBendRangeOverride(), 48) << "the bend range outlives the card";
    settings.mpeHighSampleRecording = false;
    settings.save();
}

// The built standalone program hosting a synth, driven through X11: the synth tab's file dialog
// (the framework's own, typed into with XTest) loads a bundle, and the hosted synth strip's
// "Open editor" puts the plug-in's editor on screen as a second window of the program.

#include "dialogs/ConfirmDialog.h"
#include "editor/QuillotoneAudioProcessorEditor.h"
#include "editor/panels/MpeCheckDialog.h"
#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScanner.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/StandaloneRig.h"
#include "plugins/TestEditors.h"
#include "support/ChildProgram.h"
#include "support/WaitFor.h"
#include "support/TestEnvironment.h"
#include "support/X11Window.h"

#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace
{
    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::File bundlePath (const char* name) { return juce::File (QUILLOTONE_TEST_BUNDLES).getChildFile (juce::String (name) + ".vst3"); }

    // The standalone rig's program, with what these tests ask of it beyond the rig: where an
    // editor's point lies on screen, and the synth picker's items.
    struct RunningProgram : standalone::RunningProgram
    {
        RunningProgram (const juce::StringArray& args, const char* folderPrefix) : standalone::RunningProgram (folderPrefix, args) {}

        bool findWindow() { return start(); }

        // Where a point of an editor of the program's size lies on screen (the content sits inside an
        // even border with any title bar above it).
        juce::Point<int> screenPoint (const juce::Component& editor, juce::Point<int> inEditor) const
        {
            const int border = (bounds.getWidth() - editor.getWidth()) / 2;
            return {bounds.getX() + border + inEditor.x, bounds.getBottom() - border - editor.getHeight() + inEditor.y};
        }

        void snapshot (unsigned long w, const char* name) { testenv::X11Session::savePng (x11.capture (w), folder.getChildFile (name)); }

        juce::String output() const { return log.loadFileAsString(); }

        // A click that opens a menu: the menu's window once the program has taken it in, 0 when none
        // opened.
        unsigned long clickForMenu (juce::Point<int> screen)
        {
            const auto known = windowsNow();
            if (!clickAt (screen))
                return 0u;
            return waitForNewMenu (known);
        }

        // Clicks the synth picker's item with the id: the picker opens under the hosted panel's
        // synth button with the framework's item sizes of the interface's look.
        void clickPickerItem (QuillotoneAudioProcessorEditor& editor, int id)
        {
            const auto& panel = editor.getHostedPanel();
            const auto button = panel.getSynthButtonArea() + panel.getPosition();
            raise (window);
            if (clickForMenu (screenPoint (editor, button.getCentre())) == 0u)
            {
                ADD_FAILURE() << "the synth picker opens";
                return;
            }
            auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
            int y = look.getPopupMenuBorderSize();
            for (const auto& e : editor.buildSynthPickerMenu())
            {
                int w = 0, h = 0;
                const bool header = e.kind == PluginMenuEntry::Kind::header;
                look.getIdealPopupMenuItemSize (e.text, e.kind == PluginMenuEntry::Kind::separator, header ? -1 : 0, w, h);
                if (header)
                    h += h / 2;
                if (e.kind == PluginMenuEntry::Kind::item && e.id == id)
                {
                    const auto below = screenPoint (editor, button.getBottomLeft());
                    moveTo ({below.x + 30, below.y + y + h / 2});
                    snapshot (window, ("picker-" + juce::String (id) + ".png").toRawUTF8());
                    x11.click();
                    handled();
                    return;
                }
                y += h;
            }
            ADD_FAILURE() << "no picker item " << id;
        }
        void raise (unsigned long w) { x11.raise (w); }
    };
    // The first visit to the empty synth view would show its quick-start card, and the view-switch
    // card under the synth tab would lie over the panel's synth button; no load breadcrumbs yet.
    bool clearSynthViewForClicks()
    {
        quillotone::getLoadBreadcrumbsFile().deleteFile();
        auto& settings = AppSettings::instance();
        settings.showSynthQuickStart = false;
        settings.viewTipDismissed = true;
        return settings.save();
    }
    // The standalone keeps its last state (the hosted synth among it) in its settings file and
    // restores it at start: a test that needs the program as first started removes it.
    // The framework's generic plug-in editor (its default look's background) below the header.
    bool showsGenericEditor (const juce::Image& image)
    {
        const auto blobs = testenv::findColourBlobs (image, [] (juce::Colour c) { return c.getARGB() == 0xff323e44u; }, 4000);
        return std::any_of (blobs.begin(), blobs.end(), [] (const testenv::ColourBlob& b) { return b.box.getY() > 40; });
    }

    void forgetSavedProgramState()
    {
        juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings").deleteFile();
    }
    // A program that starts with no instrument chosen: its synth view is the hosted panel with the
    // synth button and the browser (a fresh program would show the built-in synth's card).
    bool startWithNoInstrument()
    {
        QuillotoneAudioProcessor source;
        source.setRequestedInstrumentKind (quillotone::instrumentKindNone);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        const auto file = juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile props (file, options);
        props.setValue ("filterState", state.toBase64Encoding());
        return props.save();
    }
    // A program to start that lists the test synth among its detected synths (the scanner's cache
    // in the test's HOME) and starts with no instrument chosen.
    bool detectTheTestSynth()
    {
        if (!clearSynthViewForClicks())
            return false;
        forgetSavedProgramState();
        quillotone::PluginScanner::PluginEntry sine;
        sine.name = "Test MPE Sine";
        sine.file = bundlePath ("Test MPE Sine");
        sine.tier = 0;
        return quillotone::PluginScanner::saveScanResultsCache ({sine}) && startWithNoInstrument();
    }
} // namespace

TEST (StandaloneHostWindows, ABundleTypedIntoTheFileDialogLoadsAsTheHostedSynth)
{
    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    ASSERT_TRUE (clearSynthViewForClicks());
    ASSERT_TRUE (startWithNoInstrument());
    RunningProgram run ({}, "load-dialog");
    ASSERT_TRUE (run.findWindow()) << run.output();

    QuillotoneAudioProcessor processor;
    processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    QuillotoneAudioProcessorEditor editor (processor);
    run.x11.raise (run.window);
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
    // The synth view shows the hosted plug-in's panel; its synth button opens the synth picker,
    // whose "Browse for VST3..." opens the file dialog.
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    run.clickPickerItem (editor, 1);

    const auto dialog = run.x11.waitForWindow ("Select a VST3 plugin", run.program->processId(), testenv::waitCeilingMs, [] { pump (50); });
    ASSERT_NE (dialog, 0u) << "the hosted panel's synth button opens the framework's file dialog";
    ASSERT_TRUE (run.handled());
    run.snapshot (dialog, "dialog-open.png");
    const auto box = run.x11.screenBounds (dialog);

    // The file name box: the line above the buttons, right of its label. A full path with a folder
    // in it is taken as the place to go, and a bundle is a folder: the dialog opens it, and the
    // opened folder is then what the Open button chooses.
    ASSERT_TRUE (run.clickAt ({box.getX() + box.getWidth() / 2, box.getBottom() - 62}));
    run.x11.typeText (bundlePath ("Test MPE Sine").getFullPathName());
    run.x11.typeKey ("Return");
    ASSERT_TRUE (run.handled());
    run.snapshot (dialog, "dialog-typed.png");
    ASSERT_TRUE (run.clickAt ({box.getRight() - 56, box.getBottom() - 24}));

    EXPECT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000))
        << crumbs.loadFileAsString() << run.output();
    const auto text = crumbs.loadFileAsString();
    EXPECT_GE (text.indexOf ("[host] Load VST3 chosen: " + bundlePath ("Test MPE Sine").getFullPathName()), 0) << text;
    EXPECT_GT (text.indexOf ("[0] "), text.indexOf ("[host] Load VST3 chosen")) << text;
    EXPECT_GT (text.indexOf ("[8c]"), text.indexOf ("[host] Load finished: OK")) << "the completion runs inside [8]";
    // The pipeline's own lines end with [8c]; the editor's timer may add its "[host]" lines after it.
    juce::StringArray pipelineLines;
    pipelineLines.addLines (text);
    pipelineLines.removeEmptyStrings();
    for (int i = pipelineLines.size(); --i >= 0;)
        if (pipelineLines[i].contains ("  [host] "))
            pipelineLines.remove (i);
    EXPECT_TRUE (pipelineLines[pipelineLines.size() - 1].endsWith ("  [8c] Success callback returned OK"))
        << "the load's lines end with the [8c] line:\n" << text;
    ASSERT_TRUE (run.handled());
    run.snapshot (run.window, "loaded.png");

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();
}

TEST (StandaloneHostWindows, ADetectedSynthPickedFromTheSynthButtonShowsItsEditorInTheSynthView)
{
    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    ASSERT_TRUE (detectTheTestSynth());

    RunningProgram run ({}, "detected-synth");
    ASSERT_TRUE (run.findWindow()) << run.output();
    QuillotoneAudioProcessor processor;
    processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    QuillotoneAudioProcessorEditor editor (processor);
    run.raise (run.window);
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    ASSERT_EQ (editor.buildSynthPickerMenu().size(), 10u) << "the cache's synth is listed here too";
    run.clickPickerItem (editor, 100);

    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [12] setEditor() complete", 30000)) << crumbs.loadFileAsString() << run.output();
    const auto text = crumbs.loadFileAsString();
    int last = -1;
    for (const char* step : {"  [8b] callAsync callback entered (success=true)", "  [9] createHostedEditor()...",
                             "  [10] createHostedEditor() returned OK (", "  [11] setEditor() ", "  [12] setEditor() complete"})
    {
        const int at = text.indexOf (step);
        EXPECT_GT (at, last) << step << "\n" << text;
        last = at;
    }

    // The plug-in's own editor (the framework's generic one, in the plug-in's default look) fills
    // part of the synth view below the header.
    const auto picture = run.captureUntil ([] (const juce::Image& image) { return showsGenericEditor (image); });
    const bool shown = showsGenericEditor (picture);
    testenv::X11Session::savePng (picture, run.folder.getChildFile ("detected-synth-view.png"));
    EXPECT_TRUE (shown) << "the plug-in's editor shows in the synth view\n" << run.output();

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();
}

namespace
{
    // The largest area on screen in a test editor's own colour (the server may round a little).
    juce::Rectangle<int> editorColourArea (const juce::Image& image, juce::Colour colour)
    {
        const auto near = [colour] (juce::Colour c)
        {
            return std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                       + std::abs (c.getBlue() - colour.getBlue()) < 24;
        };
        juce::Rectangle<int> best;
        for (const auto& blob : testenv::findColourBlobs (image, near, 20000))
            if (blob.box.getWidth() * blob.box.getHeight() > best.getWidth() * best.getHeight())
                best = blob.box;
        return best;
    }

    int dockFitLines (const juce::File& crumbs, const char* fragment)
    {
        juce::StringArray lines;
        lines.addLines (crumbs.loadFileAsString());
        int n = 0;
        for (const auto& l : lines)
            n += l.contains ("dock fit: ") && l.contains (fragment) ? 1 : 0;
        return n;
    }
} // namespace

// The test synth's editor picked in the synth view docks in the panel in its own colour; a resizable
// one is fitted again when the window is made smaller (by xdotool, as a desktop's tools would), and
// only an editor that refuses its fitted size leaves a breadcrumb.
TEST (StandaloneHostWindows, TheDockedEditorShowsItsColourRefitsWithTheWindowAndOnlyARefusalIsLogged)
{
    struct Case
    {
        const char* mode;
        bool refits;
        int refusals;
    };
    for (const auto& c : {Case {"resizable", true, 0}, Case {"refuse", false, 1}})
    {
        SCOPED_TRACE (c.mode);
        ::setenv ("QUILLOTONE_TEST_EDITOR", c.mode, 1);
        const auto crumbs = quillotone::getLoadBreadcrumbsFile();
        ASSERT_TRUE (detectTheTestSynth());
        // The synth's folder in the fresh HOME, as an installed synth would be found.
        const auto vst3 = juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".vst3");
        vst3.createDirectory();
        bundlePath ("Test MPE Sine").createSymbolicLink (vst3.getChildFile ("Test MPE Sine.vst3"), true);

        RunningProgram run ({}, (juce::String ("docked-") + c.mode).toRawUTF8());
        ASSERT_TRUE (run.findWindow()) << run.output();
        QuillotoneAudioProcessor processor;
        processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
        QuillotoneAudioProcessorEditor editor (processor);
        run.raise (run.window);
        ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
        editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
        run.clickPickerItem (editor, 100);
        ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [12] setEditor() complete", 30000)) << crumbs.loadFileAsString() << run.output();

        const auto colour = juce::Colour (testplugins::editorColour (testplugins::editorModeFromName (c.mode)));
        // A resizable editor shows for a frame or two at its own size, cut by the panel, before the
        // dock's fit (on its 33 ms timer) scales it whole: measure the fitted view.
        const double ownRatio = (double) testplugins::resizableWidth / testplugins::resizableHeight;
        const auto first = editorColourArea (run.captureUntil ([&] (const juce::Image& i)
                                                               {
                                                                   const auto a = editorColourArea (i, colour);
                                                                   return !a.isEmpty()
                                                                          && (!c.refits
                                                                              || (a.getHeight() < testplugins::resizableHeight
                                                                                  && std::abs ((double) a.getWidth() / a.getHeight() - ownRatio) < 0.03));
                                                               }),
                                             colour);
        run.snapshot (run.window, "docked.png");
        ASSERT_FALSE (first.isEmpty()) << "the editor's colour shows in the synth view";
        EXPECT_GT (first.getY(), 40) << "below the header";
        if (c.refits)
        {
            EXPECT_LT (first.getHeight(), testplugins::resizableHeight) << "fitted into the panel";
        }

        const auto window = run.x11.screenBounds (run.window);
        ASSERT_TRUE (standalone::xdotool ({"windowsize", juce::String ((juce::int64) run.window), juce::String (window.getWidth() - 200),
                                           juce::String (window.getHeight() - 150)}));
        ASSERT_TRUE (run.x11.waitForSize (run.window, window.getWidth() - 200, window.getHeight() - 150, testenv::waitCeilingMs));
        if (c.refits)
        {
            const auto refitted = editorColourArea (
                run.captureUntil ([&] (const juce::Image& i)
                                  {
                                      // Settled: smaller, and the plug-in's view scaled whole, not cut.
                                      const auto a = editorColourArea (i, colour);
                                      return !a.isEmpty() && a.getHeight() < first.getHeight() - 50
                                             && std::abs ((double) a.getWidth() / a.getHeight() - (double) first.getWidth() / first.getHeight()) < 0.03;
                                  }),
                colour);
            run.snapshot (run.window, "docked-smaller.png");
            EXPECT_LT (refitted.getHeight(), first.getHeight() - 50) << first.toString() << " then " << refitted.toString();
            EXPECT_NEAR ((double) refitted.getWidth() / refitted.getHeight(), (double) first.getWidth() / first.getHeight(), 0.03)
                << "scaled, not cut";
        }
        else
        {
            EXPECT_TRUE (testenv::waitFor ([&] { return dockFitLines (crumbs, "Test MPE Sine refused") >= 1; }))
                << crumbs.loadFileAsString();
            // Still the refused size after the window shrank: cropped, in the plug-in's colour.
            const auto still = editorColourArea (run.waitUntilStill (run.window), colour);
            run.snapshot (run.window, "docked-smaller.png");
            EXPECT_GE (still.getHeight(), juce::jmin (first.getHeight(), window.getHeight() - 150 - still.getY() - 2));
        }
        EXPECT_EQ (dockFitLines (crumbs, "refused") > 0, c.refusals > 0) << crumbs.loadFileAsString();
        EXPECT_EQ (dockFitLines (crumbs, "answered"), 0) << crumbs.loadFileAsString();

        run.program->signal (SIGTERM);
        EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();
        ::unsetenv ("QUILLOTONE_TEST_EDITOR");
    }
}

TEST (StandaloneHostWindows, OpenEditorOpensTheRestoredSynthsEditorAsASecondWindow)
{
    // A sketch naming "Test MPE Sine", made by a processor here, and an editor of the program's
    // size hosting the same synth: where the strip's "Open editor" button lies.
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath ("Test MPE Sine").getFullPathName());
        ASSERT_EQ (found.size(), 1);
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
        auto& host = processor.getSynthHost();
        host.getGraph().suspendProcessing (true);
        {
            const juce::ScopedLock lock (host.getGraph().getCallbackLock());
            ASSERT_TRUE (host.runLoadStepsGuarded (instance.release(), *found[0]));
        }
        host.getGraph().suspendProcessing (false);
    }
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("editor-sketch").string()));
    const auto sketch = folder.getChildFile ("with synth.qo");
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));
    }
    QuillotoneAudioProcessorEditor editor (processor);
    editor.runLoopTickForTests();
    auto& strip = editor.getHostedSynthStrip();
    ASSERT_TRUE (strip.isVisible());
    const auto openButton = editor.getLocalPoint (&strip, strip.getOpenButton().getBounds().getCentre());

    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    crumbs.deleteFile();
    RunningProgram run ({sketch.getFullPathName()}, "open-editor");
    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000)) << crumbs.loadFileAsString() << run.output();
    EXPECT_GE (crumbs.loadFileAsString().indexOf ("========== Loading plugin: 'Test MPE Sine' =========="), 0);
    ASSERT_TRUE (run.findWindow()) << run.output();
    run.snapshot (run.window, "restored.png");

    // The click goes in once the pointer is seen over the button, and is handled before the
    // window is looked for.
    run.x11.raise (run.window);
    run.x11.movePointer (run.screenPoint (editor, openButton));
    EXPECT_TRUE (run.x11.waitUntilHandled (run.window, testenv::waitCeilingMs, [] { pump (10); }));
    run.x11.click();
    EXPECT_TRUE (run.x11.waitUntilHandled (run.window, testenv::waitCeilingMs, [] { pump (10); }));
    const auto pluginWindow = run.x11.waitForWindow ("Test MPE Sine", run.program->processId(), testenv::waitCeilingMs, [] { pump (50); });
    ASSERT_NE (pluginWindow, 0u) << "a second window of the program shows the plug-in's editor\n" << run.output();
    EXPECT_NE (pluginWindow, run.window);
    ASSERT_TRUE (run.handled());
    run.snapshot (pluginWindow, "plugin-editor.png");
    const auto size = run.x11.screenBounds (pluginWindow);
    EXPECT_GT (size.getWidth(), 100);
    EXPECT_GT (size.getHeight(), 50);

    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();
}

// A sketch naming "Test Gain" in effect slot 1 and a plug-in that is not on this machine in slot 3,
// opened from the command line: the state the program saves when it quits keeps both entries, the
// missing one's saved state text byte for byte.
TEST (StandaloneHostWindows, TheEffectSlotsOfAnOpenedSketchAreSavedAgainWhole)
{
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("fx-sketch").string()));
    const auto sketch = folder.getChildFile ("with effects.qo");
    const juce::String missingState = "11.AbCdEfGhIjKlM";
    {
        QuillotoneAudioProcessor source;
        source.prepareToPlay (48000.0, 512);
        bool done = false;
        source.getFxChain().loadSlot (1, bundlePath ("Test Gain").getFullPathName(), source.getSynthHost().getFormatManager(),
                                      [&] (bool ok, juce::String) { done = ok; });
        ASSERT_TRUE (testenv::waitFor ([&] { return done; }, [] { pump (20); }));
        source.getFxChain().getSlot (1).mix.store (0.5f);
        juce::MemoryBlock data;
        source.getStateInformation (data);
        auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
        ASSERT_NE (xml, nullptr);
        auto* chain = xml->getChildByName ("FxChain");
        ASSERT_NE (chain, nullptr);
        auto* missing = chain->createNewChildElement ("Slot");
        missing->setAttribute ("index", 3);
        missing->setAttribute ("file", "/gone/Missing Reverb.vst3");
        missing->setAttribute ("name", "Missing Reverb");
        missing->setAttribute ("bypass", 1);
        missing->setAttribute ("recvMidi", 0);
        missing->setAttribute ("mix", 0.7);
        missing->setAttribute ("gain", 1.0);
        missing->setAttribute ("state", missingState);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        ASSERT_TRUE (sketch.replaceWithData (edited.getData(), edited.getSize()));
    }
    const auto settings = juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings");
    settings.deleteFile();

    RunningProgram run ({sketch.getFullPathName()}, "fx-program");
    ASSERT_TRUE (run.findWindow()) << run.output();
    ASSERT_TRUE (run.handled()); // the sketch is open; its effect may still be loading, which the save keeps whole
    run.snapshot (run.window, "opened.png");
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();

    const auto saved = juce::parseXML (settings);
    ASSERT_NE (saved, nullptr) << settings.getFullPathName();
    juce::String state;
    for (auto* e : saved->getChildIterator())
        if (e->getStringAttribute ("name") == "filterState")
            state = e->getStringAttribute ("val");
    juce::MemoryBlock data;
    ASSERT_TRUE (state.isNotEmpty() && data.fromBase64Encoding (state));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* chain = xml->getChildByName ("FxChain");
    ASSERT_NE (chain, nullptr);
    ASSERT_EQ (chain->getNumChildElements(), 2) << chain->toString();
    const auto* gain = chain->getChildElement (0);
    EXPECT_EQ (gain->getIntAttribute ("index"), 1);
    EXPECT_EQ (gain->getStringAttribute ("name"), juce::String ("Test Gain"));
    EXPECT_DOUBLE_EQ (gain->getDoubleAttribute ("mix"), 0.5);
    EXPECT_TRUE (gain->getStringAttribute ("state").isNotEmpty());
    const auto* missing = chain->getChildElement (1);
    EXPECT_EQ (missing->getIntAttribute ("index"), 3);
    EXPECT_EQ (missing->getStringAttribute ("file"), juce::String ("/gone/Missing Reverb.vst3"));
    EXPECT_EQ (missing->getIntAttribute ("bypass"), 1);
    EXPECT_EQ (missing->getStringAttribute ("state"), missingState) << "byte for byte";
}

namespace
{
    // Mean difference of the red, green and blue values of two images over a rectangle.
    double meanDifference (const juce::Image& a, juce::Point<int> aOrigin, const juce::Image& b, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pa = a.getPixelAt (aOrigin.x + x, aOrigin.y + y), pb = b.getPixelAt (x, y);
                sum += std::abs (pa.getRed() - pb.getRed()) + std::abs (pa.getGreen() - pb.getGreen()) + std::abs (pa.getBlue() - pb.getBlue());
                ++n;
            }
        return n > 0 ? sum / (3.0 * n) : 1.0e9;
    }

    // A processor here hosting the named test synth, as the program will after opening the sketch.
    bool hostHere (QuillotoneAudioProcessor& processor, const char* name)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath (name).getFullPathName());
        if (found.size() != 1)
            return false;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        if (instance == nullptr)
            return false;
        auto& host = processor.getSynthHost();
        host.getGraph().suspendProcessing (true);
        bool ok = false;
        {
            const juce::ScopedLock lock (host.getGraph().getCallbackLock());
            ok = host.runLoadStepsGuarded (instance.release(), *found[0]);
        }
        host.getGraph().suspendProcessing (false);
        return ok;
    }
} // namespace

// "Check MPE" from the hosted panel's gear menu on a synth that bends 24 semitones: the report
// offers the match, a click on it sets the range, and the state saved at quitting keeps it.
TEST (StandaloneHostWindows, CheckMpeFromTheGearMenuMatchesTheBendRange)
{
    ASSERT_TRUE (clearSynthViewForClicks());
    setenv ("QUILLOTONE_TEST_SINE_RANGE", "24", 1); // the program inherits it
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (hostHere (processor, "Test MPE Sine"));
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("check-sketch").string()));
    const auto sketch = folder.getChildFile ("sine.qo");
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));
    }
    const auto settings = juce::File (juce::String (testenv::homeFolder().string())).getChildFile (".config/Quillotone/Quillotone.settings");
    settings.deleteFile();
    const auto crumbs = quillotone::getLoadBreadcrumbsFile();

    RunningProgram run ({sketch.getFullPathName()}, "check-mpe");
    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000)) << crumbs.loadFileAsString() << run.output();
    ASSERT_TRUE (run.findWindow()) << run.output();
    unsetenv ("QUILLOTONE_TEST_SINE_RANGE");

    // The same editor here: where the synth tab, the gear and the report's button lie.
    QuillotoneAudioProcessorEditor editor (processor);
    run.raise (run.window);
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& panel = editor.getHostedPanel();
    const auto gear = panel.getGearButtonArea() + panel.getPosition();
    ASSERT_NE (run.clickForMenu (run.screenPoint (editor, gear.getCentre())), 0u) << "the menu opens under the gear";
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("Check MPE", false, 0, w, h);
    const auto below = run.screenPoint (editor, gear.getBottomLeft());
    ASSERT_TRUE (run.moveTo ({below.x + 20, below.y + look.getPopupMenuBorderSize() + h / 2}));
    run.snapshot (run.window, "gear-menu.png");
    run.x11.click();

    // The report as it will read, laid out here.
    quillotone::MpeCheckReading reading;
    reading.madeSound = reading.hasClearPitch = reading.crossChannelTested = reading.bendMeasured = true;
    reading.mpeOn = true;
    reading.sentRange = 48;
    reading.synthRange = 24;
    reading.pressureTested = reading.slideTested = true;
    editor.showMpeCheckResults (reading, "Test MPE Sine");
    auto* dialog = editor.getMpeCheckDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getActions()[0], "Match bend range (24)");
    const auto layout = dialog->computeLayout();
    ASSERT_FALSE (layout.buttons.empty());
    const auto button = layout.buttons[0].toNearestInt().reduced (2);
    juce::Image expected (juce::Image::ARGB, dialog->getWidth(), dialog->getHeight(), true);
    {
        juce::Graphics g (expected);
        dialog->paintEntireComponent (g, false);
    }
    const auto origin = run.screenPoint (editor, dialog->getPosition()) - run.bounds.getPosition();
    const auto offersMatch = [&] (const juce::Image& image) { return meanDifference (image, origin, expected, button) < 20.0; };
    const auto picture = run.captureUntil (offersMatch);
    const bool shown = offersMatch (picture);
    testenv::X11Session::savePng (picture, run.folder.getChildFile ("check-report.png"));
    ASSERT_TRUE (shown) << "the report's card offers the match\n" << run.output();

    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, dialog->getPosition() + button.getCentre())));
    run.snapshot (run.window, "after-match.png");
    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (15000), 0) << run.output();

    const auto saved = juce::parseXML (settings);
    ASSERT_NE (saved, nullptr) << settings.getFullPathName();
    juce::String state;
    for (auto* e : saved->getChildIterator())
        if (e->getStringAttribute ("name") == "filterState")
            state = e->getStringAttribute ("val");
    juce::MemoryBlock data;
    ASSERT_TRUE (state.isNotEmpty() && data.fromBase64Encoding (state));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("mpePitchBendRange"), 24);
}

// The synth browser in a program whose ~/.vst3 holds the test synths and bundles named like
// guides: a deep scan asked for and confirmed fills the columns, and a click on a row loads it.
TEST (StandaloneHostWindows, TheBrowsersDeepScanFillsTheColumnsAndARowLoads)
{
    ASSERT_TRUE (clearSynthViewForClicks());
    forgetSavedProgramState();
    const auto home = juce::File (juce::String (testenv::homeFolder().string()));
    const auto vst3 = home.getChildFile (".vst3");
    vst3.deleteRecursively();
    ASSERT_TRUE (bundlePath ("Test MPE Sine").copyDirectoryTo (vst3.getChildFile ("Test MPE Sine.vst3")));
    ASSERT_TRUE (bundlePath ("Test Gain").copyDirectoryTo (vst3.getChildFile ("Test Gain.vst3")));
    for (const auto* name : {"Vital.vst3", "Kontakt 8.vst3", "FabFilter Pro-Q 3.vst3"})
        vst3.getChildFile (name).getChildFile ("Contents").createDirectory();
    const auto cache = quillotone::PluginScanner::getScanResultsCachePath();
    cache.deleteFile();
    quillotone::PluginScanner::getQuickScanCachePath().deleteFile();
    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    ASSERT_TRUE (startWithNoInstrument());

    RunningProgram run ({}, "browser");
    ASSERT_TRUE (run.findWindow()) << run.output();
    QuillotoneAudioProcessor processor;
    processor.setRequestedInstrumentKind (quillotone::instrumentKindNone);
    QuillotoneAudioProcessorEditor editor (processor);
    run.raise (run.window);
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    auto& panel = editor.getHostedPanel();
    run.snapshot (run.window, "browser-before.png");

    const auto deep = editor.getLocalPoint (&panel.getDeepScanButton(), panel.getDeepScanButton().getLocalBounds().getCentre());
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, deep)));
    panel.confirmDeepScan(); // the same question here, for where its button lies
    auto* question = panel.getConfirmDialog();
    ASSERT_NE (question, nullptr);
    {
        juce::Image scratch (juce::Image::ARGB, question->getWidth(), question->getHeight(), true);
        juce::Graphics g (scratch);
        question->paintEntireComponent (g, false);
    }
    const auto scan = editor.getLocalPoint (question, question->getConfirmBounds().getCentre().toInt());
    run.snapshot (run.window, "deep-scan-question.png");
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, scan)));
    question->onResult (false);

    ASSERT_TRUE (testenv::waitForFileText (cache, "VST3", 60000)) << run.output();
    // The same list here: where the rows lie.
    auto* scanner = processor.getPluginScanner();
    ASSERT_TRUE (scanner->loadCachedList());
    panel.refreshSynthBrowser();
    juce::Point<int> sineRow;
    int filled = 0;
    for (int c = 0; c < HostedPluginEditor::numColumns; ++c)
    {
        auto& list = panel.getColumn (c).list;
        filled += list.rows.isEmpty() ? 0 : 1;
        for (int i = 0; i < list.rows.size(); ++i)
            if (list.rows[i].name == "Test MPE Sine")
                sineRow = editor.getLocalPoint (&list, juce::Point<int> (24, (int) list.rowBounds (i).getCentreY()));
    }
    EXPECT_EQ (filled, 4) << "every column lists something";
    ASSERT_NE (sineRow, juce::Point<int>());

    // The program's columns show rows: each body holds the light pixels of row names.
    const auto columnsShowRows = [&] (const juce::Image& image)
    {
        for (int c = 0; c < HostedPluginEditor::numColumns; ++c)
        {
            auto& column = panel.getColumn (c);
            const auto body = editor.getLocalArea (&column, column.viewport.getBounds());
            const auto topLeft = run.screenPoint (editor, body.getPosition()) - run.bounds.getPosition();
            int light = 0;
            for (int y = 0; y < body.getHeight(); y += 2)
                for (int x = 0; x < body.getWidth(); x += 2)
                    light += image.getPixelAt (topLeft.x + x, topLeft.y + y).getBrightness() > 0.7f ? 1 : 0;
            if (light <= 20)
                return false;
        }
        return true;
    };
    auto picture = run.captureUntil (columnsShowRows);
    const bool rowsShown = columnsShowRows (picture);
    testenv::X11Session::savePng (picture, run.folder.getChildFile ("browser-after-scan.png"));
    ASSERT_TRUE (rowsShown) << "the column bodies are no longer empty\n" << run.output();

    crumbs.deleteFile();
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, sineRow)));
    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000)) << crumbs.loadFileAsString() << run.output();
    const auto log = crumbs.loadFileAsString();
    const int loadLine = log.indexOf ("========== Loading plugin: 'Test MPE Sine' ==========");
    EXPECT_GE (loadLine, 0) << log;
    EXPECT_GT (log.indexOf ("  [8c] Success callback returned OK"), loadLine) << log;

    // The plug-in's editor takes the browser's place.
    picture = run.captureUntil ([] (const juce::Image& image) { return showsGenericEditor (image); });
    const bool editorShown = showsGenericEditor (picture);
    testenv::X11Session::savePng (picture, run.folder.getChildFile ("browser-loaded.png"));
    EXPECT_TRUE (editorShown) << "the synth's editor shows in place of the browser\n" << run.output();
    run.program->signal (SIGTERM);
    EXPECT_EQ (run.program->waitForExit (15000), 0) << run.output();
    vst3.deleteRecursively();
}

namespace
{
    // The Learn button's area of a picture of the editor (editor coordinates) against the same area
    // of the program's window.
    double learnAreaDifference (const juce::Image& expected, const juce::Image& shot, juce::Point<int> contentOrigin, juce::Rectangle<int> area)
    {
        return meanDifference (shot, contentOrigin, expected, area);
    }
} // namespace

// Learn in the program's synth view: an XTest click on Learn in the automation side panel, then a
// click on the hosted synth's "Level" slider (its editor reports the change gesture): slot 1 maps
// Level, the Learn button says so, and the state the program saves at quitting keeps the mapping.
TEST (StandaloneHostWindows, LearnBindsTheClickedKnobOfTheHostedSynthAndTheSavedStateKeepsIt)
{
    auto& settings = AppSettings::instance();
    settings.automationPanelOpen = true;
    ASSERT_TRUE (clearSynthViewForClicks());
    forgetSavedProgramState();

    // A sketch hosting "Test MPE Sine" in the synth view, and an editor here of the program's size
    // showing it: where the side panel's Learn lies and how it reads once bound.
    QuillotoneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (hostHere (processor, "Test MPE Sine"));
    processor.getSketchSettings().uiTab = 1;
    const juce::File folder (juce::String (testenv::makeTempSubfolder ("learn-sketch").string()));
    const auto sketch = folder.getChildFile ("learn.qo");
    {
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        ASSERT_TRUE (sketch.replaceWithData (data.getData(), data.getSize()));
    }
    auto* level = [&]() -> juce::AudioProcessorParameter*
    {
        for (auto* p : processor.getSynthHost().getPluginInstance()->getParameters())
            if (p->getName (64) == "Level")
                return p;
        return nullptr;
    }();
    ASSERT_NE (level, nullptr);

    QuillotoneAudioProcessorEditor editor (processor);
    editor.setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    editor.runLoopTickForTests();
    auto& strip = editor.getParamStrip();
    auto& side = editor.getSidePanel();
    ASSERT_TRUE (strip.isVisible());
    ASSERT_TRUE (side.isVisible());
    ASSERT_EQ (strip.getLearnButton().getParentComponent(), &side) << "the learn controls live in the open side panel";
    const auto learnArea = editor.getLocalArea (&side, strip.getLearnButton().getBounds());
    ASSERT_GT (learnArea.getWidth(), 40);
    const auto idle = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // The same learn here: what the button reads once Level is bound.
    strip.toggleLearn();
    level->beginChangeGesture();
    level->endChangeGesture();
    strip.learnTick();
    ASSERT_EQ (strip.getLearnCaption(), "Bound: Level");
    const auto bound = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Level is the plug-in editor's fourth row (the framework's generic editor: rows 40 high, the
    // slider right of a 100-pixel name); where the editor docks is found on screen below.
    const juce::Point<int> levelInEditor (230, 3 * 40 + 20);

    const auto crumbs = quillotone::getLoadBreadcrumbsFile();
    crumbs.deleteFile();
    RunningProgram run ({sketch.getFullPathName()}, "learn-program");
    ASSERT_TRUE (testenv::waitForFileText (crumbs, "  [8c] Success callback returned OK", 30000)) << crumbs.loadFileAsString() << run.output();
    ASSERT_TRUE (run.findWindow()) << run.output();
    // The program opens the sketch in the roll; its synth tab shows the synth view.
    run.raise (run.window);
    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, editor.getHeaderPlacement().synthTab.getCentre())));
    const int border = (run.bounds.getWidth() - editor.getWidth()) / 2;
    const juce::Point<int> content (border, run.bounds.getHeight() - border - editor.getHeight());
    const auto before = run.captureUntil ([&] (const juce::Image& shot)
                                          { return learnAreaDifference (idle, shot, content, learnArea) < 6.0 && showsGenericEditor (shot); });
    run.snapshot (run.window, "learn-before.png");
    ASSERT_LT (learnAreaDifference (idle, before, content, learnArea), 6.0) << "the program shows Learn where the editor here does";

    ASSERT_TRUE (run.clickAt (run.screenPoint (editor, learnArea.getCentre())));
    const auto learning = run.captureUntil ([&] (const juce::Image& shot) { return learnAreaDifference (idle, shot, content, learnArea) > 12.0; });
    run.snapshot (run.window, "learn-learning.png");
    ASSERT_GT (learnAreaDifference (idle, learning, content, learnArea), 12.0) << "Learn starts";

    juce::Rectangle<int> pluginBox;
    for (const auto& blob : testenv::findColourBlobs (before, [] (juce::Colour c) { return c.getARGB() == 0xff323e44u; }, 4000))
        if (blob.box.getY() > 40 && blob.area > pluginBox.getWidth() * pluginBox.getHeight())
            pluginBox = blob.box;
    ASSERT_FALSE (pluginBox.isEmpty()) << "the plug-in's editor docks in the synth view";
    ASSERT_TRUE (run.clickAt (run.bounds.getPosition() + pluginBox.getPosition() + levelInEditor));
    // The caption, not the button: the bound look matches far better than the idle one does.
    const auto reads = [&] (const juce::Image& shot)
    {
        const double toBound = learnAreaDifference (bound, shot, content, learnArea);
        return toBound < 3.0 && toBound * 3.0 < learnAreaDifference (idle, shot, content, learnArea);
    };
    const auto done = run.captureUntil (reads);
    testenv::X11Session::savePng (done, run.folder.getChildFile ("learn-bound.png"));
    ASSERT_TRUE (reads (done)) << "the button reads \"Bound: Level\": " << learnAreaDifference (bound, done, content, learnArea) << " against "
                               << learnAreaDifference (idle, done, content, learnArea) << "\n" << run.output();

    run.program->signal (SIGTERM);
    ASSERT_EQ (run.program->waitForExit (testenv::waitCeilingMs), 0) << run.output();
    bool read = false;
    ASSERT_TRUE (standalone::readSavedState ([&] (QuillotoneAudioProcessor& saved)
                                             {
                                                 read = true;
                                                 auto* slot = saved.getMappableParameter (0);
                                                 ASSERT_NE (slot, nullptr);
                                                 EXPECT_TRUE (slot->isMapped());
                                                 EXPECT_EQ (slot->getTarget(), level->getParameterIndex());
                                                 EXPECT_EQ (saved.getMappedParameterName (0), "Level");
                                                 EXPECT_FALSE (saved.getMappableParameter (1)->isMapped());
                                             }));
    EXPECT_TRUE (read);
    settings.automationPanelOpen = false;
    settings.save();
}

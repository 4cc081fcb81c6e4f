// The header's four menus compared as data, and what their results do.
#include "editor/EditorRig.h"
#include "editor/panels/ScanEntryComp.h"
#include "hosting/HostFakes.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{
    using edtest::EditorRig;
    using Entries = QuillotoneAudioProcessorEditor::MenuEntries;
    // A check mark and a space, put before the text of armed entries in the record menu. The bytes
    // go through fromUTF8 because juce::String's plain char constructor takes only ASCII.
    const juce::String tick = juce::String::fromUTF8 ("\xe2\x9c\x93 ");

    // "id:text" for items ("-" separators, "#text" headers, "[text]" submenus, "!" disabled).
    juce::StringArray describe (const Entries& entries)
    {
        // A submenu gives only its title, so its children need a describe call of their own. The
        // enabled flag shows for items alone: a disabled item with id -1 comes out as "!-1:No
        // recent sketches", while a disabled submenu looks the same as an enabled one.
        juce::StringArray out;
        for (const auto& e : entries)
            switch (e.kind)
            {
                case PluginMenuEntry::Kind::separator: out.add ("-"); break;
                case PluginMenuEntry::Kind::header: out.add ("#" + e.text); break;
                case PluginMenuEntry::Kind::submenu: out.add ("[" + e.text + "]"); break;
                // The id must be wrapped in juce::String first, since adding a bare int to a char
                // literal would move the pointer rather than join text.
                case PluginMenuEntry::Kind::item: out.add ((e.enabled ? "" : "!") + juce::String (e.id) + ":" + e.text); break;
            }
        return out;
    }
    const PluginMenuEntry* findSub (const Entries& entries, const juce::String& prefix)
    {
        // Looks at the top level only and matches by prefix, so "Help" also finds the entry when a
        // dot follows its title. The pointer goes into the caller's vector and lives no longer
        // than that. With a menu built in the same expression it holds until the end of that
        // statement, which is long enough for describe to copy the texts.
        for (const auto& e : entries)
            if (e.kind == PluginMenuEntry::Kind::submenu && e.text.startsWith (prefix))
                return &e;
        return nullptr;
    }
} // namespace

TEST (EditorMenus, FileMenuItemsInOrder)
{
    EditorRig rig;
    // Recent sketches and the unseen count sit in singletons that outlive each rig. Both are
    // emptied before the menu is built, or leftovers from another test would replace the
    // placeholder below or put a dot on Help.
    AppSettings::instance().recentSketches.clear();
    quillotone::WhatsNewStore::instance().setUnseenCount (0);
    const auto menu = rig.e().buildFileMenu();
    EXPECT_EQ (describe (menu).joinIntoString (" "),
               "16:New Workspace 20:Open Sketch... [Open Recent] 21:Save Sketch  (Ctrl+S) 31:Save Sketch As... [Templates] - "
               "[Import] 23:Export... - 17:Visualizer  (O) 45:Equation to MIDI...  (Y) - [Help]");
    // An empty list still yields one child, a disabled placeholder with id -1, so the submenu
    // never opens blank.
    EXPECT_EQ (describe (findSub (menu, "Open Recent")->children).joinIntoString ("|"), "!-1:No recent sketches");
    EXPECT_EQ (describe (findSub (menu, "Templates")->children).joinIntoString ("|"), "26:Open Template...|27:Save as Template...");
    EXPECT_EQ (describe (findSub (menu, "Import")->children).joinIntoString ("|"),
               "1:MIDI / MPE...|13:Merge MIDI / MPE into the roll...|-|7:Scan Audio (Spectrogram)...|10:Image...|41:Video...");
    EXPECT_EQ (describe (findSub (menu, "Help")->children).joinIntoString ("|"),
               "14:Help...|28:What's New|29:Report a Problem...|46:Copy Window Report");
}

TEST (EditorMenus, FileMenuFollowsWhatIsOpen)
{
    EditorRig rig;
    // An image on the roll brings the second separator and "Clear Image".
    auto& image = rig.e().getPianoRoll().getReferenceImage();
    // The picture and its loaded flag are set by hand, which is enough for the menu to offer the
    // clear item without importing a file.
    image.image = juce::Image (juce::Image::ARGB, 4, 4, true);
    image.loaded = true;
    auto import = describe (findSub (rig.e().buildFileMenu(), "Import")->children);
    const juce::String base = "1:MIDI / MPE...|13:Merge MIDI / MPE into the roll...|-|7:Scan Audio (Spectrogram)...|10:Image...|41:Video...";
    EXPECT_EQ (import.joinIntoString ("|"), base + "|-|11:Clear Image");
    rig.e().fileMenuResult (11);
    EXPECT_FALSE (image.isShown());
    // Compared with the bare base again, so the separator has to go together with the item it
    // introduced.
    EXPECT_EQ (describe (findSub (rig.e().buildFileMenu(), "Import")->children).joinIntoString ("|"), base);

    // A sketch with a video brings the window and close items; closing with forget takes them away.
    auto& sketch = rig.processor.getSketchSettings();
    // The two video items depend on the stored path alone; no video is loaded here.
    sketch.videoPath = "/nowhere/clip.mp4";
    EXPECT_EQ (describe (findSub (rig.e().buildFileMenu(), "Import")->children).joinIntoString ("|"),
               base + "|-|40:Video Window|42:Close Video");
    sketch.videoPath = {};

    // Three visualisers open.
    for (int i = 0; i < 3; ++i)
        rig.e().fileMenuResult (17);
    EXPECT_EQ (rig.e().getPianoRoll().getOscilloscopes().count(), 3);
    // StringArray::contains compares whole entries, so this checks the changed wording, the
    // unchanged id 17 and the count of 3 at once.
    EXPECT_TRUE (describe (rig.e().buildFileMenu()).contains ("17:New Visualizer  (O)  -  3 open"));

    // Unseen news: the dot on Help and on What's New.
    quillotone::WhatsNewStore::instance().setUnseenCount (2);
    const auto dot = juce::String::fromUTF8 ("   \xe2\x97\x8f");
    const auto menu = rig.e().buildFileMenu();
    // Asserted, not merely expected, because the next line dereferences the same submenu. Index 1
    // there is What's New, the second Help child.
    ASSERT_NE (findSub (menu, "Help" + dot), nullptr);
    EXPECT_EQ (findSub (menu, "Help")->children[1].text, "What's New" + dot);
    // Set back to zero because the store is shared with the tests that run after this one.
    quillotone::WhatsNewStore::instance().setUnseenCount (0);
}

TEST (EditorMenus, OpenRecentEntries)
{
    EditorRig rig;
    auto& settings = AppSettings::instance();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("recent-menu");
    folder.createDirectory();
    // Only the first of the two files gets written, so the list holds one entry that exists and
    // one that doesn't.
    const auto kept = folder.getChildFile ("kept.qo"), gone = folder.getChildFile ("gone.qo");
    ASSERT_TRUE (kept.replaceWithText ("x"));
    settings.recentSketches = {kept.getFullPathName(), gone.getFullPathName()};
    const auto recent = describe (findSub (rig.e().buildFileMenu(), "Open Recent")->children);
    const auto dotted = juce::String::fromUTF8 ("   \xc2\xb7  ") + "recent-menu";
    // Ids count up from 1000 in list order, and 999 is the clear item. The text is the file name
    // without its extension, followed by the name of its folder. The missing file stays listed but
    // is disabled, hence "!1001:gone".
    EXPECT_EQ (recent.joinIntoString ("|"), "1000:kept" + dotted + "|!1001:gone" + dotted + "|-|999:Clear Recent");

    // An entry whose file vanished after the menu opened goes, with its message.
    rig.e().fileMenuResult (1001);
    // 1001 - 1000 = 1 picks the second path, which alone is dropped. The result is passed in
    // directly, so it is handled even though this menu showed the entry as disabled.
    EXPECT_EQ (settings.recentSketches, juce::StringArray (kept.getFullPathName()));
    EXPECT_EQ (rig.status(), "gone.qo is no longer there - removed from Open Recent");
    rig.e().fileMenuResult (999);
    EXPECT_TRUE (settings.recentSketches.isEmpty());
}

TEST (EditorMenus, SettingsMenuInEachBuild)
{
    {
        // The flag chooses the build: with true the menu has Audio Settings (7) and Fullscreen
        // (8), with false it has neither. The inner block destroys this rig before the second one
        // is made.
        EditorRig rig (true);
        EXPECT_EQ (describe (rig.e().buildSettingsMenu()).joinIntoString ("|"),
                   "3:User Preferences...|6:MIDI Settings...|7:Audio Settings...|4:Recording Settings...|-|2:Change Design|"
                   "1:Customize Shortcuts|-|5:Camera Settings...|8:Fullscreen  (F11)");
        rig.e().settingsMenuResult (5);
        EXPECT_TRUE (rig.e().getPianoRoll().getPanels().cameraSettingsOpen);
        rig.e().settingsMenuResult (6);
        EXPECT_NE (rig.e().getRoutingDialog(), nullptr);
    }
    EditorRig plugin (false);
    EXPECT_EQ (describe (plugin.e().buildSettingsMenu()).joinIntoString ("|"),
               "3:User Preferences...|6:MIDI Settings...|4:Recording Settings...|-|2:Change Design|1:Customize Shortcuts|-|"
               "5:Camera Settings...");
}

TEST (EditorMenus, RecordMenuOverACopyOfTheLanes)
{
    EditorRig rig;
    // The lanes numbered -1 and -2 get empty names, and the menu labels them Pitch Bend and
    // Aftertouch. The returned id is kept because the armed map is keyed by lane id, not by
    // position.
    const int bend = rig.notes().addCCLane (-1, "", 0);
    rig.notes().addCCLane (74, "Filter", 1);
    rig.notes().addCCLane (-2, "", 2);
    // A copy, handed both to the menu builder and to the result handler, so that an item id refers
    // to the same lane in both even if the live lanes change in between.
    std::vector<CCAutomationLane> lanes = rig.notes().getCCLanes();
    ASSERT_EQ (lanes.size(), 3u);
    rig.e().getPianoRoll().getState().ccLanesArmed[bend] = true;
    // A lane's item id is 100 plus its index in the copy: index 0 is 100, index 2 is 102. Only the
    // lane armed above carries the tick.
    EXPECT_EQ (describe (rig.e().buildRecordMenu (lanes)).joinIntoString ("|"),
               "1:Notes|-|20:Recording Settings...|-|#CC Automation|100:" + tick + "Pitch Bend|101:Filter|102:Aftertouch");

    rig.e().recordMenuResult (101, lanes);
    rig.e().recordMenuResult (100, lanes);
    // A reference to the live map, so the size check further down sees what the later call did.
    const auto& armed = rig.e().getPianoRoll().getState().ccLanesArmed;
    EXPECT_FALSE (armed.at (bend));
    EXPECT_TRUE (armed.at (lanes[1].id));
    // An id past the copied lanes does nothing.
    rig.e().recordMenuResult (103, lanes);
    // 103 - 100 = 3 lies past the last index, 2. The map keeps its two entries, one for the bend
    // lane (now false) and one for the filter lane; Aftertouch was never chosen and has none.
    EXPECT_EQ (armed.size(), 2u);

    rig.e().recordMenuResult (1, lanes);
    // Choosing Notes must reach both the processor's atomic flag and the header button's state,
    // and the rebuilt menu then shows the tick.
    EXPECT_TRUE (rig.processor.getTriggerBlock().record.armed.load());
    EXPECT_TRUE (rig.e().headerButtons().record.armed);
    EXPECT_EQ (rig.e().buildRecordMenu ({})[0].text, tick + "Notes");
    EXPECT_EQ (rig.e().buildRecordMenu ({}).size(), 3u) << "no lane section without lanes";
    rig.e().recordMenuResult (1, lanes);
}

TEST (EditorMenus, NoSynthTabMenuWithoutAHostedSynth)
{
    EditorRig rig;
    EXPECT_TRUE (rig.e().buildSynthTabMenu().empty());
}

TEST (EditorMenus, SynthTabMenuUnloadsTheHostedSynth)
{
    EditorRig rig;
    auto& host = rig.processor.getSynthHost();
    // Held by shared_ptr so that the destroyed flag can still be read after the synth that sets it
    // has gone.
    const auto record = std::make_shared<hostfakes::FakeRecord>();
    ASSERT_TRUE (hostfakes::insert (host, new hostfakes::FakeSynth (record), hostfakes::describe ("Menu Fake")));
    ASSERT_TRUE (host.isReady());
    EXPECT_EQ (describe (rig.e().buildSynthTabMenu()).joinIntoString ("|"), "#Menu Fake|-|1:Unload Synth");

    rig.e().synthTabMenuResult (0); // dismissed
    rig.e().synthTabMenuResult (7); // not an item
    EXPECT_TRUE (host.isReady());
    EXPECT_EQ (host.getDescription().name, juce::String ("Menu Fake"));
    EXPECT_FALSE (record->destroyed.load());

    rig.e().synthTabMenuResult (1);
    EXPECT_FALSE (host.isReady());
    EXPECT_EQ (host.getPluginInstance(), nullptr);
    // The host reports not ready and a null instance as soon as the call returns, but the synth
    // itself may be destroyed a little later, so this is waited for.
    EXPECT_TRUE (testenv::waitFor ([&record] { return record->destroyed.load(); }));
    EXPECT_TRUE (rig.e().buildSynthTabMenu().empty()) << "no menu once the synth is gone";
}

TEST (EditorMenus, ReportAProblemGoesToTheSettingsAddress)
{
    EditorRig rig;
    juce::StringArray opened;
    // Replaces the opener with one that only collects addresses, so no browser starts during the
    // test.
    rig.e().openAddress = [&] (const juce::String& a) { opened.add (a); };
    auto& settings = AppSettings::instance();
    settings.reportProblemUrl = {};
    rig.e().fileMenuResult (29);
    EXPECT_TRUE (opened.isEmpty()) << "no address, nothing opened";
    settings.reportProblemUrl = "https://example.org/report";
    rig.e().fileMenuResult (29);
    EXPECT_EQ (opened, juce::StringArray ("https://example.org/report"));
    settings.reportProblemUrl = {};

    rig.e().fileMenuResult (46);
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().isNotEmpty());
    EXPECT_EQ (rig.status(), "Window report copied - paste it into your problem report");
}

TEST (EditorMenus, OverlayImageDecodedByContent)
{
    EditorRig rig;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("overlay");
    folder.createDirectory();
    juce::Image picture (juce::Image::RGB, 8, 8, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    // PNG data under a .gif name: the import succeeds only if the format is found from the
    // content, not from the extension.
    const auto named = folder.getChildFile ("picture.gif");
    ASSERT_TRUE (named.replaceWithData (png.getData(), png.getDataSize()));
    // Scrolled before the import because the picture is anchored at the view's position: scrollX
    // 32 becomes anchorBeat 32. At the default of zero the anchor check would prove little.
    rig.e().getPianoRoll().getView().scrollX = 32.0f;
    ASSERT_TRUE (rig.e().importOverlayImage (named));
    const auto& ref = rig.e().getPianoRoll().getReferenceImage();
    EXPECT_TRUE (ref.isShown());
    EXPECT_DOUBLE_EQ (ref.anchorBeat, 32.0);
    EXPECT_DOUBLE_EQ (ref.anchorPitch, 60.0);
    EXPECT_FLOAT_EQ (ref.opacity, 0.5f);

    const auto junk = folder.getChildFile ("junk.png");
    ASSERT_TRUE (junk.replaceWithText ("not a picture"));
    EXPECT_FALSE (rig.e().importOverlayImage (junk));
    // The toast is compared as title and message joined by a bar, the message being the bare file
    // name.
    EXPECT_EQ (rig.toast(), "Could not read image|junk.png");
}

TEST (EditorMenus, EquationItemShowsTheRollAndOpensOnePanel)
{
    EditorRig rig;
    auto& roll = rig.e().getPianoRoll();
    // Starts on the synth view so that the roll is hidden and the menu item has to switch tabs
    // itself.
    rig.e().setActiveTab (QuillotoneAudioProcessorEditor::synthViewTab);
    ASSERT_FALSE (roll.isVisible());
    rig.e().fileMenuResult (45);
    EXPECT_TRUE (roll.isVisible()) << "the roll is shown first";
    EXPECT_FALSE (rig.e().getHostedPanel().isVisible()) << "and the synth view is gone";
    EXPECT_FALSE (rig.e().getBuiltInShell().isVisible());
    EXPECT_EQ (rig.e().getActiveTab(), QuillotoneAudioProcessorEditor::pianoRollTab);
    auto* dialog = roll.getEquationDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &roll);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (roll.getLocalBounds().contains (dialog->getBounds()));
    {
        const auto shot = rig.e().createComponentSnapshot (rig.e().getLocalBounds());
        const auto png = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("equation-panel.png");
        // FileOutputStream appends to an existing file, so a picture left by an earlier run has to
        // be deleted first.
        png.deleteFile();
        juce::FileOutputStream out (png);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    }

    // A second opening (the menu again, or the roll's Equation key) keeps the one panel.
    rig.e().fileMenuResult (45);
    roll.getKeys().commands.at ("Equation")();
    EXPECT_EQ (roll.getEquationDialog(), dialog);
    // Counts the panels among the roll's children, as an equal pointer alone wouldn't reveal a
    // second panel added beside the first.
    int panels = 0;
    for (auto* child : roll.getChildren())
        panels += dynamic_cast<quillotone::EquationDialog*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (panels, 1);

    // Its Cancel closes it; the roll opens a fresh one afterwards.
    dialog->getCancelButton().onClick();
    // The panel goes away through the message loop, not necessarily within the click. From here on
    // the dialog pointer must not be used.
    edtest::pumpUntil ([&] { return roll.getEquationDialog() == nullptr; });
    EXPECT_EQ (roll.getEquationDialog(), nullptr);
    rig.e().fileMenuResult (45);
    // Checked only against null: a new panel may be allocated at the old one's address, so
    // comparing it with the earlier pointer would be unreliable.
    EXPECT_NE (roll.getEquationDialog(), nullptr);
}

// "Scan Audio (Spectrogram)..." opens the Scan Audio panel, whose LOAD AUDIO FILE... asks for a
// recording in the music folder; a scan layer brings "Clear All Scans" after the second separator.
TEST (EditorMenus, ScanAudioAsksForARecordingAndScansBringTheirClearItem)
{
    EditorRig rig;
    std::vector<FileChooserRequest> asked;
    rig.e().chooseFile = [&] (const FileChooserRequest& r, FileChooserCallback cb)
    {
        asked.push_back (r);
        // Answers at once with an empty File, as a cancelled chooser does, so the request is
        // recorded and no scan starts.
        cb (juce::File());
    };
    rig.e().fileMenuResult (7);
    EXPECT_TRUE (asked.empty()) << "the panel comes first";
    auto* modal = rig.e().getScanAudioModal();
    ASSERT_NE (modal, nullptr);
    EXPECT_EQ (modal->getTitle(), "Scan Audio");
    auto* entry = dynamic_cast<quillotone::ScanEntryComp*> (modal->getBody());
    ASSERT_NE (entry, nullptr);
    entry->getLoadButton().triggerClick();
    // triggerClick posts its click to the message loop, so nothing has been asked until the loop
    // is pumped. The modal and entry pointers are stale afterwards, which is why the modal is
    // fetched again.
    edtest::pumpUntil ([&] { return !asked.empty(); });
    EXPECT_EQ (rig.e().getScanAudioModal(), nullptr) << "the panel closes before the dialog";
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "SCAN AUDIO (Spectrogram)");
    EXPECT_FALSE (asked[0].saveMode);
    EXPECT_TRUE (asked[0].filter.contains ("*.wav"));

    // One default layer is enough: the clear item depends on the list not being empty.
    rig.processor.scanLayers.layers.emplace_back();
    const auto import = describe (findSub (rig.e().buildFileMenu(), "Import")->children).joinIntoString ("|");
    // The bars on both sides require the item to come straight after a separator and to have
    // another entry behind it.
    EXPECT_TRUE (import.contains ("|-|8:Clear All Scans|")) << import;
    rig.processor.scanLayers.layers.clear();
}

// The header's four menus as data: built afresh each time they open, shown on their button, and
// answered through a safe pointer (nothing happens once the editor is gone or the menu dismissed).
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "editor/loop/WindowReport.h"
#include "ui/PlatformWindowing.h"
#include "ui/UiScale.h"
#include "images/SafeImage.h"
#include "model/MusicHelpers.h"
#include "pianoroll/scan/RollExtraction.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "services/WhatsNewStore.h"
#include "settings/AppSettings.h"
#include "settings/SafeFiles.h"

namespace
{
    using Entry = PluginMenuEntry;
    // An entry shows its state through its text: a set option gets this in front and an unset one
    // gets an empty string, while the id stays the same. The result handlers therefore look the
    // state up again and don't rely on the label.
    const juce::String tick = juce::String::fromUTF8 ("\xe2\x9c\x93 ");
    // Goes after a label while the what's-new store counts unseen items; the File menu puts it on
    // both the Help submenu and the entry inside it, so the mark can be followed down.
    const juce::String newsDot = juce::String::fromUTF8 ("   \xe2\x97\x8f");

    using pluginoptions::header;
    using pluginoptions::item;
    using pluginoptions::separator;
    // Takes the children by value and moves them in, so a caller can pass a braced list or hand
    // over a vector it has finished with. Only the kind, text and children are set; the other
    // fields keep their defaults.
    Entry submenu (const juce::String& text, std::vector<Entry> children)
    {
        Entry e;
        e.kind = Entry::Kind::submenu;
        e.text = text;
        e.children = std::move (children);
        return e;
    }

    // A lane's own name wins. Without one, the negative numbers -1 and -2 mark the two lanes that
    // are not control changes, so they must be caught before getCCName, which gets the remaining
    // numbers: an unnamed lane with ccNumber 7 shows whatever getCCName (7) returns.
    juce::String laneName (const CCAutomationLane& lane)
    {
        if (!lane.name.empty())
            return juce::String (lane.name);
        if (lane.ccNumber == -1)
            return "Pitch Bend";
        if (lane.ccNumber == -2)
            return "Aftertouch";
        return quillotone::getCCName (lane.ccNumber);
    }

    // Either sign is enough: the wrapper type the processor was created with, or what the
    // windowing layer reports. The Settings menu uses the answer to offer audio settings and
    // fullscreen outside a host only.
    bool isStandaloneProgram (const QuillotoneAudioProcessor& p)
    {
        return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone || PlatformWindowing::get().isStandalone();
    }
} // namespace

//==================================================================================================
QuillotoneAudioProcessorEditor::MenuEntries QuillotoneAudioProcessorEditor::buildFileMenu() const
{
    // The ids are the contract with fileMenuResult, so a number changed here must change there
    // too. They need to be unique only within one menu: 1 imports MIDI here but opens the
    // shortcuts in the Settings menu.
    MenuEntries m;
    m.push_back (item (16, "New Workspace"));
    m.push_back (item (20, "Open Sketch..."));

    // Each recent sketch gets the id 1000 plus its place in the settings list, so the eight
    // allowed here use 1000 to 1007. fileMenuResult accepts exactly that range; raising the limit
    // means widening the check there.
    std::vector<Entry> recent;
    const auto& paths = AppSettings::instance().recentSketches;
    for (int i = 0; i < paths.size() && i < 8; ++i)
    {
        // Shows the sketch's name and its folder's name, which tells apart sketches of the same
        // name. A path that is no longer a regular file stays in the list but is passed as false,
        // like the placeholder below.
        const juce::File f (paths[i]);
        const auto text = f.getFileNameWithoutExtension() + juce::String::fromUTF8 ("   \xc2\xb7  ") + f.getParentDirectory().getFileName();
        recent.push_back (item (1000 + i, text, safefiles::isRegularFile (f)));
    }
    // An empty list still gets one line, with the display-only id, so the submenu has something to
    // show; Clear Recent is offered only when there is something to clear.
    if (recent.empty())
        recent.push_back (item (pluginoptions::displayOnlyId, "No recent sketches", false));
    else
    {
        recent.push_back (separator());
        recent.push_back (item (999, "Clear Recent"));
    }
    m.push_back (submenu ("Open Recent", std::move (recent)));
    m.push_back (item (21, "Save Sketch  (Ctrl+S)"));
    m.push_back (item (31, "Save Sketch As..."));
    m.push_back (submenu ("Templates", {item (26, "Open Template..."), item (27, "Save as Template...")}));
    m.push_back (separator());

    std::vector<Entry> import {item (1, "MIDI / MPE..."), item (13, "Merge MIDI / MPE into the roll..."), separator(),
                               item (7, "Scan Audio (Spectrogram)..."), item (10, "Image..."), item (41, "Video...")};
    const bool hasScans = !processor.scanLayers.layers.empty();
    // This builder is const but the roll's getters are not, hence the casts here and below. They
    // are used for reading only; building a menu must not change the roll.
    const bool imageShown = const_cast<PianoRollEditor&> (pianoRoll).getReferenceImage().isShown();
    // A path stored in the sketch counts even with no window open, so the user can bring the video
    // back or close it for good.
    const bool video = videoWindow != nullptr || processor.getSketchSettings().videoPath.isNotEmpty();
    // The separator is added only when at least one of the three groups follows, so the submenu
    // doesn't end in a bare line.
    if (hasScans || imageShown || video)
    {
        import.push_back (separator());
        if (hasScans)
            import.push_back (item (8, "Clear All Scans"));
        if (hasScans)
        {
            // Notes from the active scan layer (the roll's extraction).
            auto& extraction = const_cast<PianoRollEditor&> (pianoRoll).getExtraction();
            // While an extraction runs, entry 60 changes its label but keeps its id, and analyze()
            // answers both. The classic way is barred during a run, accepting needs a preview, and
            // discarding is possible with a preview or during a run.
            const bool traceOn = const_cast<PianoRollEditor&> (pianoRoll).getMouse().traceMode;
            import.push_back (item (60, extraction.isBusy() ? juce::String ("Cancel Extraction") : juce::String ("Extract Notes from Scan")));
            import.push_back (item (61, "Extract Notes from Scan (Classic)", !extraction.isBusy()));
            import.push_back (item (62, "Accept Extracted Notes", extraction.hasPreview()));
            import.push_back (item (63, "Discard Extracted Notes", extraction.hasPreview() || extraction.isBusy()));
            import.push_back (item (64, (traceOn ? tick : juce::String()) + "Trace Scan with the Brush"));
            // These two entries are options of the extraction, not commands: choosing one flips it
            // in fileMenuResult, and the tick shows the new state the next time the menu is built.
            const auto& flow = extraction.flow();
            import.push_back (item (65, (flow.notesMode == quillotone::extract::notesBent ? tick : juce::String()) + "Extract Bent Notes"));
            import.push_back (item (66, (flow.keepTuning ? tick : juce::String()) + "Extract Keeping Tuning"));
        }
        if (imageShown)
            import.push_back (item (11, "Clear Image"));
        if (video)
        {
            import.push_back (item (40, "Video Window"));
            import.push_back (item (42, "Close Video"));
        }
    }
    m.push_back (submenu ("Import", std::move (import)));
    m.push_back (item (23, "Export..."));
    m.push_back (separator());

    // The label carries the number of open visualizers once there is one: with two open it ends in
    // "2 open", with none it is the plain name.
    const int open = const_cast<PianoRollEditor&> (pianoRoll).getOscilloscopes().count();
    m.push_back (item (17, open > 0 ? "New Visualizer  (O)  -  " + juce::String (open) + " open" : juce::String ("Visualizer  (O)")));
    m.push_back (item (45, "Equation to MIDI...  (Y)"));
    m.push_back (separator());

    const bool unseen = quillotone::WhatsNewStore::instance().unseenCount() > 0;
    m.push_back (submenu (unseen ? "Help" + newsDot : juce::String ("Help"),
                          {item (14, "Help..."), item (28, unseen ? "What's New" + newsDot : juce::String ("What's New")),
                           item (29, "Report a Problem..."), item (46, "Copy Window Report")}));
    return m;
}

QuillotoneAudioProcessorEditor::MenuEntries QuillotoneAudioProcessorEditor::buildSettingsMenu() const
{
    const bool standalone = isStandaloneProgram (processor);
    MenuEntries m;
    m.push_back (item (3, "User Preferences..."));
    m.push_back (item (6, "MIDI Settings..."));
    if (standalone)
        m.push_back (item (7, "Audio Settings..."));
    m.push_back (item (4, "Recording Settings..."));
    m.push_back (separator());
    m.push_back (item (2, "Change Design"));
    m.push_back (item (1, "Customize Shortcuts"));
    m.push_back (separator());
    m.push_back (item (5, "Camera Settings..."));
    if (standalone)
        m.push_back (item (8, (fullscreenOn ? tick : juce::String()) + "Fullscreen  (F11)"));
    return m;
}

// Works on the lanes it is given and doesn't touch the live sequence, so it needs no lock. Entry
// 100 + i stands for lanes[i], which holds only if recordMenuResult gets the same vector: the
// third lane is 102 in both.
QuillotoneAudioProcessorEditor::MenuEntries QuillotoneAudioProcessorEditor::buildRecordMenu (const std::vector<CCAutomationLane>& lanes) const
{
    MenuEntries m;
    const bool notes = const_cast<QuillotoneAudioProcessor&> (processor).getTriggerBlock().record.armed.load();
    m.push_back (item (1, (notes ? tick : juce::String()) + "Notes"));
    m.push_back (separator());
    m.push_back (item (20, "Recording Settings..."));
    if (!lanes.empty())
    {
        m.push_back (separator());
        m.push_back (header ("CC Automation"));
        // Armed lanes are kept by lane id, not by position. A lane with no entry in the map counts
        // as not armed, and looking it up with find adds nothing to the map.
        const auto& armed = const_cast<PianoRollEditor&> (pianoRoll).getState().ccLanesArmed;
        for (size_t i = 0; i < lanes.size(); ++i)
        {
            const auto it = armed.find (lanes[i].id);
            const bool on = it != armed.end() && it->second;
            m.push_back (item (100 + (int)i, (on ? tick : juce::String()) + laneName (lanes[i])));
        }
    }
    return m;
}

// With no synth ready the list is empty, which showMenuOn takes as a reason to show no menu at
// all.
QuillotoneAudioProcessorEditor::MenuEntries QuillotoneAudioProcessorEditor::buildSynthTabMenu() const
{
    auto& host = const_cast<QuillotoneAudioProcessor&> (processor).getSynthHost();
    if (!host.isReady())
        return {};
    return {header (host.getDescription().name), separator(), item (1, "Unload Synth")};
}

//==================================================================================================
void QuillotoneAudioProcessorEditor::showMenuOn (juce::Component& target, const MenuEntries& entries,
                                                 std::function<void (QuillotoneAudioProcessorEditor&, int)> answer)
{
    if (entries.empty())
        return;
    auto menu = pluginoptions::toPopupMenu (entries);
    // The call returns at once and the answer comes later from the message loop, so the callback
    // holds its own copy of the answer function. JUCE reports a dismissed menu as 0, which is why
    // no entry may use 0 as its id.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this), answer] (int id)
                        {
                            if (safe != nullptr && id != 0)
                                answer (*safe, id);
                        });
}

void QuillotoneAudioProcessorEditor::showFileMenu()
{
    showMenuOn (fileButton, buildFileMenu(), [] (QuillotoneAudioProcessorEditor& e, int id) { e.fileMenuResult (id); });
}

void QuillotoneAudioProcessorEditor::showSettingsMenu()
{
    showMenuOn (settingsButton, buildSettingsMenu(), [] (QuillotoneAudioProcessorEditor& e, int id) { e.settingsMenuResult (id); });
}

void QuillotoneAudioProcessorEditor::showRecordMenu()
{
    // A copy taken under the sequence's lock: the ids answer for the lanes as they were shown.
    std::vector<CCAutomationLane> lanes;
    {
        // The inner block releases the lock before the menu is built and shown, so the sequence
        // isn't held while the user makes up their mind.
        auto& sequence = processor.getLiveSequence();
        std::lock_guard<std::mutex> lock (sequence.mutex);
        lanes = sequence.ccLanes;
    }
    // The callback keeps its own copy of the lanes, since the local vector is gone by the time an
    // answer arrives. Lanes added or removed meanwhile can't shift the ids.
    showMenuOn (recordButton, buildRecordMenu (lanes),
                [lanes] (QuillotoneAudioProcessorEditor& e, int id) { e.recordMenuResult (id, lanes); });
}

void QuillotoneAudioProcessorEditor::showSynthTabMenu()
{
    showMenuOn (synthTab, buildSynthTabMenu(), [] (QuillotoneAudioProcessorEditor& e, int id) { e.synthTabMenuResult (id); });
}

//==================================================================================================
void QuillotoneAudioProcessorEditor::fileMenuResult (int id)
{
    auto& settings = AppSettings::instance();
    // This and the recent sketches are answered before the switch and return early, so they skip
    // the button's repaint at the end.
    if (id == 999)
    {
        settings.recentSketches.clear();
        settings.save();
        return;
    }
    if (id >= 1000 && id < 1008)
    {
        const int i = id - 1000;
        // The path is read from the settings now, not from the menu as it was shown. Id 1003 gives
        // index 3; if the list has become shorter than four entries, the path is empty and nothing
        // is opened.
        const auto path = i < settings.recentSketches.size() ? settings.recentSketches[i] : juce::String();
        const juce::File file (path);
        // Checked again although the menu already did so, because the file can disappear while the
        // menu is open. In that case the entry is dropped and the shorter list saved.
        if (path.isNotEmpty() && safefiles::isRegularFile (file))
            openSketchFile (file);
        else
        {
            settings.recentSketches.removeString (path);
            settings.save();
            pianoRoll.showStatusMessage (file.getFileName() + " is no longer there - removed from Open Recent", 4000);
        }
        return;
    }
    auto& panels = pianoRoll.getPanels();
    switch (id)
    {
        case 16: confirmNewWorkspace(); break;
        case 20: fileActions->openSketch(); break;
        case 21: fileActions->saveSketch(); break;
        case 31: fileActions->saveSketchAs(); break;
        case 26: showOpenTemplateDialog(); break;
        case 27: showSaveTemplateDialog(); break;
        case 1: noteFileActions->importNotesFile(); break;
        case 13: noteFileActions->mergeNotesFile(); break;
        case 8: confirmClearScans(); break;
        case 60: pianoRoll.getExtraction().analyze(); break;
        case 61: pianoRoll.getExtraction().analyzeClassic(); break;
        case 62: pianoRoll.getExtraction().accept(); break;
        case 63: pianoRoll.getExtraction().discard(); break;
        case 65:
        {
            auto& flow = pianoRoll.getExtraction().flow();
            if (flow.notesMode == quillotone::extract::notesBent)
                flow.chooseStraight();
            else
                flow.chooseBent();
            break;
        }
        case 66: pianoRoll.getExtraction().flow().toggleKeepTuning(); break;
        case 64:
            pianoRoll.getMouse().traceMode = !pianoRoll.getMouse().traceMode;
            pianoRoll.showStatusMessage (pianoRoll.getMouse().traceMode ? "Trace on: draw along a line of the scan with the Brush"
                                                                         : "Trace off",
                                         4000);
            break;
        case 10:
        {
            // The dialog runs asynchronously and its chooser must live until it answers. The
            // member holds it, and so does the callback through keep, so neither the editor's end
            // nor a second import destroys a chooser still in use.
            imageChooser = std::make_shared<juce::FileChooser> ("Import Image for Overlay",
                                                                juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                                                "*.png;*.jpg;*.jpeg;*.gif");
            imageChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                       [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this),
                                        keep = imageChooser] (const juce::FileChooser& chooser)
                                       {
                                           // A cancelled dialog yields an empty File, which is
                                           // filtered out here together with folders and an editor
                                           // that has closed in the meantime.
                                           const auto file = chooser.getResult();
                                           if (safe != nullptr && file != juce::File() && !file.isDirectory())
                                               safe->importOverlayImage (file);
                                       });
            break;
        }
        case 11:
        {
            // Dropping the flag hides the entry in the Import menu, and clearing the image lets go
            // of the pixels. Position, scale and opacity can stay, since the next import sets them
            // all again.
            auto& image = pianoRoll.getReferenceImage();
            image.loaded = false;
            image.image = {};
            pianoRoll.repaint();
            break;
        }
        case 23:
            // The export panel is a flag in the roll's panels, so the roll has to be the view on
            // screen before the flag is of any use. The equation, help and settings entries follow
            // the same order.
            showRollView();
            panels.exportModalOpen = true;
            pianoRoll.repaint();
            break;
        case 17:
            pianoRoll.openOscilloscope();
            pianoRoll.repaint();
            break;
        case 45:
            showRollView();
            pianoRoll.openEquationDialog();
            break;
        case 7: openScanEntry(); break;
        case 41: showVideoWindow (true); break;
        case 40: showVideoWindow (false); break;
        case 42: closeVideoWindow (true); break;
        case 14:
            showRollView();
            // Opened afresh: it fades in again from its first frame.
            pianoRoll.getState().helpOpeningRecorded = false;
            panels.helpOverlayOpen = true;
            pianoRoll.repaint();
            break;
        case 28: showWhatsNew (true); break;
        case 29:
            // Does nothing when no address is configured or no opener has been set.
            if (settings.reportProblemUrl.isNotEmpty() && openAddress != nullptr)
                openAddress (settings.reportProblemUrl);
            break;
        case 46:
            juce::SystemClipboard::copyTextToClipboard (writeWindowReport (*this, currentUiScaleFactor()));
            pianoRoll.showStatusMessage ("Window report copied - paste it into your problem report", 5000);
            break;
        default: break;
    }
    fileButton.repaint();
}

// The file is decoded before the reference image is touched, so a failed import shows a toast,
// returns false and leaves the current overlay as it was.
bool QuillotoneAudioProcessorEditor::importOverlayImage (const juce::File& file)
{
    auto image = quillotone::safeimage::readFile (file); // by content, whatever the name says
    if (!image.isValid())
    {
        showToast ("Could not read image", file.getFileName());
        return false;
    }
    auto& ref = pianoRoll.getReferenceImage();
    ref.image = image;
    ref.loaded = true;
    // Placement starts afresh with each import: at the beat of the current horizontal scroll, at
    // pitch 60 whatever the vertical scroll, unscaled and half transparent. The zoom of this
    // moment is stored along with it.
    ref.anchorBeat = pianoRoll.getView().scrollX;
    ref.anchorPitch = 60.0;
    ref.scaleX = ref.scaleY = 1.0f;
    ref.opacity = 0.5f;
    ref.zoomXAtPlacement = pianoRoll.getView().zoomX;
    ref.zoomYAtPlacement = pianoRoll.getView().zoomY;
    pianoRoll.repaint();
    return true;
}

// Most entries only raise a flag in the roll's panels; the repaint after the switch is what makes
// them appear, so a new case needs none of its own.
void QuillotoneAudioProcessorEditor::settingsMenuResult (int id)
{
    auto& panels = pianoRoll.getPanels();
    switch (id)
    {
        case 3: showRollView(); panels.preferencesOpen = true; break;
        case 6: openRoutingDialog (-1); break;
        case 7:
            if (onShowAudioSettings)
                onShowAudioSettings();
            break;
        case 4: showRollView(); panels.midiSettingsOpen = true; break;
        case 2:
            showRollView();
            // The note design is brought in line with the theme before the panel's flag goes up,
            // so the panel doesn't open on the earlier values.
            pianoRoll.syncNoteDesignWithTheme();
            panels.designModalOpen = true;
            break;
        case 1:
            showRollView();
            pianoRoll.getState().helpOpeningRecorded = false;
            pianoRoll.openShortcutCustomisation(); // its keys page from the top, no capture pending
            break;
        case 5: showRollView(); panels.cameraSettingsOpen = true; break;
        case 8:
            toggleFullscreen();
            break;
        default: break;
    }
    pianoRoll.repaint();
    settingsButton.repaint();
}

// The lanes are the copy the menu was built from, so an id leads back to the lane the user saw
// even if the sequence has changed since.
void QuillotoneAudioProcessorEditor::recordMenuResult (int id, const std::vector<CCAutomationLane>& lanes)
{
    if (id == 1)
    {
        // The armed flag is an atomic in the processor's trigger block, and the header button
        // keeps its own copy for drawing. Both must be set together, or the button would show the
        // wrong state.
        auto& armed = processor.getTriggerBlock().record.armed;
        const bool now = !armed.load();
        armed.exchange (now);
        recordButton.armed = now;
        recordButton.repaint();
    }
    else if (id == 20)
    {
        showRollView();
        pianoRoll.getPanels().midiSettingsOpen = true;
    }
    else if (id >= 100 && id < 100 + (int)lanes.size())
    {
        auto& armed = pianoRoll.getState().ccLanesArmed;
        // Goes from position to lane id, as the map is keyed by id: 102 is lanes[2], whatever its
        // id is. A lane not yet in the map is added as false and then flipped, so its first choice
        // arms it.
        const int lane = lanes[(size_t)(id - 100)].id;
        armed[lane] = !armed[lane];
    }
    pianoRoll.repaint();
}

void QuillotoneAudioProcessorEditor::synthTabMenuResult (int id)
{
    if (id != 1)
        return;
    // The plug-in's editor window has to close before the plug-in is unloaded, because an editor
    // must not outlive the processor it belongs to. The strip may not exist, hence the check.
    if (synthStrip != nullptr)
        synthStrip->closePluginEditor();
    processor.getSynthHost().unloadPlugin();
    // Leaves the synth's view now that nothing is loaded, then puts the tab back to its plain
    // name.
    showRollView();
    updateSynthTabLabel ("Synth");
    updateHostedSynthLabel();
    repaint();
}

// The voice panel's TRIG page: the trigger list, the selected trigger's controls, the capture
// button that teaches it from hits, its sample, and the kit files. The teaching and the kit format
// are TriggerTeaching's; this file joins them to the panel, the engine and the processor's slots.

#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceSettingsWindow.h"
#include "editor/voice/VoiceTakes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"
#include "voice/VoiceEngine.h"

namespace quillotone
{
namespace
{
    const juce::Colour textColour (0xFFD8DCE6), dim (0xFF8A90A0), accent (0xFF4FC3F7);

    // Falls back to 44100 when the processor reports a rate of zero or below, so sample decoding
    // and kit reading and writing get a positive rate even before audio has been prepared.
    double processorRate (VoiceTakes& takes)
    {
        const double rate = takes.getProcessor().getSampleRate();
        return rate > 0.0 ? rate : 44100.0;
    }

    // Builds the path only. The folder may not exist yet; saveTriggerKitAs creates it before its
    // dialog opens.
    juce::File kitsFolder (const juce::File& documents)
    {
        return getVoiceProfilesFolder (documents).getChildFile ("Kits");
    }
} // namespace

// Sets the page up in a fixed order: the teacher and its first trigger come first, because the
// control handlers and the two refresh calls at the end dereference teacher.
void VoiceSettingsComponent::buildTriggerControls()
{
    TriggerTeacher::Hooks h;
    // The hooks capture this component by plain pointer, so the teacher must not call them once
    // the component is gone; the component holds the teacher itself.
    h.showToast = [this] (const juce::String& a, const juce::String& b) { takes.showStatusToast (a, b); };
    h.switchVoiceInputOff = [this] { setupEditor->setVoiceInputEnabled (false); };
    h.refreshCaptureButton = [this] { refreshCaptureButton(); };
    h.refreshControls = [this] { refreshTriggerControls(); };
    h.repaint = [this] { repaint(); };
    h.publish = [this] { publishVoiceTriggers(); };
    // No length is passed along, so the buffer behind d must have room for whatever
    // copyInputHistory writes.
    h.copyCapturedAudio = [this] (float* d) { takes.getProcessor().getInputRecorder().copyInputHistory (d); };
    h.logFile = [] {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Quillotone")
            .getChildFile ("trig_teach.log");
    };
    teacher = std::make_unique<TriggerTeacher> (takes.getProcessor().getVoiceEngine(), std::move (h));
    // The list starts with one entry, which keeps index 0 selectable from the first refresh;
    // removeTrigger keeps that up by refusing to delete the last one.
    VoiceTrigger kick;
    kick.name = "Kick";
    teacher->triggers.push_back (kick);

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &trigTab, &triggersActive, &triggerList, &triggerNote, &triggerKind, &addTrigger, &removeTrigger, &captureButton,
             &triggerName, &triggerVel, &triggerCutSelf, &triggerGuard, &sampleButton, &saveKit, &loadKit, &kitName})
        addAndMakeVisible (*c);
    for (auto* b : {&triggersActive, &triggerVel, &triggerCutSelf})
        b->setColour (juce::ToggleButton::textColourId, textColour);
    kitName.setColour (juce::Label::textColourId, dim);
    // A click does not flip the tab button's own state, it just asks selectTab for page 2, the
    // same number that filesDropped checks for.
    trigTab.setClickingTogglesState (false);
    trigTab.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF1E2633));
    trigTab.onClick = [this] { selectTab (2); };
    // Combo box ids start at 1 because JUCE uses id 0 for "nothing selected". Note 36 therefore
    // has id 37, and writeTriggerControls subtracts the 1 again.
    for (int n = 0; n < 128; ++n)
        triggerNote.addItem (juce::String (n) + "  " + calibrationNoteName (n), n + 1);
    // The order of these texts has to match the integer values of TriggerKind: the refresh selects
    // the type plus 1 and the write converts the id minus 1. Snare, third in the list, is id 3 and
    // stands for value 2.
    triggerKind.addItemList ({"Auto", "Kick", "Snare", "Hi-hat", "Click", "Reject"}, 1);
    triggerGuard.setRange (5.0, 200.0, 1.0);
    triggerGuard.setTextValueSuffix (" ms guard");

    triggersActive.onClick = [this] {
        if (triggersActive.getToggleState())
            publishVoiceTriggers();
        else
        {
            // Switching triggers off also ends a running capture, on the teacher and on the takes
            // side, and then clears the engine's flag directly. The trigger list is left alone, so
            // switching on again publishes it as it was.
            teacher->capturing = false;
            takes.setTeachingCapture (false);
            takes.getProcessor().getVoiceEngine().triggersActive.exchange (0);
            refreshCaptureButton();
        }
        selectTab (currentTab);
    };
    triggerList.onChange = [this] {
        // The index is -1 when the box has no selection; it is raised to 0 so that selected is
        // never negative.
        teacher->selected = juce::jmax (0, triggerList.getSelectedItemIndex());
        refreshTriggerControls();
        repaint();
    };
    addTrigger.onClick = [this] {
        if ((int)teacher->triggers.size() >= VoiceTriggerTable::maxEntries)
            return;
        VoiceTrigger t;
        t.name = "Trigger " + juce::String ((int)teacher->triggers.size() + 1);
        // Name and note both come from the list size before the push: with only the first trigger
        // present, the new one is "Trigger 2" on note 36 + 2 * 1 = 38.
        t.note = 36 + 2 * (int)teacher->triggers.size();
        teacher->triggers.push_back (t);
        teacher->selected = (int)teacher->triggers.size() - 1;
        refreshTriggerControls();
        publishVoiceTriggers();
    };
    removeTrigger.onClick = [this] {
        auto& list = teacher->triggers;
        if (list.size() <= 1)
            return;
        list.erase (list.begin() + juce::jlimit (0, (int)list.size() - 1, teacher->selected));
        // Erasing the last entry leaves the index one past the end, so it is clamped again: with
        // three triggers and index 2 selected, two remain and index 1 becomes selected. Erasing an
        // earlier entry keeps the index, which then points at the trigger that followed.
        teacher->selected = juce::jlimit (0, (int)list.size() - 1, teacher->selected);
        refreshTriggerControls();
        publishVoiceTriggers();
    };
    // Starts or stops teaching. If voice input was off, starting switches it on and notes that in
    // inputSwitchedOnForTeaching, so stopping switches it off again. Input that was already on
    // before the capture stays on.
    captureButton.onClick = [this] {
        teacher->capturing = !teacher->capturing;
        if (teacher->capturing && !takes.isVoiceInputOn())
        {
            setupEditor->setVoiceInputEnabled (true);
            teacher->inputSwitchedOnForTeaching = true;
        }
        else if (!teacher->capturing && teacher->inputSwitchedOnForTeaching)
        {
            teacher->inputSwitchedOnForTeaching = false;
            setupEditor->setVoiceInputEnabled (false);
        }
        takes.setTeachingCapture (teacher->capturing);
        refreshCaptureButton();
    };
    triggerName.onTextChange = [this] { writeTriggerControls(); };
    for (auto* c : {&triggerNote, &triggerKind})
        c->onChange = [this] { writeTriggerControls(); };
    for (auto* b : {&triggerVel, &triggerCutSelf})
        b->onClick = [this] { writeTriggerControls(); };
    triggerGuard.onValueChange = [this] { writeTriggerControls(); };
    sampleButton.onClick = [this] {
        // The dialog runs asynchronously, so the chooser has to outlive this handler and is kept
        // in a member. The kit dialogs use the same member, so opening one replaces the previous
        // chooser.
        kitChooser = std::make_unique<juce::FileChooser> ("Assign sample", juce::File(), "*.wav;*.aif;*.aiff;*.mp3;*.flac");
        juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
        kitChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe] (const juce::FileChooser& fc) {
                                     // The safe pointer turns null if the panel is destroyed while
                                     // the dialog is open, and a cancelled dialog returns an empty
                                     // file. Both end here without touching a trigger.
                                     if (safe == nullptr || fc.getResult() == juce::File())
                                         return;
                                     auto& t = *safe->teacher;
                                     if (auto* trig = t.getSelectedTrigger())
                                     {
                                         trig->sample = fc.getResult().getFullPathName();
                                         safe->loadTriggerSample (juce::jmax (0, t.selected), fc.getResult());
                                         safe->refreshTriggerControls();
                                     }
                                 });
    };
    // A right click on the guard offers to measure it from two fast hits.
    triggerGuard.addMouseListener (this, false);
    saveKit.onClick = [this] { saveTriggerKit(); };
    loadKit.onClick = [this] { openTriggerKit(); };
    refreshTriggerControls();
    refreshKitNameLabel();
}

// Copies all the controls into the selected trigger, whichever one of them changed, and publishes
// the list. This relies on the controls already showing that trigger, which refreshTriggerControls
// ensures after a selection change.
void VoiceSettingsComponent::writeTriggerControls()
{
    auto* t = teacher->getSelectedTrigger();
    if (t == nullptr)
        return;
    t->name = triggerName.getText();
    // With nothing selected the id is 0, which gives -1 and is clamped to note 0.
    t->note = juce::jlimit (0, 127, triggerNote.getSelectedId() - 1);
    t->type = triggerKindFromInt (triggerKind.getSelectedId() - 1);
    t->vel = triggerVel.getToggleState();
    t->cutSelf = triggerCutSelf.getToggleState();
    t->guardMs = (float)triggerGuard.getValue();
    // List ids are the index plus 1. An empty name is shown as "Trigger" while the stored name
    // stays empty.
    triggerList.changeItemText (juce::jmax (0, teacher->selected) + 1, t->name.isEmpty() ? juce::String ("Trigger") : t->name);
    publishVoiceTriggers();
    repaint();
}

// The reverse of writeTriggerControls: fills the list and controls from the teacher. The setters
// are told not to notify, because a change callback halfway through would copy controls still
// showing the previous trigger into the newly selected one.
void VoiceSettingsComponent::refreshTriggerControls()
{
    triggerList.clear (juce::dontSendNotification);
    for (size_t i = 0; i < teacher->triggers.size(); ++i)
    {
        const auto& name = teacher->triggers[i].name;
        triggerList.addItem (name.isEmpty() ? juce::String ("Trigger") : name, (int)i + 1);
    }
    removeTrigger.setEnabled (teacher->triggers.size() > 1);
    auto* t = teacher->getSelectedTrigger();
    if (t == nullptr)
        return;
    triggerList.setSelectedItemIndex (juce::jlimit (0, (int)teacher->triggers.size() - 1, teacher->selected), juce::dontSendNotification);
    triggerName.setText (t->name, false);
    triggerNote.setSelectedId (juce::jlimit (0, 127, t->note) + 1, juce::dontSendNotification);
    refreshKitNameLabel();
    triggerVel.setToggleState (t->vel, juce::dontSendNotification);
    triggerGuard.setValue (t->guardMs, juce::dontSendNotification);
    const auto classified = classifyTriggerSound (*t);
    // The Auto entry also names the kind the classifier finds for this trigger. Its text is
    // changed before the selection below, since changing an item's text does not by itself update
    // what the closed box displays.
    triggerKind.changeItemText (1, classified == TriggerKind::autoKind ? juce::String ("Auto")
                                                                       : "Auto (" + triggerKindName (classified) + ")");
    triggerKind.setSelectedId ((int)t->type + 1, juce::dontSendNotification);
    triggerCutSelf.setToggleState (t->cutSelf, juce::dontSendNotification);
    // The file name is shown only for a decoded sample whose file still exists. The absolute path
    // check comes before the File is built, because JUCE asserts on a File made from a relative
    // path.
    const bool loaded = t->sampleLoaded && t->sample.isNotEmpty() && juce::File::isAbsolutePath (t->sample)
                        && juce::File (t->sample).existsAsFile();
    sampleButton.setButtonText (loaded ? safefiles::storedFileName (t->sample) : juce::String ("SMP - drop or click to load"));
}

// Draws its state from teacher->capturing rather than from the click, so the button also follows
// when the teacher calls this through its hook. Notifying here would run onClick and flip the
// capture again.
void VoiceSettingsComponent::refreshCaptureButton()
{
    captureButton.setButtonText (teacher->capturing ? "STOP" : "CAPTURE");
    captureButton.setToggleState (teacher->capturing, juce::dontSendNotification);
    repaint();
}

void VoiceSettingsComponent::publishVoiceTriggers()
{
    auto& engine = takes.getProcessor().getVoiceEngine();
    // The namespace must be spelled out: inside this member the plain name finds the member
    // itself, which hides the free function.
    quillotone::publishVoiceTriggers (teacher->triggers, triggersActive.getToggleState(), engine.hopMs, engine);
}

// Decodes into local buffers first, so an invalid index, a missing file or a failed decode leaves
// the trigger and its sample slot as they were.
void VoiceSettingsComponent::loadTriggerSample (int index, const juce::File& file)
{
    if (index < 0 || index >= (int)teacher->triggers.size() || file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    auto& t = teacher->triggers[(size_t)index];
    juce::AudioBuffer<float> sound;
    std::array<float, 48> overview{};
    if (!decodeTriggerSample (file, processorRate (takes), sound, overview))
        return;
    t.sampleOverview = overview;
    t.sampleLoaded = true;
    // The slot number is the trigger's list index, held at numPads - 1, so an index beyond the
    // pads addresses the last slot.
    takes.getProcessor().getVoiceTriggerSamples().setSlotSample (std::min (index, VoiceTriggerSamples::numPads - 1), sound);
    repaint();
}

//==================================================================================================
namespace
{
    // The first dropped path that names an audio file the panel takes; empty when there is none.
    juce::String firstAudioFile (const juce::StringArray& files)
    {
        // The first match wins and further files in the same drop are ignored. Text that is not an
        // absolute path is skipped before a File is made from it.
        for (const auto& path : files)
            if (juce::File::isAbsolutePath (path) && juce::File (path).hasFileExtension ("wav;aif;aiff;mp3;flac;ogg"))
                return path;
        return {};
    }
} // namespace

bool VoiceSettingsComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return firstAudioFile (files).isNotEmpty();
}

// The target depends on where the drop lands: on the visible sample button of page 2 the file
// becomes the selected trigger's sample, anywhere else it goes to loadVoiceFile.
void VoiceSettingsComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    const auto path = firstAudioFile (files);
    if (path.isEmpty())
        return;
    const juce::File file (path);
    // The button is a direct child of this component, so its bounds and the drop position share
    // one coordinate space.
    if (currentTab == 2 && sampleButton.isVisible() && sampleButton.getBounds().contains (x, y))
    {
        if (auto* t = teacher->getSelectedTrigger())
        {
            t->sample = file.getFullPathName();
            loadTriggerSample (juce::jlimit (0, (int)teacher->triggers.size() - 1, teacher->selected), file);
            refreshTriggerControls();
        }
        // A drop on the button ends here even with no trigger selected, so it is not passed on to
        // loadVoiceFile.
        return;
    }
    loadVoiceFile (file);
}

// Both modes hand the result on unchecked; a cancelled dialog yields an empty file, which
// onTriggerKitSaveChosen and readTriggerKitFile each reject.
void VoiceSettingsComponent::launchKitChooser (bool save, const juce::File& start)
{
    kitChooser = std::make_unique<juce::FileChooser> (save ? "Save kit" : "Load kit", start, "*.qokit");
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    if (save)
        kitChooser->launchAsync (juce::FileBrowserComponent::saveMode, [safe] (const juce::FileChooser& fc) {
            if (safe != nullptr)
                safe->onTriggerKitSaveChosen (fc.getResult());
        });
    else
        kitChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [safe] (const juce::FileChooser& fc) {
                                     if (safe != nullptr)
                                         safe->readTriggerKitFile (fc.getResult());
                                 });
}

void VoiceSettingsComponent::openTriggerKit()
{
    launchKitChooser (false, kitsFolder (documents));
}

void VoiceSettingsComponent::saveTriggerKit()
{
    // The current kit is written without a dialog as long as its folder exists; the file itself
    // may be gone and is then written anew. With no current kit, or a vanished folder, the user
    // chooses a place.
    if (currentKitFile == juce::File() || !currentKitFile.getParentDirectory().isDirectory())
    {
        saveTriggerKitAs();
        return;
    }
    if (saveTriggerKitFile (currentKitFile, teacher->triggers, processorRate (takes)))
        takes.showStatusToast ("Kit saved", currentKitFile.getFileName());
    else
        takes.showStatusToast ("Kit not saved", currentKitFile.getFileName());
}

void VoiceSettingsComponent::saveTriggerKitAs()
{
    const auto folder = kitsFolder (documents);
    // The result is ignored on purpose: if the folder cannot be made, the dialog still opens and
    // another place can be chosen.
    if (!folder.isDirectory())
        (void)folder.createDirectory();
    launchKitChooser (true, folder.getChildFile ("Kit.qokit"));
}

void VoiceSettingsComponent::onTriggerKitSaveChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    // Replaces whatever extension was typed or adds the missing one: both "Drums" and "Drums.wav"
    // become "Drums.qokit".
    const auto target = chosen.withFileExtension ("qokit");
    if (!saveTriggerKitFile (target, teacher->triggers, processorRate (takes)))
    {
        // Nothing was written: the current kit stays the one it was.
        takes.showStatusToast ("Kit not saved", target.getFileName());
        return;
    }
    currentKitFile = target;
    refreshKitNameLabel();
    takes.showStatusToast ("Kit saved", target.getFileName());
}

// Reads into a local list, so an unreadable kit leaves the present triggers, selection and kit
// name untouched. Once read, the triggers are shown and published first, and their samples are
// decoded afterwards.
void VoiceSettingsComponent::readTriggerKitFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty() || !chosen.existsAsFile())
        return;
    std::vector<VoiceTrigger> loaded;
    if (!loadTriggerKitFile (chosen, processorRate (takes), loaded))
        return;
    teacher->triggers = std::move (loaded);
    teacher->selected = 0;
    currentKitFile = chosen;
    refreshKitNameLabel();
    refreshTriggerControls();
    publishVoiceTriggers();
    // Sample paths may come from another machine: both separators count, and a missing file is
    // skipped.
    for (size_t i = 0; i < teacher->triggers.size(); ++i)
    {
        const auto& path = teacher->triggers[i].sample;
        if (path.isEmpty())
            continue;
        // A path that is absolute on this system is tried as it stands; otherwise, or when that
        // file is missing, a file of the same name beside the kit is used. A stored
        // "C:\Sounds\kick.wav" read on macOS is not absolute there, so kick.wav is looked for in
        // the kit's folder.
        auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : chosen.getSiblingFile (safefiles::storedFileName (path));
        if (!file.existsAsFile())
            file = chosen.getSiblingFile (safefiles::storedFileName (path));
        loadTriggerSample ((int)i, file);
    }
    // A second refresh is needed because the first ran before sampleLoaded was set, and the sample
    // button's text depends on it.
    refreshTriggerControls();
    resized();
    repaint();
}

void VoiceSettingsComponent::refreshKitNameLabel()
{
    // Existence is checked at each refresh, so a kit file deleted in the meantime shows as
    // "Unsaved kit" although currentKitFile still holds its path.
    kitName.setText (currentKitFile != juce::File() && currentKitFile.existsAsFile() ? currentKitFile.getFileNameWithoutExtension()
                                                                                     : juce::String ("Unsaved kit"),
                     juce::dontSendNotification);
}

//==================================================================================================
void VoiceSettingsComponent::layOutTriggers (int top)
{
    // Lays out rows of 26 pixels with gaps of 8. Right-hand cells take the remainder of the
    // integer division, so odd widths still end flush: for w = 401 the left cell is 194 wide, and
    // the right one starts at x + 200 and is 201 wide.
    const int w = getWidth() - 32, x = 16, h = 26;
    int y = top;
    triggersActive.setBounds (x, y, 160, h);
    kitName.setBounds (x + 170, y, w - 170, h);
    y += h + 8;
    triggerList.setBounds (x, y, w / 2 - 6, h);
    addTrigger.setBounds (x + w / 2, y, w / 4 - 6, h);
    removeTrigger.setBounds (x + w / 2 + w / 4, y, w - w / 2 - w / 4, h);
    y += h + 8;
    triggerName.setBounds (x, y, w / 2 - 6, h);
    triggerNote.setBounds (x + w / 2, y, w - w / 2, h);
    y += h + 8;
    triggerKind.setBounds (x, y, w / 2 - 6, h);
    triggerGuard.setBounds (x + w / 2, y, w - w / 2, h);
    y += h + 8;
    triggerVel.setBounds (x, y, w / 2 - 6, h);
    triggerCutSelf.setBounds (x + w / 2, y, w - w / 2, h);
    y += h + 8;
    captureButton.setBounds (x, y, 110, h);
    // This cell holds no component; paintTriggerPage draws the take counter into it and draws
    // nothing while it is still empty.
    takeCountArea = {x + 120, y, w - 120, h};
    y += h + 8;
    sampleButton.setBounds (x, y, w, h);
    y += h + 8;
    saveKit.setBounds (x, y, w / 2 - 6, h);
    loadKit.setBounds (x + w / 2, y, w - w / 2, h);
}

void VoiceSettingsComponent::paintTriggerPage (juce::Graphics& g)
{
    if (!triggersActive.getToggleState() || takeCountArea.isEmpty())
        return;
    const auto* t = teacher->getSelectedTrigger();
    const int takes12 = t != nullptr ? t->takeCount : 0;
    auto area = takeCountArea;
    g.setColour (dim);
    g.setFont (juce::Font (10.5f));
    g.drawText (juce::String (takes12) + "/" + "12", area.removeFromLeft (44), juce::Justification::centredLeft);
    // Measured after the count text has cut 44 pixels off the area. A panel 400 wide gives w =
    // 368, a counter cell of 248, 204 left for the chips and 17 per slot, so each chip is 13 wide
    // with 2 pixels free on either side.
    const float slot = (float)area.getWidth() / 12.0f;
    for (int i = 0; i < 12; ++i)
    {
        // In a very narrow panel the slot can be less than 4 pixels; the lower bound keeps the
        // chip's width from going negative.
        const juce::Rectangle<float> chip ((float)area.getX() + (float)i * slot + 2.0f, (float)area.getCentreY() - 4.0f,
                                           std::max (0.0f, slot - 4.0f), 8.0f);
        if (i < takes12)
        {
            g.setColour (accent.withAlpha (0.9f));
            g.fillRoundedRectangle (chip, 2.0f);
        }
        g.setColour (i < takes12 ? accent.withAlpha (0.35f) : juce::Colour (0xFF2A2F3A));
        g.drawRoundedRectangle (chip.reduced (0.5f), 2.0f, 1.0f);
    }
    // The verdict appears from the second take on. It is placed in the full takeCountArea, 18
    // pixels lower, because area has already lost its left part to the count.
    if (t != nullptr && t->takeCount >= 2)
    {
        g.setColour (textColour);
        g.drawText ("Sounds like: " + triggerKindName (effectiveTriggerKind (*t)), takeCountArea.translated (0, 18),
                    juce::Justification::centredRight);
    }
}
} // namespace quillotone

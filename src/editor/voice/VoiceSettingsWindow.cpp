/*
 * Builds the voice settings panel and the dialog window that holds it. Controls write either
 * straight to the engine's and recorder's atomics or, through writeOptions, to the options in
 * takes; refreshFromEditor copies the other way without notifications. A 30 Hz timer polls
 * calibration and trigger teaching and repaints while a run is active. The panel does not touch
 * its window: it sends height and preset requests through Messages, which the dialog posts to the
 * message loop. Resized and paint compute the same positions separately, so a change of layout has
 * to be made in both.
 */
#include "editor/voice/VoiceSettingsWindow.h"

#include "editor/voice/VoicePresetFile.h"
#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceTakes.h"
#include "processor/QuillotoneAudioProcessor.h"

namespace quillotone
{
namespace
{
    const juce::Colour panelBackground (0xFF050508);
    const juce::Colour panelText (0xFFD8DCE6);
    const juce::Colour panelDim (0xFF8A90A0);
    const juce::Colour panelLine (0xFF22252E);

    // Rows of the panel, top to bottom (titles drawn by paint, controls placed by resized).
    constexpr int margin = 16, rowH = 28, titleH = 22, gap = 10, tabH = 26;
} // namespace

std::unique_ptr<VoiceSetupEditor> makeVoiceTakesSetupEditor (VoiceTakes& takes, const juce::File& documents);

// The controls are wired first, then the route rows and trigger controls are built, and only then
// is the size set, because contentHeight depends on the rows. Values are filled in after that, and
// the timer starts last, so that its first tick finds a complete panel.
VoiceSettingsComponent::VoiceSettingsComponent (VoiceTakes& t, juce::File docs, Messages m)
    : takes (t), documents (std::move (docs)), messages (std::move (m))
{
    setupEditor = makeVoiceTakesSetupEditor (takes, documents);
    // GuidedSetup is given a reference to the setup editor, so that object has to be created
    // first.
    setup = std::make_unique<GuidedSetup> (*this, *setupEditor);
    for (auto* tab : {&calTab, &voiceTab})
    {
        addAndMakeVisible (*tab);
        // A click must not flip the tab's own state; it calls selectTab instead.
        tab->setClickingTogglesState (false);
        tab->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF1E2633));
    }
    calTab.onClick = [this] { selectTab (0); };
    voiceTab.onClick = [this] { selectTab (1); };
    for (auto* b : {&setupButton, &resetCalibrationButton, &saveCalibration, &recordTake, &redoTake, &redoAll})
        addAndMakeVisible (*b);
    setupButton.onClick = [this] { setup->clickSetupButton(); };
    resetCalibrationButton.onClick = [this] { setup->resetCalibration(); };
    saveCalibration.onClick = [this] { setup->saveCalibrationAs(); };
    recordTake.onClick = [this] {
        const auto& st = setup->state;
        // A negative step means none is open, and the click then does no more than refresh the
        // buttons. Step 2 passes sub-step 0 whatever is selected; other steps pass their own
        // selected sub-step.
        if (st.currentStep >= 0)
            setup->toggleCalibrationTake (st.currentStep == 2 ? 0 : st.selectedSub[(size_t)st.currentStep]);
        refreshModeChoiceButtons();
    };
    redoTake.onClick = [this] {
        const auto& st = setup->state;
        if (st.currentStep >= 0)
            setup->redoTake (st.selectedSub[(size_t)st.currentStep]);
        refreshModeChoiceButtons();
    };
    redoAll.onClick = [this] { setup->redoAllVowelHolds(); };
    addAndMakeVisible (inputGain);
    inputGain.setRange (-12.0, 48.0, 0.5);
    inputGain.setTextValueSuffix (" dB gain");
    // The slider starts from the recorder's gain and, from the next statement on, writes each
    // change back to it.
    inputGain.setValue (takes.getProcessor().getInputRecorder().inputGainDb.load(), juce::dontSendNotification);
    inputGain.onValueChange = [this] {
        takes.getProcessor().getInputRecorder().inputGainDb.exchange ((float)inputGain.getValue());
    };
    // The output toggles: the monitor set gates the engine's live outputs; the record set is the
    // TAKES row. Right clicks on the two buttons give both sets as menus.
    for (auto* b : {&monNotes, &monExpr, &monTrigs})
    {
        addAndMakeVisible (*b);
        b->setColour (juce::ToggleButton::textColourId, panelText);
    }
    monNotes.onClick = [this] {
        // The option is stored before the gates are applied, so that the gates can follow the new
        // value.
        takes.options.monNotes = monNotes.getToggleState();
        setup->applyLiveOutputGates();
    };
    monExpr.onClick = [this] {
        takes.options.monExpr = monExpr.getToggleState();
        setup->applyLiveOutputGates();
    };
    monTrigs.onClick = [this] {
        takes.options.monTrigs = monTrigs.getToggleState();
        setup->applyLiveOutputGates();
    };
    addAndMakeVisible (monitorButton);
    addAndMakeVisible (recordButton);
    monitorButton.onClick = [this] {
        // The new state is the opposite of what takes reports, not of what the button shows, so a
        // change made elsewhere cannot leave the two out of step.
        const bool on = !takes.isVoiceInputOn();
        setupEditor->setVoiceInputEnabled (on);
        setup->applyLiveOutputGates();
    };
    recordButton.onClick = [this] {
        takes.setMicListening (!takes.isMicListening());
        setup->applyLiveOutputGates();
    };
    monitorButton.onRightClick = [this] { showOutputMenu (true, monitorButton.getScreenBounds()); };
    recordButton.onRightClick = [this] { showOutputMenu (false, recordButton.getScreenBounds()); };
    for (auto* b : {&printLive, &routeLanes, &triggerHits, &scanOption, &flatNotes, &previewPlayback, &pedalToggle})
    {
        addAndMakeVisible (*b);
        b->setColour (juce::ToggleButton::textColourId, panelText);
        // These share one handler because writeOptions reads every option control again, whichever
        // was clicked.
        b->onClick = [this] { writeOptions(); };
    }
    // The position in the list is the stored scaleMode, 0 for "Off" to 8 for "Minor pentatonic",
    // so reordering the items would change the meaning of saved values.
    scaleMode.addItemList ({"Off", "Follow the roll", "Major", "Natural minor", "Harmonic minor", "Dorian", "Mixolydian",
                            "Major pentatonic", "Minor pentatonic"},
                           1);
    scaleRoot.addItemList ({"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}, 1);
    // Stored as position - 1: "No pedal" is -1 and "Pad button C" is 3.
    pedalSource.addItemList ({"No pedal", "Learned MIDI pedal", "Pad button A", "Pad button B", "Pad button C"}, 1);
    for (auto* c : {&scaleMode, &scaleRoot, &pedalSource})
    {
        addAndMakeVisible (*c);
        c->onChange = [this] { writeOptions(); };
    }
    addAndMakeVisible (profileList);
    profileList.setTextWhenNothingSelected ("No saved profile");
    profileList.onChange = [this] { pickProfile(); };
    addAndMakeVisible (profileName);
    profileName.setTextToShowWhenEmpty ("Profile name", panelDim);
    addAndMakeVisible (saveProfile);
    saveProfile.onClick = [this] {
        if (takes.getProfiles().saveVoiceProfileAs (profileName.getText()))
            status = "Saved " + takes.getProfiles().getCurrent().name;
        else
            status = "Type a name to save the profile";
        // Reads the profile list again so that a newly saved name appears and is selected.
        refreshFromEditor();
    };
    addAndMakeVisible (loadPreset);
    loadPreset.onClick = [this] {
        // Kept in a member, since the chooser has to stay alive until its callback has run.
        chooser = std::make_unique<juce::FileChooser> ("Load voice preset", getVoicePresetsFolder (documents), "*.qvp");
        juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& fc) {
                                  if (safe != nullptr && fc.getResult() != juce::File())
                                      safe->presetChosen (fc.getResult());
                              });
    };
    addAndMakeVisible (details);
    details.setColour (juce::ToggleButton::textColourId, panelText);
    // The readout needs room: the panel asks for more height, and gives it back when closed.
    details.onClick = [this] {
        // Opening asks for the rows plus the readout, closing for the rows alone. The height
        // changes in a posted call, so paint checks the real height before it draws the readout.
        if (details.getToggleState())
        {
            if (messages.growPanel)
                messages.growPanel (contentHeight() + detailsHeight);
        }
        else if (messages.resizePanel)
            messages.resizePanel (contentHeight());
        repaint();
    };
    addAndMakeVisible (calibrate);
    calibrate.onClick = [this] {
        // One button starts and cancels the run. Its text is chosen after begin or cancel, from
        // the state that call left.
        auto& run = takes.getCalibration();
        if (run.isRunning())
            run.cancel();
        else
            run.begin();
        calibrate.setButtonText (run.isRunning() ? "Cancel calibration" : "Calibrate");
        // The quick run shows extra lines below the setup button, and the controls underneath move
        // to make room.
        resized();
        repaint();
    };
    addAndMakeVisible (deleteProfile);
    deleteProfile.onClick = [this] {
        // With nothing selected the index is -1, for which a StringArray returns an empty string,
        // so nothing is deleted.
        const auto name = profileNames[profileList.getSelectedItemIndex()];
        if (name.isEmpty())
            return;
        status = deleteVoiceProfile (documents, name) ? "Deleted " + name : "Could not delete " + name;
        refreshFromEditor();
    };
    addAndMakeVisible (savePreset);
    savePreset.onClick = [this] { takes.chooseVoicePresetFileToSave(); };
    addAndMakeVisible (addRouteButton);
    addRouteButton.setTooltip ("Send one more voice measure as a controller");
    addRouteButton.onClick = [this] {
        // The menu is built at the click, so it offers the routes that are missing at that moment.
        showEntries (addRouteMenu(), addRouteButton, [this] (int r) { onAddRouteResult (r); });
    };
    addAndMakeVisible (voiceFileButton);
    voiceFileButton.onClick = [this] { chooseVoiceFile(); };
    buildRouteRows();
    buildTriggerControls();
    setSize (panelWidth, contentHeight());
    refreshFromEditor();
    setup->refreshSetupSummary();
    setup->applyLiveOutputGates();
    selectTab (0);
    startTimerHz (30);
}

VoiceSettingsComponent::~VoiceSettingsComponent() = default;

// Replaces all rows with one per slot, in slot order, each filled from the engine's store. Any
// change to the slots must be followed by a call to this and a new layout, since the handlers made
// here remember their row's position.
void VoiceSettingsComponent::buildRouteRows()
{
    static const char* const names[] = {"Loud", "Mouth", "Jaw", "Tongue", "Noise", "Pitch",
                                        "Growl", "Reso", "Bend", "Clip", "Punch"};
    auto& engine = takes.getProcessor().getVoiceEngine();
    // Destroying the old components also takes them off the panel, so no separate removal is
    // needed.
    routeRows.clear();
    for (int r : takes.getRouteSlots())
    {
        // names and the route store cover 0..10; a slot with another number gets no row.
        if (r < 0 || r > 10)
            continue;
        auto& store = engine.routeStore.routes[(size_t)r];
        RouteRow row;
        row.route = r;
        row.on = std::make_unique<juce::ToggleButton> (names[r]);
        row.on->setColour (juce::ToggleButton::textColourId, panelText);
        row.on->setToggleState (store.on.load() != 0, juce::dontSendNotification);
        // store is a reference into the engine and b points to the button on the heap, so both
        // stay valid when the row is moved into the vector below.
        row.on->onClick = [&store, b = row.on.get()] { store.on.exchange (b->getToggleState() ? 1 : 0); };
        // The destination: ten choices; a controller outside them (from a preset) shows as its number.
        row.target = std::make_unique<juce::ComboBox>();
        for (const auto& d : voiceroutemenu::destinations())
        {
            if (d.section != nullptr)
                row.target->addSectionHeading (d.section);
            row.target->addItem (d.text, d.id);
        }
        row.target->setTooltip (voiceroutemenu::destinationTooltip);
        // Looks the stored controller up in the list: 74 selects id 2, while 20 is not in it and
        // shows as "CC 20".
        if (const int id = voiceroutemenu::destinationIdFor (store.target.load()); id > 0)
            row.target->setSelectedId (id, juce::dontSendNotification);
        else
            row.target->setText ("CC " + juce::String (store.target.load()), juce::dontSendNotification);
        // Taken before push_back, so it is the position this row is about to get. It stays right
        // because adding or removing a route rebuilds every row.
        const int rowIndex = (int)routeRows.size();
        row.target->onChange = [this, rowIndex] {
            onDestinationChosen (rowIndex, routeRows[(size_t)rowIndex].target->getSelectedId());
        };
        row.menu = std::make_unique<juce::TextButton> (r == learnRoute ? "LEARN" : "...");
        row.menu->setTooltip ("MIDI learn, direction, print detail, channel and note end for this route");
        row.menu->onClick = [this, rowIndex] {
            // The answer goes back by position, and onRouteRowMenuResult checks that position
            // again before using it.
            showEntries (routeRowMenu (rowIndex), *routeRows[(size_t)rowIndex].menu,
                         [this, rowIndex] (int id) { onRouteRowMenuResult (rowIndex, id); });
        };
        row.smoothing = std::make_unique<VoiceKnob> ("Smooth");
        row.smoothing->setRange (0.0, 1.0, 0.01);
        row.smoothing->setValue ((double)store.smoothing.load(), juce::dontSendNotification);
        row.smoothing->onValueChange = [&store, k = row.smoothing.get()] { store.smoothing.exchange ((float)k->getValue()); };
        // The pad keeps its points in the editor, so a rebuilt panel shows the same curve.
        row.curve = std::make_unique<CurvePad>();
        const int pad = routeCurvePad (r);
        row.curve->onCurveChanged = [this, pad] (const std::array<float, 33>& samples) { takes.applyCurvePad (pad, samples); };
        row.curve->setCurveStorage (&takes.getCurvePadPoints (pad));
        // The casts give the list a single element type; the pointers are of different component
        // classes.
        for (juce::Component* c : {(juce::Component*)row.on.get(), (juce::Component*)row.target.get(),
                                   (juce::Component*)row.smoothing.get(), (juce::Component*)row.curve.get(),
                                   (juce::Component*)row.menu.get()})
            addAndMakeVisible (*c);
        routeRows.push_back (std::move (row));
    }
}

int VoiceSettingsComponent::contentHeight() const
{
    // The fixed part plus one strip per row. The details readout is not included, so callers that
    // want it add detailsHeight.
    return panelHeight + (int)routeRows.size() * routeRowHeight;
}

juce::String VoiceSettingsComponent::calibrationTitle() const
{
    return takes.getCalibration().getStepTitle();
}

juce::String VoiceSettingsComponent::calibrationInstruction() const
{
    return takes.getCalibration().getStepInstruction();
}

float VoiceSettingsComponent::calibrationProgress() const
{
    return takes.getCalibration().holdProgress.load();
}

// Runs on each timer tick: picks up a finished calibration, drives trigger teaching and the guided
// setup, then lays out or repaints only where something has changed or is running.
void VoiceSettingsComponent::timerTick()
{
    // A captured profile ends the run, so the button goes back to "Calibrate" and the list and
    // summary are read again.
    if (takes.takeCapturedProfile())
    {
        status = "Calibration saved and applied";
        calibrate.setButtonText ("Calibrate");
        refreshFromEditor();
        setup->refreshSetupSummary();
    }
    // The trigger teaching: its capture wish to the engine's one flag writer, then the poll.
    takes.setTeachingCapture (teacher->capturing);
    teacher->pollTriggerTeaching();
    // Remembered before calibrationTick, which can end the active step; the comparison below then
    // catches the tick on which a take finished.
    const bool taking = setup->state.activeStep >= 0;
    setup->calibrationTick (takes.getProcessor().getInputRecorder().inputPeak.load());
    setup->applyLiveOutputGates();
    if (taking && setup->state.activeStep < 0)
        refreshModeChoiceButtons();
    // The title comes and goes with the quick run. A difference from what the layout last recorded
    // means the space for its lines has to be opened or closed.
    if (calibrationTitle().isNotEmpty() != quickRunShown)
        resized();
    // An idle panel is not repainted; the progress bar and the live take are what need it.
    if (takes.getCalibration().step.load() != 0 || taking)
        repaint();
}

// Copies the stored options and profile list into the controls. Nothing here notifies: a change
// message halfway through would run writeOptions and store controls that are not filled in yet.
void VoiceSettingsComponent::refreshFromEditor()
{
    const auto& o = takes.options;
    printLive.setToggleState (o.printLiveOn, juce::dontSendNotification);
    routeLanes.setToggleState (o.routeLanes, juce::dontSendNotification);
    triggerHits.setToggleState (o.triggerHits, juce::dontSendNotification);
    scanOption.setToggleState (o.scan, juce::dontSendNotification);
    flatNotes.setToggleState (o.flatNotes, juce::dontSendNotification);
    previewPlayback.setToggleState (o.previewPlayback, juce::dontSendNotification);
    // A stored value outside the list is held at its nearest end instead of clearing the box.
    scaleMode.setSelectedItemIndex (juce::jlimit (0, 8, o.scaleMode), juce::dontSendNotification);
    // The double modulo keeps negative roots in range: -1 becomes 11, B, and 14 becomes 2, D.
    scaleRoot.setSelectedItemIndex (((o.scaleRoot % 12) + 12) % 12, juce::dontSendNotification);
    // Undoes the shift made by writeOptions: a stored -1 shows "No pedal" at position 0, and 3
    // shows position 4.
    pedalSource.setSelectedItemIndex (juce::jlimit (0, 4, o.pedalSource + 1), juce::dontSendNotification);
    // The toggle shows the opposite of the stored flag; writeOptions inverts it back.
    pedalToggle.setToggleState (!o.pedalMomentary, juce::dontSendNotification);

    profileNames = listVoiceProfiles (documents);
    profileList.clear (juce::dontSendNotification);
    profileList.addItemList (profileNames, 1);
    const auto& current = takes.getProfiles().getCurrent();
    // If the current profile has no entry in the list, indexOf gives -1 and the box shows its "No
    // saved profile" text.
    profileList.setSelectedItemIndex (profileNames.indexOf (current.name), juce::dontSendNotification);
    // Only an empty field is filled, so a name being typed survives a refresh.
    if (profileName.isEmpty())
        profileName.setText (current.name, false);
    repaint();
}

// Stores the state of all these controls at once. It must run only when the controls have been
// filled from the options, as it overwrites every field it covers.
void VoiceSettingsComponent::writeOptions()
{
    auto& o = takes.options;
    o.printLiveOn = printLive.getToggleState();
    o.routeLanes = routeLanes.getToggleState();
    o.triggerHits = triggerHits.getToggleState();
    o.scan = scanOption.getToggleState();
    o.flatNotes = flatNotes.getToggleState();
    o.previewPlayback = previewPlayback.getToggleState();
    // A combo box without a selection reports -1, which is stored as the first choice.
    o.scaleMode = juce::jmax (0, scaleMode.getSelectedItemIndex());
    o.scaleRoot = juce::jmax (0, scaleRoot.getSelectedItemIndex());
    // The limit applies before the subtraction, so no selection gives -1, the same as "No pedal".
    o.pedalSource = juce::jmax (0, pedalSource.getSelectedItemIndex()) - 1;
    o.pedalMomentary = !pedalToggle.getToggleState();
}

void VoiceSettingsComponent::pickProfile()
{
    const auto name = profileNames[profileList.getSelectedItemIndex()];
    // Clearing the list or having no selection gives an empty name, which is not a request to
    // load.
    if (name.isEmpty())
        return;
    status = takes.getProfiles().loadVoiceProfile (name) ? "Profile " + name + " loaded" : "Could not read " + name;
    // Shows the name of the profile that is current now, so after a failed load the field names
    // the one still in use.
    profileName.setText (takes.getProfiles().getCurrent().name, false);
    setup->refreshSetupSummary();
    resized();
    repaint();
}

void VoiceSettingsComponent::presetChosen (const juce::File& file)
{
    // Passed on rather than loaded here, so that the dialog can do it from a posted call after the
    // file chooser's callback has returned.
    if (messages.loadPreset)
        messages.loadPreset (file);
}

// Builds the text of the readout from the current profile: levels, range and vowels, and a fourth
// line with the gates once their values are known.
juce::StringArray VoiceSettingsComponent::detailLines() const
{
    const auto& p = takes.getProfiles().getCurrent();
    juce::StringArray lines;
    lines.add ("Noise floor " + juce::String (p.noiseFloorDb, 1) + " dB"
               + (p.haveLevels ? ", loud peak " + juce::String (p.loudPeakDb, 1) + " dB" : juce::String()));
    // The limits must lie more than one note apart to count as measured: 48 and 49 give "Range not
    // measured", while 48 and 50 give a range.
    if (p.pitchHiNote > p.pitchLoNote + 1.0f)
        lines.add ("Range " + calibrationNoteName ((int)std::lround (p.pitchLoNote)) + " to "
                   + calibrationNoteName ((int)std::lround (p.pitchHiNote)));
    else
        lines.add ("Range not measured");
    juce::String vowels;
    for (size_t k = 0; k < p.vowels.size(); ++k)
    {
        // Frequencies are cut to whole numbers, so 512.7 and 1480.2 appear as "512/1480"; a vowel
        // not yet calibrated shows "-". The spaces are left out after the last one.
        const auto& v = p.vowels[k];
        vowels << VoiceProfile::vowelNames[k] << " "
               << (v.calibrated() ? juce::String ((int)v.f1) + "/" + juce::String ((int)v.f2) : juce::String ("-"))
               << (k + 1 < p.vowels.size() ? "   " : "");
    }
    lines.add (vowels);
    if (gatesShown)
        lines.add ("Gates on " + juce::String (gateOnShownDb, 1) + " / off " + juce::String (gateOffShownDb, 1)
                   + " dB   Loudness " + juce::String (rangeBottomShownDb, 1) + " to " + juce::String (rangeTopShownDb, 1) + " dB");
    return lines;
}

void VoiceSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (panelBackground);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    auto title = [&g, this] (const char* text, int y) {
        g.setColour (panelDim);
        g.drawText (text, margin, y, getWidth() - 2 * margin, titleH, juce::Justification::centredLeft);
        g.setColour (panelLine);
        g.fillRect (margin, y + titleH - 2, getWidth() - 2 * margin, 1);
    };
    g.setColour (panelLine);
    g.fillRect (margin, tabH + 8, getWidth() - 2 * margin, 1);
    if (currentTab == 0)
    {
        title ("CALIBRATION PROFILE", margin + tabH);
        paintGuidedSetup (g);
    }
    else if (currentTab == 2)
    {
        title ("VOICE TRIGGERS", margin + tabH);
        paintTriggerPage (g);
    }
    else
    {
        // The titles start at 16 + 26 = 42 and step by 22 + 28 + 10 = 60, the same step as row()
        // in resized. Their order has to match the order of the rows there.
        int y = margin + tabH;
        for (const char* text : {"TAKES", "MONITOR", "PRESET OPTIONS", "VOICE SCALE", "GATE PEDAL"})
        {
            title (text, y);
            y += titleH + rowH + gap;
        }
    }
    g.setFont (juce::Font (12.0f));
    g.setColour (panelDim);
    g.drawText (status, margin, panelHeight - margin - 18, getWidth() - 2 * margin, 18, juce::Justification::centredLeft);
    // The quick calibration run: its step, what to do and how far the measurement is.
    if (const auto titleText = calibrationTitle(); titleText.isNotEmpty() && currentTab == 0)
    {
        // Placed from the setup button's bounds, which resized sets on this tab, so the text
        // follows the button if the rows above it move.
        const int cy = setupButton.getBottom() + 8;
        g.setColour (panelText);
        g.drawText (titleText, margin, cy, getWidth() - 2 * margin, 16, juce::Justification::centredLeft);
        g.setColour (panelDim);
        g.drawText (calibrationInstruction(), margin, cy + 16, getWidth() - 2 * margin, 16, juce::Justification::centredLeft);
        g.setColour (panelLine);
        g.fillRect (margin, cy + 34, getWidth() - 2 * margin, 4);
        g.setColour (juce::Colour (0xFF4FC3F7));
        // Progress is limited to 0..1, so the bar cannot leave its track. In a panel 440 wide the
        // track is 408 pixels, and 0.25 fills 102 of them.
        g.fillRect (margin, cy + 34, (int)((float)(getWidth() - 2 * margin) * juce::jlimit (0.0f, 1.0f, calibrationProgress())), 4);
    }
    const int detailsTop = contentHeight();
    if (!routeRows.empty() && currentTab == 1)
    {
        g.setColour (panelLine);
        g.fillRect (margin, panelHeight, getWidth() - 2 * margin, 1);
    }
    // Until the posted request has made the panel taller there is no room, so the readout waits
    // for a paint at the full height.
    if (details.getToggleState() && getHeight() >= detailsTop + detailsHeight)
    {
        // The readout fills the room the panel asked for below its own rows.
        g.setColour (panelLine);
        g.fillRect (margin, detailsTop, getWidth() - 2 * margin, 1);
        g.setColour (panelText);
        int ly = detailsTop + 12;
        for (const auto& line : detailLines())
        {
            g.drawText (line, margin, ly, getWidth() - 2 * margin, 20, juce::Justification::centredLeft);
            ly += 22;
        }
    }
}

// Places the controls of the current tab, then the route strips below the fixed part. Y is the
// running top edge, and each block leaves it where the next one starts.
void VoiceSettingsComponent::resized()
{
    const int w = getWidth() - 2 * margin;
    calTab.setBounds (margin, 6, 70, tabH - 4);
    voiceTab.setBounds (margin + 76, 6, 70, tabH - 4);
    trigTab.setBounds (margin + 152, 6, 70, tabH - 4);
    int y = margin + tabH + titleH;
    auto row = [&] (std::initializer_list<juce::Component*> parts) {
        // Equal shares with 6 pixels between them: three parts in 408 pixels get 136 each and are
        // 130 wide.
        const int each = w / (int)parts.size();
        int x = margin;
        for (auto* c : parts)
        {
            c->setBounds (x, y, each - 6, rowH);
            x += each;
        }
        // Skips the gap and the next row's title, so y lands on that row's controls.
        y += rowH + gap + titleH;
    };
    if (currentTab == 0)
    {
        profileList.setBounds (margin, y, w * 2 / 3 - 6, rowH);
        // Takes what is left of the width instead of a third, so rounding does not leave the right
        // edge uneven.
        deleteProfile.setBounds (margin + w * 2 / 3, y, w - w * 2 / 3, rowH);
        y += rowH + 6;
        profileName.setBounds (margin, y, w * 2 / 3 - 6, rowH);
        saveProfile.setBounds (margin + w * 2 / 3, y, w - w * 2 / 3, rowH);
        y += rowH + 6;
        details.setBounds (margin, y, w / 2 - 6, rowH);
        calibrate.setBounds (margin + w / 2, y, w / 2, rowH);
        y += rowH + 8;
        setupButton.setBounds (margin, y, 150, rowH - 4);
        resetCalibrationButton.setBounds (margin + 156, y, 60, rowH - 4);
        saveCalibration.setBounds (margin + 222, y, 60, rowH - 4);
        inputGain.setBounds (margin + 288, y, w - 288, rowH - 4);
        // Recorded here so that timerTick can tell when the run's title has appeared or gone.
        quickRunShown = calibrationTitle().isNotEmpty();
        layOutSetup (y + rowH + (quickRunShown ? quickRunHeight : 0));
    }
    else if (currentTab == 2)
        layOutTriggers (y);
    else
    {
        row ({&printLive, &routeLanes, &triggerHits});
        // The monitor row: the three live toggles; the two menu buttons sit at the right of its title.
        monitorButton.setBounds (margin + w - 196, y - titleH, 90, titleH - 3);
        // The first row has already moved y on from 64 to 124, so y - titleH is 102, where paint
        // draws "MONITOR".
        recordButton.setBounds (margin + w - 102, y - titleH, 102, titleH - 3);
        row ({&monNotes, &monExpr, &monTrigs});
        row ({&scanOption, &flatNotes, &previewPlayback});
        row ({&scaleMode, &scaleRoot});
        row ({&pedalSource, &pedalToggle});
        // The preset buttons have no title, so the title height that the last row() added is taken
        // back: 364 becomes 342.
        y -= titleH;
        loadPreset.setBounds (margin, y, w / 3 - 6, rowH);
        savePreset.setBounds (margin + w / 3, y, w / 3 - 6, rowH);
        voiceFileButton.setBounds (margin + 2 * (w / 3), y, w - 2 * (w / 3), rowH);
    }
    // The strips hang below panelHeight, which is why contentHeight grows by routeRowHeight for
    // each of them.
    int ry = panelHeight + 6;
    for (auto& r : routeRows)
    {
        r.on->setBounds (margin, ry + 20, 92, rowH);
        r.target->setBounds (margin + 94, ry + 20, 124, rowH);
        r.menu->setBounds (margin + 222, ry + 20, 36, rowH);
        r.smoothing->setBounds (margin + 262, ry + 10, 60, 50);
        // The curve takes the remaining width; the columns to its left are fixed. A panel 440 wide
        // leaves it 78 pixels.
        r.curve->setBounds (margin + 330, ry + 2, w - 330, routeRowHeight - 6);
        ry += routeRowHeight;
    }
    // The add button sits at the right of the last title row above the routes.
    addRouteButton.setBounds (margin + w - 90, panelHeight - rowH - 4, 90, rowH - 4);
    // Hidden once all eleven routes have a row, when the add menu would have nothing to offer.
    addRouteButton.setVisible (currentTab == 1 && (int)routeRows.size() < voiceroutemenu::maxRoutes);
    voiceFileButton.setVisible (currentTab == 1);
}

// The window: native title bar, only a close button, always on top, resizable within its limits.
class VoiceSettingsDialog::Window : public juce::DocumentWindow
{
public:
    // Takes over the panel and copies the dialog's shared pointer, so that a close request can
    // still ask whether the dialog exists.
    Window (VoiceSettingsDialog& d, std::unique_ptr<VoiceSettingsComponent> panel)
        : juce::DocumentWindow ("Voice / Input Settings", panelBackground, juce::DocumentWindow::closeButton, true),
          dialog (d.self)
    {
        setUsingNativeTitleBar (true);
        // The window now owns the panel, hence the release; true makes the window take its size
        // from the panel. That has to come before centring, which uses the window's size.
        setContentOwned (panel.release(), true);
        setResizable (true, false);
        if (auto* limits = getConstrainer())
            limits->setSizeLimits (440, 520, 1000, 1600);
        setAlwaysOnTop (true);
        centreAroundComponent (&d.editor, getWidth(), getHeight());
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        // Never deleted inside its own handler: the dialog drops it from a posted call.
        juce::MessageManager::callAsync ([weak = std::weak_ptr<VoiceSettingsDialog*> (dialog)] {
            // Two tests are needed: the lock fails when the shared cell itself is gone, and the
            // inner pointer is null when the dialog has been destroyed while another holder kept
            // the cell alive.
            if (auto d = weak.lock(); d != nullptr && *d != nullptr)
                (*d)->closeWindow();
        });
    }

private:
    std::shared_ptr<VoiceSettingsDialog*> dialog;
};

// self is a shared cell holding this dialog's address. Posted calls keep weak pointers to it
// instead of a plain pointer to the dialog.
VoiceSettingsDialog::VoiceSettingsDialog (juce::Component& e, VoiceTakes& t, juce::File docs)
    : editor (e), takes (t), documents (std::move (docs)), self (std::make_shared<VoiceSettingsDialog*> (this))
{
}

VoiceSettingsDialog::~VoiceSettingsDialog()
{
    *self = nullptr;
    // Dropped after the cell has been cleared, so a call still waiting in the message queue finds
    // null and does nothing.
    window = nullptr;
}

VoiceSettingsComponent* VoiceSettingsDialog::getPanel() const noexcept
{
    // Gives null both when the window is closed and when its content is not this kind of panel, so
    // callers have one test to make.
    return window != nullptr ? dynamic_cast<VoiceSettingsComponent*> (window->getContentComponent()) : nullptr;
}

void VoiceSettingsDialog::show()
{
    // There is at most one window; asking again brings the open one to the front.
    if (window != nullptr)
    {
        window->toFront (true);
        return;
    }
    window = std::make_unique<Window> (*this, makePanel());
}

// Makes a panel whose messages reach this dialog through the message loop. Used for a new window
// and for replacing the panel in an open one.
std::unique_ptr<VoiceSettingsComponent> VoiceSettingsDialog::makePanel()
{
    // The panel's messages are posted and find the dialog through its own pointer, or nothing.
    auto post = [weak = std::weak_ptr<VoiceSettingsDialog*> (self)] (std::function<void (VoiceSettingsDialog&)> work) {
        // Posting lets the panel's own handler return before the dialog resizes the panel or loads
        // a preset. The work is copied into the call because it runs after post has returned.
        juce::MessageManager::callAsync ([weak, work] {
            if (auto d = weak.lock(); d != nullptr && *d != nullptr)
                work (**d);
        });
    };
    VoiceSettingsComponent::Messages m;
    m.growPanel = [post] (int h) { post ([h] (VoiceSettingsDialog& d) { d.growPanel (h); }); };
    m.resizePanel = [post] (int h) { post ([h] (VoiceSettingsDialog& d) { d.resizePanel (h); }); };
    m.loadPreset = [post] (const juce::File& f) { post ([f] (VoiceSettingsDialog& d) { d.loadPresetFile (f); }); };
    return std::make_unique<VoiceSettingsComponent> (takes, documents, std::move (m));
}

void VoiceSettingsDialog::rebuildPanel()
{
    if (window == nullptr)
        return;
    // The old panel is deleted before the new one is made, so two panels do not run their timers
    // and handlers on the same takes.
    window->clearContentComponent();
    // The new panel reads its rows and values from takes and the engine, and the window fits
    // itself to the panel's size.
    window->setContentOwned (makePanel().release(), true);
    window->resized();
}

void VoiceSettingsDialog::closeWindow()
{
    window = nullptr;
}

void VoiceSettingsDialog::growPanel (int height)
{
    // Only ever makes the panel taller: a request below the present height is ignored, so room the
    // user has already opened up is kept.
    if (auto* panel = getPanel(); panel != nullptr && height > panel->getHeight())
    {
        panel->setSize (panel->getWidth(), height);
        // Records the height that was asked for next to the one just set.
        panel->wantedHeight = height;
        // The window grows with its content; a display without a window manager sends no expose
        // for the new part, so the whole window is painted again.
        window->repaint();
    }
}

void VoiceSettingsDialog::resizePanel (int height)
{
    // Works in both directions but ignores differences under 3 pixels: at a height of 600, a
    // request for 602 changes nothing and 603 is applied.
    if (auto* panel = getPanel(); panel != nullptr && std::abs (height - panel->getHeight()) >= 3)
    {
        panel->setSize (panel->getWidth(), height);
        panel->wantedHeight = height;
        // The window grows with its content; a display without a window manager sends no expose
        // for the new part, so the whole window is painted again.
        window->repaint();
    }
}

void VoiceSettingsDialog::loadPresetFile (const juce::File& file)
{
    takes.loadVoicePreset (file, false);
    // The panel is looked up after the load, so no pointer to it is held across that call. If the
    // window has been closed meanwhile, the preset is loaded all the same and there is nothing to
    // refresh.
    if (auto* panel = getPanel())
        panel->refreshFromEditor();
}
} // namespace quillotone

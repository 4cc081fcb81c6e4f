// The voice panel's CAL page: the guided setup's step cards, take rows and take card, the vowel
// circles and the score line, their clicks, the calibration save dialog and the output menus. The
// logic is the GuidedSetup's; the editor reaches it through VoiceTakesSetupEditor below.

#include "editor/voice/VoiceProfileFiles.h"
#include "editor/voice/VoiceSettingsWindow.h"
#include "editor/voice/VoiceTakes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/VoiceEngine.h"

namespace quillotone
{
namespace
{
    // Lays out, paints and handles clicks for the three-step calibration page, and gives the setup
    // logic its way into the editor. The page's state lives in setup->state: layOutSetup turns it
    // into rectangles, the paint methods draw into those rectangles, and mouseDown tests clicks
    // against the same ones. Layout therefore has to run again whenever the open step or the
    // selected take changes, or painting and clicks follow the old arrangement. A tab switch also
    // ends work that belongs to the page being left. The dialogs and menus answer later through
    // safe pointers, because the panel can be gone by then.
    const juce::Colour green (0xFF22C55E), textColour (0xFFD8DCE6), dim (0xFF8A90A0), line (0xFF22252E);
    const juce::Colour accent (0xFF4FC3F7);

    // The editor's side of the setup: the current profile and its files, the voice input, the
    // roll's toast and the output flags, all through the editor's voice operations.
    class VoiceTakesSetupEditor : public VoiceSetupEditor
    {
    public:
        // Keeps a reference to the takes object, which must outlive this one. The documents folder
        // is held by value and is used just to find the profiles folder.
        VoiceTakesSetupEditor (VoiceTakes& t, juce::File docs) : takes (t), documents (std::move (docs)) {}

        VoiceProfile& currentProfile() override { return takes.getProfiles().getCurrent(); }
        VoiceEngine& voiceEngine() override { return takes.getProcessor().getVoiceEngine(); }
        const VoiceSetupReadings& setupReadings() const override { return takes.getSetupReadings(); }
        bool isVoiceInputOn() const override { return takes.isVoiceInputOn(); }
        void setVoiceInputEnabled (bool on) override
        {
            takes.switchVoiceInput (on, false);
            takes.setVoiceInputEnabled (on);
        }
        bool isTakeRecording() const override { return takes.getRecorder().isTakeRecording(); }
        void applyVoiceProfile() override { takes.getProfiles().applyVoiceProfile(); }
        void saveCurrentVoiceProfile() override { takes.getProfiles().saveCurrentVoiceProfile(); }
        bool saveVoiceProfileNamed (const juce::String& name) override { return takes.getProfiles().saveVoiceProfileAs (name); }
        juce::File voiceProfilesFolder() override { return getVoiceProfilesFolder (documents); }
        void showStatusToast (const juce::String& title, const juce::String& subtitle) override
        {
            takes.showStatusToast (title, subtitle);
        }
        int voiceBusIndex() const override { return takes.voiceBusIndex(); }
        juce::File pitchCalibrationLogFile() const override
        {
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("Quillotone")
                .getChildFile ("pitch_calib.log");
        }
        // Returns the option itself, not a copy, so a caller can read it or write through it. An
        // index of 0 or below picks the first flag of the set, 1 the second, and any other value
        // the third, so no index is rejected.
        bool& outputFlag (bool monitorSet, int which) override
        {
            auto& o = takes.options;
            if (monitorSet)
                return which <= 0 ? o.monNotes : which == 1 ? o.monExpr : o.monTrigs;
            return which <= 0 ? o.printLiveOn : which == 1 ? o.routeLanes : o.triggerHits;
        }
        InputDevice inputDevice() const override
        {
            // Without a standalone device manager the struct goes back with its defaults and
            // standalone false. With a manager but no open device, standalone is true and
            // hasDevice keeps its default. The input name comes from the manager's setup, which
            // stores input and output names separately.
            InputDevice d;
            auto* manager = QuillotoneAudioProcessor::getStandaloneDeviceManager();
            d.standalone = manager != nullptr;
            if (manager == nullptr)
                return d;
            if (auto* device = manager->getCurrentAudioDevice())
            {
                d.hasDevice = true;
                d.typeName = device->getTypeName();
                d.deviceName = device->getName();
                d.inputName = manager->getAudioDeviceSetup().inputDeviceName;
            }
            return d;
        }

    private:
        VoiceTakes& takes;
        juce::File documents;
    };

    // What the output menu's answer needs: the panel, or nothing once it is gone, and its set.
    struct OutputMenuTarget
    {
        // Becomes null when the panel is deleted, so a menu that is still open can outlive it.
        juce::Component::SafePointer<VoiceSettingsComponent> panel;
        bool live = true;
    };

    // Skips areas without width or height, which is how cleared rectangles end up painting
    // nothing. The scale of 1.0 forbids squeezing the letters, so text that is too long is cut
    // with an ellipsis.
    void drawFitted (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j, int lines = 1)
    {
        if (area.getWidth() > 0 && area.getHeight() > 0)
            g.drawFittedText (text, area, j, lines, 1.0f);
    }
} // namespace

// The result holds a reference to takes, so it must be destroyed before takes is.
std::unique_ptr<VoiceSetupEditor> makeVoiceTakesSetupEditor (VoiceTakes& takes, const juce::File& documents)
{
    return std::make_unique<VoiceTakesSetupEditor> (takes, documents);
}

//==================================================================================================
bool VoiceSettingsComponent::hasSeenVoiceBusSignal() const
{
    return takes.getProcessor().getVoiceBusReader().isBusLive();
}

// Stores the two thresholds and marks them as shown. It asks for no repaint itself.
void VoiceSettingsComponent::showGateControls (float onDb, float offDb)
{
    gateOnShownDb = onDb;
    gateOffShownDb = offDb;
    gatesShown = true;
}

void VoiceSettingsComponent::showLoudnessRange (float bottomDb, float topDb)
{
    rangeBottomShownDb = bottomDb;
    rangeTopShownDb = topDb;
}

// Compares first, so repeated calls with the same text cost no repaint.
void VoiceSettingsComponent::setSetupButtonText (const juce::String& text)
{
    if (setupButton.getButtonText() != text)
    {
        setupButton.setButtonText (text);
        setupButton.repaint();
    }
}

// Mirrors flags that were changed elsewhere. No notification is sent, so showing a state cannot
// run the buttons' own handlers and feed back into the options.
void VoiceSettingsComponent::showMonitorToggles (bool notes, bool expression, bool hits)
{
    monNotes.setToggleState (notes, juce::dontSendNotification);
    monExpr.setToggleState (expression, juce::dontSendNotification);
    monTrigs.setToggleState (hits, juce::dontSendNotification);
}

// Works like showMonitorToggles, for the record set: the buttons follow the flags without firing
// their handlers.
void VoiceSettingsComponent::showRecordToggles (bool notes, bool expression, bool hits)
{
    printLive.setToggleState (notes, juce::dontSendNotification);
    routeLanes.setToggleState (expression, juce::dontSendNotification);
    triggerHits.setToggleState (hits, juce::dontSendNotification);
}

bool VoiceSettingsComponent::isFileInput() const
{
    return takes.getProcessor().getInputRecorder().fileInputOn.load();
}

void VoiceSettingsComponent::launchCalibrationSaveChooser (const juce::File& offered)
{
    // The chooser is a member because the dialog runs asynchronously and needs it alive after this
    // method returns. A new call replaces the earlier chooser.
    calibrationChooser = std::make_unique<juce::FileChooser> ("Save calibration", offered, "*.qvc;*.xml");
    // The callback tests this pointer before it touches the setup. A cancelled dialog gives an
    // empty File, which is handed on to onCalibrationFileChosen unchanged.
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    calibrationChooser->launchAsync (juce::FileBrowserComponent::saveMode, [safe] (const juce::FileChooser& fc) {
        if (safe != nullptr)
            safe->setup->onCalibrationFileChosen (fc.getResult());
    });
}

void VoiceSettingsComponent::refreshCalibrationStatus()
{
    repaint();
}

void VoiceSettingsComponent::refreshProfileList()
{
    refreshFromEditor();
}

// Derives the take buttons' labels and visibility from the setup state and the current tab. It
// moves nothing, so a changed step still needs a layout pass.
void VoiceSettingsComponent::refreshModeChoiceButtons()
{
    const auto& s = setup->state;
    const bool onCal = currentTab == 0;
    const bool stepOpen = onCal && s.currentStep >= 0;
    const int step = s.currentStep;
    // STOP is shown just when the running take is the one whose card is open. With step 1 open,
    // take 0 selected and activeStep 1, activeSub 0 gives STOP, while selecting take 1 gives
    // RECORD. Step 2 runs its vowels as one session, so there the armed flag decides instead of
    // the take index.
    const bool recording = step >= 0 && s.activeStep == step
                           && (step == 2 ? s.vowelArmed : s.activeSub == s.selectedSub[(size_t)juce::jmax (0, step)]);
    recordTake.setButtonText (recording ? "STOP" : step == 2 ? "START" : "RECORD");
    recordTake.setVisible (stepOpen);
    redoTake.setVisible (stepOpen);
    redoAll.setVisible (onCal && step == 2);
    repaint();
}

// Switches pages by showing and hiding controls that all belong to this one component, then ends
// what was running on the page being left. The toggles are set silently, so the tab buttons do not
// call back into this method.
void VoiceSettingsComponent::selectTab (int tab)
{
    // Out-of-range tabs are clamped, so 7 opens page 2 and -1 opens page 0.
    currentTab = juce::jlimit (0, 2, tab);
    calTab.setToggleState (currentTab == 0, juce::dontSendNotification);
    voiceTab.setToggleState (currentTab == 1, juce::dontSendNotification);
    trigTab.setToggleState (currentTab == 2, juce::dontSendNotification);
    const bool cal = currentTab == 0, voice = currentTab == 1, trig = currentTab == 2;
    // The trigger editors need both the TRIG page and the active switch. The switch itself stays
    // visible on that page, or there would be no way to turn the editors on.
    const bool editing = trig && triggersActive.getToggleState();
    triggersActive.setVisible (trig);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&triggerList, &triggerNote, &triggerKind, &addTrigger,
                                                                      &removeTrigger, &captureButton, &triggerName, &triggerVel,
                                                                      &triggerCutSelf, &triggerGuard, &sampleButton, &saveKit,
                                                                      &loadKit, &kitName})
        c->setVisible (editing);
    if (editing)
        refreshTriggerControls();
    // Leaving the TRIG page ends a trigger capture there.
    if (!trig && teacher->capturing)
    {
        // The flag is cleared before refreshCaptureButton runs, so the button is redrawn for a
        // capture that has ended.
        teacher->capturing = false;
        takes.setTeachingCapture (false);
        // The voice input goes off here only if the capture had switched it on. An input that was
        // already running before the capture stays on.
        if (teacher->inputSwitchedOnForTeaching)
        {
            teacher->inputSwitchedOnForTeaching = false;
            setupEditor->setVoiceInputEnabled (false);
        }
        refreshCaptureButton();
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{&profileList, &profileName, &saveProfile, &details,
                                                                      &calibrate, &deleteProfile, &setupButton,
                                                                      &resetCalibrationButton, &saveCalibration, &inputGain})
        c->setVisible (cal);
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &printLive, &routeLanes, &triggerHits, &scanOption, &flatNotes, &previewPlayback, &scaleMode, &scaleRoot,
             &pedalSource, &pedalToggle, &loadPreset, &savePreset, &monitorButton, &recordButton, &monNotes, &monExpr, &monTrigs})
        c->setVisible (voice);
    // The pointers are used without a null test, so the route rows must be fully built before the
    // first tab is selected.
    for (auto& row : routeRows)
        for (juce::Component* c : {(juce::Component*)row.on.get(), (juce::Component*)row.target.get(),
                                   (juce::Component*)row.smoothing.get(), (juce::Component*)row.curve.get(),
                                   (juce::Component*)row.menu.get()})
            c->setVisible (voice);
    // Leaving the CAL page ends a running take there.
    if (!cal)
        setup->endRunningTake();
    // The record and redo buttons are in none of the lists above; their visibility for the new tab
    // is decided here.
    refreshModeChoiceButtons();
    resized();
    repaint();
}

void VoiceSettingsComponent::showOutputMenu (bool live, juce::Rectangle<int> screenArea)
{
    auto& editor = *setupEditor;
    // The three flags are read now, so the menu shows the state at the moment it opens. The menu
    // is kept in a member, and a later call replaces it.
    lastMenu = std::make_unique<juce::PopupMenu> (pluginoptions::toPopupMenu (
        voiceroutemenu::buildOutputMenu (editor.outputFlag (live, 0), editor.outputFlag (live, 1), editor.outputFlag (live, 2))));
    // The set is stored along with the panel because the answer arrives later and must change the
    // same flags the menu was built from. A dismissed menu answers with 0, which is passed on as
    // well.
    OutputMenuTarget target{this, live};
    lastMenu->showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea), [target] (int result) {
        if (target.panel != nullptr)
            target.panel->onOutputMenuResult (target.live, result);
    });
}

//==================================================================================================
void VoiceSettingsComponent::layOutSetup (int top)
{
    // Stacks the page from the top down with a running y, and the open step pushes the cards below
    // it further down. With top 100 the first card sits at 138. If that step is open with two
    // takes and the first is selected, its rows start at 170 and 278, and the next card at 306.
    const auto& s = setup->state;
    const int w = getWidth() - 32, x = 16;
    setupTitleArea = {x, top, w, 18};
    noticeArea = {x, top + 18, w, 16};
    int y = top + 38;
    for (int i = 0; i < 3; ++i)
    {
        stepCardBounds[(size_t)i] = {x, y, w, 28};
        y += 32;
        if (i != s.currentStep)
            continue;
        const int subs = getSetupStepInfo (i).subSteps;
        // Clears all six slots before filling those this step uses. Otherwise a step with fewer
        // takes would keep rectangles from the one open before, and they would still catch clicks.
        for (int k = 0; k < 6; ++k)
            takeRowBounds[(size_t)k] = {};
        for (int k = 0; k < subs; ++k)
        {
            const bool expanded = k == s.selectedSub[(size_t)i];
            // The selected take gets a card, the others a 24 pixel line. The vowel card is taller
            // because its circles occupy 84 to 114 pixels below its top, with the buttons starting
            // at 126.
            const int h = expanded ? (i == 2 ? 150 : 104) : 24;
            takeRowBounds[(size_t)k] = {x + 8, y, w - 8, h};
            if (expanded)
            {
                const auto row = takeRowBounds[(size_t)k];
                // The 170 pixels taken off the width leave room for the 11 pixel inset, the 6
                // pixel gap, the 140 pixel readout and a 13 pixel right margin. The meter ends 78
                // pixels down, just above the buttons at 80.
                takeMeterBounds = {row.getX() + 11, row.getY() + 60, row.getWidth() - 170, 18};
                takeReadoutBounds = {takeMeterBounds.getRight() + 6, row.getY() + 56, 140, 26};
                recordTake.setBounds (row.getX() + 11, row.getBottom() - 24, 80, 20);
                redoTake.setBounds (row.getX() + 97, row.getBottom() - 24, 60, 20);
                redoAll.setBounds (row.getX() + 163, row.getBottom() - 24, 80, 20);
                // Circles are 30 pixels wide at a spacing of 38, so the tenth ends 383 pixels from
                // the row's left edge. Other steps get empty rectangles, which are neither painted
                // nor hit by clicks.
                for (int c = 0; c < 10; ++c)
                    vowelCircleBounds[(size_t)c] = i == 2 ? juce::Rectangle<int> (row.getX() + 11 + c * 38, row.getY() + 84, 30, 30)
                                                          : juce::Rectangle<int>();
                // The vowel step has no meter. The empty rectangle makes paintTakeCard skip it,
                // and the readout moves up beside the card's title.
                if (i == 2)
                {
                    takeMeterBounds = {};
                    takeReadoutBounds = {row.getRight() - 190, row.getY() + 6, 180, 16};
                }
            }
            y += h + 4;
        }
    }
    // With no step open there is no pass through the row code above, so the old rows are cleared
    // here and cannot be clicked.
    if (s.currentStep < 0)
        for (auto& r : takeRowBounds)
            r = {};
    if (s.currentStep != 2)
        for (auto& r : vowelCircleBounds)
            r = {};
    // The vowel step is the last card, so y is already below its final take row when the loop
    // ends.
    scoreLineArea = s.currentStep == 2 ? juce::Rectangle<int> (x, y, w, 16) : juce::Rectangle<int>();
}

void VoiceSettingsComponent::paintGuidedSetup (juce::Graphics& g)
{
    const auto& s = setup->state;
    auto& gs = *setup;
    if (s.running)
    {
        // A step counts as done from a progress of 1.0, the same test that turns its card green
        // below.
        int done = 0;
        for (int i = 0; i < 3; ++i)
            done += gs.getSetupStepProgress (i) >= 1.0f ? 1 : 0;
        g.setColour (accent);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        drawFitted (g, "GUIDED SETUP   (" + juce::String (done) + "/" + "3" + " done)", setupTitleArea,
                    juce::Justification::centredLeft);
    }
    const auto notice = gs.inputCheckNotice();
    if (notice.text.isNotEmpty())
    {
        g.setColour (juce::Colour (notice.colour));
        g.setFont (juce::Font (10.5f));
        drawFitted (g, notice.text, noticeArea, juce::Justification::centredLeft);
    }
    for (int i = 0; i < 3; ++i)
    {
        const auto card = stepCardBounds[(size_t)i].toFloat();
        const float p = gs.getSetupStepProgress (i);
        const bool done = p >= 1.0f, open = i == s.currentStep;
        g.setColour (open ? juce::Colour (0xFF04060A) : juce::Colour (0xFF0D0F15));
        g.fillRoundedRectangle (card.reduced (0.5f), 5.0f);
        g.setColour (open ? green.withAlpha (0.6f) : line);
        g.drawRoundedRectangle (card.reduced (0.5f), 5.0f, open ? 1.5f : 1.0f);
        const juce::Rectangle<float> dot (card.getX() + 10.0f, card.getCentreY() - 5.0f, 10.0f, 10.0f);
        // A finished step gets a full green dot with a halo. An unfinished one gets a dark dot
        // with a yellow pie that grows clockwise from the top, so a progress of 0.5 fills the
        // right half.
        if (done)
        {
            g.setColour (green.withAlpha (0.25f));
            g.fillEllipse (dot.expanded (2.5f));
            g.setColour (green);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (juce::Colour (0xFF14141C));
            g.fillEllipse (dot);
            if (p > 0.0f)
            {
                juce::Path pie;
                pie.addPieSegment (dot, 0.0f, juce::MathConstants<float>::twoPi * std::min (p, 1.0f), 0.0f);
                g.setColour (juce::Colour (0xFFEAB308));
                g.fillPath (pie);
            }
            g.setColour (juce::Colour (0xFF2A2A36));
            g.drawEllipse (dot.reduced (0.5f), 1.0f);
        }
        // This strip is shared out by fixed widths: 100 pixels for the title, the last 12 for the
        // open or closed sign, and the space between for the summary, which stops 16 pixels short
        // of the right end.
        const auto text = stepCardBounds[(size_t)i].withTrimmedLeft (30).withTrimmedRight (10);
        g.setFont (juce::Font (12.5f, juce::Font::bold));
        g.setColour (done ? green : juce::Colours::white.withAlpha (0.92f));
        drawFitted (g, getSetupStepInfo (i).title, text.withWidth (100), juce::Justification::centredLeft);
        g.setFont (juce::Font (11.0f));
        g.setColour (done ? green.withAlpha (0.8f) : juce::Colour (0xFF64748B));
        drawFitted (g, gs.setupStepSummary (i), text.withTrimmedLeft (100).withTrimmedRight (16), juce::Justification::centredRight);
        g.setColour (open ? juce::Colour (0xFF94A3B8) : juce::Colour (0xFF4B5563));
        g.setFont (juce::Font (9.0f, juce::Font::bold));
        drawFitted (g, juce::String::fromUTF8 (open ? "\xe2\x96\xbe" : "\xe2\x96\xb8"), text.withTrimmedLeft (text.getWidth() - 12),
                    juce::Justification::centred);
    }
    const int a = s.currentStep;
    if (a < 0)
        return;
    for (int k = 0; k < getSetupStepInfo (a).subSteps; ++k)
    {
        const auto row = takeRowBounds[(size_t)k];
        // An empty row has not been laid out for this step, so there is nowhere to draw it.
        if (row.isEmpty())
            continue;
        if (k == s.selectedSub[(size_t)a])
        {
            paintTakeCard (g, a, k, row);
            continue;
        }
        // Step and take are folded into one index, which the captured flags, readouts and level
        // histories share.
        const auto slot = (size_t)GuidedSetupState::slotIndex (a, k);
        // Either sign is enough. A take marked as captured but without a readout still gets its
        // tick, with nothing on the right.
        const bool recorded = s.captured[slot] || s.readout[slot].isNotEmpty();
        const auto inner = row.reduced (8, 0);
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.setColour (recorded ? green : juce::Colours::white.withAlpha (0.55f));
        drawFitted (g, (recorded ? juce::String::fromUTF8 ("\xe2\x9c\x93  ") : juce::String()) + calibrationStepTitle (a, k), inner,
                    juce::Justification::centredLeft);
        g.setFont (juce::Font (10.0f));
        g.setColour (recorded ? green.withAlpha (0.8f) : juce::Colour (0xFF64748B));
        drawFitted (g, recorded ? s.readout[slot] : juce::String(), inner, juce::Justification::centredRight);
    }
    if (a == 2 && !scoreLineArea.isEmpty())
    {
        const auto& vowels = takes.getProfiles().getCurrent().vowels;
        const bool complete = std::all_of (vowels.begin(), vowels.end(), [] (const VowelCalibration& v) { return v.calibrated(); });
        // These fixed ranges are shown until every vowel is calibrated. A partial set would give a
        // range that misses the vowels still to come.
        float lo1 = 250, hi1 = 900, lo2 = 700, hi2 = 2500;
        if (complete)
        {
            // Starts the minimums far too high and the maximums at zero, so the first vowel
            // replaces them.
            lo1 = lo2 = 1.0e9f;
            hi1 = hi2 = 0.0f;
            for (const auto& v : vowels)
            {
                // Widens the range by a factor of 1.12 on both sides. Vowels with f1 from 300 to
                // 810 Hz are shown as 267 - 907 Hz, since the conversion to int drops the
                // fraction.
                lo1 = std::min (lo1, v.f1 / 1.12f);
                hi1 = std::max (hi1, v.f1 * 1.12f);
                lo2 = std::min (lo2, v.f2 / 1.12f);
                hi2 = std::max (hi2, v.f2 * 1.12f);
            }
        }
        auto text = "F1: " + juce::String ((int)lo1) + " - " + juce::String ((int)hi1) + " Hz    F2: " + juce::String ((int)lo2)
                    + " - " + juce::String ((int)hi2) + " Hz";
        // A negative score means there is none yet, so only the ranges are shown.
        if (s.vowelScore >= 0)
            text << "    score " << s.vowelScore << "/100 - " << s.vowelVerdict;
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.setColour (accent);
        drawFitted (g, text, scoreLineArea, juce::Justification::centredLeft);
    }
}

// Must be called for the selected take only: the meter, readout and circle rectangles exist once
// and are placed inside that take's row by layOutSetup.
void VoiceSettingsComponent::paintTakeCard (juce::Graphics& g, int step, int sub, juce::Rectangle<int> row)
{
    const auto& s = setup->state;
    const auto slot = (size_t)GuidedSetupState::slotIndex (step, sub);
    // Uses the same rule as refreshModeChoiceButtons, so the red capture colours and the STOP
    // label agree.
    const bool capturing = s.activeStep == step && (step == 2 ? s.vowelArmed : s.activeSub == sub);
    g.setColour (juce::Colour (0xFF07070C));
    g.fillRoundedRectangle (row.toFloat().reduced (0.5f), 2.0f);
    g.setColour (green.withAlpha (0.45f));
    g.drawRoundedRectangle (row.toFloat().reduced (0.5f), 2.0f, 0.8f);
    // The inset of 8, the title of 16, the gap of 3 and two text lines of 28 end 55 pixels down,
    // just clear of the readout at 56 and the meter at 60.
    auto inner = row.reduced (11, 8);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.setColour (accent);
    drawFitted (g, calibrationStepTitle (step, sub), inner.removeFromTop (16), juce::Justification::centredLeft);
    inner.removeFromTop (3);
    g.setFont (juce::Font (10.5f));
    g.setColour (juce::Colour (0xFFC2CCD8));
    drawFitted (g, calibrationStepInstruction (step, sub), inner.withHeight (28), juce::Justification::topLeft, 2);

    // The meter: a pitch bar for the range takes, the level history for the others.
    const auto m = takeMeterBounds.toFloat();
    if (!m.isEmpty() && step == 1)
    {
        // Maps note 33 to the left edge and 81 to the right, clamping what lies outside. Note 57
        // lands in the middle, as (57 - 33) / 48 is 0.5.
        auto position = [&m] (float n) { return m.getX() + juce::jlimit (0.0f, 1.0f, (n - 33.0f) / 48.0f) * m.getWidth(); };
        g.setColour (juce::Colour (0xFF07090D));
        g.fillRoundedRectangle (m, 3.0f);
        g.setColour (capturing ? juce::Colour (0xFFEF4444).withAlpha (0.55f) : juce::Colour (0xFF1E242E));
        g.drawRoundedRectangle (m.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        // The faint marks stand one octave apart, on the C notes.
        for (int n : {36, 48, 60, 72})
            g.fillRect (position ((float)n), m.getY() + 2.0f, 1.0f, m.getHeight() - 4.0f);
        if (capturing && s.livePitch > 0.0f)
        {
            const float px = position (s.livePitch);
            g.setColour (green.withAlpha (0.22f));
            // Take 0 shades from the live pitch to the right edge, the other take from the left
            // edge up to the pitch. The shaded part thus shows the side of the range the take is
            // leaving behind or still has above it.
            if (sub == 0)
                g.fillRect (px, m.getY() + 2.0f, m.getRight() - px, m.getHeight() - 4.0f);
            else
                g.fillRect (m.getX(), m.getY() + 2.0f, px - m.getX(), m.getHeight() - 4.0f);
            g.setColour (juce::Colours::white);
            g.fillRect (px - 1.0f, m.getY() + 1.0f, 2.0f, m.getHeight() - 2.0f);
        }
        // A negative note means no result yet. The index is capped at 1 because there are just two
        // results, one for each end of the range.
        if (const int best = s.resultNote[(size_t)std::min (sub, 1)]; best >= 0)
        {
            g.setColour (green);
            g.fillRect (position ((float)best) - 1.0f, m.getY(), 2.0f, m.getHeight());
        }
    }
    else if (!m.isEmpty())
    {
        // The width is divided into 110 columns, filled from the left in index order. A 550 pixel
        // meter gives 5 pixels a column, drawn as a 4 pixel bar and a gap.
        const int n = s.levelCount[slot];
        const float w = m.getWidth() / 110.0f, cy = m.getCentreY();
        g.setColour (capturing ? juce::Colour (0xFFEF4444) : green.withAlpha (0.55f));
        for (int j = 0; j < n; ++j)
        {
            const float half = std::max (1.0f, juce::jlimit (0.0f, 1.0f, s.levelHistory[slot][(size_t)j]) * 0.42f * m.getHeight());
            g.fillRect (m.getX() + (float)j * w, cy - half, std::max (1.0f, w - 1.0f), 2.0f * half);
        }
        g.setColour (line);
        g.drawRect (m, 1.0f);
    }

    // The readout: live while capturing, else the take's result.
    if (!takeReadoutBounds.isEmpty())
    {
        // For the level takes the text is the current input peak in dB. The peak is raised to at
        // least 1.0e-6 so the logarithm stays finite at silence, and the result is held at -90 dB;
        // a peak of 0.5 reads -6.0 dB.
        juce::String text;
        // The countdown runs at 30 counts to the shown second and is rounded up, so 31 shows 2s,
        // 30 shows 1s and 0 shows 0s. A pitch of zero or below is shown as dashes.
        if (capturing && step == 1)
            text = juce::String ((s.rangeCountdown + 29) / 30) + "s   "
                   + (s.livePitch > 0.0f ? juce::String (calibrationNoteHz ((int)std::nearbyint (s.livePitch))) + " Hz"
                                         : juce::String ("--"));
        else if (capturing && step == 2)
            text = s.holdReadout;
        else if (capturing)
            text = juce::String (std::max (-90.0f, 20.0f * std::log10 (std::max (takes.getProcessor().getInputRecorder().inputPeak.load(), 1.0e-6f))), 1)
                   + " dB";
        else
            text = step == 2 ? s.holdReadout : s.readout[slot];
        g.setFont (juce::Font (capturing ? 11.0f : 10.5f, juce::Font::bold));
        g.setColour (capturing ? juce::Colour (0xFFEF4444) : green);
        drawFitted (g, text, takeReadoutBounds, juce::Justification::centredRight, 2);
    }

    // The ten vowel circles: filled when done, the current one ringed.
    if (step == 2)
    {
        // Two neighbouring circles share a name and the odd one adds a plus: circle 4 is AH and
        // circle 5 is AH+.
        static const char* const names[5] = {"OO", "OH", "AH", "EH", "EE"};
        for (int h = 0; h < 10; ++h)
        {
            const auto c = vowelCircleBounds[(size_t)h].toFloat();
            if (c.isEmpty())
                continue;
            const bool done = s.holdDone[(size_t)h];
            g.setColour (done ? green.withAlpha (0.85f) : juce::Colour (0xFF14141C));
            g.fillEllipse (c.reduced (2.0f));
            // The pie follows the slower of the two counts, because both have to reach 6 to fill
            // it. With counts of 4 and 2 it covers a third of the circle.
            if (!done && h == s.currentHold && s.vowelArmed && s.holdFrames > 0)
            {
                juce::Path pie;
                pie.addPieSegment (c.reduced (2.0f), 0.0f,
                                   juce::MathConstants<float>::twoPi * juce::jlimit (0.0f, 1.0f, (float)std::min (s.f1Count, s.f2Count) / 6.0f),
                                   0.0f);
                g.setColour (juce::Colour (0xFFEAB308));
                g.fillPath (pie);
            }
            g.setColour (h == s.currentHold ? juce::Colours::white : juce::Colour (0xFF2A2A36));
            g.drawEllipse (c.reduced (1.5f), h == s.currentHold ? 1.6f : 1.0f);
            g.setColour (done ? juce::Colours::black : textColour);
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            g.drawText (juce::String (names[h / 2]) + (h % 2 == 0 ? "" : "+"), c, juce::Justification::centred);
        }
    }
}

// Hit-tests the rectangles from the last layout. Those that layOutSetup has cleared contain no
// point, so closed steps and unused slots need no extra test.
void VoiceSettingsComponent::mouseDown (const juce::MouseEvent& e)
{
    // This click arrives in the control's own coordinates, not the panel's, so it has to return
    // before the rectangle tests.
    if (e.eventComponent == &triggerGuard)
    {
        if (e.mods.isPopupMenu())
            showEntries (guardLearnMenu(), triggerGuard, [this] (int id) { onGuardLearnResult (id); });
        return;
    }
    if (currentTab != 0)
        return;
    const auto p = e.getPosition();
    for (int i = 0; i < 3; ++i)
        if (stepCardBounds[(size_t)i].contains (p))
        {
            setup->clickStepHeader (i);
            return;
        }
    // The circles lie inside the selected take's row, so they are tested before the rows. The
    // other way round, the row would swallow their clicks.
    for (int h = 0; h < 10; ++h)
        if (vowelCircleBounds[(size_t)h].contains (p))
        {
            setup->clickVowelCircle (h);
            return;
        }
    for (int k = 0; k < 6; ++k)
        if (takeRowBounds[(size_t)k].contains (p))
        {
            // Selecting a take changes which row is expanded, so the layout follows at once. Until
            // then the rectangles would describe the old selection.
            setup->clickSubStep (k);
            resized();
            return;
        }
}
} // namespace quillotone

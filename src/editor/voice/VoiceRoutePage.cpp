// The voice panel's route rows (their menus, the destination combo, adding and removing rows), the
// guard learn and the output menus, and the voice input file with the singer's range it gives.
// Every answer that comes back from a menu, a dialog or the background decode holds the panel
// through a safe pointer and does nothing once the panel is gone.

#include "editor/voice/VoiceSettingsWindow.h"

#include "editor/voice/VoiceTakes.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "voice/VoiceEngine.h"

namespace quillotone
{
void VoiceSettingsComponent::showEntries (const std::vector<PluginMenuEntry>& entries, juce::Component& anchor,
                                          std::function<void (int)> answer)
{
    // The menu is kept in a member because showMenuAsync returns at once; the next call replaces
    // it.
    lastMenu = std::make_unique<juce::PopupMenu> (pluginoptions::toPopupMenu (entries));
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    lastMenu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor),
                             [safe, answer = std::move (answer)] (int result) {
                                 // The pointer is tested before the answer runs, so an answer may
                                 // capture the panel as a plain this. A result of 0 means the menu
                                 // was dismissed, and the answer is not called.
                                 if (safe != nullptr && result != 0)
                                     answer (result);
                             });
}

//==================================================================================================
std::vector<PluginMenuEntry> VoiceSettingsComponent::routeRowMenu (int row) const
{
    if (row < 0 || row >= (int)routeRows.size())
        return {};
    // A row is a position on the panel, while the engine's arrays are indexed by route. With slots
    // {0, 4}, row 1 is route 4.
    const int r = routeRows[(size_t)row].route;
    const auto& engine = takes.getProcessor().getVoiceEngine();
    voiceroutemenu::RowState s;
    s.route = r;
    s.learning = learnRoute == r;
    s.flipped = engine.routeInvert[(size_t)r].load();
    // The print spacing belongs to the takes' layout; the other settings are read from the
    // engine's atomics.
    s.detailMs = takes.getRouteSpacingMs()[(size_t)r];
    s.ccChannelMode = engine.routeCcScope[(size_t)r].load();
    s.noteEnd = engine.routeReleaseMs[(size_t)r].load();
    // One value for the whole engine, not one per route.
    s.noiseMode = engine.noiseMode.load();
    s.target = engine.routeStore.routes[(size_t)r].target.load();
    return voiceroutemenu::buildRouteRowMenu (s);
}

void VoiceSettingsComponent::onRouteRowMenuResult (int row, int id)
{
    using namespace voiceroutemenu;
    // The row is checked again here because the answer arrives later than the menu was built, and
    // the rows may have changed in between.
    if (id == 0 || row < 0 || row >= (int)routeRows.size())
        return;
    const int r = routeRows[(size_t)row].route;
    auto& engine = takes.getProcessor().getVoiceEngine();
    if (id == learn)
    {
        // Choosing the item on the learning route stops the learning. At most one route learns at
        // a time, and -1 means none.
        if (learnRoute == r)
            learnRoute = -1;
        else
        {
            selectedRoute = learnRoute = r;
            learnValue = 0.0f;
        }
        // Goes over all rows, since the route that was learning before must lose its "LEARN" text
        // too.
        refreshLearnButtons();
    }
    else if (id == flip)
        engine.routeInvert[(size_t)r].exchange (!engine.routeInvert[(size_t)r].load());
    else if (id == removeRoute)
    {
        // The on flag lives in the engine, apart from the slot list, so it is cleared here;
        // dropping the slot alone would leave the route switched on without a row.
        setRouteEnabled (r, false);
        auto slots = takes.getRouteSlots();
        if (row < (int)slots.size())
            slots.erase (slots.begin() + row);
        // Otherwise learnRoute would still name a route that has no row to stop it from.
        if (learnRoute == r)
            learnRoute = -1;
        // The layout is stored before the refresh because buildRouteRows reads its slots back from
        // takes.
        takes.setRouteLayout (std::move (slots), takes.getRouteSpacingMs());
        refreshRouteRows();
        return; // the rows are new: nothing of the old row is left to repaint
    }
    else if (id >= detailBase && id < detailBase + 5)
    {
        // Works on a copy, changes this route's entry and hands the whole array back with the
        // slots as they are. Item 12 gives detailMs[2], which is 15 ms.
        auto spacing = takes.getRouteSpacingMs();
        spacing[(size_t)r] = detailMs[id - detailBase];
        takes.setRouteLayout (takes.getRouteSlots(), spacing);
    }
    else if (id >= channelBase && id < channelBase + 3)
        engine.routeCcScope[(size_t)r].exchange (id - channelBase + 1);
    else if (id >= noteEndBase && id < noteEndBase + 6)
        engine.routeReleaseMs[(size_t)r].exchange (noteEnds[id - noteEndBase]);
    else if (id == noiseBase || id == noiseBase + 1)
        engine.noiseMode.exchange (id - noiseBase);
    else
        return;
    // Reached after a known id other than removal; an unknown id has already returned.
    repaint();
}

std::vector<PluginMenuEntry> VoiceSettingsComponent::addRouteMenu() const
{
    return voiceroutemenu::buildAddRouteMenu (takes.getRouteSlots());
}

void VoiceSettingsComponent::onAddRouteResult (int result)
{
    // Items are route + 1, so 1..11 become routes 0..10. That a route is not added twice rests on
    // addRouteMenu, which leaves out those already shown.
    if (result < 1 || result > voiceroutemenu::maxRoutes)
        return;
    auto slots = takes.getRouteSlots();
    if ((int)slots.size() >= voiceroutemenu::maxRoutes)
        return;
    const int r = result - 1;
    slots.push_back (r);
    setRouteEnabled (r, true);
    selectedRoute = r;
    // The route is appended and switched on first, then the layout is stored, and last the rows
    // are rebuilt from it.
    takes.setRouteLayout (std::move (slots), takes.getRouteSpacingMs());
    refreshRouteRows();
}

void VoiceSettingsComponent::onDestinationChosen (int row, int id)
{
    // The list's size serves as the highest id, which holds while ids run from 1 without gaps. An
    // id of 0, a combo box with nothing selected, is refused here.
    if (row < 0 || row >= (int)routeRows.size() || id < 1 || id > (int)voiceroutemenu::destinations().size())
        return;
    // Id 1 gives -1 for channel pressure and id 2 gives 74.
    const int cc = voiceroutemenu::destinationController (id);
    const int r = routeRows[(size_t)row].route;
    takes.getProcessor().getVoiceEngine().routeStore.routes[(size_t)r].target.exchange (cc);
    // Called after the exchange, so the engine already holds the new target when the layout is
    // saved.
    takes.saveVoiceRouteLayout();
    repaint();
}

std::vector<PluginMenuEntry> VoiceSettingsComponent::guardLearnMenu() const
{
    return {pluginoptions::item (1, "Set from your two fastest hits...")};
}

void VoiceSettingsComponent::onGuardLearnResult (int result)
{
    if (result != 1)
        return;
    auto& engine = takes.getProcessor().getVoiceEngine();
    // The result is reset to -1 before measuring is switched on, so an earlier measurement is gone
    // by the time a new one starts.
    engine.guardResult.exchange (-1.0f);
    engine.guardMeasuring.exchange (1);
    takes.showStatusToast ("GUARD: play it", "Hit this pad TWICE, as fast as you would ever play.");
}

void VoiceSettingsComponent::onOutputMenuResult (bool monitorSet, int result)
{
    if (result < 1 || result > 3)
        return;
    setup->onOutputMenuResult (monitorSet, result);
    // Read after the setup has handled the choice, because that call may have changed printLiveOn.
    if (!monitorSet)
        takes.recordMirror = !takes.options.printLiveOn;
}

void VoiceSettingsComponent::setRouteEnabled (int route, bool on)
{
    // A number outside 0..10 is ignored rather than used as an index.
    if (route >= 0 && route < voiceroutemenu::maxRoutes)
        takes.getProcessor().getVoiceEngine().routeStore.routes[(size_t)route].on.exchange (on ? 1 : 0);
}

void VoiceSettingsComponent::refreshRouteRows()
{
    // The rows come first because contentHeight counts them; the size asked for below would
    // otherwise belong to the old rows.
    buildRouteRows();
    setSize (getWidth(), contentHeight());
    // The callback may be empty, as when a panel is used without a dialog around it.
    if (messages.resizePanel)
        messages.resizePanel (contentHeight());
    // setSize calls resized only when the size really changes, so new rows would stay without
    // bounds if the height came out the same.
    resized();
    repaint();
}

void VoiceSettingsComponent::refreshLearnButtons()
{
    for (auto& row : routeRows)
        if (row.menu != nullptr)
        {
            row.menu->setButtonText (row.route == learnRoute ? "LEARN" : "...");
            // Sent without notification, so showing the state does not act like a click.
            row.menu->setToggleState (row.route == learnRoute, juce::dontSendNotification);
        }
}

//==================================================================================================
void VoiceSettingsComponent::chooseVoiceFile()
{
    // The chooser opens at the file used last if it still exists, otherwise in the documents
    // folder.
    const auto start = juce::File (takes.getProcessor().getInputRecorder().filePath);
    // Held in a member because the chooser must outlive this call for launchAsync to answer.
    voiceFileChooser = std::make_unique<juce::FileChooser> ("Choose an audio file", start.existsAsFile() ? start : documents,
                                                            "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg");
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    voiceFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [safe] (const juce::FileChooser& fc) {
                                       // A cancelled chooser gives an empty File, which is dropped
                                       // here.
                                       const auto file = fc.getResult();
                                       if (safe != nullptr && file != juce::File() && !file.isDirectory())
                                           safe->loadVoiceFile (file);
                                   });
}

void VoiceSettingsComponent::loadVoiceFile (const juce::File& file)
{
    status = "Loading " + file.getFileName() + "  (Long files decode in the background.)";
    repaint();
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    // The file is captured by value, since the reference passed in may be gone when the load
    // finishes.
    takes.getProcessor().getInputRecorder().loadFileInput (file, takes.sampleRate(), [safe, file] (bool ok, juce::String error) {
        if (safe != nullptr)
            safe->onVoiceFileLoaded (file, ok, error);
    });
}

void VoiceSettingsComponent::onVoiceFileLoaded (const juce::File& file, bool ok, const juce::String& error)
{
    if (!ok)
    {
        // On failure the loading text is cleared and the recorder's file path and file input
        // switch are left as they were.
        status.clear();
        takes.showStatusToast ("Could not load " + file.getFileName(), error);
        repaint();
        return;
    }
    // Starts the count of attempts at 0. The range arrives later through onFileFramesForRange, so
    // the loaded toast below does not wait for it.
    requestFileFrames (0);
    takes.getProcessor().getInputRecorder().filePath = file.getFullPathName();
    setFileInput (true);
    status = "Voice file: " + file.getFileName();
    takes.showStatusToast ("Loaded: " + file.getFileName(), "Play + PRINT, or arm record to place sections at the playhead.");
    repaint();
}

void VoiceSettingsComponent::requestFileFrames (int attempt)
{
    juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
    startVoiceTakeImport (takes.getProcessor().getInputRecorder(), 256,
                          [safe, attempt] (std::shared_ptr<std::vector<PitchTracker::Frame>> frames) {
                              if (safe != nullptr)
                                  safe->onFileFramesForRange (std::move (frames), attempt);
                          });
}

void VoiceSettingsComponent::onFileFramesForRange (std::shared_ptr<std::vector<PitchTracker::Frame>> frames, int attempt)
{
    // A null or empty result counts as not ready. The attempt number travels through the callbacks
    // instead of a member, so two files loaded in quick succession each keep their own count.
    if (frames == nullptr || frames->empty())
    {
        // The background work was busy or had nothing yet: ask again a little later, a few times.
        if (attempt < maxRangeAttempts)
        {
            // Attempt 0 was the first request, so at most maxRangeAttempts more follow, and then
            // it gives up without a message.
            juce::Component::SafePointer<VoiceSettingsComponent> safe (this);
            takes.callAfterDelay (rangeRetryMs, [safe, attempt] {
                if (safe != nullptr)
                    safe->requestFileFrames (attempt + 1);
            });
        }
        return;
    }
    // Copied into the plain pitch and clarity pairs that voiceRangeFromPitches takes, which keeps
    // that function free of the tracker's frame type.
    std::vector<FrameForRange> pitches;
    pitches.reserve (frames->size());
    for (const auto& f : *frames)
        pitches.push_back ({f.midiNote, f.confidence});
    // Without a usable range the engine and the profile keep their old limits, and no message is
    // shown.
    const auto range = voiceRangeFromPitches (pitches);
    if (!range)
        return;
    auto& engine = takes.getProcessor().getVoiceEngine();
    // The same two limits go to the engine and to the current profile, so the profile's readout
    // agrees with what the engine uses. The profile is changed in memory; this method does not
    // save it.
    engine.rangeLowNote.store (range->first);
    engine.rangeHighNote.store (range->second);
    auto& profile = takes.getProfiles().getCurrent();
    profile.pitchLoNote = range->first;
    profile.pitchHiNote = range->second;
    takes.showStatusToast ("Range set from file", voiceRangeNoteName (range->first) + " to " + voiceRangeNoteName (range->second)
                                                      + ", with margin. The RANGE knobs on TUNE adjust it.");
    repaint();
}

void VoiceSettingsComponent::setFileInput (bool on)
{
    takes.getProcessor().getInputRecorder().fileInputOn.store (on);
    repaint();
}
} // namespace quillotone

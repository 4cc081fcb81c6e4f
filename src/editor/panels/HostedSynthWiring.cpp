// The hosted synth's links to the rest of the program: the plug-in scanner behind the synth picker,
// the guide and the MPE category; the once-a-second set-up check; the loop's editor step.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/LoadBreadcrumbs.h"
#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"

// Fills in the callbacks the synth picker, the guide and the browser panel call later. Each list
// callback asks the scanner at the moment it is called, not at installation, so a scan that ends
// in between shows up at the next call.
void QuillotoneAudioProcessorEditor::installScannerHooks()
{
    // This helper is copied into the three callbacks below. The cached list is loaded on first
    // need, not while the editor is being built, and while the scanner still has no results the
    // next call tries the cache again.
    const auto scannerWithList = [this]
    {
        auto* scanner = processor.getPluginScanner();
        if (!scanner->hasResults())
            scanner->loadCachedList();
        return scanner;
    };
    detectedSynths = [scannerWithList]
    {
        auto* scanner = scannerWithList();
        DetectedSynths found;
        for (const auto& e : scanner->getEntries())
            found.entries.emplace_back (e.name, e.file.getFullPathName());
        found.deepScanDone = scanner->hasDeepScanResults();
        return found;
    };
    synthGuideSources = [scannerWithList]
    {
        auto* scanner = scannerWithList();
        SynthGuideSources sources;
        for (const auto& e : scanner->getEntries())
            sources.entries.emplace_back (e.name, e.guideText);
        for (const auto& [key, guide] : scanner->getRemoteGuides())
            sources.remoteGuides[key] = guide.text;
        for (const auto& [key, guide] : scanner->getBuiltInGuides())
            sources.builtInGuides[key] = guide.text;
        return sources;
    };
    // Tiers are searched in the order 0, 1, 3 and the first entry that matches by path or by name
    // decides. A name match in tier 0 therefore wins over an exact path match in tier 1. A synth
    // found in none of the three gets 3 as well, so callers can't tell "unknown" from a real tier
    // 3 entry.
    synthCategory = [scannerWithList] (const juce::String& name, const juce::String& path)
    {
        auto* scanner = scannerWithList();
        for (const int tier : {0, 1, 3})
            for (const auto& e : scanner->getEntriesForTier (tier))
            {
                // An entry without a file keeps an empty path and can match by name alone.
                const auto entryPath = e.file == juce::File() ? juce::String() : e.file.getFullPathName();
                // The two isNotEmpty tests stop a missing path from matching the entries without a
                // file, and a missing name from matching an unnamed entry. With both arguments
                // empty the result is 3.
                if ((path.isNotEmpty() && entryPath.equalsIgnoreCase (path)) || (name.isNotEmpty() && e.name.equalsIgnoreCase (name)))
                    return tier;
            }
        return 3;
    };
    // The browser reads the same list as the picker; downloaded guides refresh it.
    auto* scanner = processor.getPluginScanner();
    hostedPanel.setScanner (scanner);
    // The scanner is the processor's and can call this listener after the editor and its panel
    // have gone, so the panel is held through a SafePointer that turns null by itself. The scanner
    // pointer can stay raw, as the scanner is the one that makes the call.
    scanner->setListListener (
        [safe = juce::Component::SafePointer<HostedPluginEditor> (&hostedPanel), scanner]
        {
            if (safe != nullptr && scanner->hasResults())
                safe->refreshSynthBrowser();
        });
    hostedPanel.onPickBuiltInSynth = [this] { backToBuiltInSynth(); };
    hostedPanel.onPickBuiltInSampler = [this] { handleSynthPickerResult (51); };
    // The browser's own buttons: a bundle chosen by hand, the scan paths, the quick start.
    hostedPanel.onBrowse = [this] { chooseHostedSynthFile(); };
    // The options component is looked up at the click and may not exist then; in that case the
    // click does nothing.
    hostedPanel.onOpenScanSettings = [this]
    {
        if (pluginOptions != nullptr)
            pluginOptions->showPluginOptionsMenu();
    };
    hostedPanel.onShowBrowserHelp = [this] { showQuickStartPanel(); };
    // Every deep scan is asked for first.
    startDeepScan = [this] { hostedPanel.confirmDeepScan(); };
}

// Gathers the state of the host, the sketch and the open panels, lets setupCheck decide, and shows
// at most one question per call. What the user has answered is stored on the processor, not here,
// so it is still known after the editor is closed and opened again.
void QuillotoneAudioProcessorEditor::checkHostedSynthSetup()
{
    auto& host = processor.getSynthHost();
    const auto& sketch = processor.getSketchSettings();
    quillotone::HostedSynthSetupCheck::Inputs in;
    in.ready = host.isReady();
    in.busy = host.loadPending.load();
    const auto& rollPanels = pianoRoll.getPanels();
    const bool rollPanelShown = rollPanels.anyModalOpen() || rollPanels.helpOverlayOpen || rollPanels.shortcutsOpen || rollPanels.shortcutEditorOpen;
    // No question may be put on top of another dialog, overlay or piano roll panel, nor while the
    // hosted panel is already hidden for a modal.
    in.canAsk = confirmDialog == nullptr && !isAnyOverlayOpen() && !rollPanelShown && !hostedPanel.isHiddenForModal();
    in.outputMode = sketch.midiOutputMode;
    in.multiChannel = sketch.multiChannelOut;
    in.memberBend = sketch.mpePitchBendRange;
    // Handed over as a function, so the synth's status is read when the check calls it and not on
    // each tick regardless.
    in.read = [&host]
    {
        quillotone::SynthHost::VitalStatus status;
        host.readVitalStatus (status);
        return status;
    };
    in.maxPolyphony = [this] { return getMaxPolyphony(); };
    // setupCheckClock, when set, replaces the system clock. The default counter is a 32-bit number
    // of milliseconds that wraps to zero after about 49.7 days.
    const auto now = setupCheckClock ? setupCheckClock() : juce::Time::getMillisecondCounter();
    const auto prompt = setupCheck.check (now, in, {processor.handledMismatchText, processor.handledVoices, processor.synthSetupChanged});
    using Prompt = quillotone::HostedSynthSetupCheck::Prompt;
    if (prompt.kind == Prompt::none)
        return;
    // A plug-in's native view would cover a dialog drawn by JUCE, so it is hidden first. Both
    // answer callbacks must show it again before any early return.
    hidePluginEditorsForModal();
    auto dialog = std::make_unique<ConfirmDialog> (prompt.title, prompt.text, prompt.confirm, false, prompt.cancel);
    // The callbacks run after this method has returned, so they copy what they need out of the
    // local prompt.
    if (prompt.kind == Prompt::mismatch)
    {
        showConfirm (std::move (dialog),
                     [this, text = prompt.text, bend = prompt.bend, canFix = prompt.canFix] (bool yes)
                     {
                         showPluginEditorsAfterModal();
                         // Stored before the answer is looked at: a "no" counts as handled just
                         // like a "yes".
                         processor.handledMismatchText = text;
                         // Without canFix the dialog only informs, and even a "yes" changes
                         // nothing in the synth.
                         if (!yes || !canFix)
                             return;
                         if (processor.getSynthHost().configureVitalMpe (bend))
                         {
                             // Raised only after the synth took the change; the next check gets
                             // this flag among its inputs.
                             processor.synthSetupChanged.store (true);
                             showToast ("Vital now matches Quillotone", "MPE on, BEND " + juce::String (bend) + " st.");
                         }
                         else
                             showToast ("Couldn't change Vital's setting",
                                        "Set BEND to " + juce::String (bend) + " and MPE on in Vital's Advanced tab.");
                     });
        return;
    }
    showConfirm (std::move (dialog),
                 [this, voices = prompt.voiceCount, target = prompt.target] (bool yes)
                 {
                     showPluginEditorsAfterModal();
                     // This is the voice count the prompt was about, not the target that may be
                     // set below.
                     processor.handledVoices = voices;
                     if (!yes)
                         return;
                     if (processor.getSynthHost().setVitalVoices (target))
                         showToast ("Vital now has " + juce::String (target) + " voices", "Every note in the sketch can sound.");
                     else
                         showToast ("Couldn't change Vital's voices",
                                    "Set VOICES to " + juce::String (target) + " in Vital's Voice section.");
                 });
}

// The docked setting is tested twice, now and when the delay ends, because the user can undock the
// window, load another synth or close the editor within that half second.
void QuillotoneAudioProcessorEditor::redockHostedPanelLater (const juce::String& pluginName)
{
    if (!AppSettings::instance().getPluginWindowDocked (pluginName))
        return;
    delayedCalls.after (500,
                                 [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this), pluginName]
                                 {
                                     // The null test must come first, since the tests after it go
                                     // through the pointer.
                                     if (safe == nullptr || !safe->hostedPanel.hasPluginEditor()
                                         || !AppSettings::instance().getPluginWindowDocked (pluginName))
                                         return;
                                     safe->hostedPanel.setFloating (false);
                                 });
}

// Compares the host's ready flag and load serial with those of the last tick. The serial is needed
// because one synth can replace another between two ticks: ready is true both times, but a serial
// going from 4 to 5 still rebuilds the editor. Returns false for the first tick alone, which tells
// the caller to end there, and true afterwards.
bool QuillotoneAudioProcessorEditor::stepHostedSynth()
{
    auto& host = processor.getSynthHost();
    const bool ready = host.isReady();
    const auto generation = host.loadSerial.load();
    const auto name = ready ? host.getDescription().name : juce::String();
    const auto mappedName = [this] (int slot) { return processor.getMappedParameterName (slot); };
    // A newly made editor, only where it shows (a native editor needs a window, and its window stays
    // where it was first put; the synth view makes one on the way in). The program's and a host's
    // window hold this editor as a child, so it has a peer without being on the desktop itself.
    const auto makeEditor = [this, &host, &name]
    {
        if (getPeer() == nullptr || !hostedPanel.isShowing())
            return false;
        // The new editor is owned here until the panel takes it over; a synth that yields none
        // leaves the panel as it was.
        std::unique_ptr<juce::AudioProcessorEditor> made (host.createPluginEditor());
        if (made == nullptr)
            return false;
        hostedPanel.setPluginEditor (std::move (made), name);
        return true;
    };

    if (!loop.synthSyncStarted)
    {
        // The first look takes the state and ends the tick, so a synth loaded before the editor
        // opened is set up before anything else.
        loop.synthSyncStarted = true;
        lastSynthReady = ready;
        lastSynthGeneration = generation;
        if (generation != seenLoadSerial)
            quillotone::appendHostBreadcrumb ("Hosted synth now '" + host.getDescription().name + "' (load "
                                              + juce::String (generation) + ")");
        seenLoadSerial = generation;
        seenReady = ready;
        // The tab label and parameter names are set even when makeEditor fails, for the synth is
        // loaded whether or not its window can show yet.
        if (ready && !hostedPanel.hasPluginEditor())
        {
            makeEditor();
            updateSynthTabLabel (name);
            paramStrip.refreshParamNames (mappedName);
        }
        updateHostedSynthLabel();
        return false;
    }

    if (!ready && lastSynthReady)
    {
        hostedPanel.clearPluginEditor();
        updateSynthTabLabel ("Synth");
    }
    else if (ready && (!lastSynthReady || generation != lastSynthGeneration))
    {
        updateSynthTabLabel (name);
        paramStrip.refreshParamNames (mappedName);
        // The old editor goes before a new one is tried, so when makeEditor fails the panel
        // doesn't keep showing the previous load's editor.
        hostedPanel.clearPluginEditor();
        if (makeEditor())
            redockHostedPanelLater (name);
    }
    // Recorded even if no editor could be made, so later ticks don't try again for the same load.
    lastSynthReady = ready;
    lastSynthGeneration = generation;

    // The seen pair drives the label and the breadcrumb apart from the editor handling above. A
    // new serial while the synth is not ready, and was not before, touches neither branch above
    // but is still logged and shown here.
    if (generation != seenLoadSerial || ready != seenReady)
    {
        if (generation != seenLoadSerial)
            quillotone::appendHostBreadcrumb ("Hosted synth now '" + host.getDescription().name + "' (load "
                                              + juce::String (generation) + ")");
        seenLoadSerial = generation;
        seenReady = ready;
        updateHostedSynthLabel();
    }
    return true;
}

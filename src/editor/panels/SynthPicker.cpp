// The synth picker of the hosted panel's synth button: the built-in instruments, a VST3 file, the
// synths the scanner found, a scan and an unload, as data; and what each choice does.
#include "editor/QuillotoneAudioProcessorEditor.h"

#include "hosting/PluginScanner.h"
#include "hosting/SynthHost.h"
#include "processor/InstrumentSelection.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/SafeFiles.h"
#include "settings/AppSettings.h"
#include "ui/UiScale.h"

namespace
{
    using Entry = PluginMenuEntry;
    using pluginoptions::header;
    using pluginoptions::item;
    using pluginoptions::separator;
} // namespace

// Fills the list that handleSynthPickerResult decodes, so the ids must agree in both: 1 browses, 2
// unloads, 3 scans, 50 to 52 pick a built-in instrument and 100 upwards pick a detected synth. Id
// 0 is left free because a dismissed popup menu returns it.
QuillotoneAudioProcessorEditor::MenuEntries QuillotoneAudioProcessorEditor::buildSynthPickerMenu() const
{
    auto& host = const_cast<QuillotoneAudioProcessor&> (processor).getSynthHost();
    const bool loaded = host.isReady();
    const int kind = processor.getRequestedInstrumentKind();
    // The prefix holds non-ASCII bytes, so it goes through fromUTF8; a plain char literal given to
    // juce::String is expected to be ASCII.
    const auto check = juce::String::fromUTF8 ("\xe2\x9c\x93 ");
    MenuEntries m;
    const std::pair<int, const char*> builtIns[] = {{50, "Quillotone Synth"}, {51, "Quillotone Sampler"}, {52, "Quillotone SF Loader"}};
    for (const auto& [id, name] : builtIns)
    {
        // Menu ids 50, 51 and 52 become the instrument kinds 1, 2 and 3.
        const int itsKind = id - 49;
        // A ready hosted plug-in sounds in place of the built-in synth, so the synth's row carries
        // no mark then, even if its kind is still the requested one.
        const bool active = kind == itsKind && (itsKind != quillotone::instrumentKindSynth || !loaded);
        m.push_back (item (id, (active ? check : juce::String()) + name));
    }
    m.push_back (separator());
    m.push_back (item (1, "Browse for VST3..."));
    // The hook may be unset, which counts as an empty list: the heading is left out and the scan
    // row reads as for a first scan.
    const auto found = detectedSynths ? detectedSynths() : DetectedSynths{};
    if (!found.entries.empty())
    {
        m.push_back (separator());
        m.push_back (header ("Detected Synths"));
        for (size_t i = 0; i < found.entries.size(); ++i)
            m.push_back (item (100 + (int) i, found.entries[i].first));
    }
    m.push_back (separator());
    m.push_back (item (3, found.deepScanDone ? "Re-scan for all VSTs..." : "Scan for all VSTs..."));
    if (loaded)
    {
        m.push_back (separator());
        m.push_back (item (2, "Unload: " + host.getDescription().name));
    }
    return m;
}

// Tries the cheapest source first: results already in memory, then the cached list, and only when
// both fail a quick scan through the hosted panel.
void QuillotoneAudioProcessorEditor::ensureSynthList()
{
    auto* scanner = processor.getPluginScanner();
    if (!scanner->hasResults() && !scanner->loadCachedList())
        hostedPanel.startQuickScan (false);
}

void QuillotoneAudioProcessorEditor::showSynthPicker()
{
    // The menu is built once from the list as it stands, so the list is filled or loaded before
    // that.
    ensureSynthList();
    // Under the panel's synth button.
    auto menu = pluginoptions::toPopupMenu (buildSynthPickerMenu());
    // The menu's target area is in screen coordinates, hence the conversion from the panel's own.
    const auto button = hostedPanel.localAreaToGlobal (hostedPanel.getSynthButtonArea());
    // The menu returns at once and answers later, when the editor may already be deleted. The
    // SafePointer is null in that case, and id 0 means nothing was chosen.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (button).withParentComponent (nullptr),
                        [safe = juce::Component::SafePointer<QuillotoneAudioProcessorEditor> (this)] (int id)
                        {
                            if (safe != nullptr && id != 0)
                                safe->handleSynthPickerResult (id);
                        });
}

void QuillotoneAudioProcessorEditor::handleSynthPickerResult (int id)
{
    auto& host = processor.getSynthHost();
    // The plug-in's editor goes before the plug-in itself, because JUCE requires an editor to be
    // deleted before the processor it belongs to.
    const auto unload = [this, &host]
    {
        hostedPanel.clearPluginEditor();
        host.unloadPlugin();
    };
    switch (id)
    {
        case 50:
            // Unloading comes first: setActiveTab puts a ready hosted plug-in ahead of a chosen
            // page and would clear pageChosen again.
            unload();
            processor.setRequestedInstrumentKind (quillotone::instrumentKindSynth);
            processor.clearParamMappings();
            paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
            builtInShell.pageChosen = true;
            builtInShell.showPage (BuiltInSynthShell::synthPage);
            rehomeSynthControls();
            setActiveTab (synthViewTab);
            return;
        case 51:
            unload();
            processor.setRequestedInstrumentKind (quillotone::instrumentKindSampler);
            paramStrip.refreshParamNames ([this] (int slot) { return processor.getMappedParameterName (slot); });
            // Set before setActiveTab, which reads the flag to decide that the shell's current
            // page is shown rather than the hosted panel.
            builtInShell.pageChosen = true;
            builtInShell.showPage (BuiltInSynthShell::samplerPage);
            builtInShell.setBounds (hostedPanel.getBounds());
            rehomeSynthControls();
            hostedPanel.setVisible (false);
            paramStrip.setVisible (false);
            // While the synth view shows, the tab carries the name of the view a click leads to.
            synthTab.setLabel ("Piano Roll");
            setActiveTab (synthViewTab);
            return;
        case 52:
        case 53:
            selectBuiltInInstrument (id == 52 ? BuiltInSynthShell::soundFontPage : BuiltInSynthShell::kitPage, true);
            setActiveTab (synthViewTab);
            return;
        case 1:
            chooseHostedSynthFile();
            return;
        // Leaves the requested instrument kind and the active tab as they are.
        case 2:
            unload();
            updateSynthTabLabel ("Synth");
            repaint();
            return;
        case 3:
            if (startDeepScan)
                startDeepScan();
            return;
        default:
            break;
    }
    // Keeps the subtraction below from going negative: id 99 would turn into a huge unsigned
    // index.
    if (id < 100)
        return;
    // The list is asked for again, since it may have changed while the menu was open. Id 102 means
    // index 2 and so needs at least three entries; an index past the end or an empty second value
    // loads nothing.
    const auto found = detectedSynths ? detectedSynths() : DetectedSynths{};
    const auto index = (size_t) (id - 100);
    if (index >= found.entries.size() || found.entries[index].second.isEmpty())
        return;
    startHostedLoad (found.entries[index].second, false, true);
}

// Sizes the window around the docked plug-in editor. With no plug-in editor, or a floating one, it
// falls back to 1400 by 850 clamped to the display; in full screen it changes nothing.
void QuillotoneAudioProcessorEditor::fitWindowToHostedPlugin()
{
    if (fullscreenOn)
        return;
    auto* pluginEditor = hostedPanel.getPluginEditor();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (getScreenBounds().getCentre());
    if (pluginEditor == nullptr || hostedPanel.isFloating())
    {
        pendingResize = false;
        setSize (1400, 850);
        clampWindowToDisplay();
        return;
    }
    quillotone::HostedFitInput in;
    in.editorW = getWidth();
    in.editorH = getHeight();
    in.panelW = hostedPanel.getWidth();
    in.panelH = hostedPanel.getHeight();
    in.pluginW = pluginEditor->getWidth();
    in.pluginH = pluginEditor->getHeight();
    // The hook's scale wins, then that of the display under the window's centre, then 1.0 when no
    // display is found.
    in.displayScale = displayScaleForFit ? displayScaleForFit() : display != nullptr ? display->scale : 1.0;
    in.uiScale = uiScaleFactor (AppSettings::instance());
    in.headerRowHeight = headerRowHeight();
    if (display != nullptr)
    {
        in.userAreaW = display->userArea.getWidth();
        in.userAreaH = display->userArea.getHeight();
    }
    const auto wanted = quillotone::fitWindowToHostedEditor (in);
    // An empty result means there is no size to apply, so the window and its limits stay
    // untouched.
    if (wanted.isEmpty())
        return;
    // The limits make room for the wanted size (a wide plug-in may want more than the displays).
    updateResizeLimits (wanted.getWidth(), wanted.getHeight());
    pendingSize = {wanted.getWidth(), wanted.getHeight()};
    // setSize lays out the children only when the size really changes, so an unchanged size needs
    // the direct call to resized.
    if (wanted.getWidth() != getWidth() || wanted.getHeight() != getHeight())
        setSize (wanted.getWidth(), wanted.getHeight());
    else
        resized();
    if (!fullscreenOn)
    {
        const auto* limits = getConstrainer();
        // Clamps the size the window has now, which need not be the wanted one, and keeps to the
        // constrainer's minimum, or 320 by 240 without a constrainer.
        setSizeClampedToDisplay (*this, getWidth(), getHeight(), limits != nullptr ? limits->getMinimumWidth() : 320,
                                 limits != nullptr ? limits->getMinimumHeight() : 240, 8);
    }
}

int QuillotoneAudioProcessorEditor::getMaxPolyphony()
{
    return polyphonyCache.get (processor.getLiveSequence());
}

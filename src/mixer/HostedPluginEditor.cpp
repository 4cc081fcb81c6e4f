/*
 * Runs a panel that shows a synth browser, a loading face, or a face for a docked or floating
 * plug-in editor. Entries come from the scanner; refreshSynthBrowser sorts and filters them into
 * four columns, and a chosen row leaves through the onPick and onPluginFileChosen callbacks.
 * updateBrowserVisibility works out from pluginEditor, loading and floating whether the browser
 * shows, so code that changes one of them has to call it afterwards. Scan, dialog and menu answers
 * arrive later and reach the panel through a SafePointer, which is null once the panel is gone.
 * The top strip's buttons are not child components: painting and mouseUp share the same area
 * functions.
 */
#include "mixer/HostedPluginEditor.h"

#include <cmath>

#include "dialogs/ConfirmDialog.h"
#include "dialogs/MpeGuideDialog.h"
#include "mixer/PluginWindowHooks.h"
#include "settings/AppSettings.h"
#include "ui/PlatformWindowing.h"
#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "ui/UiScale.h"
#include "settings/ThemeColours.h"

#include <algorithm>

using quillotone::PluginScanner;

namespace
{
    // One row of fixed looks per browser column. The constructor reads this table with the
    // column's index, so it needs at least as many rows as columns has elements, in the same
    // order.
    struct ColumnSetup
    {
        const char* title;
        const char* subtitle;
        juce::uint32 accent;
        // Unscaled values: they go to the list as they are, without currentUiScaleFactor.
        float rowHeight, nameFontSize;
    };
    // Left to right: tiers 0, 1, 3 and 2.
    constexpr ColumnSetup columnSetups[] = {
        {"MPE COMPATIBLE", "", 0xFF22C55Eu, 44.0f, 20.0f},
        {"BASIC MIDI ONLY", "", 0xFFF59E0Bu, 40.0f, 18.0f},
        {"UNKNOWN", "WARNING: loading an unknown synth could crash your DAW", 0xFF64748Bu, 34.0f, 15.0f},
        {"NOT COMPATIBLE / EFFECTS", "", 0xFFEF4444u, 34.0f, 15.0f},
    };

    // Plain substring search on a lower-cased copy, so "MPE Ready" and "mpe ready" count alike.
    // refreshSynthBrowser uses the answer to put such synths ahead of the rest of tier 0.
    bool saysReady (const juce::String& guideText)
    {
        const auto t = guideText.toLowerCase();
        return t.contains ("ready") || t.contains ("out of the box") || t.contains ("mpe presets");
    }
} // namespace

// The button's own colour argument is ignored, so setting a colour on a button with this look
// changes nothing here. Pressed wins over hovered for the fill, while the outline reacts to hover
// alone.
void HostedPluginEditor::BevelLF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool hovered, bool down)
{
    // Inset by 1.5 on each side so that the 0.8 wide outline, which is centred on the path, stays
    // inside the button's bounds and is not clipped.
    const auto box = juce::Rectangle<float> (1.5f, 1.5f, (float) b.getWidth() - 3.0f, (float) b.getHeight() - 3.0f);
    const auto shape = chamferedPanelPath (box, 4.0f, 6.0f);
    const auto top = juce::Colour (down ? 0xF0040810u : hovered ? 0xE8141C28u : 0xE0101820u);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, box.getY(), juce::Colour (0xF0040810u), 0.0f, box.getBottom(), false));
    g.fillPath (shape);
    g.setColour (juce::Colour (0x15FFFFFFu));
    // A one pixel, nearly transparent white line along the top edge gives the raised look. It
    // starts at 5 and ends 6 short of the right side, clear of the cut corners.
    g.fillRect (5.0f, 1.5f, (float) b.getWidth() - 11.0f, 1.0f);
    g.setColour (hovered ? juce::Colour (PianoColors::accent()).withAlpha ((juce::uint8) 0xCC) : juce::Colour (0xFF475569u));
    g.strokePath (shape, juce::PathStrokeType (0.8f));
}

void HostedPluginEditor::BevelLF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool hovered, bool)
{
    g.setFont (sairaSemiBoldFont (10.5f));
    g.setColour (hovered ? juce::Colours::white : juce::Colour (0xFFE2E8F0u));
    // The last argument turns the ellipsis off, so a caption that is too long is cut off without
    // dots.
    g.drawText (b.getButtonText().toUpperCase(), b.getLocalBounds().reduced (1), juce::Justification::centred, false);
}

void HostedPluginEditor::GearBtnLF::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool hovered, bool)
{
    drawGearGlyph (g, b.getLocalBounds().toFloat(), hovered ? juce::Colours::white : juce::Colour (0xFFCBD5E1u));
}

// Children are added hidden, and updateBrowserVisibility at the end decides what shows. The order
// matters: refreshSynthBrowser writes to columns[0] to columns[3], so it may run only after the
// loop has filled them. No scanner is set yet, so this first refresh lists just the built-in rows.
HostedPluginEditor::HostedPluginEditor()
{
    // An opaque component promises to cover its whole area, which is why both branches of paint
    // begin by filling everything.
    setOpaque (true);
    searchBox.setTextToShowWhenEmpty ("Search plugins...", juce::Colour (0xFF64748Bu));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF070B12u));
    searchBox.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFE2E8F0u));
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF1F2937u));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xB222C55Eu));
    searchBox.setFont (juraMediumFont (12.0f));
    searchBox.onTextChange = [this] { refreshSynthBrowser(); };
    searchBox.onEscapeKey = [this]
    {
        searchBox.clear();
        searchBox.repaint();
        // TextEditor::clear sends no change callback, so onTextChange does not run here and the
        // lists would stay filtered without this call.
        refreshSynthBrowser();
    };
    // Added without being made visible, as are the buttons and columns below; they appear together
    // through updateBrowserVisibility.
    addChildComponent (searchBox);
    quickScanButton.setLookAndFeel (&quickScanLook);
    deepScanButton.setLookAndFeel (&deepScanLook);
    quickScanButton.onClick = [this] { startQuickScan (true); };
    deepScanButton.onClick = [this] { confirmDeepScan(); };
    scanPathsButton.setLookAndFeel (&gearLook);
    scanPathsButton.setTooltip ("Settings - manage VST scan paths");
    scanPathsButton.onClick = [this]
    {
        if (onOpenScanSettings)
            onOpenScanSettings();
    };
    helpButton.setLookAndFeel (&helpLook);
    helpButton.setTooltip ("Synth Browser Help");
    helpButton.onClick = [this]
    {
        if (onShowBrowserHelp)
            onShowBrowserHelp();
    };
    browseButton.setLookAndFeel (&helpLook);
    browseButton.onClick = [this]
    {
        if (onBrowse)
            onBrowse();
    };
    addChildComponent (scanPathsButton);
    addChildComponent (quickScanButton);
    addChildComponent (deepScanButton);
    addChildComponent (helpButton);
    addChildComponent (browseButton);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        auto column = std::make_unique<quillotone::TierPanel>();
        const auto& setup = columnSetups[i];
        column->title = setup.title;
        column->subtitle = setup.subtitle;
        column->accentColour = juce::Colour (setup.accent);
        column->list.accentColour = column->accentColour;
        column->list.rowHeight = setup.rowHeight;
        column->list.nameFontSize = setup.nameFontSize;
        column->list.onSelect = [this] (const juce::File& file) { rowChosen (file); };
        column->list.onHelp = [this] (const juce::String& name, const juce::String& text) { showGuide (name, text); };
        column->list.onRightClick = [this] (const PluginScanner::PluginEntry& entry) { showColumnMenu (entry); };
        addChildComponent (*column);
        columns[i] = std::move (column);
    }
    updateBrowserVisibility();
    refreshSynthBrowser();
    // 33 ms between ticks, or about 30 ticks a second.
    startTimer (33);
}

// Takes things down in an order that keeps late calls out: first the timer and the scanner's
// listener, then the windows and the editor, and last the looks. clearPluginEditor still runs
// updateBrowserVisibility, so the members that uses must be intact at this point.
HostedPluginEditor::~HostedPluginEditor()
{
    stopTimer();
    // Nothing may call back into the panel once it is gone.
    if (scanner != nullptr)
        scanner->setListListener ({});
    // updateBrowserVisibility calls showBrowser only when browserShown goes from false to true.
    // Setting it beforehand keeps the teardown from loading a list or starting a scan.
    browserShown = true; // no show rule while going
    destroyFloatWindow();
    clearPluginEditor();
    // The buttons hold pointers to look objects that are members of this panel. JUCE expects a
    // look to be detached before it is destroyed.
    for (auto* b : {&quickScanButton, &deepScanButton, &helpButton, &browseButton, &scanPathsButton})
        b->setLookAndFeel (nullptr);
}

// 32 pixels at scale 1 and 48 at scale 1.5. The strip, its buttons and the browser's offset all
// derive from this height.
int HostedPluginEditor::scaledStripHeight() { return juce::roundToInt (32.0f * currentUiScaleFactor()); }
int HostedPluginEditor::scaledSidePanelWidth() { return juce::roundToInt (220.0f * currentUiScaleFactor()); }

int HostedPluginEditor::stripHeight()
{
    return scaledStripHeight();
}

// Right-hand anchor of the strip's buttons; the other two areas are chained leftwards from it. In
// a panel 800 wide at scale 1 this gives x 652, y 5, width 140, height 22, then the gear at x 624
// with width 22, then the built-in button at x 522 with width 96. The areas never overlap, so
// mouseUp may test them in any order.
juce::Rectangle<int> HostedPluginEditor::getSynthButtonArea() const
{
    const float s = currentUiScaleFactor();
    return {getWidth() - (int) (140.0f * s) - 8, 5, (int) (140.0f * s), stripHeight() - 10};
}

juce::Rectangle<int> HostedPluginEditor::getGearButtonArea() const
{
    const auto synth = getSynthButtonArea();
    return {synth.getX() - synth.getHeight() - 6, synth.getY(), synth.getHeight(), synth.getHeight()};
}

juce::Rectangle<int> HostedPluginEditor::getBuiltInButtonArea() const
{
    const float s = currentUiScaleFactor();
    const auto gear = getGearButtonArea();
    const int w = (int) (96.0f * s);
    return {gear.getX() - w - 6, gear.getY(), w, gear.getHeight()};
}

// Keeps the hooks on the one native window that matters now: the floating window's while floating,
// otherwise the editor's own, and none without an editor. It can be called repeatedly, since an
// unchanged window returns early, and the old window is released before the new one is hooked.
void HostedPluginEditor::registerHookedWindow()
{
    auto* window = pluginEditor == nullptr ? nullptr
                   : floating && floatWindow != nullptr ? PlatformWindowing::get().nativeWindowOf (*floatWindow)
                                                        : PlatformWindowing::get().nativeWindowOf (*pluginEditor);
    if (window == hookedWindow)
        return;
    releaseHookedWindow();
    hookedWindow = window;
    installPluginWindowHooks (hookedWindow);
}

void HostedPluginEditor::releaseHookedWindow()
{
    removePluginWindowHooks (hookedWindow);
    hookedWindow = nullptr;
}

void HostedPluginEditor::setScanner (PluginScanner* scannerToUse)
{
    scanner = scannerToUse;
    refreshSynthBrowser();
}

// The file stays default-constructed, and that empty file is how rowChosen and showColumnMenu
// recognise the built-in synth.
PluginScanner::PluginEntry HostedPluginEditor::builtInSynthRow()
{
    PluginScanner::PluginEntry e;
    e.name = "Quillotone Synth";
    e.tier = 0;
    e.guideText = "MPE ready out of the box";
    return e;
}

PluginScanner::PluginEntry HostedPluginEditor::builtInSamplerRow()
{
    // No plug-in file: the sentinel's name is what a click on the row is known by.
    PluginScanner::PluginEntry e;
    e.name = "Quillotone Sampler";
    e.file = juce::File ("/" + juce::String (samplerSentinel));
    e.tier = 0;
    e.guideText = "MPE ready out of the box";
    return e;
}

// Compares the file name alone, without its folder, in the same way as rowChosen does. Both must
// agree with the path made in builtInSamplerRow.
bool HostedPluginEditor::isSamplerRow (const PluginScanner::PluginEntry& e) { return e.file.getFileName() == samplerSentinel; }

// Trims and lower-cases the filter, then keeps the rows whose name contains it, in their old
// order. The filter " Pad " becomes "pad" and keeps "SoftPad"; a filter of blanks alone returns
// the rows unchanged.
PluginScanner::Entries HostedPluginEditor::filterEntriesByName (const juce::String& filter, const PluginScanner::Entries& rows)
{
    const auto key = filter.trim().toLowerCase();
    if (key.isEmpty())
        return rows;
    PluginScanner::Entries out;
    for (const auto& e : rows)
        if (e.name.toLowerCase().contains (key))
            out.add (e);
    return out;
}

// Rebuilds the four lists from scratch; it runs on each change of the search text as well as after
// scans and menu choices. Only tier 0 is regrouped and sorted here, while the other tiers keep the
// scanner's order. With no scanner the tiers stay empty and the two built-in rows remain.
void HostedPluginEditor::refreshSynthBrowser()
{
    PluginScanner::Entries tier0, tier1, tier2, tier3;
    if (scanner != nullptr)
    {
        tier0 = scanner->getEntriesForTier (0);
        tier1 = scanner->getEntriesForTier (1);
        tier2 = scanner->getEntriesForTier (2);
        tier3 = scanner->getEntriesForTier (3);
    }
    // The built-in synth and sampler rows first, then the synths whose text says MPE works at once,
    // then the rest.
    auto builtIn = builtInSynthRow();
    PluginScanner::Entries ready, other;
    for (const auto& e : tier0)
    {
        // A tier 0 entry with this name replaces the default built-in row instead of being listed
        // beside it, so the built-in synth does not appear twice.
        if (e.name.contains ("Quillotone"))
            builtIn = e;
        else
            (saysReady (e.guideText) ? ready : other).add (e);
    }
    const auto byName = [] (const PluginScanner::PluginEntry& a, const PluginScanner::PluginEntry& b)
    { return a.name.compareIgnoreCase (b.name) < 0; };
    // Sorting ignores case, and the stable sort leaves entries whose names differ only in case in
    // the order the scanner gave.
    std::stable_sort (ready.begin(), ready.end(), byName);
    std::stable_sort (other.begin(), other.end(), byName);
    PluginScanner::Entries first;
    first.add (builtIn);
    first.add (builtInSamplerRow());
    first.addArray (ready);
    first.addArray (other);

    const auto filter = searchBox.getText();
    // The filter is applied last, so the built-in rows are hidden too when their names do not
    // match.
    columns[0]->setEntries (filterEntriesByName (filter, first));
    columns[1]->setEntries (filterEntriesByName (filter, tier1));
    // Tiers 3 and 2 are swapped on purpose: the third column is the unknown one and the fourth
    // holds incompatible plug-ins and effects, as in columnSetups.
    columns[2]->setEntries (filterEntriesByName (filter, tier3));
    columns[3]->setEntries (filterEntriesByName (filter, tier2));
    layoutBrowser();
    repaint();
}

void HostedPluginEditor::showBrowser()
{
    // The tests run from cheap to costly: results already held, then the cached list, and only
    // when both fail a scan. The refresh before the scan puts the built-in rows on screen while it
    // runs.
    if (scanner != nullptr && !scanner->hasResults() && !scanner->loadCachedList())
    {
        refreshSynthBrowser();
        startQuickScan (false);
        return;
    }
    refreshSynthBrowser();
}

// Checks both its own flag and the scanner's, because a quick scan can also be running that this
// panel did not start. Nothing is queued: a call during a scan is dropped.
void HostedPluginEditor::startQuickScan (bool forced)
{
    if (scanner == nullptr || quickScanRunning || scanner->isQuickScanRunning())
        return;
    // Flag, caption and button state change before the scanner is called, so a finish callback
    // that came at once would still leave the button restored.
    quickScanRunning = true;
    quickScanButton.setButtonText ("Scanning...");
    quickScanButton.setEnabled (false);
    repaint();
    scanner->startQuickScan (forced,
                             [safe = juce::Component::SafePointer<HostedPluginEditor> (this)]
                             {
                                 if (safe != nullptr)
                                     safe->onQuickScanFinished();
                             });
}

void HostedPluginEditor::onQuickScanFinished()
{
    quickScanRunning = false;
    quickScanButton.setButtonText ("Quick Scan");
    // The two scans end independently, so each finish handler looks at the other's flag before it
    // enables the quick scan button again.
    quickScanButton.setEnabled (!deepScanRunning);
    refreshSynthBrowser();
}

void HostedPluginEditor::confirmDeepScan()
{
    if (scanner == nullptr || deepScanRunning)
        return;
    // A plug-in's native window lies above anything JUCE draws in the same window and would cover
    // the dialog. onDeepScanConfirmed undoes this through showAfterModal for either answer.
    hideForModal();
    confirmSlot = std::make_unique<ConfirmDialog> (
        "Deep Scan?", "Searches every VST3 directory for installed plugins. On a large collection this can take a few minutes.",
        "Scan", false, "Cancel");
    confirmSlot->onResult = [safe = juce::Component::SafePointer<HostedPluginEditor> (this)] (bool ok)
    {
        if (safe != nullptr)
            safe->onDeepScanConfirmed (ok);
    };
    addAndMakeVisible (*confirmSlot);
    confirmSlot->setBounds (getLocalBounds());
    confirmSlot->toFront (true);
}

// Takes the dialog down and brings the editor back for both answers, then starts the scan if the
// answer was yes. The scanner and the flag are tested again, since either may have changed while
// the question was open.
void HostedPluginEditor::onDeepScanConfirmed (bool ok)
{
    if (confirmSlot != nullptr)
    {
        removeChildComponent (confirmSlot.get());
        // The answer comes from inside the dialog's own handler: it goes afterwards.
        juce::MessageManager::callAsync ([dialog = std::shared_ptr<ConfirmDialog> (confirmSlot.release())] {});
    }
    showAfterModal();
    if (!ok || scanner == nullptr || deepScanRunning)
        return;
    deepScanRunning = true;
    deepScanButton.setButtonText ("Scanning...");
    quickScanButton.setEnabled (false);
    deepScanButton.setEnabled (false);
    repaint();
    scanner->startDeepScan (
        [safe = juce::Component::SafePointer<HostedPluginEditor> (this)]
        {
            if (safe != nullptr)
                safe->onDeepScanFinished();
        });
}

void HostedPluginEditor::onDeepScanFinished()
{
    deepScanRunning = false;
    deepScanButton.setButtonText ("Deep Scan");
    deepScanButton.setEnabled (true);
    quickScanButton.setEnabled (!quickScanRunning);
    refreshSynthBrowser();
}

void HostedPluginEditor::setBrowserCompact (bool compact)
{
    if (browserCompact == compact)
        return;
    browserCompact = compact;
    resized();
    repaint();
}

// The order of the tests decides the meaning of a file: an empty one is the built-in synth, the
// sentinel's name is the sampler, and the rest are plug-ins. The existence test comes last because
// the built-in rows name no real file; a plug-in deleted since the scan is ignored.
void HostedPluginEditor::rowChosen (const juce::File& file)
{
    if (file == juce::File())
    {
        if (onPickBuiltInSynth)
            onPickBuiltInSynth();
        return;
    }
    if (file.getFileName() == samplerSentinel) // the sampler row's file names no plug-in
    {
        if (onPickBuiltInSampler)
            onPickBuiltInSampler();
        return;
    }
    if (file.exists() && onPluginFileChosen)
        onPluginFileChosen (file);
}

// Shows one guide at a time: an open one is taken out of the panel, then destroyed when the slot
// is assigned.
void HostedPluginEditor::showGuide (const juce::String& name, const juce::String& text)
{
    if (guideSlot != nullptr)
        removeChildComponent (guideSlot.get());
    guideSlot = std::make_unique<MpeGuideDialog> (name, text);
    guideSlot->onClose = [safe = juce::Component::SafePointer<HostedPluginEditor> (this)]
    {
        if (safe == nullptr || safe->guideSlot == nullptr)
            return;
        safe->removeChildComponent (safe->guideSlot.get());
        // This lambda is a member of the dialog being closed. Destroying the dialog here would
        // destroy the running lambda with it, so the deletion waits for a later message.
        juce::MessageManager::callAsync ([dialog = std::shared_ptr<MpeGuideDialog> (safe->guideSlot.release())] {});
    };
    addAndMakeVisible (*guideSlot);
    guideSlot->setBounds (getLocalBounds());
    guideSlot->toFront (true);
    // Keyboard focus can be taken only by a component that is on screen.
    if (isShowing())
        guideSlot->grabKeyboardFocus();
}

// choice is the stored override, or -1 for none. With 0 the first item is ticked and disabled
// while the other two can be picked; with -1 both moves can be picked, nothing is ticked, and the
// rating item is disabled because there is no override to remove.
juce::PopupMenu HostedPluginEditor::buildColumnMenu (int choice)
{
    juce::PopupMenu menu;
    menu.addItem (moveToMpeId, "Move to MPE COMPATIBLE", choice != 0, choice == 0);
    menu.addItem (moveToBasicId, "Move to BASIC MIDI ONLY", choice != 1, choice == 1);
    menu.addSeparator();
    menu.addItem (useRatingId, "Use the database's rating", choice >= 0, false);
    return menu;
}

void HostedPluginEditor::showColumnMenu (const PluginScanner::PluginEntry& entry)
{
    if (scanner == nullptr || entry.file == juce::File() || isSamplerRow (entry))
        return; // the built-in synth and sampler stay where they are
    // Overrides are stored under the lower-cased, trimmed name, so "My Synth " is found as "my
    // synth". handleColumnMenuResult must build its key the same way, or a stored choice would not
    // be found again.
    const auto key = entry.name.toLowerCase().trim();
    const auto& overrides = AppSettings::instance().synthTierOverrides;
    const auto it = overrides.find (key);
    const int choice = it == overrides.end() ? -1 : it->second;
    // The name is copied into the callback, because the menu answers after this method has
    // returned and entry may be gone by then.
    auto onResult = [safe = juce::Component::SafePointer<HostedPluginEditor> (this), name = entry.name] (int result)
    {
        if (safe != nullptr)
            safe->handleColumnMenuResult (name, result);
    };
    auto menu = buildColumnMenu (choice);
    // When showMenu is set it takes over the display: it gets the finished menu and the result
    // callback, and no popup is opened here.
    if (showMenu)
    {
        showMenu (menu, std::move (onResult));
        return;
    }
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), std::move (onResult));
}

// A result of 0 means the menu was dismissed. Otherwise the override is written or erased, saved,
// passed to the scanner and applied there, in that order, and only then are the lists read again,
// so the synth turns up in its new column at once.
void HostedPluginEditor::handleColumnMenuResult (const juce::String& synthName, int result)
{
    if (scanner == nullptr || result == 0)
        return;
    const auto key = synthName.toLowerCase().trim();
    if (key.isNotEmpty())
    {
        auto& settings = AppSettings::instance();
        if (result == moveToMpeId)
            settings.synthTierOverrides[key] = 0;
        else if (result == moveToBasicId)
            settings.synthTierOverrides[key] = 1;
        else if (result == useRatingId)
            settings.synthTierOverrides.erase (key);
        else
            return;
        settings.save();
        scanner->setColumnOverrides (settings.synthTierOverrides);
        scanner->reapplyGuides();
    }
    refreshSynthBrowser();
}

// Pure arithmetic with no access to the panel. For 1200 by 900 at scale 1 the width is min(1040,
// 1168) = 1040 and x is 80. avail is 884 and the card 820, so the 64 left over give 2 * 64 / 5 =
// 25, plus 8, for a top of 33. The button row is then at 87, or 39 when compact, the lists start
// at 123 and bottom is 853.
HostedPluginEditor::BrowserLayout HostedPluginEditor::computeBrowserLayout (int w, int h, float s, bool compact)
{
    BrowserLayout l;
    l.width = juce::jmin ((int) (1040.0f * s), w - (int) (32.0f * s));
    l.x = (w - l.width) / 2;
    const int avail = h - (int) (16.0f * s);
    const int card = juce::jmin ((int) (820.0f * s), avail);
    // Two fifths of the spare height go above the card, so it sits slightly higher than the
    // middle. A panel too low for the full card has nothing to spare and keeps just the 8 unit
    // margin.
    l.top = juce::jmax (0, 2 * (avail - card) / 5) + (int) (8.0f * s);
    l.buttonRowY = l.top + (int) ((compact ? 6.0f : 54.0f) * s);
    l.listTop = l.buttonRowY + (int) (36.0f * s);
    l.bottom = l.top + card;
    return l;
}

// The height is reduced by the strip before the layout is computed, and the vertical positions are
// moved down by the strip afterwards. Both steps are needed for the card to fit and stay centred
// in the area below the strip.
HostedPluginEditor::BrowserLayout HostedPluginEditor::getBrowserLayout() const
{
    // Below the top strip.
    auto l = computeBrowserLayout (getWidth(), getHeight() - stripHeight(), currentUiScaleFactor(), browserCompact);
    l.top += stripHeight();
    l.buttonRowY += stripHeight();
    l.listTop += stripHeight();
    l.bottom += stripHeight();
    return l;
}

// Places the controls in one row and the columns in a two by two grid. Leaves early while the
// panel has no usable size, as during construction; resized calls it again later.
void HostedPluginEditor::layoutBrowser()
{
    if (getWidth() <= 0 || getHeight() <= stripHeight())
        return;
    const float s = currentUiScaleFactor();
    const auto l = getBrowserLayout();
    if (l.width <= 0)
        return;
    const int gap = (int) (10.0f * s), h = (int) (26.0f * s), y = l.buttonRowY;
    quickScanButton.setBounds (l.x, y, (int) (82.0f * s), h);
    deepScanButton.setBounds (l.x + (int) (86.0f * s), y, (int) (82.0f * s), h);
    helpButton.setBounds (l.x + (int) (172.0f * s), y, h, h);
    browseButton.setBounds (l.x + l.width - (int) (134.0f * s), y, (int) (100.0f * s), h);
    scanPathsButton.setBounds (l.x + l.width - (int) (30.0f * s), y, (int) (30.0f * s), h);
    const int searchX = helpButton.getRight() + gap;
    // The search box takes what is left between the help and browse buttons. At scale 1 with a
    // width of 1040 that is 906 - 10 - 208 = 688; it never shrinks below 90 scaled pixels.
    searchBox.setBounds (searchX, y, juce::jmax ((int) (90.0f * s), browseButton.getX() - gap - searchX), h);
    // Centres the text vertically by hand: a font 15 pixels high in a box of 26 gets a top indent
    // of (26 - 15) / 2 = 5.
    searchBox.setIndents ((int) (8.0f * s), juce::jmax (0, (h - (int) std::ceil (searchBox.getFont().getHeight())) / 2));
    const int listHeight = juce::jmax (0, l.bottom - l.listTop);
    // The upper pair gets 55 percent of the height and gives up the gap between the rows. With a
    // list height of 730, upper is 401, so the upper columns are 391 high and the lower ones 329.
    // The jmax calls keep heights at 0 or more when the panel is very low.
    const int upper = (int) (0.55 * listHeight);
    const int c = (l.width - gap) / 2;
    columns[0]->setBounds (l.x, l.listTop, c, juce::jmax (0, upper - gap));
    columns[1]->setBounds (l.x + c + gap, l.listTop, c, juce::jmax (0, upper - gap));
    columns[2]->setBounds (l.x, l.listTop + upper, c, listHeight - upper);
    columns[3]->setBounds (l.x + c + gap, l.listTop + upper, c, listHeight - upper);
}

// The one place that decides whether the browser is up. showBrowser, which can start a scan, runs
// only on the change from hidden to shown, and only while the panel itself is visible; a panel
// made visible later is handled by visibilityChanged.
void HostedPluginEditor::updateBrowserVisibility()
{
    const bool show = pluginEditor == nullptr && !loading && !floating;
    for (juce::Component* c : std::initializer_list<juce::Component*> {&searchBox, &quickScanButton, &deepScanButton, &helpButton,
                                                                        &browseButton, &scanPathsButton})
        c->setVisible (show);
    for (auto& column : columns)
        column->setVisible (show);
    const bool appeared = show && !browserShown;
    browserShown = show;
    if (appeared && isVisible())
        showBrowser();
}

void HostedPluginEditor::visibilityChanged()
{
    if (isVisible())
        placePluginEditor();
    if (!hiddenForModal && !floating)
        syncNativeChildVisibility();
    followEmbeddedVisibility();
    // browserShown may have become true while the panel was hidden, when updateBrowserVisibility
    // held back. The list is loaded now, on the panel's first appearance.
    if (isVisible() && browserShown && pluginEditor == nullptr && !floating)
        showBrowser();
}

void HostedPluginEditor::setChromeVisible (bool visible)
{
    if (chromeVisible == visible)
        return;
    chromeVisible = visible;
    repaint();
}

void HostedPluginEditor::setStripFlag (bool on)
{
    if (stripFlag == on)
        return;
    stripFlag = on;
    // The listener is told after the field has changed, and not at all when the value stays the
    // same, so a listener that sets the same value again cannot loop.
    if (onStripFlag)
        onStripFlag (on);
    resized();
    repaint();
}

// Takes ownership of the editor. The previous one is cleared first, and the per-editor layout
// flags are reset so that the new editor does not inherit a position or fit. A null editor is
// accepted: the name is still set, and the browser comes back.
void HostedPluginEditor::setPluginEditor (std::unique_ptr<juce::AudioProcessorEditor> editor, const juce::String& name)
{
    clearPluginEditor();
    pluginEditor = std::move (editor);
    pluginName = name;
    loading = false;
    chromeVisible = true;
    if (pluginEditor != nullptr)
    {
        pluginEditor->addComponentListener (this);
        nativeChild = false;
        layoutInitialised = userMoved = fixedByProbe = false;
        // A resizable editor fits from the size the plug-in last gave itself, when one was kept.
        naturalSize = {pluginEditor->getWidth(), pluginEditor->getHeight()};
        if (editorIsResizable())
            if (auto* state = getPluginWindowState (AppSettings::instance(), name, false).getDynamicObject())
            {
                const int w = state->getProperty ("w"), h = state->getProperty ("h");
                if (w >= 1 && h >= 1)
                    naturalSize = {w, h};
            }
        fitPending = true;
        if (usesNativeWindowHosting())
            attachAsNativeChild();
        else
        {
            addAndMakeVisible (*pluginEditor);
            // addAndMakeVisible has just shown the editor, so one that arrives while a modal is
            // open is hidden again here. showAfterModal brings it back.
            pluginEditor->setVisible (!hiddenForModal);
            placeDockedEditor();
            // The true argument also delivers events from the editor's nested children. That is
            // why mouseUp first checks eventComponent and ignores what did not happen on the panel
            // itself.
            pluginEditor->addMouseListener (this, true);
            registerHookedWindow();
            followEmbeddedVisibility();
        }
        resized();
    }
    updateBrowserVisibility();
    repaint();
}

void HostedPluginEditor::clearPluginEditor()
{
    ++editorRequest;
    awaitingEditor = false;
    // The hooks come off first, because hookedWindow refers to the native window of the editor or
    // of the floating window, which must not go away while still hooked.
    releaseHookedWindow();
    dropFloatEditor();
    draggingEditor = resizingWindow = false;
    updateBrowserVisibility();
}

// The flag is set even with no editor to hide, so an editor that arrives during the modal sees it.
// A native child is hidden through the platform layer, while an embedded editor uses ordinary
// component visibility.
void HostedPluginEditor::hideForModal()
{
    hiddenForModal = true;
    // The floating window is left as it is.
    if (pluginEditor == nullptr || floating)
        return;
    if (nativeChild)
        PlatformWindowing::get().showNativeChild (*pluginEditor, false);
    else
    {
        pluginEditor->setVisible (false);
        followEmbeddedVisibility();
    }
}

void HostedPluginEditor::showAfterModal()
{
    if (!hiddenForModal)
        return;
    hiddenForModal = false;
    if (pluginEditor == nullptr || floating)
        return;
    // Shown only if the panel itself is on screen; a panel that was hidden during the modal must
    // not bring up the native window by itself.
    if (nativeChild)
        PlatformWindowing::get().showNativeChild (*pluginEditor, isShowing());
    else
    {
        pluginEditor->setVisible (true);
        followEmbeddedVisibility();
    }
}

// Compares where the editor should be with where it is and acts only on a difference, so repeated
// calls cost nothing. Only editors of hosted plug-in instances are treated this way; for others,
// setVisible is enough.
void HostedPluginEditor::followEmbeddedVisibility()
{
    // The framework's window for a hosted plug-in maps the plug-in's own X11 window while it lies
    // in a window at all, whatever its visibility: hidden for a modal or with the panel, it leaves
    // the panel, and comes back after.
    if (pluginEditor == nullptr || nativeChild || floating
        || dynamic_cast<juce::AudioPluginInstance*> (&pluginEditor->processor) == nullptr)
        return;
    const bool wanted = isVisible() && !hiddenForModal;
    const bool inPanel = pluginEditor->getParentComponent() == this;
    if (wanted == inPanel)
        return;
    if (wanted)
    {
        addAndMakeVisible (*pluginEditor);
        // The panel may have moved or changed size while the editor was out of it, so its position
        // is worked out afresh.
        placePluginEditor();
    }
    else
        removeChildComponent (pluginEditor.get());
}

void HostedPluginEditor::setLoading (bool on, const juce::String& text)
{
    loading = on;
    loadingText = text;
    updateBrowserVisibility();
    repaint();
}

void HostedPluginEditor::placePluginEditor()
{
    // Floating, the editor lies in the window's content host, which places it.
    if (pluginEditor == nullptr || floating)
        return;
    if (nativeChild)
    {
        placeNativeChild();
        return;
    }
    // The panel moved (say while hidden, or aside for the automation panel) or was re-laid out: the
    // plug-in's own window is carried along explicitly.
    const auto at = getDockedEditorBounds().getPosition();
    pluginEditor->setTopLeftPosition (at);
    takePluginWindowAlong();
    repaint();
}

void HostedPluginEditor::moved()
{
    placePluginEditor();
}

void HostedPluginEditor::resized()
{
    // A new panel size means that the editor has to be fitted again.
    if (pluginEditor != nullptr)
        fitPending = true;
    placePluginEditor();
    layoutBrowser();
    if (confirmSlot != nullptr)
        confirmSlot->setBounds (getLocalBounds());
    if (guideSlot != nullptr)
        guideSlot->setBounds (getLocalBounds());
}

void HostedPluginEditor::paintTopStrip (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    const auto strip = getLocalBounds().removeFromTop (stripHeight());
    g.setColour (juce::Colour (PianoColors::panelShade()));
    g.fillRect (strip);
    g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
    g.fillRect (strip.withTop (strip.getBottom() - 1));
    // The mapping strip above names the synth while it shows.
    if (!stripFlag)
    {
        g.setColour (juce::Colour (PianoColors::textPrimary()));
        g.setFont (sairaBoldFont (15.0f));
        g.drawText (pluginName.isEmpty() ? juce::String ("No plugin loaded") : pluginName,
                    strip.withTrimmedLeft ((int) (12.0f * s)).withTrimmedRight (getSynthButtonArea().getWidth() + 16),
                    juce::Justification::centredLeft, true);
    }
    if (chromeVisible)
    {
        const auto button = getSynthButtonArea().toFloat();
        VoiceStyle::drawButtonBox (g, button, false, false, juce::Colours::transparentBlack);
        g.setColour (juce::Colour (PianoColors::accent()));
        g.setFont (juraSemiBoldFont (11.0f));
        g.drawText ("Choose synth", button, juce::Justification::centred, false);
        // The gear: the scan paths and the display mode.
        const auto gear = getGearButtonArea().toFloat();
        VoiceStyle::drawButtonBox (g, gear, false, false, juce::Colours::transparentBlack);
        // The same gear as the header's and the browser's.
        drawGearGlyph (g, gear, juce::Colour (PianoColors::textSecondary()));
        // The way back to the built-in synth exists only while a plug-in is named. mouseUp repeats
        // this test, so the hidden button cannot be clicked.
        if (pluginName.isNotEmpty())
        {
            const auto back = getBuiltInButtonArea().toFloat();
            VoiceStyle::drawButtonBox (g, back, false, false, juce::Colours::transparentBlack);
            g.setColour (juce::Colour (PianoColors::textSecondary()));
            g.setFont (juraSemiBoldFont (11.0f));
            g.drawText ("Built-in synth", back, juce::Justification::centred, false);
        }
    }

}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    const float s = currentUiScaleFactor();
    if (dockedWithEditor() || floating || loading)
    {
        // The docked, floating and loading faces: a slightly raised theme background.
        const auto bg = juce::Colour (PianoColors::background());
        const bool dark = bg.getPerceivedBrightness() <= 0.5f;
        // Moves a channel a little towards white: 20 becomes 255 - 235 * 0.9434, rounded to 33.
        // This is used on dark themes only, where the bottom colour is darkened as well, 20 to 14.
        // A light theme keeps its background at the top and darkens slightly below, for instance
        // 240 to 226.
        const auto raise = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - c) * 0.9433963); };
        const auto top = dark ? juce::Colour (raise (bg.getRed()), raise (bg.getGreen()), raise (bg.getBlue())) : bg;
        const float k = dark ? 0.7407407f : 0.9433963f;
        const auto bottom = juce::Colour ((juce::uint8) (bg.getRed() * k), (juce::uint8) (bg.getGreen() * k), (juce::uint8) (bg.getBlue() * k));
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) getHeight(), false));
        g.fillAll();
        g.setColour (juce::Colour (dark ? 0x0DFFFFFFu : 0x14000000u));
        g.fillRect (0, 0, getWidth(), 1);
        cardButtons = {};
        if (floating)
        {
            paintTopStrip (g);
            paintFloatingCard (g);
            return;
        }
        if (!dockedWithEditor())
        {
            // The placeholder fills the entire panel, so the strip has to be painted after it or
            // it would be covered.
            paintLoadingPlaceholder (g);
            paintTopStrip (g);
            return;
        }
        // With an editor docked, the strip is drawn only when room is kept above the frame.
        // mouseUp applies the same condition to its buttons.
        if (topInset > 0)
            paintTopStrip (g);
        paintDockedFrame (g);
        return;
    }
    g.fillAll (juce::Colour (PianoColors::panelDeep()));
    paintTopStrip (g);

    const auto body = getLocalBounds().withTrimmedTop (stripHeight());
    g.setColour (juce::Colour (PianoColors::textSecondary()));
    g.setFont (juraMediumFont (13.0f));
    if (browserShown)
    {
        // The browser's card under its controls.
        const auto l = getBrowserLayout();
        // The card reaches 16 pixels beyond the controls at the sides and 14 above and below.
        // These margins are fixed and do not scale.
        const juce::Rectangle<float> card ((float) l.x - 16.0f, (float) l.top - 14.0f, (float) l.width + 32.0f,
                                           (float) (l.bottom - l.top) + 28.0f);
        g.setColour (juce::Colour (0x30000000u));
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (juce::Colour (0xFF1F2937u));
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
        // Compact mode has no title or hint; computeBrowserLayout moves the button row up to 6
        // units below the top instead of 54, so text drawn here would run into the controls.
        if (browserCompact)
            return;
        const auto titleFont = sairaSemiBoldFont (15.0f);
        const float markW = titleFont.getStringWidthFloat ("// "), titleW = titleFont.getStringWidthFloat ("SYNTH BROWSER");
        // The mark and the title have different colours and are drawn separately, so their summed
        // width is used to centre them as one line. The few extra pixels in the two rectangles
        // keep rounding from cutting the last glyph.
        const float x0 = (float) l.x + ((float) l.width - (markW + titleW)) / 2.0f;
        const float rowH = (float) (int) (26.0f * s);
        g.setFont (titleFont);
        g.setColour (juce::Colour (PianoColors::accent()));
        g.drawText ("//", juce::Rectangle<float> (x0, (float) l.top, markW + 2.0f, rowH), juce::Justification::centredLeft, false);
        g.setColour (juce::Colour (0xFFF1F5F9u));
        g.drawText ("SYNTH BROWSER", juce::Rectangle<float> (x0 + markW, (float) l.top, titleW + 4.0f, rowH),
                    juce::Justification::centredLeft, false);
        g.setColour (juce::Colour (0xFFB0BEC5u));
        g.setFont (juraMediumFont (12.0f));
        g.drawText ("Click any synth to load it. Click the ? button for a synth-specific guide.",
                    juce::Rectangle<int> (l.x, l.top + (int) (28.0f * s), l.width, (int) (16.0f * s)), juce::Justification::centred, true);
    }
    else if (pluginEditor == nullptr)
        g.drawText (pluginName + " has no editor", body, juce::Justification::centred, true);
}

void HostedPluginEditor::paintLoadingPlaceholder (juce::Graphics& g)
{
    const auto bg = juce::Colour (PianoColors::background());
    const bool dark = bg.getPerceivedBrightness() <= 0.5f;
    g.fillAll (bg);
    const float w = (float) getWidth(), cx = w / 2.0f, cy = 0.42f * (float) getHeight();
    const auto green = juce::Colour (0xFF22C55Eu);
    // Draws from the largest ring to the smallest: radii 64, 50, 36 and 22 with alpha 0.06, 0.09,
    // 0.12 and 0.15, so the rings fade outwards.
    for (int i = 3; i >= 0; --i)
    {
        const float r = 22.0f + 14.0f * (float) i;
        g.setColour (green.withAlpha (0.06f + 0.03f * (float) (3 - i)));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.5f);
    }
    g.setColour (juce::Colour (0x8022C55Eu));
    g.fillEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
    g.setColour (green);
    g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (dark ? 0xFFF1F5F9u : 0xFF111111u));
    g.setFont (juraSemiBoldFont (20.0f));
    g.drawText (loadingText.isEmpty() ? juce::String ("Loading plugin...") : "Loading " + loadingText + "...",
                juce::Rectangle<float> (0.0f, cy + 60.0f, w, 30.0f), juce::Justification::centred, true);
    g.setColour (juce::Colour (dark ? 0xFFB0BEC5u : 0xFF555555u));
    g.setFont (juraMediumFont (12.0f));
    g.drawText ("First load after an update is the slowest - cached after that", juce::Rectangle<float> (0.0f, cy + 88.0f, w, 20.0f),
                juce::Justification::centred, true);
}

// Ends a running resize first and swallows that release, so letting go of the mouse over a strip
// button does not press it. Otherwise it tests the strip's areas; a hit whose callback is not set
// does nothing.
void HostedPluginEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    draggingEditor = false;
    if (resizingWindow)
    {
        resizingWindow = false;
        if (onDragResizeEnd)
            onDragResizeEnd();
        repaintTitleStrip();
        return;
    }
    // The top strip's buttons: over a docked editor only while the strip is kept above its frame.
    if (!chromeVisible || (dockedWithEditor() && (topInset <= 0 || e.y >= stripHeight())))
        return;
    const auto at = e.getPosition();
    if (getSynthButtonArea().contains (at) && onSynthButton)
        onSynthButton();
    else if (getGearButtonArea().contains (at) && onGear)
        onGear();
    else if (pluginName.isNotEmpty() && getBuiltInButtonArea().contains (at) && onBackToBuiltIn)
        onBackToBuiltIn();
}

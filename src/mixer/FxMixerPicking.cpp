// The mixer panel's pickers, choosers, loads, slot menus and the slot exchange: everything a press
// starts that outlives the press. Each asynchronous result holds a safe pointer to the panel and
// does nothing once the panel is gone.
#include "mixer/FxMixerPanel.h"

#include "mixer/FxEditorFrame.h"
#include "mixer/FxFloatWindow.h"

#include "hosting/FxChain.h"
#include "hosting/SynthHost.h"
#include "processor/QuillotoneAudioProcessor.h"

#include <set>

// Turns a choice made on the mixer panel into a plug-in loaded, bypassed, moved or removed. A
// picker is filled from a copy of the scan and answers either with a file or with a request to
// browse, which leads on to a file chooser; both routes end in loadEffect or loadGenerator, whose
// callback opens the editor or sets a status text. Slot menus hand their item id to
// slotMenuChosen, which can lead back into the picker or on to the slot exchange. Callbacks carry
// a slot index rather than a reference to an effect, so they act on whatever that slot holds when
// they run.
void swapSlotsLocked (quillotone::FxChain& chain, int a, int b)
{
    chain.swapSlotsLocked (a, b);
}

void FxMixerPanel::exchangeSlots (int a, int b)
{
    // Either index outside the panel's slots, or the same index twice, makes this a no-op, so the
    // menu can pass slot - 1 or slot + 1 without a check of its own.
    if (a < 0 || a >= slots || b < 0 || b >= slots || a == b)
        return;
    swapSlotsLocked (processor.getFxChain(), a, b);
    // The editor windows and frames are kept by slot index, so they have to change places together
    // with the effects. After an exchange of 2 and 1, the window that stood at index 2 is at index
    // 1, next to the effect it shows; without this, each would sit under the other effect's slot.
    std::swap (slotWindows[(size_t)a], slotWindows[(size_t)b]);
    std::swap (slotFrames[(size_t)a], slotFrames[(size_t)b]);
    processor.updateFxChainLatency();
}

//==================================================================================================
FxMixerPanel::PickerEntries FxMixerPanel::effectPickerEntries (const quillotone::PluginScanner::Entries& scanned)
{
    PickerEntries out;
    // One pass per tier puts tier 2 first and tier 3 after it, keeps the scan's order inside each
    // group and drops other tiers. Scanned tiers 3, 1, 2 come out as the third entry, then the
    // first. Only tier 2 is marked categorised; tier 3 gets the picker's "?" mark.
    for (const int tier : {2, 3})
        for (const auto& e : scanned)
            if (e.tier == tier)
                out.push_back ({e.name, e.file.getFullPathName(), tier == 2});
    return out;
}

// Built on the first call and shared by reference afterwards. The fragments must stay lower case,
// because generatorPickerEntries lower-cases the scanned name but compares the fragments as they
// are.
const std::vector<juce::String>& FxMixerPanel::knownGeneratorFragments()
{
    // Name fragments of MIDI generator plug-ins people use with this program: the scan cannot tell
    // a MIDI generator from an effect, so the picker recognises them by name. Never shown.
    static const std::vector<juce::String> fragments{"tessaloom",     "scaler",        "cthulhu",      "ripchord",
                                                     "instachord",    "instacomposer", "chordjam",     "riffer",
                                                     "chordpotion",   "phrasebox",     "orb producer", "captain chords",
                                                     "rapidcomposer", "harvest",       "chord prism"};
    return fragments;
}

FxMixerPanel::PickerEntries FxMixerPanel::generatorPickerEntries (const quillotone::PluginScanner::Entries& scanned,
                                                                  const std::vector<juce::String>& nameFragments)
{
    PickerEntries out;
    std::set<juce::String> seen;
    for (const auto& e : scanned)
    {
        const auto lower = e.name.toLowerCase();
        bool known = false;
        for (const auto& f : nameFragments)
            known = known || lower.contains (f);
        const auto path = e.file.getFullPathName();
        // The insert stands last on purpose: it has a side effect, and short-circuiting means only
        // a recognised entry whose file exists is remembered. When the same path turns up twice,
        // the first entry is kept and the later one is skipped.
        if (!known || path.isEmpty() || !e.file.exists() || !seen.insert (path).second)
            continue;
        out.push_back ({e.name, path, true});
    }
    return out;
}

// Returns a snapshot of the scanner's list, so the picker's entries can be built without holding
// the scanner's mutex. Without a scanner the result is empty and the picker simply opens with no
// rows.
quillotone::PluginScanner::Entries FxMixerPanel::copyScan (bool needEffects)
{
    auto* scanner = processor.getPluginScanner();
    if (scanner == nullptr)
        return {};
    auto copy = [scanner]
    {
        // The lock lasts for this lambda only. The returned list is copied before the lock is
        // released, so a scan that changes the list afterwards cannot disturb the loop below.
        const std::lock_guard<std::recursive_mutex> lock (scanner->getListMutex());
        return scanner->getEntries();
    };
    auto list = copy();
    bool usable = false;
    // With needEffects, the list counts as usable only if it holds a tier 2 or tier 3 entry;
    // otherwise one entry of any tier is enough. A list with nothing but tier 1 entries therefore
    // leads to the cached list for the effect picker but not for the generator picker. An empty
    // list does so for both.
    for (const auto& e : list)
        usable = usable || !needEffects || e.tier == 2 || e.tier == 3;
    if (!usable && scanner->loadCachedList())
        list = copy();
    return list;
}

void FxMixerPanel::launchPicker (std::unique_ptr<FxPickerPopup> popup, juce::Rectangle<float> pointAt)
{
    // Only one picker stays open: an earlier one is asked to close before the new one is
    // remembered.
    if (auto* open = picker.getComponent())
        open->dismiss();
    // The pointer has to be taken before the move below, which leaves popup null. From then on the
    // call-out box owns the component, and picker merely refers to it.
    picker = popup.get();
    // With no parent component given, the call-out box expects its target in screen coordinates,
    // hence the conversion from the panel's own.
    const auto screen = localAreaToGlobal (pointAt.toNearestInt());
    juce::CallOutBox::launchAsynchronously (std::move (popup), screen, nullptr);
}

void FxMixerPanel::showFxPicker (int slot)
{
    // An index out of range is clamped rather than refused, so it is valid both for areas.strip
    // below and for the slot captured by the callbacks: -1 becomes 0.
    slot = juce::jlimit (0, slots - 1, slot);
    auto* scanner = processor.getPluginScanner();
    const auto entries = effectPickerEntries (copyScan (true));
    auto popup = std::make_unique<FxPickerPopup> (entries, scanner != nullptr && scanner->hasDeepScanResults());
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    popup->onPick = [safe, slot] (const juce::File& file)
    {
        if (safe != nullptr && file != juce::File())
            safe->loadEffect (slot, file);
    };
    popup->onBrowse = [safe, slot]
    {
        if (safe != nullptr)
            safe->showEffectChooser (slot);
    };
    // The areas are laid out again just before one is read, so the box points at the strip's
    // present place.
    layoutAreas();
    launchPicker (std::move (popup), areas.strip[(size_t)slot]);
}

void FxMixerPanel::showGeneratorPicker()
{
    auto* scanner = processor.getPluginScanner();
    const auto entries = generatorPickerEntries (copyScan (false), knownGeneratorFragments());
    // The last argument replaces the default word "effects" in the text shown for an empty list,
    // giving "No MIDI generators found".
    auto popup = std::make_unique<FxPickerPopup> (entries, scanner != nullptr && scanner->hasDeepScanResults(),
                                                  "MIDI generators");
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    popup->onPick = [safe] (const juce::File& file)
    {
        if (safe != nullptr && file != juce::File())
            safe->loadGenerator (file);
    };
    popup->onBrowse = [safe]
    {
        if (safe != nullptr)
            safe->showGeneratorChooser();
    };
    layoutAreas();
    launchPicker (std::move (popup), areas.midiGenRow);
}

namespace
{
    // VST3 is the one format hosted here; on Linux its plug-in is a ".vst3" bundle folder.
    constexpr int chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                                 juce::FileBrowserComponent::canSelectDirectories;
    constexpr const char* pluginPattern = "*.vst3";
} // namespace

void FxMixerPanel::showEffectChooser (int slot)
{
    // The chooser is held in a member because it must outlive this method: launchAsync returns at
    // once, and destroying the chooser would end the dialog before its callback. The generator
    // chooser uses the same member, so starting one replaces the other.
    fileChooser = std::make_shared<juce::FileChooser> ("Load Effect", juce::File(), pluginPattern);
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    fileChooser->launchAsync (chooserFlags,
                              [safe, slot] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog gives a default File, which is ignored
                                  // here, leaving the slot as it was.
                                  if (safe != nullptr && file != juce::File())
                                      safe->loadEffect (slot, file);
                              });
}

void FxMixerPanel::showGeneratorChooser()
{
    fileChooser = std::make_shared<juce::FileChooser> ("Load MIDI Generator", juce::File(), pluginPattern);
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    fileChooser->launchAsync (chooserFlags,
                              [safe] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  if (safe != nullptr && file != juce::File())
                                      safe->loadGenerator (file);
                              });
}

//==================================================================================================
void FxMixerPanel::loadEffect (int slot, const juce::File& file)
{
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    processor.getFxChain().loadSlot (slot, file.getFullPathName(), processor.getSynthHost().getFormatManager(),
                                     [safe, slot] (bool ok, juce::String)
                                     {
                                         if (safe == nullptr)
                                             return;
                                         // Latency is updated before the result is looked at, so a
                                         // failed load refreshes it as well as a successful one.
                                         safe->processor.updateFxChainLatency();
                                         if (!ok)
                                             safe->setStatus ("FX " + juce::String (slot + 1) +
                                                              ": could not load that plugin");
                                         safe->repaintAll();
                                         // The editor is opened only after a successful load. On
                                         // failure the status text names the slot counting from
                                         // one, so slot 0 reads "FX 1".
                                         if (ok)
                                             safe->openSlotEditor (slot);
                                     });
}

void FxMixerPanel::loadGenerator (const juce::File& file)
{
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    processor.getMidiGenerator().loadPluginFile (file.getFullPathName(), processor.getSynthHost().getFormatManager(),
                                                 [safe] (bool ok, juce::String)
                                                 {
                                                     if (safe == nullptr)
                                                         return;
                                                     if (ok)
                                                         safe->openGeneratorEditor();
                                                     else
                                                         safe->setStatus ("MIDI GEN: could not load that plugin");
                                                     safe->repaintAll();
                                                 });
}

//==================================================================================================
juce::PopupMenu FxMixerPanel::makeSlotMenu (int slot) const
{
    juce::PopupMenu menu;
    // The range test comes first so that getSlot is not called with an index outside the chain;
    // such a slot just shows "Bypass".
    const bool bypassed = slot >= 0 && slot < slots && processor.getFxChain().getSlot (slot).bypass.load();
    menu.addItem (1, "Open Editor");
    menu.addItem (2, bypassed ? "Enable" : "Bypass");
    menu.addSeparator();
    // A move is offered only towards an occupied neighbour. With slots 0 and 1 filled and 2 empty,
    // slot 1 can move up but not down. The bounds are tested before slotOccupied, so it is not
    // asked about slot -1. The item ids must match the cases in slotMenuChosen.
    menu.addItem (5, "Move Up", slot >= 1 && slot <= 3 && slotOccupied (slot - 1));
    menu.addItem (6, "Move Down", slot >= 0 && slot <= 2 && slotOccupied (slot + 1));
    menu.addItem (7, "Replace...");
    menu.addSeparator();
    menu.addItem (8, "Remove");
    return menu;
}

void FxMixerPanel::showSlotMenu (int slot)
{
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    makeSlotMenu (slot).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                       [safe, slot] (int id)
                                       {
                                           if (safe != nullptr)
                                               safe->slotMenuChosen (slot, id);
                                       });
}

void FxMixerPanel::slotMenuChosen (int slot, int id)
{
    // Id 0 means the menu was closed without a choice. Occupancy is tested again because the menu
    // is asynchronous and the slot may have been emptied while it was open.
    if (id == 0 || !slotOccupied (slot))
        return;
    auto& chain = processor.getFxChain();
    switch (id)
    {
        case 1:
            openSlotEditor (slot);
            break;
        case 2:
            chain.getSlot (slot).bypass.exchange (!chain.getSlot (slot).bypass.load());
            // Bypassing and removing update the latency here; a move does so inside exchangeSlots,
            // and a replacement when its load finishes.
            processor.updateFxChainLatency();
            break;
        case 5:
            exchangeSlots (slot, slot - 1);
            break;
        case 6:
            exchangeSlots (slot, slot + 1);
            break;
        case 7:
            showFxPicker (slot);
            break;
        case 8:
            chain.clearSlot (slot);
            processor.updateFxChainLatency();
            break;
        default:
            break;
    }
    repaintAll();
}

void FxMixerPanel::showMixMenu (int slot)
{
    juce::PopupMenu menu;
    menu.addItem (1, automateMixText);
    juce::Component::SafePointer<FxMixerPanel> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe, slot] (int id)
                        {
                            if (safe != nullptr && id == 1)
                                safe->automateMix (slot);
                        });
}

void FxMixerPanel::automateMix (int slot)
{
    if (slot < 0 || slot >= slots)
        return;
    // The name is read before the mapping is made, and the same name then labels the lane below.
    const auto fxName = processor.getFxChain().getSlot (slot).name;
    // The mapping adds " Mix" to the name (or to "FX n" without one) and tells the host.
    const int k = processor.mapFxMix (slot, fxName);
    // A negative result means no parameter was mapped, so no lane is asked for.
    if (k < 0)
        return;
    if (onParameterToLane)
        onParameterToLane (k, (fxName.isNotEmpty() ? fxName : "FX " + juce::String (slot + 1)) + " Mix");
}

// Working the mixer panel with the mouse on the processor's real chain: the effect picker from the
// scanner's entries, loads and their failures, the press and drag table, reordering by drag and by
// wheel, the slot menu as data and the mix automation's parameter slots.

#include "mixer/MixerRig.h"
#include "processor/HostParameters.h"
#include "support/PostedCalls.h"

using namespace mixertest;

#include <cstdlib>

namespace
{
    // Searches depth-first: a child is tested before its own children, and its whole subtree
    // before its next sibling, so the first match in that order wins. The component passed in is
    // not tested itself. Returns null when nothing below it has the type.
    template <typename Type>
    Type* findChildOfType (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
            if (auto* deeper = findChildOfType<Type> (*child))
                return deeper;
        }
        return nullptr;
    }

    // The framework's own chooser window on the desktop (no desktop chooser program here).
    juce::FileChooserDialogBox* openChooserDialog()
    {
        auto& desktop = juce::Desktop::getInstance();
        // The desktop lists top-level windows of every kind, so each one is cast and the first
        // chooser is returned. Null means no chooser is open at this moment, which lets callers
        // poll this while they pump messages.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                return box;
        return nullptr;
    }

    // Builds a scan result without running a scan. The tier decides how the pickers treat the
    // entry: the tests below use 0 for a synth that the effect list leaves out, 2 for a
    // categorised effect and 3 for one listed as uncategorised.
    quillotone::PluginScanner::PluginEntry scanned (const juce::String& name, int tier, const juce::File& file)
    {
        quillotone::PluginScanner::PluginEntry e;
        e.name = name;
        e.tier = tier;
        e.file = file;
        return e;
    }

    // Folds the categorised flag into the text as a trailing "?", so that one vector comparison
    // checks names, flags and order together.
    std::vector<juce::String> names (const FxMixerPanel::PickerEntries& list)
    {
        std::vector<juce::String> out;
        for (const auto& e : list)
            out.push_back (e.name + (e.categorised ? "" : "?"));
        return out;
    }

    // Puts the panel inside a parent of known size and turns mouse gestures into direct calls on
    // the panel's handlers. No real pointer is involved, so each test decides exactly which events
    // arrive and in which order.
    struct InteractionTest : MixerTest
    {
        // The editor's area the panel floats over, where docked editors go.
        juce::Component editorArea;

        InteractionTest()
        {
            editorArea.setSize (1200, 800);
            editorArea.addAndMakeVisible (*panel);
        }

        // Closes a picker that a test left open. Closing finishes through the message loop, so the
        // wait keeps the panel from being torn down while its picker still exists. This body runs
        // before the base fixture is destroyed, so the panel is still there to ask.
        ~InteractionTest() override
        {
            if (auto* open = panel->getOpenPicker())
            {
                open->dismiss();
                testenv::pumpUntil ([this] { return panel->getOpenPicker() == nullptr; }, testenv::waitCeilingMs);
            }
        }

        void press (juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            panel->mouseDown (mouseAt (*panel, p, mods));
        }
        // Sends one drag event whose start is given separately from its current position. It does
        // not press first: call press() before it and release() after it to make a complete
        // gesture.
        void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
        {
            panel->mouseDrag (mouseAt (*panel, to, mods, 1, from));
        }
        void release (juce::Point<float> p) { panel->mouseUp (mouseAt (*panel, p)); }
        // The modifiers go with the press alone; the release carries none.
        void click (juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            press (p, mods);
            release (p);
        }
        void wheel (juce::Point<float> p, float deltaY)
        {
            // Value-initialised so that the horizontal delta and the flags are zero and only the
            // vertical delta can have an effect.
            juce::MouseWheelDetails w{};
            w.deltaY = deltaY;
            panel->mouseWheelMove (mouseAt (*panel, p), w);
        }
        // Brings the rectangles up to date with the chain before handing them out. Call it after
        // loading or removing plug-ins, since the number of strips follows the occupied slots and
        // older positions may no longer match.
        const FxMixerPanel::Areas& areas()
        {
            panel->tick();
            panel->layoutAreas();
            return panel->getAreas();
        }
        // Converts the linear gain to decibels: 1.0 gives 0 dB and 0.5 gives about -6 dB. A gain
        // of zero would give minus infinity, so use it on audible slots.
        float gainDbOf (int slot) { return 20.0f * std::log10 (chain.getSlot (slot).gain.load()); }
    };
} // namespace

//==================================================================================================
TEST_F (InteractionTest, EffectPickerListsTheScanAndLoadsThePick)
{
    auto* scanner = processor.getPluginScanner();
    const auto gain = testbundles::bundle ("Test Gain");
    // Merged out of order on purpose. The expected list has the categorised effects first in name
    // order, then the uncategorised ones in name order, and no "Keys". The entries under /nowhere
    // are still listed, so this list does not depend on the files existing.
    scanner->mergeResults ({scanned ("Bravo Unrated", 3, juce::File ("/nowhere/b.vst3")),
                            scanned ("Test Gain", 2, gain), scanned ("Alpha Delay", 2, juce::File ("/nowhere/a.vst3")),
                            scanned ("Keys", 0, juce::File ("/nowhere/k.vst3")),
                            scanned ("Charlie Unrated", 3, juce::File ("/nowhere/c.vst3"))});
    const auto list = FxMixerPanel::effectPickerEntries (scanner->getEntries());
    EXPECT_EQ (names (list),
               (std::vector<juce::String>{"Alpha Delay", "Test Gain", "Bravo Unrated?", "Charlie Unrated?"}));

    // A left click on the empty strip opens the picker with those rows.
    click (areas().strip[0].getCentre());
    auto* picker = panel->getOpenPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getEntries().size(), 4u);
    EXPECT_NE (picker->findParentComponentOfClass<juce::CallOutBox>(), nullptr);
    // A scan finishing meanwhile does not change the open list.
    scanner->mergeResults ({scanned ("Late Echo", 2, juce::File ("/nowhere/e.vst3"))});
    EXPECT_EQ (picker->getEntries().size(), 4u);

    // The text box posts its change notice instead of calling back at once, so the filter has not
    // run until the posted calls have. Outer blanks and case are ignored: "  GAIN " reduces the
    // four rows to "Test Gain".
    picker->getSearchBox().setText ("  GAIN ", true);
    ASSERT_TRUE (testenv::runPostedCalls (2));
    ASSERT_EQ (picker->getFiltered().size(), 1u);
    // Read before the key press, so that the later comparison shows the load itself changed the
    // chain's version.
    const int before = chain.version.load();
    // Return in the search box picks from the filtered rows. Loading and closing the picker both
    // finish later, so the wait requires both.
    picker->getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (
        testenv::pumpUntil ([&] { return chain.getSlot (0).plugin != nullptr && panel->getOpenPicker() == nullptr; },
                            testenv::waitCeilingMs));
    EXPECT_NE (chain.version.load(), before);
    EXPECT_EQ (chain.getSlot (0).name, "Test Gain");
    // One strip for the loaded slot and one empty strip below it for the next effect.
    EXPECT_EQ (panel->getStripRowCount(), 2);
}

// Covers where the picker gets its rows when the scanner has no effects to offer, and that an
// empty strip answers a left click but not a right one.
TEST_F (InteractionTest, PickerWithoutScanResultsTriesTheCacheAndRightClickOnEmptyDoesNothing)
{
    // No entries and no cache: the picker opens with its empty-list text.
    press (areas().strip[0].getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (panel->getOpenPicker(), nullptr) << "a right click on an empty strip does nothing";
    click (areas().strip[0].getCentre());
    ASSERT_NE (panel->getOpenPicker(), nullptr);
    EXPECT_TRUE (panel->getOpenPicker()->getEntries().empty());
    panel->getOpenPicker()->dismiss();
    // The first picker must be gone before the next click, otherwise the entries read below could
    // still be those of the old, empty one.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return panel->getOpenPicker() == nullptr; }, testenv::waitCeilingMs));

    // A list holding only a synth is no list of effects: the kept deep-scan list is read instead.
    auto* scanner = processor.getPluginScanner();
    // The scanner's list is now non-empty but has no effect in it. This separates "no entries"
    // from "no usable entries", and the second must lead to the cache as well.
    scanner->mergeResults ({scanned ("Keys", 0, testbundles::bundle ("Test MPE Sine"))});
    ASSERT_TRUE (quillotone::PluginScanner::saveScanResultsCache (
        {scanned ("Keys", 0, testbundles::bundle ("Test MPE Sine")), scanned ("Test Gain", 2, testbundles::bundle ("Test Gain"))}));
    click (areas().strip[0].getCentre());
    ASSERT_NE (panel->getOpenPicker(), nullptr);
    const auto& entries = panel->getOpenPicker()->getEntries();
    // The cache holds the synth too, and the same filter drops it, which leaves one row of the two
    // saved.
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "Test Gain");
    EXPECT_EQ (entries[0].file, testbundles::bundle ("Test Gain").getFullPathName());
}

TEST_F (InteractionTest, LoadsFailStaleAndOpenTheEditor)
{
    // The failure is reported before loadEffect returns, so no pumping is needed. Slot indices
    // start at 0 but the text counts from 1, hence index 1 reads "FX 2".
    panel->loadEffect (1, juce::File ("/nowhere/Missing Reverb.vst3"));
    EXPECT_EQ (panel->getStatusText(), "FX 2: could not load that plugin");
    EXPECT_EQ (chain.getSlot (1).plugin, nullptr);

    // Two loads into one slot: the later one is what stays.
    panel->setStatus ({});
    // Both loads are requested without running the message loop in between, so the second is asked
    // for before any posted result of the first can be handled.
    panel->loadEffect (0, testbundles::bundle ("Test Transpose"));
    panel->loadEffect (0, testbundles::bundle ("Test MPE Sine"));
    ASSERT_TRUE (testenv::pumpUntil (
        [&] { return chain.getSlot (0).name == "Test MPE Sine" && panel->getSlotFrame (0) != nullptr; },
        testenv::waitCeilingMs));
    // Runs further posted calls after the wanted state is reached, to give a late result of the
    // first load the chance to overwrite the slot. The name is then checked again.
    ASSERT_TRUE (testenv::runPostedCalls (3));
    EXPECT_EQ (chain.getSlot (0).name, "Test MPE Sine");
    EXPECT_TRUE (panel->getStatusText().isEmpty());
    EXPECT_TRUE (panel->getSlotFrame (0)->isVisible()) << "a loaded effect's editor opens docked";
    EXPECT_EQ (panel->getSlotFrame (0)->getParentComponent(), &editorArea);

    // A generator that cannot be loaded says so; one that loads opens its editor in its window.
    panel->loadGenerator (juce::File ("/nowhere/Missing Gen.vst3"));
    // Unlike the missing effect above, the generator's failure is waited for, because its status
    // text may arrive through the message loop.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return panel->getStatusText().isNotEmpty(); }, testenv::waitCeilingMs));
    EXPECT_EQ (panel->getStatusText(), "MIDI GEN: could not load that plugin");
    panel->loadGenerator (testbundles::bundle ("Test Revitalise Sine"));
    ASSERT_TRUE (testenv::pumpUntil ([&] { return panel->getGeneratorWindow() != nullptr; }, testenv::waitCeilingMs));
    // The escaped bytes are the UTF-8 form of a long dash, so the text has to go through fromUTF8
    // to compare correctly.
    EXPECT_EQ (panel->getGeneratorWindow()->getName(),
               juce::String::fromUTF8 ("Test Revitalise Sine \xe2\x80\x94 MIDI GEN"));
}

// Checks the three ways an entry drops out of the generator list: a file already listed, a file
// that does not exist and a name without a known fragment.
TEST_F (InteractionTest, GeneratorPickerKeepsKnownNamesWithFilesOnce)
{
    const auto transpose = testbundles::bundle ("Test Transpose");
    const quillotone::PluginScanner::Entries list{scanned ("Test Transpose", 3, transpose),
                                                  scanned ("TEST TRANSPOSE again", 2, transpose),
                                                  scanned ("Transpose Gone", 3, juce::File ("/nowhere/t.vst3")),
                                                  scanned ("Test Gain", 2, testbundles::bundle ("Test Gain"))};
    // Traced through the list: the first entry matches "transpose" whatever its case and is kept,
    // the second matches but names the same file, the third has no file on disk, and the fourth
    // does not contain the fragment. The kept row counts as categorised although its tier is 3.
    const auto found = FxMixerPanel::generatorPickerEntries (list, {"transpose"});
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].name, "Test Transpose");
    EXPECT_EQ (found[0].file, transpose.getFullPathName());
    EXPECT_TRUE (found[0].categorised);
    // None of the built-in fragments occurs in these test names, so the same list gives no rows.
    EXPECT_TRUE (FxMixerPanel::generatorPickerEntries (list, FxMixerPanel::knownGeneratorFragments()).empty());

    // The MIDI GEN row without a generator opens the generator picker.
    click (areas().midiGenRow.getCentre());
    EXPECT_NE (panel->getOpenPicker(), nullptr);
}

// Checks the value that each control's press, drag or double click ends on, all on slot 1 and the
// master fader.
TEST_F (InteractionTest, PressAndDragTable)
{
    ASSERT_TRUE (load (0));
    ASSERT_TRUE (load (1));
    const auto& a = areas();
    auto& slot = chain.getSlot (1);

    click (a.gainBar[1].getCentre());
    EXPECT_NEAR (gainDbOf (1), -9.0f, 1e-3f) << "the bar's middle";

    const auto mix = a.mixKnob[1].getCentre();
    // The drag is measured from the press point: 65 pixels downwards brings the mix to one half.
    press (mix);
    drag (mix, mix.translated (0.0f, 65.0f));
    EXPECT_NEAR (slot.mix.load(), 0.5f, 1e-5f);
    release (mix);

    struct MasterCase
    {
        float dx;
        juce::ModifierKeys mods;
        float db;
    };
    // Without shift, 100 pixels to the left give -12 dB, which is 0.12 dB a pixel. With shift the
    // same distance gives a quarter of that, -3 dB. To the right the plain rate would reach +12
    // dB, but the expected value stops at +6.
    for (const auto& c : {MasterCase{-100.0f, {}, -12.0f},
                          MasterCase{-100.0f, juce::ModifierKeys::shiftModifier, -3.0f}, MasterCase{100.0f, {}, 6.0f}})
    {
        // Each case starts from unity, 0 dB, because the drag changes the gain relative to where
        // it began; otherwise the results would add up.
        chain.masterGain = 1.0f;
        const auto fader = a.fader.getCentre();
        press (fader);
        // Shift is set on the drag event but not on the press, so the fine rate has to be read
        // while dragging.
        drag (fader, fader.translated (c.dx, 0.0f), c.mods);
        release (fader);
        EXPECT_NEAR (20.0f * std::log10 (chain.masterGain.load()), c.db, 1e-3f)
            << c.dx << (c.mods.isShiftDown() ? " shift" : "");
    }

    // The gain is still about -9 dB from the click at the top, so this shows a real reset. Unity
    // is stored exactly, which allows the comparison without a tolerance.
    panel->mouseDoubleClick (mouseAt (*panel, a.gainBar[1].getCentre(), {}, 2));
    EXPECT_EQ (slot.gain.load(), 1.0f);
}

// The same press on a strip's name can end as a click, as a cancelled click or as a reorder. The
// distance moved and the strip under the release decide which.
TEST_F (InteractionTest, NamePressOpensTheEditorUnlessItMovesOrReorders)
{
    ASSERT_TRUE (load (0, "Test MPE Sine"));
    ASSERT_TRUE (load (1));
    const auto& a = areas();
    // A point 40 pixels in from the strip's left edge falls on the name, clear of the controls
    // further right.
    const juce::Point<float> name (a.strip[0].getX() + 40.0f, a.strip[0].getCentreY());

    press (name);
    drag (name, name.translated (0.0f, 11.0f));
    release (name.translated (0.0f, 11.0f));
    EXPECT_EQ (panel->getSlotFrame (0), nullptr) << "moved more than 10: no editor";

    const juce::Point<float> grip (a.mixKnob[0].getX() - 16.0f, a.strip[0].getCentreY());
    click (grip);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr) << "the grip never opens it";

    // Nine pixels stays within the limit that eleven exceeded, so this still counts as a click and
    // the editor opens on release.
    press (name);
    drag (name, name.translated (0.0f, 9.0f));
    release (name.translated (0.0f, 9.0f));
    ASSERT_NE (panel->getSlotFrame (0), nullptr);
    // Kept to compare identity after the swap: the same frame must turn up under the other slot,
    // not a newly made one.
    auto* frame = panel->getSlotFrame (0);

    // Dragging the name onto slot 1's strip exchanges the two, the editor going with its plug-in.
    chain.getSlot (0).gain = 0.5f;
    // The exchange must raise the version exactly once, so that it counts as a single change of
    // the chain and not as two separate slot edits.
    const int before = chain.version.load();
    press (name);
    drag (name, a.strip[1].getCentre());
    release (a.strip[1].getCentre());
    EXPECT_EQ (chain.getSlot (1).name, "Test MPE Sine");
    EXPECT_EQ (chain.getSlot (0).name, "Test Gain");
    EXPECT_EQ (chain.getSlot (1).gain.load(), 0.5f);
    EXPECT_EQ (chain.getSlot (0).gain.load(), 1.0f);
    EXPECT_EQ (panel->getSlotFrame (1), frame);
    EXPECT_EQ (panel->getSlotFrame (0), nullptr);
    EXPECT_EQ (chain.version.load(), before + 1);

    // Onto an empty strip nothing moves.
    ASSERT_TRUE (panel->getStripRowCount() == 3);
    // Fetched again because the chain has changed since the first layout. Strip 2 is the empty one
    // after the two occupied slots.
    const auto& b = areas();
    press (b.strip[1].getCentre().withX (name.x));
    drag (b.strip[1].getCentre(), b.strip[2].getCentre());
    release (b.strip[2].getCentre());
    EXPECT_EQ (chain.getSlot (1).name, "Test MPE Sine");
    EXPECT_EQ (chain.getSlot (2).plugin, nullptr);
}

// Time comes from the fixture's clock, which the test moves by hand, so the 600 ms limit can be
// checked on both sides without waiting.
TEST_F (InteractionTest, WheelMovesAfterTheSumAndKeepsItsPluginFor600Ms)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (load (i));
    // The gains 0.25, 0.5 and 0.75 serve as name tags, since all three slots hold the same
    // plug-in. They are exact in binary, so slotOfGain can compare with ==.
    for (int i = 0; i < 3; ++i)
        chain.getSlot (i).gain = 0.25f * (float)(i + 1);
    const auto& a = areas();
    const auto over2 = a.strip[2].getCentre();
    auto slotOfGain = [&] (float g)
    {
        for (int i = 0; i < 3; ++i)
            if (chain.getSlot (i).gain.load() == g)
                return i;
        return -1;
    };

    wheel (over2, 0.5f);
    EXPECT_EQ (slotOfGain (0.75f), 2) << "half a notch moves nothing";
    now += 100;
    // Wheel steps add up: 0.5 + 0.45 = 0.95 passes 0.9, so one move upwards follows. The order of
    // gains is now 0.25, 0.75, 0.5.
    wheel (over2, 0.45f);
    EXPECT_EQ (slotOfGain (0.75f), 1) << "the sum passed 0.9";
    EXPECT_EQ (panel->getWheelSlot(), 1);
    EXPECT_EQ (panel->getHoverSlot(), 1);

    // Within 600 ms the same plug-in moves again though the pointer is over another strip.
    now += 600;
    wheel (over2, 1.0f);
    EXPECT_EQ (slotOfGain (0.75f), 0);
    // Past the top nothing moves; the sum starts again.
    now += 100;
    wheel (over2, 1.0f);
    EXPECT_EQ (slotOfGain (0.75f), 0);

    // After 600 ms the strip under the pointer is taken afresh: slot 2 moves down onto nothing.
    now += 601;
    // One millisecond past the limit, so the plug-in under the pointer is chosen anew: 0.5 in slot
    // 2. Slot 3 is empty, so there is nothing to exchange it with.
    wheel (over2, -1.0f);
    EXPECT_EQ (slotOfGain (0.5f), 2);
    // No time has passed, so the wheel still holds slot 2. Had it taken the strip under the
    // pointer, 0.25 would have moved from slot 1 to slot 2 and pushed 0.5 up.
    wheel (a.strip[1].getCentre(), -1.0f);
    EXPECT_EQ (slotOfGain (0.5f), 2) << "slot 2 is still the wheel's plug-in, and nothing is below it";

    // Not while a drag runs.
    now += 700;
    press (a.fader.getCentre());
    wheel (a.strip[1].getCentre(), 1.0f);
    EXPECT_EQ (slotOfGain (0.25f), 1);
    release (a.fader.getCentre());
}

// Reads the menu as data and calls the choice handler directly, so no menu is shown. The ids
// matter as well as the texts, because slotMenuChosen acts on them.
TEST_F (InteractionTest, SlotMenuItemsAndLateResults)
{
    ASSERT_TRUE (load (0));
    ASSERT_TRUE (load (1));
    struct Item
    {
        juce::String text;
        int id;
        bool enabled;
    };
    auto itemsOf = [&] (int slot)
    {
        std::vector<Item> items;
        // The menu is kept in a local because the iterator refers to it while it walks the items.
        const auto menu = panel->makeSlotMenu (slot);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (!item.isSeparator)
                items.push_back ({item.text, item.itemID, item.isEnabled});
        }
        return items;
    };
    auto expect = [&] (int slot, const std::vector<Item>& want)
    {
        const auto got = itemsOf (slot);
        // Stops this lambda when the sizes differ, which keeps the loop below from indexing past
        // the end of the items found. The test itself goes on.
        ASSERT_EQ (got.size(), want.size()) << "slot " << slot;
        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ (got[i].text, want[i].text) << "slot " << slot << " item " << i;
            EXPECT_EQ (got[i].id, want[i].id);
            EXPECT_EQ (got[i].enabled, want[i].enabled) << "slot " << slot << " " << want[i].text;
        }
    };
    expect (0, {{"Open Editor", 1, true},
                {"Bypass", 2, true},
                {"Move Up", 5, false},
                {"Move Down", 6, true},
                {"Replace...", 7, true},
                {"Remove", 8, true}});
    // Bypassing changes the text to "Enable" but keeps id 2, as the same choice toggles both ways.
    // Move Down is off because the slot below is empty, just as Move Up is off for slot 0.
    chain.getSlot (1).bypass = true;
    expect (1, {{"Open Editor", 1, true},
                {"Enable", 2, true},
                {"Move Up", 5, true},
                {"Move Down", 6, false},
                {"Replace...", 7, true},
                {"Remove", 8, true}});

    // Choices: move up, bypass, then a late result for a cleared slot.
    chain.getSlot (0).gain = 0.5f;
    // Id 5 on slot 1 exchanges it with slot 0. The gain of 0.5 set on slot 0 is therefore found in
    // slot 1, and slot 1's bypass in slot 0.
    panel->slotMenuChosen (1, 5);
    EXPECT_EQ (chain.getSlot (1).gain.load(), 0.5f);
    EXPECT_TRUE (chain.getSlot (0).bypass.load());
    panel->slotMenuChosen (0, 2);
    EXPECT_FALSE (chain.getSlot (0).bypass.load());
    panel->slotMenuChosen (0, 0);
    EXPECT_NE (chain.getSlot (0).plugin, nullptr) << "a dismissed menu does nothing";
    panel->slotMenuChosen (1, 8);
    EXPECT_EQ (chain.getSlot (1).plugin, nullptr);
    // A menu's answer can arrive after its slot was cleared. Move and remove on the empty slot 1,
    // and remove on index 7 outside the chain, must leave both the version and the repaint count
    // alone.
    const int version = chain.version.load();
    const int repaints = panel->getRepaintCount();
    panel->slotMenuChosen (1, 6);
    panel->slotMenuChosen (1, 8);
    panel->slotMenuChosen (7, 8);
    EXPECT_EQ (chain.version.load(), version);
    EXPECT_EQ (panel->getRepaintCount(), repaints) << "no repaint for a slot that is gone";
    panel->slotMenuChosen (0, 7);
    EXPECT_NE (panel->getOpenPicker(), nullptr) << "Replace... opens the picker";
}

// Follows a slot's mix to a host parameter: the first request takes a free one, a repeat returns
// the same one, and another slot gets its own.
TEST_F (InteractionTest, AutomateMixReusesItsParameterSlot)
{
    ASSERT_TRUE (load (0));
    ASSERT_TRUE (load (2));
    std::vector<std::pair<int, juce::String>> lanes;
    panel->onParameterToLane = [&] (int k, const juce::String& name) { lanes.emplace_back (k, name); };

    // A target of -1 marks a parameter as free. The search stops at the lowest free index, which
    // is the one automateMix is expected to take.
    int firstFree = -1;
    for (int i = 0; i < 128 && firstFree < 0; ++i)
        if (auto* p = processor.getMappableParameter (i); p != nullptr && p->getTarget() == -1)
            firstFree = i;
    ASSERT_GE (firstFree, 0);

    panel->automateMix (0);
    panel->automateMix (0);
    ASSERT_EQ (lanes.size(), 2u);
    EXPECT_EQ (lanes[0].first, firstFree);
    EXPECT_EQ (lanes[1].first, firstFree) << "the second time reuses the slot";
    EXPECT_EQ (lanes[0].second.toStdString(), "Test Gain Mix");
    EXPECT_EQ (processor.getMappableParameter (firstFree)->getMappedName(), "Test Gain Mix");

    // Slot 2 holds a plug-in of the same name as slot 0 and still gets a different parameter, so
    // the reuse above goes by slot and not by name.
    panel->automateMix (2);
    ASSERT_EQ (lanes.size(), 3u);
    EXPECT_NE (lanes[2].first, firstFree);
    EXPECT_EQ (processor.getMappableParameter (firstFree)->getTargetKind(), 0) << "the first mapping stays";

    // With every parameter slot taken, an unmapped FX slot's mix finds none.
    for (int i = 0; i < 128; ++i)
        if (auto* p = processor.getMappableParameter (i); p != nullptr && p->getTarget() == -1)
            p->setMapping (i, "Taken", -1);
    chain.getSlot (1).name = {};
    panel->automateMix (1);
    EXPECT_EQ (lanes.size(), 3u);
}

TEST_F (InteractionTest, RemoveCrossClearsTheSlotAndItsLatency)
{
    ::setenv ("QUILLOTONE_TEST_GAIN_LATENCY", "256", 1);
    // The result is stored and checked after the variable is unset. A failed assertion here would
    // leave the test with the variable still set, and later loads would report 256 samples too.
    const bool loaded = load (0);
    ::unsetenv ("QUILLOTONE_TEST_GAIN_LATENCY");
    ASSERT_TRUE (loaded);
    processor.updateFxChainLatency();
    ASSERT_EQ (processor.getLatencySamples(), 256);
    click (areas().remove[0].getCentre());
    EXPECT_EQ (chain.getSlot (0).plugin, nullptr);
    // The test does not call updateFxChainLatency again after the click, so removing the plug-in
    // must itself bring the reported latency down.
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (InteractionTest, RightClicksShowMenusOnlyOverOccupiedStrips)
{
    ASSERT_TRUE (load (1));
    const auto& a = areas();
    const auto right = juce::ModifierKeys::rightButtonModifier;
    // A menu is up when one can be dismissed; a dismissed menu reports id 0, which changes nothing.
    // It is looked for before the message loop runs: an open menu closes itself about 10 ms after
    // no window of ours has focus, which on a busy machine can happen inside the posted calls.
    auto menuShown = []
    {
        // dismissAllActiveMenus returns true if it found an open menu. The answer is saved first,
        // and the posted calls then run in either case, so that one menu's dismissal is delivered
        // before the next press.
        const bool shown = juce::PopupMenu::dismissAllActiveMenus();
        return testenv::runPostedCalls (2) && shown;
    };
    press (a.strip[0].getCentre(), right);
    EXPECT_FALSE (menuShown()) << "nothing on an empty strip";
    press ({a.strip[1].getX() + 40.0f, a.strip[1].getCentreY()}, right);
    EXPECT_TRUE (menuShown()) << "the slot menu";
    press (a.mixKnob[1].getCentre(), right);
    EXPECT_TRUE (menuShown()) << "the mix automation menu";
    ASSERT_TRUE (testenv::runPostedCalls (3));
    // Both menus were dismissed without a choice, so the slot must still be loaded and not
    // bypassed.
    EXPECT_NE (chain.getSlot (1).plugin, nullptr);
    EXPECT_FALSE (chain.getSlot (1).bypass.load());
}

// Checks which fields travel with the plug-in in a swap and which stay with the position. Gain,
// mix, bypass, fault and kept state travel; recvMidi stays.
TEST_F (InteractionTest, ASwapCarriesTheSlotsValuesAndAFaultWithThePlugIn)
{
    ASSERT_TRUE (load (0, "Test MPE Sine"));
    ASSERT_TRUE (load (1));
    // The references name positions in the chain, not plug-ins. After the swap, y shows what was
    // set through x, and the other way round.
    auto& x = chain.getSlot (0);
    auto& y = chain.getSlot (1);
    x.bypass = true;
    x.mix = 0.25f;
    y.gain = 0.5f;
    y.recvMidi = true;
    x.faulted = true;
    x.lastKnownState = "sine state";
    const auto* sine = x.plugin.get();
    const int version = chain.version.load();

    swapSlotsLocked (chain, 0, 1);
    EXPECT_EQ (chain.version.load(), version + 1);
    EXPECT_EQ (y.plugin.get(), sine);
    EXPECT_EQ (y.name, "Test MPE Sine");
    EXPECT_TRUE (y.faulted.load()) << "the fault went with its plug-in";
    EXPECT_FALSE (x.faulted.load());
    EXPECT_EQ (y.lastKnownState, "sine state");
    EXPECT_TRUE (y.bypass.load());
    EXPECT_EQ (y.mix.load(), 0.25f);
    EXPECT_EQ (x.gain.load(), 0.5f);
    EXPECT_TRUE (y.recvMidi.load()) << "the MIDI option stays with the position";

    // Equal indices, one below the range and one past its end. None may touch the chain, so the
    // version keeps the value it had after the one real swap.
    for (const auto& [a, b] : {std::pair{1, 1}, std::pair{-1, 0}, std::pair{0, 4}})
        swapSlotsLocked (chain, a, b);
    EXPECT_EQ (chain.version.load(), version + 1) << "equal or outside indices change nothing";
    y.faulted = false;
}

TEST_F (InteractionTest, TheEffectChooserTakesAVst3BundleFolderAndLoadsIt)
{
    // The picker's footer hands over to the chooser, which the panel keeps.
    click (areas().strip[0].getCentre());
    auto* picker = panel->getOpenPicker();
    ASSERT_NE (picker, nullptr);
    paintInto (*picker);
    picker->mouseDown (mouseAt (*picker, picker->getFooterArea().getCentre()));
    // The picker closes and the chooser opens through the message loop, so both are waited for
    // before the dialog is used.
    ASSERT_TRUE (testenv::pumpUntil ([&] { return openChooserDialog() != nullptr && panel->getOpenPicker() == nullptr; },
                                     testenv::waitCeilingMs));
    EXPECT_NE (panel->getFileChooser(), nullptr);
    auto* dialog = openChooserDialog();
    EXPECT_EQ (dialog->getName(), "Load Effect");
    auto* browser = findChildOfType<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr);

    // Only VST3 files are offered; a bundle folder is a valid choice.
    const auto folder = juce::File (juce::String (testenv::makeTempSubfolder ("chooser").string()));
    // These files are never created: the browser's filter judges them by name, which is enough to
    // show that the extension decides.
    EXPECT_FALSE (browser->isFileSuitable (folder.getChildFile ("Other.clap")));
    EXPECT_TRUE (browser->isFileSuitable (folder.getChildFile ("Other.vst3")));
    const auto bundle = testbundles::bundle ("Test Gain");
    // The point of the test is a plug-in that is a directory. If it were a plain file, the steps
    // below would pass without showing that a folder can be chosen.
    ASSERT_TRUE (bundle.isDirectory());
    browser->setRoot (bundle.getParentDirectory());
    browser->setFileName (bundle.getFileName());
    ASSERT_TRUE (browser->currentFileIsValid());
    // What the dialog's OK button does with a valid choice.
    dialog->exitModalState (1);
    ASSERT_TRUE (testenv::pumpUntil ([&] { return chain.getSlot (0).plugin != nullptr; }, testenv::waitCeilingMs));
    EXPECT_EQ (chain.getSlot (0).name, "Test Gain");
}

#include "pianoroll/expression/CcLaneMenus.h"

#include "model/MusicHelpers.h"
#include "model/NoteSequence.h"
#include "pianoroll/PianoRollEditor.h"
#include "pianoroll/expression/LaneColourPick.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "pianoroll/menus/MenuEntries.h"

namespace quillotone
{
namespace
{
constexpr int idLearn = 3, idChangeNumber = 1, idDelete = 2, idChannel = 100, idPalette = 200, idCustom = 299;
constexpr int idTargetDisabled = 4, idSlot = 5000, idController = 100, idBend = 1, idPressure = 2;

const juce::String directHit() { return juce::String::charToString ((juce::juce_wchar) 0x1F3AF); }

ExpressionPanelState& panel (PianoRollEditor& roll) { return roll.getNotePass().expression; }

void refresh (PianoRollEditor& roll)
{
    roll.resyncFromSequence();
    roll.repaint();
}

std::uint32_t learnCounterOf (PianoRollEditor& roll)
{
    const auto* processor = roll.getProcessor();
    return processor != nullptr ? processor->getLearnCounter() : panel (roll).ccLearnStamp;
}

bool namedController (int n) { return getCCName (n) != "CC" + juce::String (n); }
juce::String controllerText (int n) { return juce::String (n) + ": " + (namedController (n) ? getCCName (n) : juce::String ("-")); }

void showAt (PianoRollEditor& roll, const juce::PopupMenu& menu, juce::Point<int> screenPosition, std::function<void (int)> callback)
{
    const auto options = juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 });
    quillotone::menus::present (roll.getMenus().presenter, menu, options, std::move (callback));
}

juce::Point<int> mouseOnScreen() { return juce::Desktop::getMousePosition(); }
} // namespace

const char* ccLanePaletteName (int index) noexcept
{
    static const char* const names[8] = { "Green", "Amber", "Violet", "Pink", "Cyan", "Red", "Blue", "Lime" };
    return names[index > 0 ? index % 8 : 0];
}

std::optional<int> learnTargetCode (int result) noexcept
{
    if (result >= idSlot)
        return 4000 - result;
    if (result >= idController)
        return result - idController;
    if (result == idBend)
        return -1;
    if (result == idPressure)
        return -2;
    if (result == idLearn)
        return learnTargetCodeLearn;
    return std::nullopt;
}

juce::PopupMenu buildCCLaneMenu (const CCAutomationLane& lane, bool learning)
{
    juce::PopupMenu menu;
    menu.addItem (idLearn, learning ? juce::String ("Cancel Learn") : directHit() + " Learn");
    menu.addSeparator();
    menu.addItem (idChangeNumber, "Change CC Number...");
    juce::PopupMenu channels;
    for (int c = 1; c <= 16; ++c)
        channels.addItem (idChannel + c, "Channel " + juce::String (c), true, lane.channel == c);
    menu.addSubMenu ("MIDI Channel", channels);
    juce::PopupMenu colours;
    for (int i = 0; i < 8; ++i)
    {
        juce::PopupMenu::Item item (ccLanePaletteName (i));
        item.itemID = idPalette + i;
        item.colour = juce::Colour (ccLaneColour (i));
        item.isTicked = lane.colour == ccLaneColour (i);
        colours.addItem (std::move (item));
    }
    colours.addSeparator();
    colours.addItem (idCustom, "Custom...");
    menu.addSubMenu ("Colour", colours);
    menu.addSeparator();
    menu.addItem (idDelete, "Delete Lane");
    return menu;
}

juce::PopupMenu buildLearnTargetMenu (const std::function<juce::String (int slot)>& mappedName)
{
    juce::PopupMenu menu;
    menu.addItem (idLearn, directHit() + " Learn...");
    juce::PopupMenu parameters;
    int mapped = 0;
    if (mappedName)
        for (int i = 0; i < 128; ++i)
            if (const auto name = mappedName (i); name.isNotEmpty())
            {
                parameters.addItem (idSlot + i, name);
                ++mapped;
            }
    if (mapped > 0)
        menu.addSubMenu ("Plugin Parameters", parameters);
    else
        menu.addItem (idTargetDisabled, "Plugin Parameters (learn one first)", false);
    menu.addSeparator();
    for (int n = 0; n < 20; ++n)
        if (namedController (n))
            menu.addItem (idController + n, controllerText (n));
    menu.addSeparator();
    static const char* const groups[4] = { "0-31 (All Controllers)", "32-63 (LSB Controllers)", "64-95 (Switches & Effects)", "96-127 (Data/Misc)" };
    for (int g = 0; g < 4; ++g)
    {
        juce::PopupMenu group;
        for (int n = g * 32; n < g * 32 + 32; ++n)
            group.addItem (idController + n, controllerText (n));
        menu.addSubMenu (groups[g], group);
    }
    menu.addSeparator();
    menu.addItem (idBend, "Pitch Bend");
    menu.addItem (idPressure, "Channel Pressure (Aftertouch)");
    return menu;
}

void showCCLaneMenu (PianoRollEditor& roll, int laneId, juce::Point<int> screenPosition)
{
    const auto lane = roll.getSequence().findCCLane (laneId);
    if (!lane)
        return;
    juce::Component::SafePointer<PianoRollEditor> safe (&roll);
    showAt (roll, buildCCLaneMenu (*lane, panel (roll).ccLearnLaneId == laneId), screenPosition, [safe, laneId] (int result) {
        if (auto* r = safe.getComponent())
            applyCCLaneMenuResult (*r, laneId, result);
    });
}

void showLearnTargetMenu (PianoRollEditor& roll, juce::Point<int> screenPosition, std::function<void (int)> onTarget)
{
    std::function<juce::String (int)> mappedName;
    if (auto* processor = roll.getProcessor())
        mappedName = [processor] (int slot) { return processor->getMappedParameterName (slot); };
    showAt (roll, buildLearnTargetMenu (mappedName), screenPosition, [onTarget = std::move (onTarget)] (int result) {
        if (const auto code = learnTargetCode (result); code && onTarget)
            onTarget (*code);
    });
}

void applyCCLaneMenuResult (PianoRollEditor& roll, int laneId, int result)
{
    auto& sequence = roll.getSequence();
    auto& p = panel (roll);
    if (result == idLearn)
    {
        if (p.ccLearnLaneId == laneId)
            cancelCcLearn (roll);
        else
            beginCcLearn (roll, laneId);
        roll.repaint();
    }
    else if (result == idChangeNumber)
    {
        juce::Component::SafePointer<PianoRollEditor> safe (&roll);
        showLearnTargetMenu (roll, mouseOnScreen(), [safe, laneId] (int code) {
            if (auto* r = safe.getComponent())
                applyLaneTarget (*r, laneId, code);
        });
    }
    else if (result > idChannel && result <= idChannel + 16)
    {
        sequence.editCCLane (laneId, [result] (CCAutomationLane& l) { l.channel = result - idChannel; });
        refresh (roll);
    }
    else if (result >= idPalette && result < idPalette + 8)
    {
        sequence.editCCLane (laneId, [result] (CCAutomationLane& l) { l.colour = ccLaneColour (result - idPalette); });
        refresh (roll);
    }
    else if (result == idCustom)
    {
        const auto at = mouseOnScreen();
        expression::launchLaneColourPick (roll, laneId, roll.getLocalArea (nullptr, juce::Rectangle<int> (at.x, at.y, 1, 1)));
    }
    else if (result == idDelete)
        deleteCCLane (roll, laneId);
}

void applyLaneTarget (PianoRollEditor& roll, int laneId, int code)
{
    auto& sequence = roll.getSequence();
    if (code == learnTargetCodeLearn)
    {
        beginCcLearn (roll, laneId);
        sequence.editCCLane (laneId, [] (CCAutomationLane& l) { l.name = "Learning..."; });
    }
    else
        sequence.editCCLane (laneId, [code] (CCAutomationLane& l) {
            l.ccNumber = code;
            l.name = getCCName (code).toStdString();
        });
    refresh (roll);
}

int addCCLaneForTarget (PianoRollEditor& roll, int code)
{
    auto& sequence = roll.getSequence();
    int id = -1;
    if (code == learnTargetCodeLearn)
        id = sequence.addCCLane (1, "Learning...", -1);
    else if (code > -1000)
        id = sequence.addCCLane (code, getCCName (code).toStdString(), -1);
    else
    {
        for (const auto& l : sequence.getCCLanes())
            if (l.ccNumber == code)
            {
                id = l.id; // the first lane of the parameter
                break;
            }
        if (id < 0)
        {
            const int slot = -1000 - code;
            auto* processor = roll.getProcessor();
            auto name = processor != nullptr ? processor->getMappedParameterName (slot) : juce::String();
            if (name.isEmpty())
                name = "Param " + juce::String (slot + 1);
            id = sequence.addCCLane (code, name.toStdString(), -1);
        }
    }
    auto& p = panel (roll);
    p.lane = expression::automation;
    p.ccLaneId = id;
    if (code == learnTargetCodeLearn)
        beginCcLearn (roll, id);
    refresh (roll);
    return id;
}

void deleteCCLane (PianoRollEditor& roll, int laneId)
{
    // Removed and published under the sequence's lock; a lane already gone publishes nothing.
    roll.getSequence().removeCCLane (laneId);
    auto& p = panel (roll);
    if (p.lane == expression::automation && p.ccLaneId == laneId)
    {
        p.lane = expression::velocity;
        p.ccLaneId = -1;
    }
    if (p.ccPointSelectionLaneId == laneId)
    {
        p.ccPointSelection.clear();
        p.ccPointSelectionLaneId = -1;
    }
    if (p.ccLearnLaneId == laneId)
        p.ccLearnLaneId = -1;
    refresh (roll);
}

void beginCcLearn (PianoRollEditor& roll, int laneId)
{
    auto& p = panel (roll);
    p.ccLearnStamp = learnCounterOf (roll);
    p.ccLearnLaneId = laneId;
    roll.repaint();
}

void cancelCcLearn (PianoRollEditor& roll)
{
    panel (roll).ccLearnLaneId = -1;
    roll.repaint();
}

bool captureCcLearn (PianoRollEditor& roll, std::uint32_t counter, int code, int channel)
{
    auto& p = panel (roll);
    if (p.ccLearnLaneId < 0 || counter == p.ccLearnStamp)
        return false;
    roll.getSequence().editCCLane (p.ccLearnLaneId, [&] (CCAutomationLane& l) {
        l.ccNumber = code;
        l.channel = juce::jlimit (1, 16, channel);
        l.name = getCCName (code).toStdString();
    });
    p.ccLearnLaneId = -1;
    refresh (roll);
    return true;
}
} // namespace quillotone

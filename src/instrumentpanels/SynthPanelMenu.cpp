/*
 * Builds the synth menu as a list of plain entries, converts such a list into a JUCE popup menu,
 * and applies the id that comes back. The ids are the one link between building and handling, so
 * buildMenu and handle have to agree on them. toPopupMenu knows nothing of the synth and recurses
 * into submenus.
 */
#include "instrumentpanels/SynthPanelMenu.h"

#include "instruments/synth/BuiltInSynth.h"
#include "instruments/synth/SynthPatchInit.h"

#include <algorithm>
#include <cmath>

namespace synthpanelmenu
{
std::vector<PluginMenuEntry> buildMenu (double tuningHz)
{
    std::vector<PluginMenuEntry> menu;
    menu.push_back (pluginoptions::item (initialisePatch, "Initialize patch  (barebones sine)"));
    menu.push_back (pluginoptions::item (resetPads, "Reset expression pads to 1:1"));
    menu.push_back (pluginoptions::separator());

    PluginMenuEntry tuning;
    tuning.kind = PluginMenuEntry::Kind::submenu;
    tuning.text = "Master tuning  (A4 = " + juce::String (tuningHz, 1) + " Hz)";
    for (int i = 0; i < 7; ++i)
    {
        // Id and table index move together: 104 is tuningPresets[4], 440 Hz, which handle recovers
        // by subtracting tuningBase.
        auto e = pluginoptions::item (tuningBase + i, tuningPresets[i].text);
        // The entry labelled 430.5 holds 430.539, so a tuning of exactly 430.5 is 0.039 away and
        // leaves it unticked.
        e.ticked = std::abs (tuningHz - tuningPresets[i].hz) <= 0.01;
        tuning.children.push_back (e);
    }
    tuning.children.push_back (pluginoptions::separator());
    tuning.children.push_back (pluginoptions::item (nudgeDown, "Nudge -0.5 Hz"));
    tuning.children.push_back (pluginoptions::item (nudgeUp, "Nudge +0.5 Hz"));
    menu.push_back (std::move (tuning));
    return menu;
}

juce::PopupMenu toPopupMenu (const std::vector<PluginMenuEntry>& entries)
{
    juce::PopupMenu menu;
    for (const auto& e : entries)
    {
        if (e.kind == PluginMenuEntry::Kind::separator)
            menu.addSeparator();
        else if (e.kind == PluginMenuEntry::Kind::submenu)
            menu.addSubMenu (e.text, toPopupMenu (e.children));
        else if (e.kind == PluginMenuEntry::Kind::header)
            menu.addSectionHeader (e.text);
        else
            menu.addItem (e.id, e.text, e.enabled, e.ticked);
    }
    return menu;
}

bool handle (BuiltInSynth* synth, int id)
{
    if (synth == nullptr)
        return false;
    // A dismissed popup menu gives 0, which matches no branch here and returns false.
    if (id == initialisePatch)
        initialiseSynthPatch (*synth);
    else if (id == resetPads)
        resetSynthExpressionPads (*synth);
    else if (id >= tuningBase && id < tuningBase + 7)
        synth->setTuning (tuningPresets[id - tuningBase].hz);
    else if (id == nudgeDown || id == nudgeUp)
        synth->setTuning (std::clamp (synth->getTuning() + (id == nudgeUp ? 0.5 : -0.5), 400.0, 480.0));
    else
        return false;
    // Reached for a recognised id even if the value stays the same, as with a nudge up at 480 Hz.
    return true;
}
} // namespace synthpanelmenu

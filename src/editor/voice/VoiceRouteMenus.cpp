/*
 * Builds the route, add-route and output menus as lists of entries, maps destination ids to
 * controllers and back, and works out a singer's range from analysed pitches. The menu builders
 * only read the state they are given: an entry carries an id, and the caller acts on the id that
 * comes back. Ids, texts and value tables are matched by position, so a table here and its partner
 * in the header must keep the same order. The functions keep no state apart from the constant
 * destination list.
 */
#include "editor/voice/VoiceRouteMenus.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quillotone
{
namespace voiceroutemenu
{
    namespace
    {
        PluginMenuEntry item (int id, const juce::String& text, bool ticked = false)
        {
            auto e = pluginoptions::item (id, text);
            e.ticked = ticked;
            return e;
        }
        PluginMenuEntry submenu (const juce::String& text, std::vector<PluginMenuEntry> children)
        {
            PluginMenuEntry e;
            e.kind = PluginMenuEntry::Kind::submenu;
            e.text = text;
            e.children = std::move (children);
            return e;
        }
        // Indexed by route number, so the order is fixed: buildAddRouteMenu offers entry 4, NOISE,
        // as item 5.
        const char* const routeNames[maxRoutes] = {"LOUD", "OPEN", "JAW",  "TONGUE", "NOISE", "PITCH",
                                                   "GROWL", "RESO", "BEND", "CLIP",   "PUNCH"};
    } // namespace

    std::vector<PluginMenuEntry> buildRouteRowMenu (const RowState& row)
    {
        std::vector<PluginMenuEntry> menu;
        // Both texts carry the same id, because the handler turns learning on or off from its own
        // state.
        menu.push_back (item (learn, row.learning ? "Stop sweeping (MIDI Learn)" : "MIDI Learn - sweep this CC"));
        menu.push_back (item (flip, "Flip direction", row.flipped));
        menu.push_back (pluginoptions::separator());

        static const char* const detailTexts[5] = {"Same as all", "Smooth shapes  33 x/sec", "Normal singing  67 x/sec",
                                                   "Hard attacks  125 x/sec", "Everything  250 x/sec"};
        std::vector<PluginMenuEntry> detail;
        // The tick compares values, not positions: a spacing of 15 ms ticks item 12, and 1000 / 15
        // gives its 67 x/sec. A spacing that is not in detailMs leaves the submenu without a tick.
        for (int i = 0; i < 5; ++i)
            detail.push_back (item (detailBase + i, detailTexts[i], row.detailMs == detailMs[i]));
        menu.push_back (submenu ("Print detail (this route)", std::move (detail)));

        // Pressure and CC74 live on the note's own channel: no channel choice for them.
        if (row.target != -1 && row.target != 74)
        {
            static const char* const channelTexts[3] = {"Both channels", "Global (ch1)", "Per-note channel"};
            std::vector<PluginMenuEntry> channel;
            // Modes count from 1 and items from 0, so item 21 stands for mode 1 and item 23 for
            // mode 3.
            for (int i = 0; i < 3; ++i)
                channel.push_back (item (channelBase + i, channelTexts[i], row.ccChannelMode == i + 1));
            menu.push_back (submenu ("CC channel (this route)", std::move (channel)));
        }

        static const char* const endTexts[6] = {"Hold last value",        "Drop now",
                                                "Hold 250 ms, then drop", "Hold 500 ms, then drop",
                                                "Hold 1 s, then drop",    "Hold 2 s, then drop"};
        std::vector<PluginMenuEntry> ends;
        // A stored value of 500 matches noteEnds[3] and ticks item 33, "Hold 500 ms, then drop".
        for (int i = 0; i < 6; ++i)
            ends.push_back (item (noteEndBase + i, endTexts[i], row.noteEnd == noteEnds[i]));
        menu.push_back (submenu ("When the note ends", std::move (ends)));

        // Route 4 is NOISE in routeNames; the other routes get no reading choice.
        if (row.route == 4)
            menu.push_back (submenu ("Noise reading",
                                     {item (noiseBase, "Balance - proportion of turbulence (default)", row.noiseMode == 0),
                                      item (noiseBase + 1, "Amount - scaled by how loud it is", row.noiseMode == 1)}));
        menu.push_back (pluginoptions::separator());
        menu.push_back (item (removeRoute, "Remove this route"));
        return menu;
    }

    std::vector<PluginMenuEntry> buildAddRouteMenu (const std::vector<int>& shownRoutes)
    {
        std::vector<PluginMenuEntry> menu;
        // Ids are route + 1 because a popup menu returns 0 when it is dismissed, which would
        // otherwise look like route 0. With all eleven routes shown the menu is empty.
        for (int r = 0; r < maxRoutes; ++r)
            if (std::find (shownRoutes.begin(), shownRoutes.end(), r) == shownRoutes.end())
                menu.push_back (item (r + 1, routeNames[r]));
        return menu;
    }

    const std::vector<Destination>& destinations()
    {
        // Ids run from 1 without gaps, and onDestinationChosen relies on that when it checks an id
        // against the list's size. A section title stands at the first entry of its group and
        // nullptr continues the group.
        static const std::vector<Destination> list{
            {1, "Pressure (Z)", -1, "Per-note (MPE)"}, {2, "Slide CC74 (Y)", 74, nullptr}, {3, "CC1 Mod", 1, "Global CC"},
            {4, "CC2 Breath", 2, nullptr},             {5, "CC3", 3, nullptr},             {6, "CC11 Expr", 11, nullptr},
            {7, "CC16", 16, nullptr},                  {8, "CC10 Pan", 10, nullptr},       {9, "CC75", 75, nullptr},
            {10, "CC76", 76, nullptr}};
        return list;
    }

    int destinationController (int id)
    {
        for (const auto& d : destinations())
            if (d.id == id)
                return d.controller;
        return 0;
    }

    int destinationIdFor (int controller)
    {
        for (const auto& d : destinations())
            if (d.controller == controller)
                return d.id;
        return 0;
    }

    const char* const destinationTooltip =
        "Where this route's value goes - mix and match freely (noise to Slide, mouth to Pressure, anything).";

    std::vector<PluginMenuEntry> buildOutputMenu (bool notes, bool expression, bool hits)
    {
        return {item (1, "Notes", notes), item (2, "Expression", expression), item (3, "Trigger hits", hits)};
    }
} // namespace voiceroutemenu

std::optional<std::pair<float, float>> voiceRangeFromPitches (const std::vector<FrameForRange>& frames)
{
    std::vector<float> pitches;
    pitches.reserve (frames.size());
    // Unvoiced or doubtful frames would pull the percentiles away from the sung notes, so they are
    // dropped before the count is checked.
    for (const auto& f : frames)
        if (f.clarity > 0.6f && f.pitch > 24.0f && f.pitch < 108.0f)
            pitches.push_back (f.pitch);
    if (pitches.size() < 30)
        return std::nullopt;
    std::sort (pitches.begin(), pitches.end());
    const size_t n = pitches.size();
    // Percentiles keep a few stray pitches from setting the range. With 100 sorted pitches these
    // are entries 4 and 96; if they hold 50 and 62, the range is 47 to 65.
    const float low = pitches[(size_t)((double)n * 0.04)] - 3.0f;
    const float high = pitches[std::min ((size_t)((double)n * 0.96), n - 1)] + 3.0f;
    if (high - low < 5.0f)
        return std::nullopt;
    return std::make_pair (low, high);
}

juce::String voiceRangeNoteName (float note)
{
    // The cast drops the fraction, so 57.8 is also named "A4".
    return juce::MidiMessage::getMidiNoteName ((int)note, true, true, 5);
}
} // namespace quillotone

#include "pianoroll/panels/TopBarPanel.h"

#include "pianoroll/core/RollState.h"
#include "pianoroll/paint/TimelinePaint.h"
#include "pianoroll/panels/TopBarTools.h"
#include "settings/ThemeColours.h"

namespace quillotone::topbar
{
    namespace
    {
        using E = TopBarElement;

        // Width of each element in interface-scaled pixels, in bar order; 0 starts a new group.
        struct Slot
        {
            E element;
            float width;
        };
        constexpr Slot slots[] = { { E::space, 58 },  { E::autoMode, 46 }, { E::trigger, 66 }, { E::off, 38 },
                                   { E::playbackSettings, 26 }, { E::count, 0 },
                                   { E::tuningSnap, 50 }, { E::snapping, 50 }, { E::groove, 58 }, { E::scale, 50 },
                                   { E::count, 0 },       { E::help, 26 },     { E::menu, 26 } };

        bool isLit (E e, const TopBarRects& bar, const RollFrame& f)
        {
            switch (e)
            {
                case E::space: return bar.spaceGoesToDaw;
                case E::autoMode: return bar.playbackMode == 0 && (bar.playbackEnabled == nullptr || bar.playbackEnabled->load());
                case E::trigger: return bar.playbackMode == 1 && (bar.playbackEnabled == nullptr || bar.playbackEnabled->load());
                case E::off: return bar.playbackEnabled != nullptr && !bar.playbackEnabled->load();
                case E::snapping: return f.state.timeSnapOn || f.state.pitchSnapOn;
                case E::help: return f.panels != nullptr && f.panels->helpOverlayOpen;
                default: return false;
            }
        }
    } // namespace

    TopBarRects layoutTopBarPanel (float s, float barHeight, float rightLimit)
    {
        TopBarRects bar;
        const float h = 24.0f * s, y = (barHeight - h) * 0.5f, gap = 4.0f;
        float x = 8.0f + playbackLabelWidth() + 6.0f;
        for (const auto& slot : slots)
        {
            if (slot.element == E::count)
            {
                x += 10.0f;
                continue;
            }
            const float w = slot.width * s;
            if (x + w < rightLimit)
                bar[slot.element] = { x, y, w, h };
            x += w + gap;
        }
        return bar;
    }

    juce::String topBarElementLabel (TopBarElement e, const TopBarRects& bar)
    {
        switch (e)
        {
            case E::space: return bar.spaceGoesToDaw ? "DAW" : "PLUGIN";
            case E::autoMode: return "AUTO";
            case E::trigger: return "TRIGGER";
            case E::off: return "OFF";
            case E::playbackSettings: return juce::String::charToString (0x2699); // gear
            case E::tuningSnap: return "TUNE";
            case E::snapping: return "SNAP";
            case E::groove: return "GROOVE";
            case E::scale: return "SCALE";
            case E::help: return "?";
            case E::menu: return juce::String::charToString (0x2261); // three bars
            case E::count: break;
        }
        return {};
    }

    void drawTopBarPanel (juce::Graphics& g, const RollFrame& f, HitZones&)
    {
        if (f.panels == nullptr)
            return;
        const float s = f.uiScale;
        const auto tools = toolRowLayout (f.view, f.state, s, f.isPlugin);
        auto& bar = f.panels->topBar;
        const auto laid = layoutTopBarPanel (s, (float) f.view.navBarHeight, tools.firstX - 8.0f);
        bar.bounds = laid.bounds;
        if (f.hasProcessor && f.timeline != nullptr)
            bar.playbackMode = f.timeline->in.playbackMode; // the processor's mode, as a loaded sketch set it

        const auto text = juce::Colour (PianoColors::textPrimary());
        const auto accent = juce::Colour (PianoColors::accent());
        g.setFont (juce::Font (15.0f));
        g.setColour (juce::Colour (PianoColors::textSecondary()));
        g.drawText ("Playback:", juce::Rectangle<float> (8.0f, 0.0f, playbackLabelWidth() + 4.0f, (float) f.view.navBarHeight),
                    juce::Justification::centredLeft, false);
        g.setFont (juce::Font (12.0f * s, juce::Font::bold));
        for (int i = 0; i < (int) E::count; ++i)
        {
            const auto e = (E) i;
            const auto r = bar[e];
            if (r.isEmpty())
                continue;
            const bool lit = isLit (e, bar, f);
            g.setColour (lit ? accent.withAlpha (0.85f) : juce::Colour (PianoColors::buttonColour (0xFF0A0E18u)));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (juce::Colour (PianoColors::buttonOutlineColour (0xFF475569u)));
            g.drawRoundedRectangle (r, 3.0f, 0.8f);
            g.setColour (lit ? juce::Colours::black : text);
            g.drawText (topBarElementLabel (e, bar), r, juce::Justification::centred, false);
        }
    }
} // namespace quillotone::topbar

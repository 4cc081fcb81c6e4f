#include "pianoroll/panels/MidiRecordPanel.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "pianoroll/core/ProcessorReads.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/ThemeColours.h"

#include <algorithm>

namespace quillotone::midirecord
{
    namespace
    {
        // Layout in units from the panel's top: the title row, the status box, the space the
        // measured content needs below its lowest element.
        constexpr float titleTop = 18.0f, titleHeight = 24.0f;
        constexpr float statusTop = titleTop + 44.0f, statusHeight = 44.0f;
        constexpr float contentInset = 24.0f;
        constexpr juce::uint32 slate = 0xFF475569;

        juce::Colour muted() { return juce::Colour (0xFF94A3B8); }

        void addZone (HitZones& zones, juce::Rectangle<float> r, Control c)
        {
            zones.add (r, HitRegion::panel, panelIndex, -1, (int) c);
        }
    } // namespace

    Status readStatus (QuillotoneAudioProcessor* processor, juce::uint32 nowMs)
    {
        Status s;
        juce::StringArray inputs;
        if (processor != nullptr)
        {
            s.plugin = isPluginInstance (processor);
            inputs = processor->getChosenMidiInputs();
            s.armed = processor->isMidiRecordArmed();
            auto& ports = processor->getMidiInputPorts();
            for (const auto& name : inputs)
            {
                const auto last = ports.getActivityTimes (name).first;
                if (last != 0 && nowMs - last < 2000u)
                    s.receiving = true;
            }
        }
        const juce::String receivingText = s.receiving ? "Receiving MIDI" : "Waiting for MIDI";
        if (s.plugin)
        {
            s.line1 = "DAW MIDI: on (keys / piano roll pass through)";
            s.line2 = inputs.isEmpty() ? receivingText : "Also direct: " + inputs.joinIntoString (", ");
        }
        else
        {
            s.line1Warning = inputs.isEmpty();
            s.line1 = s.line1Warning ? juce::String ("No MIDI inputs enabled") : "Inputs: " + inputs.joinIntoString (", ");
            s.line2 = receivingText;
        }
        s.footer = juce::String ("Status: ")
                   + (s.armed ? "ARMED - play your controller to record" : "Ready - arm RECORD to capture");
        return s;
    }

    float heightUnits()
    {
        // The lowest content is the status box; the panel leaves room for the footer under it.
        const float content = statusTop + statusHeight;
        return content + 72.0f < 200.0f ? 200.0f : std::min (1500.0f, content + 72.0f);
    }

    juce::Rectangle<float> panelRect (float rollWidth, float rollHeight, float uiScale)
    {
        const float w = widthUnits * uiScale, h = heightUnits() * uiScale;
        auto place = [] (float extent, float size)
        {
            const float centred = (extent - size) / 2.0f;
            return centred < 4.0f ? 4.0f : std::min (std::max (extent - size - 4.0f, 4.0f), centred);
        };
        return { place (rollWidth, w), place (rollHeight, h), w, h };
    }

    void drawPanel (juce::Graphics& g, const RollFrame& f, HitZones& zones)
    {
        const float s = f.uiScale;
        const float rollW = (float) f.view.width, rollH = (float) f.view.height;

        g.setColour (juce::Colour (0xCC0A0F1A));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, rollW, rollH));

        const auto panel = panelRect (rollW, rollH, s);
        addZone (zones, panel, body);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF111827), panel.getX(), panel.getY(),
                                                 juce::Colour (0xFF0B1120), panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, 6.0f * s);
        g.setColour (juce::Colour (0xFF334155));
        g.drawRoundedRectangle (panel.reduced (0.5f), 6.0f * s, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (panel.getX() + 6.0f * s, panel.getY() + 1.0f, panel.getWidth() - 12.0f * s, 1.0f);

        const float left = panel.getX() + contentInset * s, right = panel.getRight() - contentInset * s;
        const auto status = readStatus (f.processor, f.nowMs);

        // Title row: the record dot, "Recording", the close button.
        const float titleY = panel.getY() + titleTop * s;
        const auto dot = juce::Rectangle<float> (left, titleY + 7.0f * s, 10.0f * s, 10.0f * s);
        g.setColour (juce::Colour (0x40D92626));
        g.fillEllipse (dot.expanded (3.0f * s));
        g.setColour (juce::Colour (0xFFD92626));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (18.0f));
        g.drawText ("Recording", juce::Rectangle<float> (left + 18.0f * s, titleY, 300.0f * s, titleHeight * s),
                    juce::Justification::centredLeft, false);
        const auto close = juce::Rectangle<float> (panel.getRight() - 42.0f * s, titleY + 3.0f * s, 18.0f * s, 18.0f * s);
        drawCloseIcon (g, close, false);
        addZone (zones, close, closeButton);

        // Status box: dot, two lines, the "MIDI Settings" button.
        const auto box = juce::Rectangle<float> (left, panel.getY() + statusTop * s, right - left, statusHeight * s);
        g.setColour (juce::Colour (0xFF0F172A));
        g.fillRoundedRectangle (box, 4.0f * s);
        g.setColour (juce::Colour (0xFF1E293B));
        g.drawRoundedRectangle (box, 4.0f * s, 1.0f);
        g.setColour (status.receiving ? juce::Colour (PianoColors::playColour()) : juce::Colour (slate));
        g.fillEllipse (box.getX() + 10.0f * s, box.getCentreY() - 4.5f * s, 9.0f * s, 9.0f * s);
        const float textX = box.getX() + 26.0f * s, textW = box.getWidth() - 26.0f * s - 140.0f * s;
        g.setColour (status.line1Warning ? juce::Colour (0xFFF59E0B) : juce::Colour (0xFFF1F5F9));
        g.setFont (juraMediumFont (11.0f));
        g.drawText (status.line1, juce::Rectangle<float> (textX, box.getY() + 6.0f * s, textW, 16.0f * s),
                    juce::Justification::centredLeft, true);
        g.setColour (muted());
        g.setFont (juraMediumFont (9.5f));
        g.drawText (status.line2, juce::Rectangle<float> (textX, box.getY() + 23.0f * s, textW, 14.0f * s),
                    juce::Justification::centredLeft, true);
        const auto settings = juce::Rectangle<float> (box.getRight() - 8.0f * s - 100.0f * s,
                                                      box.getCentreY() - 12.0f * s, 100.0f * s, 24.0f * s);
        g.setColour (juce::Colour (slate));
        g.drawRoundedRectangle (settings, 3.0f * s, 1.0f);
        g.setColour (muted());
        g.setFont (juraMediumFont (10.5f));
        g.drawText ("MIDI Settings", settings, juce::Justification::centred, false);
        addZone (zones, settings, midiSettingsButton);

        // Footer: the status text and Done.
        const auto done = juce::Rectangle<float> (panel.getRight() - 24.0f * s - 96.0f * s,
                                                  panel.getBottom() - 24.0f * s - 36.0f * s, 96.0f * s, 36.0f * s);
        const auto accent = juce::Colour (PianoColors::accent());
        g.setGradientFill (juce::ColourGradient (accent.brighter (0.15f), done.getX(), done.getY(), accent.darker (0.2f),
                                                 done.getX(), done.getBottom(), false));
        g.fillRoundedRectangle (done, 4.0f * s);
        g.setColour (juce::Colours::white);
        g.setFont (juraSemiBoldFont (14.0f));
        g.drawText ("Done", done, juce::Justification::centred, false);
        addZone (zones, done, doneButton);

        g.setColour (status.armed ? juce::Colour (PianoColors::playColour()) : juce::Colour (0xFF64748B));
        g.setFont (juraMediumFont (11.0f));
        g.drawText (status.footer,
                    juce::Rectangle<float> (left, panel.getBottom() - 48.0f * s, right - left - 110.0f * s, 18.0f * s),
                    juce::Justification::centredLeft, true);
    }

    PressResult pressAt (const HitZones& zones, juce::Point<float> p)
    {
        const HitZone* panel = nullptr;
        const HitZone* control = nullptr;
        for (const auto& z : zones.all())
        {
            if (z.region != HitRegion::panel || z.index != panelIndex)
                continue;
            if (z.sub == body)
                panel = &z;
            else if (z.rect.contains (p))
                control = &z;
        }
        if (control != nullptr)
            return control->sub == midiSettingsButton ? PressResult::openSettings : PressResult::close;
        if (panel == nullptr || !panel->rect.contains (p))
            return PressResult::close;
        return PressResult::nothing;
    }
} // namespace quillotone::midirecord

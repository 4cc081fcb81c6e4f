#include "pianoroll/panels/MidiRecordPanel.h"

#include "ui/StyleDrawing.h"
#include "ui/StyleFonts.h"
#include "pianoroll/core/ProcessorReads.h"
#include "pianoroll/paint/NotePassSupport.h"
#include "processor/QuillotoneAudioProcessor.h"
#include "settings/AppSettings.h"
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
        // The capture and reduction rows under the status box, in two columns.
        constexpr float rowsTop = statusTop + statusHeight + 16.0f, rowsHeight = 236.0f;
        constexpr juce::uint32 slate = 0xFF475569;

        juce::Colour muted() { return juce::Colour (0xFF94A3B8); }

        void addZone (HitZones& zones, juce::Rectangle<float> r, Control c)
        {
            zones.add (r, HitRegion::panel, panelIndex, -1, (int) c);
        }
        void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r)
        {
            g.setColour (muted());
            g.setFont (juraSemiBoldFont (10.0f));
            g.drawText (text, r, juce::Justification::centredLeft, true);
        }

        // A segment or toggle button: selected ones in the accent.
        void button (juce::Graphics& g, HitZones& zones, juce::Rectangle<float> r, const juce::String& text, bool on, int control, float s)
        {
            const auto accent = juce::Colour (PianoColors::accent());
            g.setColour (on ? accent.withAlpha (0.25f) : juce::Colour (0xFF0F172A));
            g.fillRoundedRectangle (r, 3.0f * s);
            g.setColour (on ? accent : juce::Colour (slate));
            g.drawRoundedRectangle (r.reduced (0.5f), 3.0f * s, 1.0f);
            g.setColour (on ? juce::Colours::white : muted());
            g.setFont (juraMediumFont (10.5f));
            g.drawText (text, r, juce::Justification::centred, true);
            zones.add (r, HitRegion::panel, panelIndex, -1, control);
        }

        void toggle (juce::Graphics& g, HitZones& zones, juce::Rectangle<float> r, const juce::String& text, bool on, int control, float s)
        {
            const auto box = juce::Rectangle<float> (r.getX(), r.getCentreY() - 6.0f * s, 12.0f * s, 12.0f * s);
            g.setColour (on ? juce::Colour (PianoColors::accent()) : juce::Colour (slate));
            g.fillRoundedRectangle (box, 2.0f * s);
            g.setColour (on ? juce::Colour (0xFFF1F5F9) : muted());
            g.setFont (juraMediumFont (10.5f));
            g.drawText (text, r.withTrimmedLeft (18.0f * s), juce::Justification::centredLeft, true);
            zones.add (r, HitRegion::panel, panelIndex, -1, control);
        }

        void slider (juce::Graphics& g, HitZones& zones, juce::Rectangle<float> track, float value, int control)
        {
            g.setColour (juce::Colour (0xFF1E293B));
            g.fillRoundedRectangle (track, track.getHeight() / 2.0f);
            g.setColour (juce::Colour (PianoColors::accent()));
            g.fillRoundedRectangle (track.withWidth (track.getWidth() * std::clamp (value, 0.0f, 1.0f)), track.getHeight() / 2.0f);
            g.setColour (juce::Colours::white);
            const float x = track.getX() + track.getWidth() * std::clamp (value, 0.0f, 1.0f);
            g.fillEllipse (x - 5.0f, track.getCentreY() - 5.0f, 10.0f, 10.0f);
            zones.add (track, HitRegion::panel, panelIndex, -1, control);
        }

        void drawCaptureRows (juce::Graphics& g, const RollFrame& f, HitZones& zones, float left, float right, float top, float s)
        {
            const auto& settings = AppSettings::instance();
            auto* proc = f.processor;
            const float colW = (right - left - 24.0f * s) / 2.0f;
            const float lx = left, rx = left + colW + 24.0f * s;
            const auto at = [&] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, top + y * s, w, h * s); };

            caption (g, "PITCH BEND RANGE", at (lx, 0, colW, 14));
            const int range = proc != nullptr ? proc->getPitchBendRangeOverride() : -1;
            const int effective = proc != nullptr ? proc->getEffectivePitchBendRange() : 48;
            const float bw = (colW - 18.0f * s) / 4.0f;
            for (int i = 0; i < 4; ++i)
            {
                const auto text = i == 0 ? "Auto (" + juce::String (effective) + "st)" : juce::String (bendRanges[i]) + "st";
                button (g, zones, at (lx + (float) i * (bw + 6.0f * s), 18, bw, 26), text, range == bendRanges[i], bendRangeFirst + i, s);
            }
            g.setColour (juce::Colour (0xFF64748B));
            g.setFont (juraMediumFont (9.5f));
            g.drawText ("Match your controller - Seaboard, Osmose and Push 3 use 48st", at (lx, 48, colW, 14), juce::Justification::centredLeft, true);

            caption (g, "RECORD EXPRESSION", at (lx, 70, colW, 14));
            std::array<bool, 4> armed {true, false, false, false};
            if (f.notePass != nullptr)
                armed = {true, f.notePass->expression.laneRecordArm[1], f.notePass->expression.laneRecordArm[2],
                         f.notePass->expression.laneRecordArm[3]};
            const char* names[4] = {"Pitch", "Pressure", "Slide", "Pan"};
            for (int i = 0; i < 4; ++i)
                button (g, zones, at (lx + (float) i * (bw + 6.0f * s), 88, bw, 26), names[i], armed[i], expressionFirst + i, s);

            caption (g, "CAPTURE", at (lx, 126, colW, 14));
            const float cw = (colW - 6.0f * s) / 2.0f;
            button (g, zones, at (lx, 144, cw, 26), "Standard", !settings.mpeHighSampleRecording, captureStandard, s);
            button (g, zones, at (lx + cw + 6.0f * s, 144, cw, 26), "High sample", settings.mpeHighSampleRecording, captureHighSample, s);

            caption (g, "Record timing offset", at (lx, 182, colW, 14));
            button (g, zones, at (lx, 200, 26.0f * s, 26), "-", false, offsetMinus, s);
            g.setColour (juce::Colour (0xFFF1F5F9));
            g.setFont (juraMediumFont (11.0f));
            g.drawText (juce::String (settings.recordOffsetMs) + " ms", at (lx + 32.0f * s, 200, 70.0f * s, 26), juce::Justification::centred, false);
            button (g, zones, at (lx + 108.0f * s, 200, 26.0f * s, 26), "+", false, offsetPlus, s);

            caption (g, "SIMPLIFY TAKES", at (rx, 0, colW, 14));
            const float sw = (colW - 12.0f * s) / 3.0f;
            const char* modes[3] = {"Off", "Musical", "Geometric"};
            for (int i = 0; i < 3; ++i)
                button (g, zones, at (rx + (float) i * (sw + 6.0f * s), 18, sw, 26), modes[i], settings.recordSimplifyMode == i, simplifyFirst + i, s);

            const int pitchPct = juce::roundToInt (settings.recordSimplifyStrength * 100.0f);
            const int cents = juce::roundToInt (2.0f + 48.0f * settings.recordSimplifyStrength);
            g.setColour (muted());
            g.setFont (juraMediumFont (10.0f));
            g.drawText (juce::String (pitchPct) + "% - keeps pitch detail above ~" + juce::String (cents) + " cents", at (rx, 54, colW, 16),
                        juce::Justification::centredLeft, true);
            slider (g, zones, at (rx, 74, colW, 6), settings.recordSimplifyStrength, pitchStrength);
            g.setColour (muted());
            g.drawText (juce::String (juce::roundToInt (settings.recordSimplifyStrengthExpr * 100.0f)) + "% - pressure / slide / pan lanes",
                        at (rx, 90, colW, 16), juce::Justification::centredLeft, true);
            slider (g, zones, at (rx, 110, colW, 6), settings.recordSimplifyStrengthExpr, expressionStrength);

            toggle (g, zones, at (rx, 130, colW, 22), "Record raw and simplified", settings.recordRawAndSimplified, rawAndSimplified, s);
            toggle (g, zones, at (rx, 156, colW, 22), "LFO CAPTURE - Replace performed vibrato with editable LFOs", settings.recordCaptureLFOs, lfoCapture, s);
            toggle (g, zones, at (rx, 182, colW, 22), "Preserve fine tuning (JI / EDO / microtonal)", settings.preserveFineTuning, fineTuning, s);
            toggle (g, zones, at (rx, 208, colW, 22), "COUNT-IN - 4 beats of click before the take", settings.recordCountIn, countIn, s);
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
        const float content = rowsTop + rowsHeight;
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

        auto panel = panelRect (rollW, rollH, s);
        if (f.panels != nullptr)
            panel += f.panels->midiPanelOffset;
        addZone (zones, panel, body);
        addZone (zones, panel.withHeight (46.0f), header);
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

        drawCaptureRows (g, f, zones, left, right, panel.getY() + rowsTop * s, s);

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
    juce::Rectangle<float> strengthHitArea (juce::Rectangle<float> track)
    {
        return track.isEmpty() ? track : track.expanded (2.0f, 5.0f);
    }

    namespace
    {
        juce::Rectangle<float> zoneRect (const HitZones& zones, int control)
        {
            for (const auto& z : zones.all())
                if (z.region == HitRegion::panel && z.index == panelIndex && z.sub == control)
                    return z.rect;
            return {};
        }

        // Left and top edges inside, right and bottom outside.
        bool hits (juce::Rectangle<float> r, juce::Point<float> p) { return !r.isEmpty() && r.contains (p); }
    } // namespace

    void setStrengthFrom (const HitZones& zones, int slider, float x, AppSettings& settings)
    {
        const auto track = zoneRect (zones, slider == 0 ? pitchStrength : expressionStrength);
        if (track.isEmpty())
            return;
        const float v = std::clamp ((x - track.getX()) / track.getWidth(), 0.0f, 1.0f);
        if (slider == 0)
            settings.setRecordSimplifyStrength (v, false);
        else
            settings.setRecordSimplifyStrengthExpr (v, false);
    }

    Outcome press (const HitZones& zones, juce::Point<float> p, Environment& env)
    {
        Outcome out;
        auto& s = env.settings;
        auto* proc = env.processor;
        const auto at = [&zones, p] (int control) { return hits (zoneRect (zones, control), p); };
        if (at (closeButton) || at (doneButton))
            return out.close = true, out;
        if (at (header))
        {
            out.startMove = true;
            env.panels.midiPanelGrab = p - env.panels.midiPanelOffset;
            return out;
        }
        for (int i = 0; i < 4; ++i)
            if (proc != nullptr && at (bendRangeFirst + i))
                return proc->setPitchBendRangeOverride (bendRanges[i]), out;
        for (int i = 1; i < 4; ++i)
            if (at (expressionFirst + i))
            {
                // Lanes 1..3 of the expression panel are pressure, slide and pan, as the rows are.
                bool& flag = env.laneArm[(size_t) i];
                flag = !flag;
                if (proc != nullptr)
                {
                    auto& record = proc->getTriggerBlock().record;
                    (i == 1 ? record.recordPressure : i == 2 ? record.recordSlide : record.recordPan).store (flag);
                }
                return out;
            }
        if (at (captureStandard) || at (captureHighSample))
        {
            const bool high = at (captureHighSample);
            s.setMpeHighSampleRecording (high);
            if (proc != nullptr)
                proc->getTriggerBlock().record.fineCapture.store (high);
            return out;
        }
        for (int i = 0; i < 3; ++i)
            if (at (simplifyFirst + i))
                return s.setRecordSimplifyMode (i), out;
        for (int slider = 0; slider < 2; ++slider)
            if (hits (strengthHitArea (zoneRect (zones, slider == 0 ? pitchStrength : expressionStrength)), p))
            {
                setStrengthFrom (zones, slider, p.x, s);
                out.strengthSlider = slider;
                return out;
            }
        if (at (midiSettingsButton))
            return out.close = out.openSettings = true, out;
        if (at (rawAndSimplified))
            return s.setRecordRawAndSimplified (!s.recordRawAndSimplified), out;
        if (at (lfoCapture))
            return s.setRecordCaptureLfos (!s.recordCaptureLFOs), out;
        if (at (fineTuning))
            return s.setPreserveFineTuning (!s.preserveFineTuning), out;
        if (at (offsetMinus) || at (offsetPlus))
        {
            const int ms = std::clamp (s.recordOffsetMs + (at (offsetPlus) ? 5 : -5), -150, 150);
            s.setRecordOffsetMs (ms);
            if (proc != nullptr)
                proc->setRecordOffsetMs (ms);
            return out;
        }
        if (at (countIn))
            return s.setRecordCountIn (!s.recordCountIn), out;
        if (!at (body))
            out.close = true;
        return out;
    }
} // namespace quillotone::midirecord

/*
 * Draws the Send's window and keeps it current from a 50 ms timer. The controls write straight to
 * the processor from their callbacks. In the other direction, timerCallback polls the processor,
 * turns the result into a status text and colour, and asks for a repaint. paint then reads the
 * peak level itself and draws into the rectangles that resized stored, so a layout has to come
 * before the first useful paint. FxLnF supplies the look of the chooser, switch and popup menu.
 */
#include "audiosend/VoiceSendEditor.h"

#include "ui/StyleDrawing.h"
#include "processor/voicebus/VoiceBusLetter.h"
#include "ui/StyleFonts.h"
#include "settings/ThemeColours.h"

#include <cmath>

namespace quillotone
{
    namespace
    {
        constexpr juce::uint32 textColour = 0xFFCBD5E1u;

        // One coloured stretch of the level meter, with its limits in dB.
        struct MeterSegment
        {
            float fromDb, toDb;
            juce::uint32 colour;
        };
        // The stretches run in rising order without gaps and span the same -60 to 0 dB as
        // meterPosition; a change to one needs the other changed too.
        constexpr MeterSegment meterSegments[] = {
            {-60.0f, -18.0f, 0xFF334155u},
            {-18.0f, -6.0f, 0xFF22C55Eu},
            {-6.0f, -3.0f, 0xFFEAB308u},
            {-3.0f, 0.0f, 0xFFEF4444u},
        };

        // Maps dB to a fraction of the bar's width, clamped at both ends: -60 gives 0, -18 gives
        // 0.7, -6 gives 0.9, and 0 or more gives 1.
        float meterPosition (float db) noexcept { return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f); }
    } // namespace

    juce::Colour sendWindowAccent()
    {
        // The Send runs in the host's process, where the theme table holds the theme that is
        // active there: the default one unless an instrument in the same process chose another.
        return juce::Colour (PianoColors::accent());
    }

    //==============================================================================================
    FxLnF::FxLnF (juce::Colour accentColour) : accent (accentColour)
    {
        setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF0F0F14u));
        setColour (juce::PopupMenu::textColourId, juce::Colour (textColour));
        setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8)0x40));
        setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFFu));
        setColour (juce::ComboBox::textColourId, juce::Colour (textColour));
    }

    void FxLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
    {
        const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float)width, (float)height);
        // Passing true makes isMouseOver include child components; the label inside the box would
        // otherwise end the hover effect when the pointer is over the text.
        VoiceStyle::drawButtonBox (g, bounds, false, box.isMouseOver (true), accent);

        // The arrow is centred 12 pixels from the right edge, whatever the width of the box.
        const float cx = (float)width - 12.0f, cy = (float)height * 0.5f;
        juce::Path chevron;
        chevron.startNewSubPath (cx - 3.5f, cy - 1.5f);
        chevron.lineTo (cx, cy + 2.0f);
        chevron.lineTo (cx + 3.5f, cy - 1.5f);
        g.setColour (juce::Colour (0xFFA0AEC0u));
        g.strokePath (chevron, juce::PathStrokeType (1.3f));
    }

    void FxLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                      bool down)
    {
        const auto bounds = button.getLocalBounds().toFloat();
        const bool on = button.getToggleState();
        VoiceStyle::drawButtonBox (g, bounds, on, highlighted || down, accent);
        if (on)
        {
            g.setColour (accent.withAlpha ((juce::uint8)0x29));
            // The tint is drawn after the box and one pixel inside it, so it doesn't cover the
            // outermost edge.
            g.fillRoundedRectangle (bounds.reduced (1.0f), 2.0f);
        }
    }

    void FxLnF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
    {
        g.setFont (juraSemiBoldFont (9.5f));
        g.setColour (juce::Colour (button.getToggleState() ? textColour : VoiceSendEditor::greyColour));
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
    }

    //==============================================================================================
    VoiceSendEditor::VoiceSendEditor (VoiceSendProcessor& p, Clock c)
        : juce::AudioProcessorEditor (p),
          sendProcessor (p),
          lastConflictCount (p.getConflictCount()),
          lookAndFeel (sendWindowAccent()),
          clock (c ? std::move (c) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
    {
        // Child components take their look from this editor, so setting it here covers the
        // chooser, switch and knob. It is a member, declared before those widgets, and the
        // destructor has to detach it.
        setLookAndFeel (&lookAndFeel);

        // Item ids are the bus index plus one, because a ComboBox reserves id 0 for "nothing
        // selected". Bus index 2 is id 3, and the callback subtracts the one again.
        for (int i = 0; i < voiceBusCount; ++i)
            busChooser.addItem (juce::String ("Bus ") + voiceBusLetter (i), i + 1);
        busChooser.setSelectedId (sendProcessor.getBusIndex() + 1, juce::dontSendNotification);
        busChooser.onChange = [this]
        {
            if (busChooser.getSelectedId() > 0)
                sendProcessor.setBus (busChooser.getSelectedId() - 1);
        };
        addAndMakeVisible (busChooser);

        sendButton.setButtonText ("SENDING");
        // The button flips its own state before onClick runs, so the callback reads the new state.
        sendButton.setClickingTogglesState (true);
        sendButton.setToggleState (sendProcessor.isEnabled(), juce::dontSendNotification);
        sendButton.onClick = [this] { sendProcessor.setEnabled (sendButton.getToggleState()); };
        addAndMakeVisible (sendButton);

        gainKnob.labelText = "SEND";
        gainKnob.valueSuffix = {};
        gainKnob.decimals = 1;
        gainKnob.resetValue = 0.0;
        gainKnob.hasResetValue = true;
        gainKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        // A drag of 180 pixels covers the whole range. With velocity mode off, the distance alone
        // decides the change, not the speed.
        gainKnob.setMouseDragSensitivity (180);
        gainKnob.setVelocityBasedMode (false);
        gainKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        gainKnob.setRotaryParameters (VoiceKnob::arcStart, VoiceKnob::arcEnd, true);
        // The range has to be set before the value, which is limited to it and snapped to steps of
        // 0.5 dB.
        gainKnob.setRange (VoiceSendProcessor::minGainDb, VoiceSendProcessor::maxGainDb, 0.5);
        // Showing the stored gain must not count as a user's change, so no notification is sent.
        gainKnob.setValue (sendProcessor.getGainDb(), juce::dontSendNotification);
        gainKnob.setTextValueSuffix (" dB");
        gainKnob.setTooltip ("Trim on the SENT copy only - your track is untouched.\n"
                             "Raise it if the receiving Quillotone reads too quiet.");
        gainKnob.onValueChange = [this] { sendProcessor.setGainDb ((float)gainKnob.getValue()); };
        addAndMakeVisible (gainKnob);

        // Setting the size runs resized, so this comes after the children are set up. The timer
        // starts last, when everything it touches exists.
        setSize (320, 200);
        startTimer (50);
    }

    VoiceSendEditor::~VoiceSendEditor()
    {
        // Ends polling before anything is torn down. The look is detached next, since JUCE
        // requires that no component still refers to a LookAndFeel when it is destroyed.
        stopTimer();
        setLookAndFeel (nullptr);
    }

    juce::Rectangle<int> VoiceSendEditor::contentBounds() const
    {
        // A 20-pixel margin on each side: the 320 by 200 window leaves 280 by 160. Sizes stop at
        // zero, so a tiny window gives an empty area instead of a negative one.
        return {20, 20, juce::jmax (0, getWidth() - 40), juce::jmax (0, getHeight() - 40)};
    }

    juce::Rectangle<int> VoiceSendEditor::getTitleBounds() const
    {
        const auto c = contentBounds();
        return {c.getX(), c.getY(), c.getWidth(), juce::jmin (c.getHeight(), 22)};
    }

    juce::Rectangle<int> VoiceSendEditor::getStatusBounds() const
    {
        const auto c = contentBounds();
        const int h = juce::jmin (c.getHeight(), 28);
        // Measured up from the bottom, independently of the rows in resized. At the normal size it
        // starts at y 152, below the knob row that ends at 136.
        return {c.getX(), c.getBottom() - h, c.getWidth(), h};
    }

    void VoiceSendEditor::resized()
    {
        auto area = contentBounds();
        const int w = area.getWidth();
        // Keeps the title's strip free. Each amount removed here is limited to what remains, so a
        // small window shrinks or empties the later parts without negative sizes.
        area.removeFromTop (juce::jmin (area.getHeight(), 30));

        auto row1 = area.removeFromTop (juce::jmin (area.getHeight(), 24));
        busChooser.setBounds (row1.removeFromLeft (juce::jmin (w, 104)));
        row1.removeFromLeft (juce::jmin (row1.getWidth(), 8));
        sendButton.setBounds (row1.removeFromLeft (juce::jmin (row1.getWidth(), 84)));

        area.removeFromTop (juce::jmin (area.getHeight(), 12));
        auto row2 = area.removeFromTop (juce::jmin (area.getHeight(), 50));
        gainKnob.setBounds (row2.removeFromLeft (juce::jmin (w, 52)));
        row2.removeFromLeft (juce::jmin (row2.getWidth(), 12));
        // The level text is taken from the right first, and the meter gets the rest. At 320 by 200
        // the row spans y 86 to 136; after the knob and its gap, 164 pixels remain, giving a meter
        // 158 wide at y 105.
        levelTextBounds = row2.removeFromRight (juce::jmin (row2.getWidth(), 52));
        const int meterWidth = juce::jmax (0, row2.getWidth() - 6);
        const int meterY = row2.getY() + (row2.getHeight() - 12) / 2;
        meterBounds = juce::Rectangle<int> (row2.getX(), meterY, meterWidth, 12).toFloat();
    }

    float VoiceSendEditor::levelDb (float peak) noexcept
    {
        // The threshold 0.00001 is -100 dB, so the logarithm never sees zero. A peak of 0.5 gives
        // about -6 dB, and a NaN fails the comparison and reads as silence.
        return peak > 0.00001f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
    }

    void VoiceSendEditor::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xFF0A0A10u));
        VoiceStyle::drawButtonBox (g, getLocalBounds().toFloat().reduced (10.0f), false, false, getAccent());

        const auto title = getTitleBounds();
        g.setFont (juraSemiBoldFont (13.0f));
        g.setColour (getAccent());
        g.drawText ("Quillotone Audio Send", title, juce::Justification::centredLeft, true);
        g.setFont (juraSemiBoldFont (9.0f));
        g.setColour (juce::Colour (greyColour));
        g.drawText ("VOICE SEND", title, juce::Justification::centredRight, true);

        // Meter frame, on the half pixel so its outline is crisp.
        const auto frame = meterBounds.translated (0.5f, 0.5f)
                               .withSize (juce::jmax (0.0f, meterBounds.getWidth() - 1.0f),
                                          juce::jmax (0.0f, meterBounds.getHeight() - 1.0f));
        g.setColour (juce::Colour (0xFF07070Cu));
        g.fillRoundedRectangle (frame, 2.0f);
        g.setColour (juce::Colour (0xFF252530u));
        g.drawRoundedRectangle (frame, 2.0f, 0.8f);

        // The bar: -60 dB at the left to 0 dB at the right, lit up to the level.
        const float level = levelDb (sendProcessor.getPeak());
        // Insets the bar within the frame: with the meter 12 pixels high, it is 7 high.
        const juce::Rectangle<float> inner (meterBounds.getX() + 2.0f, meterBounds.getY() + 2.5f,
                                            juce::jmax (0.0f, meterBounds.getWidth() - 4.0f),
                                            juce::jmax (0.0f, meterBounds.getHeight() - 5.0f));
        for (const auto& s : meterSegments)
        {
            const bool lit = s.fromDb <= level;
            // The segment containing the level is cut off there. At -12 dB, the second one runs
            // from 0.7 to 0.8 of the width, the first is lit in full, and the last two are drawn
            // dim.
            const float endDb = (level > s.fromDb && level < s.toDb) ? level : s.toDb;
            const float x0 = inner.getX() + inner.getWidth() * meterPosition (s.fromDb);
            const float x1 = inner.getX() + inner.getWidth() * meterPosition (endDb);
            g.setColour (juce::Colour (s.colour).withAlpha (lit ? 0.85f : 0.16f));
            g.fillRect (juce::Rectangle<float> (x0, inner.getY(), juce::jmax (0.0f, x1 - x0), inner.getHeight()));
        }

        g.setFont (juraSemiBoldFont (9.5f));
        // levelDb returns -100 for silence, so levels down at that floor show dashes instead of a
        // number.
        if (level > -99.0f)
        {
            g.setColour (juce::Colour (textColour));
            g.drawText (juce::String (juce::roundToInt (level)) + " dB", levelTextBounds,
                        juce::Justification::centredRight, false);
        }
        else
        {
            g.setColour (juce::Colour (greyColour));
            g.drawText ("--", levelTextBounds, juce::Justification::centredRight, false);
        }

        g.setFont (juraSemiBoldFont (10.0f));
        g.setColour (statusColour);
        // Up to two lines are allowed, which the mismatch text needs for its line break; the text
        // may be squeezed to 90 percent of its width.
        g.drawFittedText (statusText, getStatusBounds(), juce::Justification::centredLeft, 2, 0.9f);
    }

    void VoiceSendEditor::timerCallback()
    {
        const auto reading = sendProcessor.pollBus (clock());

        // A reader is there while its heartbeat moved within the last three polls.
        if (reading.readerHeartbeat != lastHeartbeat)
        {
            lastHeartbeat = reading.readerHeartbeat;
            ticksSinceHeartbeat = 0;
        }
        else
        {
            // After a change the count is 0, then 1 and 2 while the heartbeat stands still, and 3
            // means the reader is gone. The cap keeps the counter from overflowing in a window
            // left open.
            ticksSinceHeartbeat = juce::jmin (ticksSinceHeartbeat + 1, 1000);
        }
        const bool readerAlive = ticksSinceHeartbeat < 3;

        const int conflicts = sendProcessor.getConflictCount();
        // Only an increase or other change since the previous poll counts, so conflicts from
        // before the window opened aren't shown. The count is taken over even while paused, so a
        // conflict noticed then isn't reported later.
        const bool conflict = conflicts != lastConflictCount;
        lastConflictCount = conflicts;

        const juce::String letter = juce::String::charToString ((juce::juce_wchar)voiceBusLetter (sendProcessor.getBusIndex()));
        // The order of the cases is their priority: a mismatch hides everything else, a pause
        // hides conflicts, and a conflict hides the connection state.
        if (reading.mismatched)
        {
            statusText = "Reinstall Quillotone - version mismatch\n(the installer updates both plugins)";
            statusColour = juce::Colour (redColour);
        }
        else if (!sendProcessor.isEnabled())
        {
            statusText = "Send paused";
            statusColour = juce::Colour (greyColour);
        }
        else if (conflict)
        {
            statusText = "Another Quillotone Audio Send is sending on bus " + letter + " - pick different buses";
            statusColour = juce::Colour (redColour);
        }
        else if (readerAlive)
        {
            // The rate comes from another process's memory: held to a sane span before the cast.
            const double rate = std::isfinite (reading.writerSampleRate)
                                    ? juce::jlimit (0.0, 10000000.0, reading.writerSampleRate)
                                    : 0.0;
            statusText = "Connected  -  " + juce::String ((juce::int64)rate) + " Hz";
            statusColour = juce::Colour (greenColour);
        }
        else
        {
            statusText = "No Quillotone on bus " + letter;
            statusColour = juce::Colour (yellowColour);
        }
        repaint();
    }
} // namespace quillotone

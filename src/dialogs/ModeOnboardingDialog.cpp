#include "dialogs/ModeOnboardingDialog.h"

namespace
{
    struct Choice
    {
        const char* title;
        const char* text;
    };
    const Choice choiceTexts[] = {
        {"MPE", "Every note on its own channel: glides, pressure and slide per note. For MPE synths."},
        {"Pitch Wheel", "One channel and its pitch wheel: works with any synth, one bend at a time."},
        {"Multi-Channel", "Notes spread over a channel range: per-note bends for synths without MPE."},
    };
} // namespace

ModeOnboardingDialog::ModeOnboardingDialog()
{
    setWantsKeyboardFocus (true);
}

juce::Rectangle<float> ModeOnboardingDialog::getCardBounds() const
{
    return getLocalBounds().toFloat().withSizeKeepingCentre (std::min (560.0f, (float)getWidth() - 16.0f), 330.0f);
}

void ModeOnboardingDialog::choose (int mode)
{
    if (answered || mode < 0 || mode > 2)
        return;
    answered = true;
    if (onModeChosen)
        onModeChosen (mode);
}

void ModeOnboardingDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.6f));
    const auto card = getCardBounds();
    g.setColour (juce::Colour (0xFF111827u));
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (juce::Colour (0xFF374151u));
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);
    auto inner = card.reduced (20.0f, 16.0f);
    g.setColour (juce::Colour (0xFFF1F5F9u));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("How should notes leave Quillotone?", inner.removeFromTop (28.0f), juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xFF94A3B8u));
    g.setFont (juce::Font (13.0f));
    g.drawText ("You can change this any time: click the output pill in the header.", inner.removeFromTop (22.0f),
                juce::Justification::centredLeft);
    inner.removeFromTop (10.0f);
    choices.clear();
    for (int i = 0; i < 3; ++i)
    {
        auto row = inner.removeFromTop (70.0f).reduced (0.0f, 4.0f);
        choices.push_back (row);
        g.setColour (juce::Colour (i == hovered ? 0xFF1E3A5Fu : 0xFF1F2937u));
        g.fillRoundedRectangle (row, 6.0f);
        g.setColour (juce::Colour (i == hovered ? 0xFF38BDF8u : 0xFF374151u));
        g.drawRoundedRectangle (row.reduced (0.5f), 6.0f, 1.0f);
        auto text = row.reduced (14.0f, 8.0f);
        g.setColour (juce::Colour (0xFF38BDF8u));
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (choiceTexts[i].title, text.removeFromTop (20.0f), juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xFFCBD5E1u));
        g.setFont (juce::Font (12.5f));
        g.drawFittedText (choiceTexts[i].text, text.toNearestInt(), juce::Justification::centredLeft, 2);
    }
}

void ModeOnboardingDialog::mouseDown (const juce::MouseEvent& e)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].contains (e.position))
            return choose ((int)i);
}

void ModeOnboardingDialog::mouseMove (const juce::MouseEvent& e)
{
    int over = -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].contains (e.position))
            over = (int)i;
    if (over != hovered)
    {
        hovered = over;
        setMouseCursor (over >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

bool ModeOnboardingDialog::keyPressed (const juce::KeyPress& key)
{
    // 1, 2 and 3 choose; Return takes MPE, the default.
    const auto c = key.getTextCharacter();
    if (c >= '1' && c <= '3')
        choose (c - '1');
    else if (key == juce::KeyPress::returnKey)
        choose (0);
    return true;
}

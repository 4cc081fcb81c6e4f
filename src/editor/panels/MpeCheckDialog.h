#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The MPE check's report over the whole editor: a dimmed backdrop with a centred card of a title,
// verdict lines with status icons, action buttons and a "Close" link. It only shows what it is
// given and reports clicks; a line still in progress turns a spinner.
class MpeCheckDialog : public juce::Component, private juce::Timer
{
public:
    enum ReportLineKind
    {
        Good = 0,
        Problem = 1,
        Hint = 2,
        Working = 3
    };
    struct ReportLine
    {
        int kind = Good;
        juce::String text;
    };
    struct HitArea
    {
        juce::Rectangle<float> bounds;
        int id = -1; // the action's index, or closeId
    };
    static constexpr int closeId = 100;

    MpeCheckDialog();
    ~MpeCheckDialog() override;

    std::function<void (int actionIndex)> onAction;
    std::function<void()> onClose;

    void setReport (juce::String newTitle, std::vector<ReportLine> newLines, juce::StringArray newActions);
    // Once only: the later calls do nothing.
    void dismiss();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // Where things lie for the current size (what paint draws and clicks find).
    struct Layout
    {
        juce::Rectangle<float> card, title, closeLink;
        std::vector<juce::Rectangle<float>> lineText, lineIcon, buttons; // buttons by action index
    };
    Layout computeLayout() const;
    static float lineHeightFor (const juce::String& text, float textWidth, float s);

    const juce::String& getTitle() const noexcept { return title; }
    const std::vector<ReportLine>& getLines() const noexcept { return lines; }
    const juce::StringArray& getActions() const noexcept { return actions; }
    const std::vector<HitArea>& getHitAreas() const noexcept { return hitAreas; }
    int getHoveredId() const noexcept { return hoveredId; }
    bool isClosing() const noexcept { return closing; }
    bool isSpinning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;
    int hitAt (juce::Point<float> p) const;

    juce::String title;
    std::vector<ReportLine> lines;
    juce::StringArray actions;
    std::vector<HitArea> hitAreas;
    int hoveredId = -1;
    bool closing = false;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

// Small services of the roll's settings side: comparing a stored key binding with a press, the
// pitch of a step of a loaded tuning, and two formatting and comparison helpers. Message thread.
namespace quillotone
{
    // True when the press is the stored binding: the same modifier keys (mouse buttons ignored) and
    // the same key code, letters compared without case.
    bool keyPressMatchesBinding (const juce::KeyPress& stored, const juce::KeyPress& press);

    // "a, b".
    juce::String formatIntPair (int a, int b);

    // A tuning's division: steps per octave and the pitch (semitones) added to every step.
    struct TuningDivision
    {
        int divisions = 12;
        double base = 0.0;
    };

    struct TuningStep
    {
        double semitones = 0.0;
        int octave = 0; // whole octaves from the root, rounded toward minus infinity
        int degree = 0; // 0..divisions-1
    };

    // The pitch of step s of a tuning whose step table holds the cents of each degree, counted from
    // the root step q, with an offset in semitones added. A degree outside the table counts 0 cents.
    TuningStep tuningStepPitch (const std::vector<double>& cents, TuningDivision division, int step, int root,
                                double offset);

    bool isSetEqual (const std::set<int>& a, const std::set<int>& b);
} // namespace quillotone

// Predicates and lists of the roll's settings side.
namespace quillotone
{
    // The tools that edit notes: every tool below 8 but the Stamp (6).
    bool isEditingToolId (int tool);
    bool pairsDiffer (std::pair<int, int> a, std::pair<int, int> b);
    // The order the preference panel lists the tool bindings in, and the two gesture bindings.
    const std::vector<int>& bindingDisplayOrder();
    const std::vector<int>& secondaryBindingOrder();

    // A row of equal square buttons: its left, top, button size, gap, height and count.
    struct ButtonRow
    {
        float left = 0.0f, top = 0.0f, size = 0.0f, gap = 0.0f, height = 0.0f;
        int count = 0;
    };
    bool isOverButtonRow (const ButtonRow& row, float x, float y);
} // namespace quillotone

// Point selection, icon buttons and icon pictures.
namespace quillotone
{
    // Delete and Backspace take the selected pitch points (not the notes) while some are selected
    // and the Point tool is on (1) or they were selected as a group (box or select-all).
    bool isPointSelectionActive (int tool, const std::set<std::pair<int, int>>& selectedPoints, bool groupSelected);

    // An icon button: highlighted, a faint rounded fill and a white icon; else the icon in grey-blue.
    // The icon sits 22 % of the width inside every side, its stroke 2 units.
    void drawIconButton (juce::Graphics&, const char* svgPath, juce::Rectangle<float> r, bool highlighted);

    // A picture from memory, and the same scaled to 48 x 48 as a drawable for the icon cache.
    juce::Image loadImageFromMemory (const void* data, size_t size);
    std::unique_ptr<juce::Drawable> makeIconImage (const void* data, size_t size);
} // namespace quillotone

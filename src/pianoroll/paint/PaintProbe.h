#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillotone
{

// The diagnostics paint probe: while armed with a point and the image the roll is being rendered
// into, each pass mark appends "  * " (the pass changed the probe pixel) or four blanks, the label,
// ": " and the pixel's colour. Unarmed, a mark costs one test.
struct PaintProbe
{
    bool armed = false;
    juce::Point<int> point;
    const juce::Image* target = nullptr;
    juce::String text;
    juce::StringArray labels; // the marks in order, for readers that want the list
    juce::Colour previous;
    bool havePrevious = false;

    void arm (const juce::Image& image, juce::Point<int> p)
    {
        armed = true;
        target = &image;
        point = p;
        text = "[1] roll paint passes, in order (* = this pass CHANGED the pixel)\n";
        labels.clear();
        havePrevious = false;
    }
    void disarm() noexcept { armed = false; target = nullptr; }

    void mark (const char* label)
    {
        if (!armed || target == nullptr || !target->isValid())
            return;
        const auto colour = target->getPixelAt (point.x, point.y);
        const bool changed = havePrevious && colour != previous;
        text << (changed ? "  * " : "    ") << label << ": " << colour.toDisplayString (true) << "\n";
        labels.add (label);
        previous = colour;
        havePrevious = true;
    }
};

// A timed paint section: on finish target = max(target × 0.995, elapsed ms); finishes once.
// Disabled timers read no clock.
class PassTimer
{
public:
    PassTimer (float& targetMs, bool enabled, float* allTimeMax = nullptr)
        : target (&targetMs), maxTarget (allTimeMax), on (enabled), start (enabled ? juce::Time::getMillisecondCounterHiRes() : 0.0)
    {
    }
    ~PassTimer() { finish(); }
    PassTimer (const PassTimer&) = delete;
    PassTimer& operator= (const PassTimer&) = delete;

    void finish() noexcept
    {
        if (!on)
            return;
        on = false;
        const auto elapsed = (float) (juce::Time::getMillisecondCounterHiRes() - start);
        *target = std::max (*target * 0.995f, elapsed);
        if (maxTarget != nullptr && elapsed > *maxTarget)
            *maxTarget = elapsed;
    }

private:
    float* target;
    float* maxTarget;
    bool on;
    double start;
};

// Decaying peaks of the paint sections, under the labels the performance report prints.
struct PaintTimings
{
    enum Section { prep, grid, ghosts, spectro, image, headnav, notes, lfo, control, expr, dialogs, count };
    static constexpr const char* labels[count] = { "paint.prep", "paint.grid", "paint.ghosts", "paint.spectro",
                                                   "paint.image", "paint.headnav", "paint.notes", "paint.lfo",
                                                   "paint.control", "paint.expr", "paint.dialogs" };
    float sections[count] = {};
    float total = 0.0f;
    float totalMax = 0.0f;
    bool enabled = false;
};

} // namespace quillotone

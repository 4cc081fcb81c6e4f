#pragma once

#include <functional>

// The one way tests wait: for a condition (a window mapped, a file written, a model change seen, a
// pixel that changed), looked at again and again until it holds, under a generous ceiling. A
// loaded machine only makes the wait longer; reaching the ceiling is a failure, never a pass.
namespace testenv
{
    // The ceiling of a wait that names none: far above what the slowest loaded machine takes.
    inline constexpr int waitCeilingMs = 30000;

    // Waits until the condition holds; true then, false at the ceiling. On the message thread the
    // message loop runs between looks (timers, posted calls, window events), elsewhere the thread
    // sleeps a moment.
    bool waitFor (const std::function<bool()>& condition, int ceilingMs = waitCeilingMs);

    // As above, with `between` run between looks instead (a pump of its own, a wake-up sent).
    bool waitFor (const std::function<bool()>& condition, const std::function<void()>& between,
                  int ceilingMs = waitCeilingMs);
} // namespace testenv

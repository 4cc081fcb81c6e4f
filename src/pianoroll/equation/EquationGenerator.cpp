/*
 * Runs note generation on a background thread and hands finished results to the callback on the
 * message thread. request() keeps just the newest job and raises stopRun to cut short the current
 * run; run() takes the job, generates and posts the result; deliver() drops a result whose serial
 * is out of date. The lock covers the handover of the job and stopRun together.
 */
#include "pianoroll/equation/EquationGenerator.h"

#include <algorithm>
#include <cmath>

namespace quillotone
{

double EquationSnap::operator() (double p) const
{
    if (isEdo())
    {
        const double step = 12.0 / edoDivisions;
        // The grid is anchored at pitch 60: with 24 divisions the step is 0.5, so 60.3 goes to
        // 60.5.
        return std::clamp (std::round ((p - 60.0) / step) * step + 60.0, 0.0, 127.0);
    }
    const int n = std::clamp ((int) std::lround (p), 0, 127);
    if (!scaleLockOn || inScale (n))
        return n;
    // Searches outwards, trying the side p was rounded from first: 60.6 rounds to 61, then 60 is
    // tried before 62.
    for (int d = 1; d <= 11; ++d)
    {
        const int first = p > n ? n + d : n - d, second = p > n ? n - d : n + d;
        for (int c : {first, second})
            if (c >= 0 && c <= 127 && inScale (c))
                return c;
    }
    return n;
}

EquationGenerator::EquationGenerator (Delivery delivery)
    : juce::Thread ("Equation notes", stackBytes), onResult (std::move (delivery)), inbox (std::make_shared<Inbox>())
{
    inbox->owner = this;
}

EquationGenerator::~EquationGenerator()
{
    // The worker must have ended before the members it uses go away.
    stop();
    // Posts still in the message queue find the inbox gone.
    inbox.reset();
}

void EquationGenerator::request (const equation::Settings& settings, const EquationSnap& snap)
{
    {
        const juce::ScopedLock sl (lock);
        queued = Job {settings, snap, ++latestSerial};
        // Set under the lock the worker takes a job under, so a run started after this one was
        // queued cannot clear it.
        stopRun = true;
    }
    pending = true;
    if (!isThreadRunning())
        startThread();
    notify();
}

void EquationGenerator::stop()
{
    {
        const juce::ScopedLock sl (lock);
        queued.reset();
        stopRun = true;
    }
    ++latestSerial; // whatever is already posted no longer matches
    pending = false;
    signalThreadShouldExit();
    notify();
    // Waits without a time limit for the worker to finish.
    stopThread (-1);
}

void EquationGenerator::run()
{
    while (!threadShouldExit())
    {
        std::optional<Job> job;
        {
            const juce::ScopedLock sl (lock);
            // The swap empties the queue, so a job is taken once.
            job.swap (queued);
            if (job)
                stopRun = false;
        }
        if (!job)
        {
            wait (-1);
            continue;
        }
        ++started;
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++onMessageThread;
        // The generation compiles its own equation: an evaluation writes into its program.
        auto result = equation::equationToNotes (job->settings, job->snap, &stopRun);
        if (result.stopped)
        {
            ++stoppedRuns;
            continue;
        }
        std::weak_ptr<Inbox> weak = inbox;
        juce::MessageManager::callAsync (
            [weak, serial = job->serial, settings = std::move (job->settings), result = std::move (result)]
            {
                if (auto box = weak.lock())
                    box->owner->deliver (serial, settings, result);
            });
        ++posted;
    }
}

void EquationGenerator::deliver (std::uint64_t serial, const equation::Settings& settings, const equation::Result& result)
{
    // Catches a result that was posted just before a newer request or a stop.
    if (serial != latestSerial)
        return;
    pending = false;
    if (onResult)
        onResult (settings, result);
}

} // namespace quillotone

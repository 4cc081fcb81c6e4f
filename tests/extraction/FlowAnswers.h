#pragma once

#include "extraction/ExtractionFlow.h"

#include <atomic>
#include <memory>

namespace flowanswers
{
    // Counts the answers the flow's jobs have handed it (every run gets exactly one: notes,
    // cancelled or superseded), counted after the flow has dealt with each. A test that expects an
    // answer to be dropped waits for the count instead of sleeping, so a late answer cannot slip
    // past its checks.
    inline std::shared_ptr<std::atomic<int>> count (quillotone::extract::ExtractionFlow& flow)
    {
        using namespace quillotone::extract;
        auto answers = std::make_shared<std::atomic<int>> (0);
        auto start = flow.startJob;
        flow.startJob = [answers, start] (ExtractJob& job, ExtractRequest request, ExtractCallback callback)
        {
            return start (job, std::move (request), [answers, callback] (ExtractionResultPtr result)
                          {
                              if (callback)
                                  callback (std::move (result));
                              ++*answers;
                          });
        };
        return answers;
    }
} // namespace flowanswers

#pragma once

#include "processor/diagnostics/DebugLog.h"
#include "processor/playengine/PlayEngine.h"

namespace quillotone
{
    // Routes the play engine's trace lines into a debug log (the process-wide one by default). The
    // engine asks isOpen() before it builds a line, so a closed log costs one atomic load.
    class PlayEngineDebugLog final : public EngineLogSink
    {
    public:
        explicit PlayEngineDebugLog (DebugLog& target = DebugLog::instance()) noexcept : log (target) {}

        bool isOpen() const noexcept override { return log.isOpen(); }
        void writeLine (const char* text) noexcept override { log.writeLine (text); }

    private:
        DebugLog& log;
    };
} // namespace quillotone

#pragma once

namespace quillotone
{
    // The letter users know a voice bus by: 'A' for index 0 up to 'H' for 7, the index clamped to
    // that span first (the segment names, the instrument's voice settings and the Send's window).
    constexpr char voiceBusLetter (int busIndex) noexcept
    {
        return char ('A' + (busIndex < 0 ? 0 : (busIndex > 7 ? 7 : busIndex)));
    }
} // namespace quillotone

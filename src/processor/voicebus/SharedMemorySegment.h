#pragma once

#include <cstddef>
#include <string>

namespace quillotone
{
    // One named block of memory shared between processes (POSIX shm_open/ftruncate/mmap), the
    // platform layer behind the voice bus. Segments outlive the processes that made them, so the
    // name is the only thing two sides agree on. Never maps past the end of an existing segment:
    // a segment that is shorter than asked for is mapped only as far as it goes.
    class SharedMemorySegment
    {
    public:
        enum class OpenResult
        {
            failed,   // could not create, open or map
            created,  // this call made the segment (its bytes are zero)
            existing, // another side made it first
        };

        SharedMemorySegment() = default;
        ~SharedMemorySegment() { close(); }
        SharedMemorySegment (const SharedMemorySegment&) = delete;
        SharedMemorySegment& operator= (const SharedMemorySegment&) = delete;

        // Creates the segment with `size` bytes, or opens the existing one. An existing segment of
        // zero length (its creator has not sized it yet) is grown to `size`; a longer one is mapped
        // for at most `size` bytes; a shorter one only for its own length (see mappedSize).
        OpenResult open (const std::string& name, std::size_t size);
        // Grows the open segment to `size` bytes and maps all of them. False (and still open as
        // before) on failure.
        bool growTo (std::size_t size);
        void close() noexcept;

        bool isOpen() const noexcept { return view != nullptr; }
        void* data() const noexcept { return view; }
        std::size_t mappedSize() const noexcept { return length; }

        // Removes the name; processes that have it mapped keep their mapping.
        static bool unlink (const std::string& name);
        // The operating system's name for a segment: a leading slash is added when missing.
        static std::string systemName (const std::string& name);

    private:
        bool mapLength (std::size_t bytes);

        int fd = -1;
        void* view = nullptr;
        std::size_t length = 0;
    };
} // namespace quillotone

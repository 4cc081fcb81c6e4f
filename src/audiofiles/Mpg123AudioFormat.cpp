/*
 * Decodes MPEG audio with libmpg123 and hands it to JUCE as 32-bit float samples. createReaderFor
 * opens a handle over the caller's stream, scans it for the exact length, rewinds it and passes
 * both handle and stream to a Mpg123Reader. From then on readSamples pulls blocks out of the
 * handle, and the library fetches its bytes through readFromStream and seekInStream. The handle
 * keeps a bare pointer to the stream, so it has to be destroyed before the stream on every path.
 */
#include "audiofiles/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace quillotone
{
    namespace
    {
        const char* const kFormatName = "MP3 file";

        // The library's reader callbacks: every byte comes from the JUCE stream.
        mpg123_ssize_t readFromStream (void* handle, void* buffer, size_t count)
        {
            auto* stream = static_cast<juce::InputStream*> (handle);
            // The count is capped because InputStream::read takes an int. A short read is fine
            // here, and zero bytes tells the library that the stream has ended.
            const int bytes = stream->read (buffer, (int)std::min<size_t> (count, (size_t)INT_MAX));
            return bytes < 0 ? -1 : (mpg123_ssize_t)bytes;
        }

        // Follows the lseek contract: it returns the new absolute position, or -1 on failure. With
        // a 5000-byte stream, an offset of -128 from SEEK_END gives 4872.
        off_t seekInStream (void* handle, off_t offset, int whence)
        {
            auto* stream = static_cast<juce::InputStream*> (handle);
            juce::int64 target = offset;
            if (whence == SEEK_CUR)
                target += stream->getPosition();
            else if (whence == SEEK_END)
            {
                const auto total = stream->getTotalLength();
                // JUCE reports a negative length when the total is unknown, so there is no end to
                // seek from.
                if (total < 0)
                    return -1;
                target += total;
            }
            else if (whence != SEEK_SET)
                return -1;
            if (target < 0 || !stream->setPosition (target))
                return -1;
            // The position is read back rather than assumed, since a stream may settle somewhere
            // other than the target.
            return (off_t)stream->getPosition();
        }

        // Frees a handle together with its decoder state. The stream is untouched, because
        // openHandle registers no cleanup callback for it.
        struct HandleDeleter
        {
            void operator() (mpg123_handle* h) const
            {
                mpg123_close (h);
                mpg123_delete (h);
            }
        };
        using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

        // Decodes to 32-bit float at the stream's first rate and channel count. Seeking is sample
        // accurate (the library decodes from an earlier frame), so any start is read exactly.
        class Mpg123Reader : public juce::AudioFormatReader
        {
        public:
            // The base class takes ownership of the stream and deletes it in its destructor. The
            // handle is a member of this class, so it is destroyed before the base part and never
            // outlives its stream.
            Mpg123Reader (juce::InputStream* stream, Handle h, double rate, int channels, juce::int64 length)
                : juce::AudioFormatReader (stream, kFormatName), handle (std::move (h))
            {
                sampleRate = rate;
                numChannels = (unsigned int)channels;
                lengthInSamples = length;
                bitsPerSample = 32;
                // Tells callers that the int buffers filled by readSamples really hold floats,
                // which is why the pointers are reinterpreted there.
                usesFloatingPointData = true;
                // Holds one chunk of interleaved output: 4096 frames, or 8192 floats for stereo.
                // readSamples never asks the decoder for more than this.
                interleaved.resize ((size_t)(kChunkFrames * channels));
            }

            bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                              juce::int64 startSampleInFile, int numSamples) override
            {
                // Takes numSamples by reference and shortens it to what the file still holds. With
                // a length of 10000, a read of 200 from 9900 leaves 100 to decode and silence
                // after them; a start at or past the end leaves nothing.
                clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                                   startSampleInFile, numSamples, lengthInSamples);
                if (numSamples <= 0)
                    return true;
                // Consecutive reads skip the seek: after frames 0 to 511, decodedTo is 512 and a
                // read from 512 just continues.
                if (startSampleInFile != decodedTo)
                {
                    if (mpg123_seek (handle.get(), (off_t)startSampleInFile, SEEK_SET) < 0)
                    {
                        // The decoder's position is unknown after a failed seek. No valid start
                        // equals -1, so the next read has to seek again.
                        decodedTo = -1;
                        clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                        return false;
                    }
                    decodedTo = startSampleInFile;
                }

                const int channels = (int)numChannels;
                const size_t frameBytes = (size_t)channels * sizeof (float);
                int stalls = 0;
                while (numSamples > 0)
                {
                    // A request for 10000 frames is decoded as 4096, 4096 and 1808.
                    const int wanted = std::min (numSamples, kChunkFrames);
                    size_t done = 0;
                    const int result =
                        mpg123_read (handle.get(), interleaved.data(), (size_t)wanted * frameBytes, &done);
                    // The library counts in bytes: 32768 bytes of stereo float, at 8 bytes a
                    // frame, are 4096 frames.
                    const int frames = (int)std::min<size_t> (done / frameBytes, (size_t)wanted);
                    for (int c = 0; c < numDestChannels; ++c)
                    {
                        auto* dest = reinterpret_cast<float*> (destChannels[c]);
                        // JUCE passes null for channels the caller doesn't want.
                        if (dest == nullptr)
                            continue;
                        dest += startOffsetInDestBuffer;
                        // Destination channels the file doesn't have are filled with silence.
                        if (c >= channels)
                        {
                            std::fill (dest, dest + frames, 0.0f);
                            continue;
                        }
                        for (int i = 0; i < frames; ++i)
                            dest[i] = interleaved[(size_t)(i * channels + c)];
                    }
                    decodedTo += frames;
                    startOffsetInDestBuffer += frames;
                    numSamples -= frames;

                    // Checked only after the copy above, because a call that ends the stream may
                    // still have delivered frames.
                    bool stop = result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT);
                    if (result == MPG123_NEW_FORMAT && !formatUnchanged())
                        stop = true; // a stream that changes shape mid-way ends where it changed
                    // Counts reads in a row that gave no frames. The ninth ends the loop, which
                    // could otherwise spin forever on a decoder that reports success without
                    // output.
                    stalls = frames > 0 ? 0 : stalls + 1;
                    if (stop || stalls > 8)
                    {
                        // Whatever could not be decoded becomes silence, and the read still
                        // returns true.
                        clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                        decodedTo = -1;
                        break;
                    }
                }
                return true;
            }

        private:
            static constexpr int kChunkFrames = 4096;

            // Asks the decoder for its current format and compares it with the one fixed when the
            // reader was made.
            bool formatUnchanged()
            {
                long rate = 0;
                int channels = 0, encoding = 0;
                return mpg123_getformat (handle.get(), &rate, &channels, &encoding) == MPG123_OK &&
                       (double)rate == sampleRate && channels == (int)numChannels && encoding == MPG123_ENC_FLOAT_32;
            }

            static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
            {
                if (numSamples <= 0)
                    return;
                // Zeroed bytes are 0.0f as well as integer 0, so clearing by the size of int suits
                // the float data.
                for (int c = 0; c < numDestChannels; ++c)
                    if (destChannels[c] != nullptr)
                        std::memset (destChannels[c] + offset, 0, (size_t)numSamples * sizeof (int));
            }

            Handle handle;
            std::vector<float> interleaved;
            // The frame the decoder will deliver next, or -1 when that is unknown. It starts at 0
            // because createReaderFor rewinds the handle first.
            juce::int64 decodedTo = 0;
        };

        // Opens the stream through the reader callbacks and settles on the first frame's format.
        Handle openHandle (juce::InputStream& stream, long& rate, int& channels)
        {
            static const int initialised = mpg123_init(); // a no-op in current versions; harmless
            juce::ignoreUnused (initialised);
            int error = MPG123_OK;
            Handle h (mpg123_new (nullptr, &error));
            if (h == nullptr)
                return {};
            auto* mh = h.get();
            // Gapless trimming would strip the encoder's padding that callers already compensate.
            mpg123_param (mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
            mpg123_param (mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
            // Drops the default output formats, then allows float alone at each rate the library
            // supports, in mono and stereo. The getformat call below therefore reports the file's
            // own rate and channel count.
            mpg123_format_none (mh);
            const long* rates = nullptr;
            size_t rateCount = 0;
            mpg123_rates (&rates, &rateCount);
            for (size_t i = 0; i < rateCount; ++i)
                mpg123_format (mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
            // The callbacks have to be in place before mpg123_open_handle, which is given the
            // stream as their handle argument.
            if (mpg123_replace_reader_handle (mh, readFromStream, seekInStream, nullptr) != MPG123_OK)
                return {};
            if (mpg123_open_handle (mh, &stream) != MPG123_OK)
                return {};
            int encoding = 0;
            // This reads up to the first frame, so data without decodable MPEG audio is turned
            // away here. The rate and channels outputs count only when a handle is returned.
            if (mpg123_getformat (mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
                (channels != 1 && channels != 2) || encoding != MPG123_ENC_FLOAT_32)
                return {};
            // Later frames keep this shape, or end the stream (see formatUnchanged).
            mpg123_format_none (mh);
            mpg123_format (mh, rate, channels, MPG123_ENC_FLOAT_32);
            return h;
        }
    } // namespace

    Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat (kFormatName, ".mp3") {}
    Mpg123AudioFormat::~Mpg123AudioFormat() = default;

    juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
    {
        return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    }

    juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
    {
        return {32};
    }

    juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                 bool deleteStreamIfOpeningFails)
    {
        // Applies the caller's choice about the stream on each failure after the null check.
        auto refuse = [&]() -> juce::AudioFormatReader*
        {
            if (deleteStreamIfOpeningFails)
                delete sourceStream;
            return nullptr;
        };
        if (sourceStream == nullptr)
            return nullptr;
        long rate = 0;
        int channels = 0;
        auto h = openHandle (*sourceStream, rate, channels);
        if (h == nullptr)
            return refuse();
        // A full pass over the frames gives the exact length, which a header may not.
        const bool scanned = mpg123_scan (h.get()) == MPG123_OK;
        const auto length = scanned ? (juce::int64)mpg123_length (h.get()) : (juce::int64)-1;
        // An unscannable stream, with its length set to -1, is refused like an empty one. The seek
        // puts the decoder at frame 0, where the reader expects it.
        if (length <= 0 || mpg123_seek (h.get(), 0, SEEK_SET) < 0)
        {
            h.reset(); // before the stream it reads from may go
            return refuse();
        }
        // The new reader owns both stream and handle, and the caller owns the reader.
        return new Mpg123Reader (sourceStream, std::move (h), (double)rate, channels, length);
    }

    juce::AudioFormatWriter* Mpg123AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                                 const juce::StringPairArray&, int)
    {
        return nullptr;
    }
} // namespace quillotone

// Decoding a dropped animated GIF: 100 frames of 256 x 256 pixels, aiming within 20 ms.

#include "images/GifBytes.h"
#include "images/GifDecoder.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace quillotone;

    // Moving diagonal bands with a speckle, each frame the whole canvas, as an encoder writes them.
    gifbytes::Bytes makeAnimation (int size, int frameCount)
    {
        std::vector<gifbytes::Frame> frames;
        juce::Random random (1);
        for (int f = 0; f < frameCount; ++f)
        {
            auto frame = gifbytes::solid (0, 0, size, size, 0, 4);
            for (int i = 0; i < size * size; ++i)
                frame.pixels[(size_t) i] = random.nextInt (50) == 0 ? 3 : ((i % size + i / size + f) / 16) % 3;
            frames.push_back (std::move (frame));
        }
        return gifbytes::makeGif (size, size, frames, 255, gifbytes::Encoding::lzw);
    }

    void BM_DecodeGif256x256x100 (benchmark::State& state)
    {
        const auto gif = makeAnimation (256, 100);
        state.counters["fileKiB"] = (double) gif.size() / 1024.0;
        for (auto _ : state)
        {
            auto frames = safeimage::decodeGif (gif.data(), gif.size());
            if (frames.size() != 100)
                state.SkipWithError ("frames missing");
            benchmark::DoNotOptimize (frames);
        }
    }
    BENCHMARK (BM_DecodeGif256x256x100)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

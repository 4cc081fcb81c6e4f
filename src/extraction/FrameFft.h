#pragma once
// A power-of-two complex FFT for the extraction passes, which run tens of thousands of transforms
// a song. It gives the same values, bit for bit, as juce::dsp::FFT's built-in engine (the one in
// use without IPP, FFTW or Accelerate): the same radix-4 and radix-2 stages over the same
// twiddles, each product and sum in the same order. So the notes do not move whichever of the two
// a pass uses. It is faster because its stages run as flat loops over tables laid out for them,
// two or four positions to a register, and its complex products are spelled out (the library's
// guard against infinities costs several times the product, and audio spectra never reach them).

#include <complex>
#include <memory>
#include <vector>

namespace quillotone::extract
{
    class FrameFft
    {
    public:
        // 2^order points, order 0 to 20.
        explicit FrameFft (int order);

        int getSize() const noexcept { return size; }

        // The transform of input into output (distinct buffers of getSize() values); the inverse
        // is scaled by 1 / size, as the library's is.
        void perform (const std::complex<float>* input, std::complex<float>* output, bool inverse) const noexcept;

        // The same, when only the first `wanted` outputs are needed: those are the same values,
        // the rest left unfinished (the top stage's butterflies past them, and their scaling, skipped).
        void perform (const std::complex<float>* input, std::complex<float>* output, bool inverse,
                      int wanted) const noexcept;

        // The library's real forward transform in place: d holds getSize() real samples and room
        // for 2 * getSize() floats; it ends as the full interleaved complex spectrum.
        void performRealOnlyForwardTransform (float* d) noexcept;

        // The library's magnitudes of the real forward transform in place: the first
        // getSize() / 2 + 1 (or, not ignoring the negative frequencies, all getSize()) values of d
        // become the magnitudes of the bins, the rest of its 2 * getSize() floats zero.
        void performFrequencyOnlyForwardTransform (float* d, bool ignoreNegativeFrequencies) noexcept;

        // The same magnitudes of bins 0 .. getSize() / 2 (the transform reads only d's first
        // getSize() samples), for a caller that reads no further: the rest of d's 2 * getSize()
        // floats are left as the transform leaves them, not cleared.
        void performPositiveMagnitudesTransform (float* d) noexcept;

        struct Stage
        {
            int radix, length, stride;
            size_t twiddleAt; // into the direction's stage twiddles
        };

        // The tables of one size, built once and shared by every transform of that size (the
        // passes set up a few hundred transforms a song, each one's tables thousands of sines).
        struct Plan
        {
            std::vector<int> gather;   // output position -> input index, the stages' digit reversal
            std::vector<Stage> stages; // the deepest first, the order they run in
            // Per direction: each stage's twiddles side by side, its first, second (and third)
            // twiddles for every position in runs of the stage's length.
            std::vector<std::complex<float>> forwardTwiddles, inverseTwiddles;
        };

    private:
        // d's interleaved bins in place to the magnitudes of the first `limit`.
        static void magnitudesInPlace (float* d, int limit) noexcept;

        int size = 1;
        std::shared_ptr<const Plan> plan;
        std::vector<std::complex<float>> scratch;
    };
} // namespace quillotone::extract

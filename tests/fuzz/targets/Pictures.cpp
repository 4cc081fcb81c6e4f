// Pictures from outside: the bounded GIF decoder and the checked decoding every picture file goes
// through.
#include "FuzzTarget.h"

#include "images/GifDecoder.h"
#include "images/SafeImage.h"

QUILLOTONE_FUZZ_TARGET (gif)
{
    // Smaller limits than the program's: the same decoder and the same checks, but an input that
    // claims the largest canvas costs a megapixel a frame rather than sixteen, so the fuzzer spends
    // its time on the decoding rather than on clearing and copying canvases. The picture target
    // reads GIFs under the program's own limits.
    quillotone::safeimage::GifLimits limits;
    limits.maxCanvasPixels = 1024LL * 1024;
    limits.maxDecodedBytes = 32LL * 1024 * 1024;
    for (const auto& frame : quillotone::safeimage::decodeGif (data, size, limits))
        (void)frame;
}

QUILLOTONE_FUZZ_TARGET (picture)
{
    (void)quillotone::safeimage::decode (data, size);
}

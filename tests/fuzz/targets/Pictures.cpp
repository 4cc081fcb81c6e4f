// Pictures from outside: the bounded GIF decoder and the checked decoding every picture file goes
// through.
#include "FuzzTarget.h"

#include "images/GifDecoder.h"
#include "images/SafeImage.h"

QUILLOTONE_FUZZ_TARGET (gif)
{
    for (const auto& frame : quillotone::safeimage::decodeGif (data, size))
        (void)frame;
}

QUILLOTONE_FUZZ_TARGET (picture)
{
    (void)quillotone::safeimage::decode (data, size);
}

// A stand-in for the MTS-ESP client library, loaded by tests through QUILLOTONE_MTS_LIBRARY so the
// program's real open-and-resolve path runs without the proprietary library. It exports the client
// calls as plain C functions plus controls a test (or the environment of a program a test starts)
// uses to play the master.
//
// Environment read on load: QUILLOTONE_FAKE_MTS_MASTER=1 connects a master,
// QUILLOTONE_FAKE_MTS_NAME names its scale, QUILLOTONE_FAKE_MTS_KEYS="69:445,60:262" sets keys' Hz.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct FakeMaster
{
    bool master = false;
    std::string name;
    double table[128] {};
    int registers = 0, deregisters = 0;

    FakeMaster()
    {
        for (int k = 0; k < 128; ++k)
            table[k] = 440.0 * std::pow (2.0, (k - 69) / 12.0);
        if (const char* m = std::getenv ("QUILLOTONE_FAKE_MTS_MASTER"))
            master = std::strcmp (m, "1") == 0;
        if (const char* n = std::getenv ("QUILLOTONE_FAKE_MTS_NAME"))
            name = n;
        if (const char* keys = std::getenv ("QUILLOTONE_FAKE_MTS_KEYS"))
        {
            const char* p = keys;
            while (*p != '\0')
            {
                char* end = nullptr;
                const long key = std::strtol (p, &end, 10);
                if (end == p || *end != ':')
                    break;
                p = end + 1;
                const double hz = std::strtod (p, &end);
                if (end == p)
                    break;
                if (key >= 0 && key < 128)
                    table[key] = hz;
                p = *end == ',' ? end + 1 : end;
            }
        }
    }
};

FakeMaster& fake()
{
    static FakeMaster state;
    return state;
}
} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) void MTS_RegisterClient() { ++fake().registers; }
__attribute__ ((visibility ("default"))) void MTS_DeregisterClient() { ++fake().deregisters; }
__attribute__ ((visibility ("default"))) bool MTS_HasMaster() { return fake().master; }
__attribute__ ((visibility ("default"))) const double* MTS_GetTuningTable() { return fake().table; }
#ifndef FAKE_MTS_WITHOUT_SCALE_NAME
__attribute__ ((visibility ("default"))) const char* MTS_GetScaleName() { return fake().name.c_str(); }
#endif

__attribute__ ((visibility ("default"))) void FakeMts_SetMaster (bool on) { fake().master = on; }
__attribute__ ((visibility ("default"))) void FakeMts_SetScaleName (const char* name) { fake().name = name != nullptr ? name : ""; }
__attribute__ ((visibility ("default"))) void FakeMts_SetKeyFrequency (int key, double hz)
{
    if (key >= 0 && key < 128)
        fake().table[key] = hz;
}
__attribute__ ((visibility ("default"))) void FakeMts_Reset()
{
    auto& f = fake();
    f.master = false;
    f.name.clear();
    for (int k = 0; k < 128; ++k)
        f.table[k] = 440.0 * std::pow (2.0, (k - 69) / 12.0);
}
__attribute__ ((visibility ("default"))) int FakeMts_RegisterCount() { return fake().registers; }
__attribute__ ((visibility ("default"))) int FakeMts_DeregisterCount() { return fake().deregisters; }
}

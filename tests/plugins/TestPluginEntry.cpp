// The entry of one test plug-in identity: its name and codes come from the header forced into
// this file (and the wrapper's) by the build.
#include "TestPlugins.h"

namespace
{
    struct ModuleLoad
    {
        ModuleLoad()
        {
            if (QT_TEST_PLUGIN_KIND == (int)testplugins::Kind::fault)
                testplugins::runModuleLoadFault();
        }
    } moduleLoad;
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return testplugins::create ((testplugins::Kind)QT_TEST_PLUGIN_KIND).release();
}

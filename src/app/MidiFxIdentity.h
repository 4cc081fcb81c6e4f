#pragma once

// Forced into every file of the MIDI-effect plug-in, after the command-line definitions it shares
// with the instrument: its own name, code and category.
#undef JucePlugin_Name
#undef JucePlugin_Desc
#undef JucePlugin_PluginCode
#undef JucePlugin_IsSynth
#undef JucePlugin_IsMidiEffect
#undef JucePlugin_Vst3Category
#undef JucePlugin_VSTCategory

#define JucePlugin_Name "Quillotone MIDI FX"
#define JucePlugin_Desc "Quillotone MIDI FX"
#define JucePlugin_PluginCode 0x516c7446
#define JucePlugin_IsSynth 0
#define JucePlugin_IsMidiEffect 1
#define JucePlugin_Vst3Category "Fx"
#define JucePlugin_VSTCategory kPlugCategEffect

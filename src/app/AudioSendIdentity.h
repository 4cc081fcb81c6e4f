#pragma once

// Forced into every file of the Audio Send plug-in, after the command-line definitions it shares
// with the instrument: its own name, code and category, an effect without MIDI.
#undef JucePlugin_Name
#undef JucePlugin_Desc
#undef JucePlugin_PluginCode
#undef JucePlugin_IsSynth
#undef JucePlugin_WantsMidiInput
#undef JucePlugin_ProducesMidiOutput
#undef JucePlugin_IsMidiEffect
#undef JucePlugin_Vst3Category
#undef JucePlugin_VSTCategory
#undef JucePlugin_EditorRequiresKeyboardFocus

#define JucePlugin_Name "Quillotone Audio Send"
#define JucePlugin_Desc "Quillotone Audio Send"
#define JucePlugin_PluginCode 0x516c7453
#define JucePlugin_IsSynth 0
#define JucePlugin_WantsMidiInput 0
#define JucePlugin_ProducesMidiOutput 0
#define JucePlugin_IsMidiEffect 0
#define JucePlugin_Vst3Category "Fx"
#define JucePlugin_VSTCategory kPlugCategEffect
#define JucePlugin_EditorRequiresKeyboardFocus 0

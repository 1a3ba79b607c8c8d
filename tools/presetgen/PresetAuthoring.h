#pragma once

// Builds a factory preset in a real processor: generates its pads, loads its kit, sets its sound,
// saves it through the preset service and leaves out what factory content must not carry.

#include "PresetRecipes.h"

#include <juce_core/juce_core.h>

namespace grovik
{
class GrovikAudioProcessor;
}

namespace presetgen
{
// Plays the recipe's steps on a new processor (message thread, JUCE initialised). False with the
// reason in `error` when a step fails (a kit that is not built in, a Generate that does not end,
// a pad that never reaches the wanted density).
bool author (const Recipe& recipe, grovik::GrovikAudioProcessor& processor, juce::String& error);

// The preset file the preset service wrote, made into factory content: the project's identity
// ("projectUUID") is left out, so every instance that starts from it gets its own, and the
// sound-folder path is empty. Empty when the file does not read as XML.
juce::String makeFactoryText (const juce::File& savedPreset);

// Runs every recipe, each on a fresh processor, and writes "<name>.rvlpreset" into `folder`.
// Needs the factory samples in the shared data folder. False with the reason in `error`.
bool writeFactoryPresets (const juce::File& folder, juce::String& error);
} // namespace presetgen

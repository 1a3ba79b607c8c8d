#pragma once

#include <juce_core/juce_core.h>

namespace grovik
{
// Where the program keeps its files. Each folder is computed on demand and nothing is created
// here. When a base folder cannot be resolved to an absolute path, the result is the empty
// juce::File, and the feature that needs it refuses; no path is ever built on an empty root.

// Per-user data: $XDG_CONFIG_HOME (or ~/.config) / "Vemor" / "Brindlex". Holds the settings file,
// "Presets", "Kits", "Motions" and "Exports".
juce::File getUserDataFolder();

// Shared data: $BRINDLEX_DATA_DIR when set, else $XDG_DATA_HOME (or ~/.local/share)
// / "Vemor" / "Brindlex". Holds the factory "Samples".
juce::File getSharedDataFolder();

// The factory samples: the shared data folder's "Samples" child.
juce::File getFactorySamplesFolder();

// Exported WAV and MIDI files: the per-user folder's "Exports" child.
juce::File getExportsFolder();

// The system's temporary folder.
juce::File getTemporaryFolder();
} // namespace grovik

#pragma once

#include <juce_core/juce_core.h>

namespace grovik
{
// True when the file is a regular file: not a folder, a FIFO, a socket or a device. Opening a
// FIFO blocks until someone writes to it, so paths that come from kits, presets, host state or
// the user are checked with this before anything reads them.
bool isRegularFile (const juce::File& file);

// The file an absolute path names; an empty File for an empty or relative path (which names
// nothing here: a relative path would depend on the host's working folder).
juce::File fileForAbsolutePath (const juce::String& path);
} // namespace grovik

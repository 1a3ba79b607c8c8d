#pragma once

#include <juce_core/juce_core.h>

namespace grovik
{
// The one way the program saves a file (settings, presets, kits, motions, MIDI exports): the new
// content goes into a new hidden file beside the target, every byte of it is checked as it is
// written, the file is flushed to the disk and closed, and only then renamed over the target.
//
// When anything fails on the way (a full disk, a file-size limit, a folder that cannot be
// written, a target that is a folder or a pipe) the temporary file is removed, the target keeps
// exactly what it held before, false is returned and `problem` (when given) says why. A save
// never leaves an empty or cut-off file behind, whatever the disk did.
//
// The target's folder must exist; it is not created here.
bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes, juce::String* problem = nullptr);

// The text as UTF-8, without a byte-order mark.
bool writeFileAtomically (const juce::File& target, const juce::String& text, juce::String* problem = nullptr);
} // namespace grovik

#pragma once

#include <juce_core/juce_core.h>

namespace grovik
{
// Turns a name the user typed (a preset, kit or motion name) into a file name that is safe to
// create directly inside one of our folders. Every user-named file goes through here, so two
// features never disagree on which file a name means.
//
// - Path separators, characters that are illegal on common file systems ( < > : " / \ | ? * )
//   and control characters become "_", so a name can never reach outside its folder.
// - Leading dots and spaces (hidden files, "." and "..") and trailing dots and spaces are dropped,
//   and a leading "~" becomes "_" (JUCE reads "~name" as the home folder of the user "name").
// - A name whose part before the first dot is a reserved device name (CON, PRN, AUX, NUL,
//   COM1..COM9, LPT1..LPT9, in any case) gets "_" inserted before that first dot, or appended
//   when it has none: "Com1.drums" becomes "Com1_.drums".
// - The result is cut to at most 200 UTF-8 bytes so a file name with its extension fits.
// An empty result means the name holds nothing usable; callers refuse it.
juce::String makeSafeFileName (const juce::String& name);

// makeSafeFileName of name + "." + extension (extension given without the dot).
juce::String makeSafeFileName (const juce::String& name, const juce::String& extension);
} // namespace grovik

#pragma once

// Saved motions: one ".rvmotion" text file per motion in the user's "Motions" folder.

#include "model/MotionTemplates.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace grovik::motion
{
// The per-user "Motions" folder; the empty File when the user data folder cannot be resolved.
juce::File getMotionsFolder();

// Writes the motion with CR LF line ends under its sanitised name. Refuses (returns the empty
// File) an empty or unusable name, a missing folder, a failed write, and a file that already
// holds a motion of another name; re-saving a motion of the same name replaces it.
juce::File saveUserMotion (const Template& t, const juce::File& folder = getMotionsFolder());

// Every motion file of the folder that reads, sorted by file name; files that do not read are
// skipped.
std::vector<Template> loadUserMotions (const juce::File& folder = getMotionsFolder());

// One file through the motion reader; false (and `out` unchanged) when it does not read.
bool loadMotionFile (const juce::File& file, Template& out);
} // namespace grovik::motion

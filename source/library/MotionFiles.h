#pragma once

// Saved motions: one ".rvmotion" text file per motion in the user's "Motions" folder. The one
// place that reads and writes them: the step editor's motion menus list and save through here.

#include "model/MotionTemplates.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace grovik::motion
{
// The per-user "Motions" folder; the empty File when the user data folder cannot be resolved.
juce::File getMotionsFolder();

// The file a motion of that name is saved in: its name through the program's one file-name
// sanitiser, directly inside the folder. The empty File when the name cannot become a file name
// there (empty, or nothing left once unusable characters are dropped) or there is no folder.
juce::File userMotionFile (const juce::String& name, const juce::File& folder = getMotionsFolder());

// Writes the motion (CR LF line ends, no byte-order mark) as userMotionFile of its name, through
// the program's one checked write, creating the folder. Re-saving a motion of the same name
// replaces its file; a file that holds another motion (two names can give one file name) or
// anything else is never replaced. The written file, or the empty File with the reason in
// `problem`: an unusable name, no folder, another motion's file, a failed write (a full disk
// leaves the previous file as it was).
juce::File saveUserMotion (const Template& t, const juce::File& folder = getMotionsFolder(), juce::String* problem = nullptr);

struct UserMotion
{
    Template motion; // its group is always "USER", whatever the file says
    juce::File file;
};

// Every motion file directly in the folder that reads, sorted by file name ignoring case. Only
// regular files of at most filecaps::motion bytes with UTF-8 names are read; the others, and files
// that do not parse, are left out (and logged once).
std::vector<UserMotion> loadUserMotions (const juce::File& folder = getMotionsFolder());

// One file through the motion reader; false (and `out` unchanged) when it does not read.
bool loadMotionFile (const juce::File& file, Template& out);
} // namespace grovik::motion

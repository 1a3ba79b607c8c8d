#pragma once

// Saved motions: one ".rvmotion" text file per motion in the user's "Motions" folder. The one
// place that reads and writes them: the step editor's motion menus list and save through here.

#include "model/MotionTemplates.h"
#include "model/RegularFiles.h"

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

// How much of the folder is read. A motion the editor saves holds one track's locks over at most
// eight bars: at most fifteen curves of at most 129 points, some 33 KB at the very most and a few
// hundred bytes as a rule. The bound leaves room for a hundred of the largest and thousands of the usual ones;
// past it the folder is not read, because every motion read is parsed and kept for the process
// (sharedMotionList; a file near filecaps::motion can hold 50,000 curves, some 3 MB once parsed).
namespace motionfolder
{
constexpr int maxFiles = 500;
constexpr juce::int64 maxBytes = 4 << 20;

// "the Motions folder lists up to 500 files and 4 MB": why the bound left a file out.
juce::String boundReason();
} // namespace motionfolder

// The motion files of the folder that are read, in list order (file name, ignoring case): only
// regular files of at most filecaps::motion bytes with UTF-8 names (the others are logged once),
// and of those each in turn while fewer than motionfolder::maxFiles are taken and its size fits
// in what is left of motionfolder::maxBytes. The files past the bound are left out, each logged
// once. Listing reads no file; two listings are equal when they take the same files, unchanged
// since (size, modification time, inode), and leave out the same ones.
struct MotionFolderListing
{
    std::vector<juce::File> files;
    std::vector<FileStamp> stamps;
    std::vector<LeftOutFile> leftOut; // past the bound, in list order

    bool operator== (const MotionFolderListing&) const;
    bool operator!= (const MotionFolderListing& o) const { return ! (*this == o); }
};
MotionFolderListing listUserMotionFiles (const juce::File& folder = getMotionsFolder());

// The listed files that read as motions, in list order; files that cannot be read or do not
// parse are left out, each logged once with its reason.
std::vector<UserMotion> readUserMotions (const MotionFolderListing&);

// readUserMotions of listUserMotionFiles: every motion of the folder within its bound.
std::vector<UserMotion> loadUserMotions (const juce::File& folder = getMotionsFolder());

// One file through the motion reader; false (and `out` unchanged) when it does not read, with
// the reason in `problem`: the read's own ("it cannot be opened (Permission denied)") or "it is
// not a motion".
bool loadMotionFile (const juce::File& file, Template& out, juce::String* problem = nullptr);
} // namespace grovik::motion

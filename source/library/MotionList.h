#pragma once

// The motions the editor offers, and the one list of them the process keeps: the Motions folder
// is read once per change of its listing, whichever view or menu asks first.

#include "library/MotionFiles.h"

#include <memory>
#include <vector>

namespace grovik
{
// The built-in motions in their fixed order, then the user's saved motions (group "USER") in
// file order. files[i] is the user motion's file, empty for a built-in. leftOut: the folder's
// files that its bound (motion::motionfolder) kept out of the list.
struct MotionList
{
    std::vector<motion::Template> templates;
    std::vector<juce::File> files;
    std::vector<LeftOutFile> leftOut;
};

namespace motion
{
// The list of the folder: the built-ins, then the folder's motions within its bound as
// readUserMotions reads them; built-ins only without a folder (the empty File). The folder is
// listed at every call (names, sizes, modification times, inodes: no file is opened) and its files
// are read only when that listing, or the folder, differs from the one the kept list was read
// from. The process keeps the one list read last, so a call made after every view let go of it
// reads no file while the folder stays as it is; a list handed out before a change stays as it
// was for whoever holds it. Callers on several threads are served one at a time.
std::shared_ptr<const MotionList> sharedMotionList (const juce::File& folder = getMotionsFolder());
} // namespace motion
} // namespace grovik

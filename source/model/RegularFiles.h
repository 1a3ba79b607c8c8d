#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace grovik
{
// True when the file is a regular file: not a folder, a FIFO, a socket or a device. Opening a
// FIFO blocks until someone writes to it, so paths that come from kits, presets, host state or
// the user are checked with this before anything reads them.
bool isRegularFile (const juce::File& file);

// The file an absolute path names; an empty File for an empty or relative path (which names
// nothing here: a relative path would depend on the host's working folder).
juce::File fileForAbsolutePath (const juce::String& path);

// The file named fileName directly inside `folder`, or the empty File when the name is not one
// plain name there (empty, "." or "..", a separator in it) or the folder is not an absolute
// path. Unlike juce::File::getChildFile, a name beginning with "~" stays inside the folder.
juce::File childFileInside (const juce::File& folder, const juce::String& fileName);

// The largest file of each kind the program reads from the user's folders. Each is far above
// what the program itself writes (a kit is a few kilobytes, a motion a few lines, a preset of
// sixteen full pads with every lock set about two megabytes, the Standalone's settings that
// preset's state in base64 and the audio device); a larger file is not one of them and is never
// read.
namespace filecaps
{
constexpr juce::int64 kit = 1 << 20;
constexpr juce::int64 motion = 1 << 20;
constexpr juce::int64 preset = 16 << 20;
constexpr juce::int64 settings = 1 << 20;
constexpr juce::int64 standaloneSettings = 32 << 20;
} // namespace filecaps

// Reads a whole file from outside into `out`: only a regular file of at most maxBytes is read,
// and it is opened so that a pipe put in its place at the last moment cannot block the caller.
// False, with the reason in `problem` ("it is not a regular file", "it is larger than 1 MB"),
// for anything else; `out` is then empty.
bool readFileWithin (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out, juce::String* problem = nullptr);

// A file of a user folder that a listing left out, and why.
struct LeftOutFile
{
    juce::String name;   // its file name, readable (bytes that are not UTF-8 shown as U+FFFD)
    juce::String reason; // "it is not a regular file", "it is larger than 1 MB", ...
};

// What a listing saw of a file, enough to tell that it changed since: a save renames a new file
// over the old one (a new inode), an edit in place changes its size or its modification time.
struct FileStamp
{
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::uint64 inode = 0;

    bool operator== (const FileStamp& o) const noexcept { return size == o.size && modifiedNs == o.modifiedNs && inode == o.inode; }
    bool operator!= (const FileStamp& o) const noexcept { return ! (*this == o); }
};

// What a file is at one moment, enough to tell that it is no longer the file it was: a save that
// renames a new file over it gives it another inode, an edit in place changes its size or its
// modification time, and a write that keeps both (or sets the modification time back) still moves
// its change time, which no program can set.
struct FileVersion
{
    bool exists = false;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;
    juce::uint64 inode = 0;
    juce::uint64 device = 0;

    bool operator== (const FileVersion& o) const noexcept
    {
        return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs && inode == o.inode
               && device == o.device;
    }
    bool operator!= (const FileVersion& o) const noexcept { return ! (*this == o); }
};

// The version of the file a path names now (following links); `exists` false when there is none.
FileVersion fileVersionOf (const juce::File& file);

struct FolderFiles
{
    std::vector<juce::File> files;     // in file-name order
    std::vector<FileStamp> stamps;     // one per file, as the listing saw it
    std::vector<LeftOutFile> leftOut;  // in file-name order
};

// The files directly in `folder` whose names end in `extension` (".rvkit", compared ignoring
// case) that can be read: regular files of at most maxBytes whose names are valid UTF-8 (a name
// that is not could not be opened again by the name the program knows it by). Folders are not
// files and are skipped; everything else is left out with its reason. Each left-out file is
// logged once per process and reason (reportLeftOutOnce), so a list that is shown again and
// again does not repeat it.
FolderFiles listFolderFiles (const juce::File& folder, const juce::String& extension, juce::int64 maxBytes);

// Logs "<what> left out <path>: <reason>" the first time this process sees that file with that
// reason; true when it was logged now.
bool reportLeftOutOnce (const juce::String& path, const juce::String& reason);

// "1 MB", "32 MB", "512 KB": a cap as the README and the messages give it.
juce::String describeSize (juce::int64 bytes);

// The system's text for an errno value ("No space left on device").
juce::String describeError (int errnoValue);

// Stores `reason` in `problem` when it is given; false, for `return refuseWith (...)` in a check.
bool refuseWith (juce::String* problem, const juce::String& reason);
} // namespace grovik

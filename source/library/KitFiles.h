#pragma once

// Kit files: the factory kits sealed inside the plug-in and the user's ".rvkit" files in the
// per-user "Kits" folder. These functions list, read, save and rename them and turn a kit name
// into a file name. The body of a kit (its "Track" children and "SendBuses") belongs to the
// processor, which captures and applies it; here only the outer form counts. Message thread.

#include "model/RegularFiles.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace grovik::kit
{
// The root tag of every kit XML (compared ignoring case when read) and the user files' extension.
inline constexpr const char* rootTagName = "BrindlexKit";
inline constexpr const char* fileExtension = ".rvkit";

// One row of the kit list.
struct Entry
{
    juce::String name;                    // display name
    bool isFactory = false;
    juce::File file;                      // the user kit's file; empty for factory kits
    const char* resourceName = nullptr;   // the factory kit's embedded resource; null for user kits
};

// The per-user "Kits" folder (empty when the per-user folder is unknown). Only saveKit creates it.
juce::File getUserKitsFolder();

// The reserved device names that never stand before the first dot of a file name.
const juce::StringArray& deviceFileNames();

// The element when the text is XML whose root is "BrindlexKit" (any case), else null.
std::unique_ptr<juce::XmlElement> parseKitXml (const juce::String& text);

// The kit of a list entry (factory resource or user file), or null on any failure.
std::unique_ptr<juce::XmlElement> loadKitXml (const Entry& entry);

// Factory kits by their "order" (stable), then user kits by display name in natural order,
// ignoring case. Only regular ".rvkit" files of at most filecaps::kit bytes with UTF-8 names are
// read; those and files that are not kits are left out, logged once, and given in `leftOut`
// (file-name order) when it is not null.
std::vector<Entry> listKits (std::vector<LeftOutFile>* leftOut = nullptr);

// A safe file name (without extension) for a kit name, made by the program's one file-name
// sanitiser and cut to 100 characters; "Kit" when nothing usable is left.
juce::String makeFileName (const juce::String& name);

// Whether a name is in use by another entry than `ignore` (display names compared trimmed and
// ignoring case; for user kits also the file name against makeFileName of the name).
bool isNameTaken (const juce::String& name, const std::vector<Entry>& entries, const Entry* ignore);

// Writes the kit as the user kit `name` (sets "name" and "version" 1, removes "order"). An
// existing file of the same kit name is replaced; a file that holds another kit is never
// replaced (two names can give one file name). The written file, or an empty File on failure.
juce::File saveKit (std::unique_ptr<juce::XmlElement> kitXml, const juce::String& name);

// Writes the kit into a listed user kit's own file, under that entry's display name (the same
// attributes as saveKit): a file placed by hand whose name differs from its kit's name is written
// where it is, and no other kit's file is touched. The written file, or an empty File for a
// factory entry or a failed write.
juce::File saveKitOver (const Entry& entry, std::unique_ptr<juce::XmlElement> kitXml);

// Gives a user kit a new display name and file name. Fails (empty File) for factory kits, for a
// kit that cannot be read, and when another kit file already has the target name.
juce::File renameKit (const Entry& entry, const juce::String& newName);
} // namespace grovik::kit

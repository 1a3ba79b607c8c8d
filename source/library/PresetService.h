#pragma once

#include "model/PresetServiceListener.h"
#include "model/RegularFiles.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace grovik
{
// One factory preset stored inside the plug-in: its name and its sealed resource bytes.
struct FactoryPresetEntry
{
    const char* name;
    const void* sealedData;
    int size;
};

// The factory presets in their fixed order (the row index is the factory index). Only presets whose
// resource is embedded are listed.
const std::vector<FactoryPresetEntry>& getFactoryPresetTable();

// Turns the project into preset files and back: the user's preset folder, the factory presets
// built into the plug-in, listing, loading, saving and deleting. Message thread only.
//
// A preset file is the XML text of "ProjectState" (with the processor's own elements added by its
// save hook). Loading checks the file completely before anything of the project changes: a file
// that does not parse, has another root element or another project version is refused and the
// project and its undo history stay as they were.
class PresetService : private juce::ValueTree::Listener
{
public:
    PresetService (juce::ValueTree& stateRoot, PresetServiceListener* listener, juce::UndoManager* undoManager);
    ~PresetService() override;

    static constexpr const char* fileExtension = "rvlpreset";

    // Writes the project as the preset of that name: the name through the program's one file-name
    // sanitiser, directly inside the preset folder. False (and nothing written, the shown preset
    // name unchanged) for an empty or unusable name, a file that belongs to another preset, or a
    // failed write (a full disk leaves the previous file as it was); `problem` then tells the
    // user why (empty for an empty name, which is a cancelled save).
    bool savePreset (const juce::String& name, juce::String* problem = nullptr);

    // Index below the number of factory presets: that factory preset, then onDidLoadPreset
    // (name, false) in any case; otherwise the user preset of that name.
    void loadPreset (int index, const juce::String& name);
    bool loadFactoryPreset (int index);
    bool loadUserPreset (const juce::String& name);
    bool loadPresetFile (const juce::File& file, const juce::String& name);

    // Moves the user preset of that name to the trash.
    bool deletePreset (const juce::String& name);

    juce::StringArray getFactoryPresetNames() const;
    // The user presets of the folder: regular files of at most filecaps::preset bytes whose names
    // are valid UTF-8, in file-name order; the others are left out, logged once, and given in
    // `leftOut` when it is not null.
    juce::StringArray getUserPresetNames (std::vector<LeftOutFile>* leftOut = nullptr) const;
    juce::StringArray getPresetNames() const;
    bool isUserPreset (const juce::String& name) const;

    // The file a user preset of that name is stored in (an empty juce::File when the name cannot
    // become a file name or the folder is unknown).
    juce::File getUserPresetFile (const juce::String& name) const;

    // Why a parsed preset cannot be loaded; empty when it can.
    static juce::String checkPresetXml (const juce::XmlElement& xml);

    juce::File presetFolder;
    std::function<void (juce::XmlElement&)> onWillWritePresetXml;
    std::function<void (juce::XmlElement&)> onDidReadPresetXml;

private:
    FolderFiles listUserPresetFiles() const;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void bindPresetName();
    void replaceProject (std::unique_ptr<juce::XmlElement> xml, juce::ValueTree checkedProject, const juce::String* nameOverride);

    PresetServiceListener* listener;
    std::vector<juce::String> factoryNames;
    juce::ValueTree& root;

public:
    juce::Value presetNameValue;

private:
    juce::UndoManager* undoManager;

    JUCE_DECLARE_NON_COPYABLE (PresetService)
};
} // namespace grovik

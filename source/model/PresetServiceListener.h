#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace grovik
{
// What the preset service tells its owner (the project service) about preset loads and saves.
class PresetServiceListener
{
public:
    virtual ~PresetServiceListener() = default;

    // A loaded preset's tree has replaced the project.
    virtual void onDidLoadPreset (juce::String name, bool isUser) = 0;

    // A save is about to turn the project into a preset file. projectToSave is a deep copy of the
    // live "ProjectState": the listener completes it (notes, pad mappings, temporary settings)
    // there, so that saving never edits the live project or its undo history.
    virtual void onWillSavePreset (const juce::String& name, juce::ValueTree& projectToSave) = 0;
};

// The project service owns a preset service without knowing its definition: the preset service
// belongs to the content library, which builds on the model and not the other way round.
class PresetService;
struct PresetServiceDeleter
{
    void operator() (PresetService* service) const noexcept;
};
using PresetServiceHandle = std::unique_ptr<PresetService, PresetServiceDeleter>;

// Made by the content library: a preset service on the "State" tree stateRoot.
PresetServiceHandle createPresetService (juce::ValueTree& stateRoot, PresetServiceListener* listener,
                                         juce::UndoManager* undoManager);
} // namespace grovik

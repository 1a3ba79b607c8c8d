#include "library/PresetService.h"

#include "library/SafeFileName.h"
#include "model/EmbeddedResources.h"
#include "model/FileWriting.h"
#include "model/NumberText.h"
#include "model/ProgramFolders.h"
#include "model/ProjectStateReader.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "model/RegularFiles.h"


namespace grovik
{
namespace
{
const juce::Identifier projectStateType (nodes::projectState);
const juce::Identifier presetNameKey (keys::presetName);

void diagnostic (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

const char* const factoryPresetNames[] = {
    "Default",
    "Hip-Hop Beats",
    "Techno Beats",
    "Drum'n'Bass Beats",
    "Hip-Hop Song 1",
    "Hip-Hop Song 2",
    "Hip-Hop Song 3",
    "Techno Song 1",
    "Techno Song 2",
    "Techno Song 3",
    "Drum'n'Bass Song 1",
    "Drum'n'Bass Song 2",
    "Drum'n'Bass Song 3",
};

// The embedded resource made from "<name>.rvlpreset", found by its original file name so the
// table does not depend on how resource names are mangled.
const char* findFactoryResource (const juce::String& presetName, int& size)
{
    const auto wanted = presetName + "." + PresetService::fileExtension + ".sealed";
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        const char* original = BinaryData::getNamedResourceOriginalFilename (namedResourceList[i]);
        if (original != nullptr && wanted == juce::String::fromUTF8 (original))
            return getNamedResource (namedResourceList[i], size);
    }
    size = 0;
    return nullptr;
}

// The preset's root element, or null with the reason in error. The project in it is checked
// here, before anything (the processor's own data included) is taken from the file.
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text, juce::ValueTree& project, juce::String& error)
{
    auto xml = parseCheckedXml (text, error);
    if (xml == nullptr)
        return {};
    auto read = readProjectState (*xml);
    if (! read.accepted())
    {
        error = read.problem;
        return {};
    }
    project = read.project;
    return xml;
}
} // namespace

const std::vector<FactoryPresetEntry>& getFactoryPresetTable()
{
    static const std::vector<FactoryPresetEntry> table = []
    {
        std::vector<FactoryPresetEntry> rows;
        for (const char* name : factoryPresetNames)
        {
            int size = 0;
            if (const char* data = findFactoryResource (name, size); data != nullptr && size > 0)
                rows.push_back ({ name, data, size });
        }
        return rows;
    }();
    return table;
}

PresetService::PresetService (juce::ValueTree& stateRoot, PresetServiceListener* listenerToUse, juce::UndoManager* undo)
    : listener (listenerToUse), root (stateRoot), undoManager (undo)
{
    if (const auto userFolder = getUserDataFolder(); userFolder != juce::File())
        presetFolder = userFolder.getChildFile ("Presets");

    for (const auto& row : getFactoryPresetTable())
        factoryNames.emplace_back (row.name);

    if (presetFolder == juce::File())
        diagnostic ("Could not create preset directory: the per-user data folder is unknown");
    else if (presetFolder.isDirectory())
        diagnostic ("Directory exists: " + presetFolder.getFullPathName());
    else if (const auto result = presetFolder.createDirectory(); result.wasOk())
        diagnostic ("Created directory: " + presetFolder.getFullPathName());
    else
        diagnostic ("Could not create preset directory: " + result.getErrorMessage());

    root.addListener (this);
    bindPresetName();
}

PresetService::~PresetService()
{
    root.removeListener (this);
}

void PresetService::bindPresetName()
{
    presetNameValue.referTo (root.getChildWithName (projectStateType).getPropertyAsValue (presetNameKey, nullptr));
}

void PresetService::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (projectStateType))
        bindPresetName();
}

juce::File PresetService::getUserPresetFile (const juce::String& name) const
{
    if (presetFolder == juce::File())
        return {};
    const auto exact = childFileInside (presetFolder, makeSafeFileName (name, fileExtension));
    if (exact == juce::File() || exact.exists())
        return exact;

    // The listing matches the extension in any case; find such a file under the same base name.
    const auto baseName = exact.getFileNameWithoutExtension();
    for (const auto& f : listUserPresetFiles().files)
        if (f.getFileNameWithoutExtension() == baseName)
            return f;
    return exact;
}

FolderFiles PresetService::listUserPresetFiles() const
{
    return listFolderFiles (presetFolder, juce::String (".") + fileExtension, filecaps::preset);
}

juce::String PresetService::checkPresetXml (const juce::XmlElement& xml)
{
    return readProjectState (xml).problem;
}

bool PresetService::savePreset (const juce::String& name, juce::String* problem)
{
    const auto refuse = [problem] (const juce::String& forTheUser, const juce::String& forTheLog)
    {
        diagnostic ("Could not create preset file: " + forTheLog);
        if (problem != nullptr)
            *problem = forTheUser;
        return false;
    };
    if (name.isEmpty())
        return false;

    const auto file = getUserPresetFile (name);
    if (file == juce::File())
        return refuse ("The name " + name.quoted() + " cannot be used as a file name.",
                       "the name " + name.quoted() + " cannot be used as a file name");

    // Two names can come out of the sanitiser as one file name ("a/b" and "a_b", "~beat" and
    // "_beat"); a save never silently replaces the file of another preset, nor a pipe. The file
    // is this preset's when it stores this name, or when it is listed under this name and the
    // name it stores would not have been saved in it (a preset file copied in by hand).
    if (file.existsAsFile())
    {
        juce::MemoryBlock bytes;
        juce::String unreadable;
        const bool readable = readFileWithin (file, filecaps::preset, bytes, &unreadable);
        const auto existing = readable ? parseCheckedXml (bytes.toString(), unreadable) : nullptr;
        const auto storedName = existing != nullptr ? existing->getStringAttribute (presetNameKey.toString()) : juce::String();
        const bool listedUnderThisName = readable && file.getFileNameWithoutExtension() == name
                                         && makeSafeFileName (storedName, fileExtension) != file.getFileName();
        if (storedName != name && ! listedUnderThisName)
            return refuse ("The file " + file.getFileName().quoted() + " already holds "
                               + (existing != nullptr ? "the preset " + storedName.quoted() : juce::String ("something else")) + ".",
                           file.getFullPathName() + " holds the preset " + storedName.quoted());
    }

    auto project = root.getChildWithName (projectStateType).createCopy();
    if (! project.isValid())
        return false;

    if (listener != nullptr)
        listener->onWillSavePreset (name, project);
    project.setProperty (presetNameKey, name, nullptr);
    // The identity belongs to the project a preset is loaded into, never to the preset.
    project.removeProperty (keys::projectUUID, nullptr);
    writeDoublesAsText (project);

    auto xml = project.createXml();
    if (xml == nullptr)
        return false;
    if (onWillWritePresetXml)
        onWillWritePresetXml (*xml);

    if (! presetFolder.isDirectory() && presetFolder.createDirectory().failed())
        return refuse ("The preset folder " + presetFolder.getFullPathName() + " cannot be created.",
                       "the folder " + presetFolder.getFullPathName() + " cannot be created");

    // A failed write (a full disk) leaves an older file intact.
    juce::String writeProblem;
    if (! writeFileAtomically (file, xml->toString (juce::XmlElement::TextFormat()), &writeProblem))
    {
        diagnostic (writeProblem);
        return refuse ("Could not write " + file.getFileName().quoted() + ": " + writeProblem.fromLastOccurrenceOf (": ", false, false) + ".",
                       file.getFullPathName());
    }

    presetNameValue = name;
    return true;
}

void PresetService::replaceProject (std::unique_ptr<juce::XmlElement> xml, juce::ValueTree checkedProject,
                                    const juce::String* nameOverride)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
    if (onDidReadPresetXml)
    {
        // The hook takes its own data out of the document and may add to it: the project is
        // read again from what the hook leaves (the checked one stays when that is refused).
        onDidReadPresetXml (*xml);
        if (auto read = readProjectState (*xml); read.accepted())
            checkedProject = read.project;
    }

    auto project = checkedProject;
    // A preset is content, not a project of its own: the project keeps its identity through it.
    const auto identity = root.getChildWithName (projectStateType)[keys::projectUUID].toString();
    project.setProperty (keys::projectUUID, identity.isNotEmpty() ? identity : makeProjectUuid(), nullptr);
    // A user preset is known by its file name, whatever name the file stores.
    if (nameOverride != nullptr)
        project.setProperty (presetNameKey, *nameOverride, nullptr);
    // The outgoing project hears the new name first, then the restore replaces it.
    presetNameValue = project.getProperty (presetNameKey).toString();

    root.removeAllChildren (nullptr);
    root.appendChild (project, nullptr);
}

bool PresetService::loadFactoryPreset (int index)
{
    const auto& table = getFactoryPresetTable();
    if (index < 0 || index >= (int) table.size())
        return false;

    const auto& row = table[(size_t) index];
    juce::String problem;
    juce::ValueTree project;
    auto xml = parsePresetText (loadSealedResourceAsString (row.sealedData, row.size), project, problem);
    if (xml == nullptr)
    {
        diagnostic ("Factory preset " + juce::String (row.name).quoted() + " was refused: " + problem);
        return false;
    }

    replaceProject (std::move (xml), project, nullptr);
    return true;
}

bool PresetService::loadUserPreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;
    return loadPresetFile (getUserPresetFile (name), name);
}

bool PresetService::loadPresetFile (const juce::File& file, const juce::String& name)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
    {
        diagnostic ("Preset file " + file.getFullPathName() + " does not exist");
        return false;
    }

    // Everything is checked before the project or its undo history is touched: only a regular
    // file of a preset's size is read at all (a pipe would block, a huge file would take memory).
    juce::String problem;
    juce::MemoryBlock bytes;
    if (! readFileWithin (file, filecaps::preset, bytes, &problem))
    {
        diagnostic ("Preset file " + file.getFullPathName() + " was refused: " + problem);
        return false;
    }
    juce::ValueTree project;
    auto xml = parsePresetText (bytes.toString(), project, problem);
    if (xml == nullptr)
    {
        diagnostic ("Preset file " + file.getFullPathName() + " was refused: " + problem);
        return false;
    }

    replaceProject (std::move (xml), project, &name);
    if (listener != nullptr)
        listener->onDidLoadPreset (name, true);
    return true;
}

void PresetService::loadPreset (int index, const juce::String& name)
{
    if (index < (int) factoryNames.size())
    {
        loadFactoryPreset (index);
        if (listener != nullptr)
            listener->onDidLoadPreset (name, false);
        return;
    }
    loadUserPreset (name);
}

bool PresetService::deletePreset (const juce::String& name)
{
    if (name.isEmpty())
    {
        diagnostic ("Preset name is empty");
        return false;
    }

    const auto file = getUserPresetFile (name);
    if (file == juce::File() || ! file.exists())
    {
        diagnostic ("Preset file " + file.getFullPathName() + " does not exist");
        return false;
    }

    if (! file.moveToTrash())
    {
        diagnostic ("Preset file " + file.getFullPathName() + " could not be deleted");
        return false;
    }

    if (presetNameValue.toString() == name)
        presetNameValue = juce::String();
    return true;
}

juce::StringArray PresetService::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (const auto& n : factoryNames)
        names.add (n);
    return names;
}

juce::StringArray PresetService::getUserPresetNames (std::vector<LeftOutFile>* leftOut) const
{
    juce::StringArray names;
    auto listing = listUserPresetFiles();
    for (const auto& f : listing.files)
        if (f.getFileNameWithoutExtension().isNotEmpty())
            names.add (f.getFileNameWithoutExtension());
    if (leftOut != nullptr)
        *leftOut = std::move (listing.leftOut);
    return names;
}

juce::StringArray PresetService::getPresetNames() const
{
    auto names = getFactoryPresetNames();
    names.addArray (getUserPresetNames());
    return names;
}

bool PresetService::isUserPreset (const juce::String& name) const
{
    const int index = getPresetNames().indexOf (name, false);
    return index >= (int) factoryNames.size();
}

PresetServiceHandle createPresetService (juce::ValueTree& stateRoot, PresetServiceListener* listener,
                                         juce::UndoManager* undoManager)
{
    return PresetServiceHandle (new PresetService (stateRoot, listener, undoManager));
}

void PresetServiceDeleter::operator() (PresetService* service) const noexcept
{
    delete service;
}
} // namespace grovik

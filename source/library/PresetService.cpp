#include "library/PresetService.h"

#include "library/SafeFileName.h"
#include "model/EmbeddedResources.h"
#include "model/ProgramFolders.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"

#include <cstring>
#include <string>

namespace grovik
{
namespace
{
const juce::Identifier projectStateType (nodes::projectState);
const juce::Identifier presetNameKey (keys::presetName);
const juce::Identifier projectVersionKey (keys::projectVersion);
constexpr int currentProjectVersion = defaults::projectVersion;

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

// JUCE's parser does not compare closing tags with the elements they close, so a file cut off
// inside a closing tag, or one whose tags do not match, would still parse. A preset must be whole:
// every element closed, by its own name, and nothing but one root element.
bool hasBalancedTags (const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    std::vector<std::string> open;
    int roots = 0;

    auto skipPast = [&p] (const char* terminator)
    {
        const char* end = std::strstr (p, terminator);
        if (end == nullptr)
            return false;
        p = end + std::strlen (terminator);
        return true;
    };

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (std::strncmp (p, "<?", 2) == 0)
        {
            if (! skipPast ("?>"))
                return false;
        }
        else if (std::strncmp (p, "<!--", 4) == 0)
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
        {
            if (open.empty() || ! skipPast ("]]>"))
                return false;
        }
        else if (std::strncmp (p, "<!", 2) == 0)
        {
            if (! open.empty() || ! skipPast (">"))
                return false;
        }
        else if (p[1] == '/')
        {
            const char* end = std::strchr (p, '>');
            if (end == nullptr || open.empty())
                return false;
            auto name = juce::String (juce::CharPointer_UTF8 (p + 2), juce::CharPointer_UTF8 (end)).trim().toStdString();
            if (name != open.back())
                return false;
            open.pop_back();
            p = end + 1;
        }
        else
        {
            const char* nameStart = ++p;
            while (*p != 0 && *p != '>' && *p != '/' && ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) *p))
                ++p;
            const std::string name (nameStart, p);
            char quote = 0;
            while (*p != 0 && (quote != 0 || *p != '>'))
            {
                if (quote != 0 && *p == quote)
                    quote = 0;
                else if (quote == 0 && (*p == '"' || *p == '\''))
                    quote = *p;
                ++p;
            }
            if (*p == 0 || name.empty())
                return false;
            const bool selfClosing = p[-1] == '/';
            ++p;
            if (open.empty() && ++roots > 1)
                return false;
            if (! selfClosing)
                open.push_back (name);
        }
    }
    return open.empty() && roots == 1;
}

// The preset's root element, or null with the reason in error.
std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text, juce::String& error)
{
    if (! hasBalancedTags (text))
    {
        error = "it is not complete, well-formed XML";
        return {};
    }
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    if (xml == nullptr)
    {
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("it is not XML");
        return {};
    }
    if (error = PresetService::checkPresetXml (*xml); error.isNotEmpty())
        return {};
    return xml;
}

bool hasPresetExtension (const juce::File& f)
{
    return f.getFileExtension().equalsIgnoreCase (juce::String (".") + PresetService::fileExtension);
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
    const auto fileName = makeSafeFileName (name, fileExtension);
    if (fileName.isEmpty())
        return {};

    const auto exact = presetFolder.getChildFile (fileName);
    if (exact.existsAsFile())
        return exact;

    // The listing matches the extension in any case; find such a file under the same base name.
    const auto baseName = exact.getFileNameWithoutExtension();
    for (const auto& f : presetFolder.findChildFiles (juce::File::findFiles, false, "*"))
        if (hasPresetExtension (f) && f.getFileNameWithoutExtension() == baseName)
            return f;
    return exact;
}

juce::String PresetService::checkPresetXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (projectStateType.toString()))
        return "its root element is \"" + xml.getTagName() + "\", not \"" + projectStateType.toString() + "\"";
    if (! xml.hasAttribute (projectVersionKey.toString()))
        return "it has no \"" + projectVersionKey.toString() + "\"";
    const auto versionText = xml.getStringAttribute (projectVersionKey.toString()).trim();
    if (! versionText.containsOnly ("0123456789") || versionText.getIntValue() != currentProjectVersion)
        return "its \"" + projectVersionKey.toString() + "\" is " + versionText.quoted() + ", not "
               + juce::String (currentProjectVersion);
    // Values that would index past the project's fixed-size storage refuse the file as a whole.
    return ProjectStateService::findProjectStateProblem (juce::ValueTree::fromXml (xml));
}

bool PresetService::savePreset (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    const auto file = getUserPresetFile (name);
    if (file == juce::File())
    {
        diagnostic ("Could not create preset file: the name " + name.quoted() + " cannot be used as a file name");
        return false;
    }

    // Two names can come out of the sanitiser as one file name ("a/b" and "a_b"); a save never
    // silently replaces the file of another preset.
    if (file.existsAsFile() && file.getFileNameWithoutExtension() != name)
    {
        const auto existing = juce::XmlDocument::parse (file);
        const auto storedName = existing != nullptr ? existing->getStringAttribute (presetNameKey.toString()) : juce::String();
        if (storedName != name)
        {
            diagnostic ("Could not create preset file: " + file.getFullPathName() + " holds the preset "
                        + storedName.quoted());
            return false;
        }
    }

    auto project = root.getChildWithName (projectStateType).createCopy();
    if (! project.isValid())
        return false;

    if (listener != nullptr)
        listener->onWillSavePreset (name, project);
    project.setProperty (presetNameKey, name, nullptr);

    auto xml = project.createXml();
    if (xml == nullptr)
        return false;
    if (onWillWritePresetXml)
        onWillWritePresetXml (*xml);

    if (! presetFolder.isDirectory())
        presetFolder.createDirectory();

    // writeTo goes through a temporary file, so a failed write leaves an older file intact.
    if (! xml->writeTo (file))
    {
        diagnostic ("Could not create preset file: " + file.getFullPathName());
        return false;
    }

    presetNameValue = name;
    return true;
}

void PresetService::replaceProject (std::unique_ptr<juce::XmlElement> xml, const juce::String* nameOverride)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();
    if (onDidReadPresetXml)
        onDidReadPresetXml (*xml);

    auto project = juce::ValueTree::fromXml (*xml);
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
    auto xml = parsePresetText (loadSealedResourceAsString (row.sealedData, row.size), problem);
    if (xml == nullptr)
    {
        diagnostic ("Factory preset " + juce::String (row.name).quoted() + " was refused: " + problem);
        return false;
    }

    replaceProject (std::move (xml), nullptr);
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
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        diagnostic ("Preset file " + file.getFullPathName() + " does not exist");
        return false;
    }

    // Everything is checked before the project or its undo history is touched.
    juce::String problem;
    auto xml = parsePresetText (file.loadFileAsString(), problem);
    if (xml == nullptr)
    {
        diagnostic ("Preset file " + file.getFullPathName() + " was refused: " + problem);
        return false;
    }

    replaceProject (std::move (xml), &name);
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
    if (file == juce::File() || ! file.existsAsFile())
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

juce::StringArray PresetService::getUserPresetNames() const
{
    juce::StringArray names;
    if (! presetFolder.isDirectory())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator (presetFolder, false, "*", juce::File::findFiles))
    {
        const auto& f = entry.getFile();
        if (hasPresetExtension (f) && f.getFileNameWithoutExtension().isNotEmpty())
            names.add (f.getFileNameWithoutExtension());
    }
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

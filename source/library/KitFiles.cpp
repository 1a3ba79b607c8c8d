#include "library/KitFiles.h"

#include "library/SafeFileName.h"
#include "model/CheckedXml.h"
#include "model/EmbeddedResources.h"
#include "model/FileWriting.h"
#include "model/ProgramFolders.h"
#include "model/RegularFiles.h"

#include <algorithm>

namespace grovik::kit
{
namespace
{
constexpr int maxFileNameCharacters = 100;
constexpr int absentOrder = 1000;
const juce::String factorySuffix ("_rvkit_sealed");

void diagnostic (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

juce::String displayNameOf (const juce::XmlElement& kit, const juce::File& file)
{
    return kit.hasAttribute ("name") ? kit.getStringAttribute ("name") : file.getFileNameWithoutExtension();
}

// Only a regular file of a kit's size is read: a pipe would block the kit list, a huge file
// would cost seconds and memory on every listing.
std::unique_ptr<juce::XmlElement> readKitFile (const juce::File& file, juce::String* problem = nullptr)
{
    juce::MemoryBlock bytes;
    if (! readFileWithin (file, filecaps::kit, bytes, problem))
        return {};
    auto xml = parseKitXml (bytes.toString());
    if (xml == nullptr && problem != nullptr)
        *problem = "it is not a kit";
    return xml;
}

std::unique_ptr<juce::XmlElement> readFactoryKit (const char* resourceName)
{
    int size = 0;
    const auto* data = getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return parseKitXml (loadSealedResourceAsString (data, size));
}

// The kit file in `folder` that a file name means. Folders on this platform tell case apart, but
// kit names do not: an existing file whose name differs only in case is the same kit's file.
juce::File findFileIgnoringCase (const juce::File& folder, const juce::String& fileName)
{
    const auto exact = childFileInside (folder, fileName);
    if (exact == juce::File() || exact.exists() || ! folder.isDirectory())
        return exact;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f.getFileName().equalsIgnoreCase (fileName))
            return childFileInside (folder, f.getFileName());
    return exact;
}

// What every saved kit carries: its display name and version, and no factory order.
void setSavedAttributes (juce::XmlElement& kit, const juce::String& name)
{
    kit.setAttribute ("name", name.trim());
    kit.setAttribute ("version", "1");
    kit.removeAttribute ("order");
}

bool writeKit (const juce::XmlElement& kit, const juce::File& file)
{
    // A failed write (a full disk) leaves the previous file whole.
    juce::String problem;
    if (writeFileAtomically (file, kit.toString (juce::XmlElement::TextFormat()), &problem))
        return true;
    diagnostic (problem);
    return false;
}
} // namespace

juce::File getUserKitsFolder()
{
    const auto user = getUserDataFolder();
    return user == juce::File() ? juce::File() : user.getChildFile ("Kits");
}

const juce::StringArray& deviceFileNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray n { "CON", "PRN", "AUX", "NUL" };
        for (int i = 1; i <= 9; ++i)
            n.add ("COM" + juce::String (i));
        for (int i = 1; i <= 9; ++i)
            n.add ("LPT" + juce::String (i));
        return n;
    }();
    return names;
}

std::unique_ptr<juce::XmlElement> parseKitXml (const juce::String& text)
{
    // The same checked reader as host states and presets: a file cut off part-way or with
    // unbalanced tags is no kit, although a lenient parser would make an element of it.
    juce::String problem;
    auto xml = parseCheckedXml (text, problem);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTagName))
        return {};
    return xml;
}

std::unique_ptr<juce::XmlElement> loadKitXml (const Entry& entry)
{
    if (entry.isFactory)
        return entry.resourceName != nullptr ? readFactoryKit (entry.resourceName) : nullptr;
    return readKitFile (entry.file);
}

std::vector<Entry> listKits (std::vector<LeftOutFile>* leftOut)
{
    struct Factory
    {
        Entry entry;
        int order;
    };
    std::vector<Factory> factory;
    for (int i = 0; i < namedResourceListSize; ++i)
    {
        const char* resource = namedResourceList[i];
        if (! juce::String (resource).endsWith (factorySuffix))
            continue;
        const auto xml = readFactoryKit (resource);
        if (xml == nullptr)
            continue;
        Entry entry;
        entry.name = xml->getStringAttribute ("name");
        entry.isFactory = true;
        entry.resourceName = resource;
        const int order = xml->hasAttribute ("order") ? xml->getStringAttribute ("order").getIntValue() : absentOrder;
        factory.push_back ({ entry, order });
    }
    std::stable_sort (factory.begin(), factory.end(), [] (const Factory& a, const Factory& b) { return a.order < b.order; });

    std::vector<Entry> user;
    const auto folder = getUserKitsFolder();
    if (folder != juce::File() && folder.isDirectory())
    {
        auto listing = listFolderFiles (folder, fileExtension, filecaps::kit);
        for (const auto& file : listing.files)
        {
            juce::String problem;
            const auto xml = readKitFile (file, &problem);
            if (xml == nullptr)
            {
                reportLeftOutOnce (file.getFullPathName(), problem);
                listing.leftOut.push_back ({ file.getFileName(), problem });
                continue;
            }
            Entry entry;
            entry.name = displayNameOf (*xml, file);
            entry.file = file;
            user.push_back (entry);
        }
        // Ties (the same name in two files) fall back to the file name, so the list never
        // depends on the order the folder happens to return.
        std::sort (user.begin(), user.end(), [] (const Entry& a, const Entry& b)
        {
            const int c = a.name.compareNatural (b.name, false);
            return c != 0 ? c < 0 : a.file.getFileName() < b.file.getFileName();
        });
        if (leftOut != nullptr)
        {
            *leftOut = std::move (listing.leftOut);
            std::sort (leftOut->begin(), leftOut->end(), [] (const LeftOutFile& a, const LeftOutFile& b) { return a.name < b.name; });
        }
    }

    std::vector<Entry> all;
    for (auto& f : factory)
        all.push_back (std::move (f.entry));
    for (auto& u : user)
        all.push_back (std::move (u));
    return all;
}

juce::String makeFileName (const juce::String& name)
{
    auto safe = makeSafeFileName (name.trim());
    if (safe.length() > maxFileNameCharacters)
        safe = makeSafeFileName (safe.substring (0, maxFileNameCharacters));
    return safe.isEmpty() ? juce::String ("Kit") : safe;
}

bool isNameTaken (const juce::String& name, const std::vector<Entry>& entries, const Entry* ignore)
{
    const auto wanted = name.trim();
    const auto wantedFile = makeFileName (name);
    for (const auto& entry : entries)
    {
        if (ignore != nullptr && entry.isFactory == ignore->isFactory
            && entry.file.getFullPathName().equalsIgnoreCase (ignore->file.getFullPathName()) && entry.name == ignore->name)
            continue;
        if (entry.name.trim().equalsIgnoreCase (wanted))
            return true;
        if (! entry.isFactory && entry.file.getFileNameWithoutExtension().equalsIgnoreCase (wantedFile))
            return true;
    }
    return false;
}

juce::File saveKit (std::unique_ptr<juce::XmlElement> kitXml, const juce::String& name)
{
    if (kitXml == nullptr)
        return {};
    const auto trimmed = name.trim();
    const auto folder = getUserKitsFolder();
    if (folder == juce::File())
    {
        diagnostic ("Could not save kit: the per-user data folder is unknown");
        return {};
    }

    setSavedAttributes (*kitXml, trimmed);

    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        diagnostic ("Could not create the kit folder " + folder.getFullPathName());
        return {};
    }

    const auto file = findFileIgnoringCase (folder, makeFileName (name) + fileExtension);
    if (file == juce::File())
    {
        diagnostic ("Could not save kit " + trimmed.quoted() + ": its name cannot be placed in " + folder.getFullPathName());
        return {};
    }
    if (file.exists())
    {
        // Saving a kit again under its name replaces its file; a name that only comes out as the
        // same file name as another kit's ("a/b" and "a_b") never replaces that other kit.
        const auto existing = readKitFile (file);
        const auto storedName = existing != nullptr ? displayNameOf (*existing, file).trim() : juce::String();
        if (existing == nullptr || ! storedName.equalsIgnoreCase (trimmed))
        {
            diagnostic ("Could not save kit " + trimmed.quoted() + ": " + file.getFullPathName() + " holds "
                        + (existing != nullptr ? "the kit " + storedName.quoted() : juce::String ("something else")));
            return {};
        }
    }

    if (! writeKit (*kitXml, file))
    {
        diagnostic ("Could not write kit file " + file.getFullPathName());
        return {};
    }
    return file;
}

juce::File saveKitOver (const Entry& entry, std::unique_ptr<juce::XmlElement> kitXml)
{
    if (kitXml == nullptr || entry.isFactory || entry.file == juce::File())
        return {};
    setSavedAttributes (*kitXml, entry.name);
    if (! writeKit (*kitXml, entry.file))
    {
        diagnostic ("Could not write kit file " + entry.file.getFullPathName());
        return {};
    }
    return entry.file;
}

juce::File renameKit (const Entry& entry, const juce::String& newName)
{
    if (entry.isFactory)
        return {};
    auto xml = readKitFile (entry.file);
    if (xml == nullptr)
        return {};

    xml->setAttribute ("name", newName.trim());

    const auto folder = entry.file.getParentDirectory();
    const auto targetName = makeFileName (newName) + fileExtension;
    const auto existing = findFileIgnoringCase (folder, targetName);
    if (existing == juce::File())
        return {};
    const bool sameFileIgnoringCase = existing.getFullPathName().equalsIgnoreCase (entry.file.getFullPathName());
    if (existing.exists() && ! sameFileIgnoringCase)
        return {};

    if (! writeKit (*xml, entry.file))
        return {};

    const auto target = childFileInside (folder, targetName);
    if (target.getFullPathName() == entry.file.getFullPathName())
        return entry.file;

    if (target.getFullPathName().equalsIgnoreCase (entry.file.getFullPathName()))
    {
        // Only the case changes: through a sibling name of its own, which also works on folders
        // that do not tell case apart.
        const auto step = folder.getNonexistentChildFile (target.getFileNameWithoutExtension() + "_renaming", fileExtension, false);
        if (! entry.file.moveFileTo (step))
            return {};
        if (! step.moveFileTo (target))
        {
            step.moveFileTo (entry.file);
            return {};
        }
        return target;
    }

    return entry.file.moveFileTo (target) ? target : juce::File();
}
} // namespace grovik::kit

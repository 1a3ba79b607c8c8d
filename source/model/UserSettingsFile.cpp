/*
 * Loads a property set from a small XML file and writes it back when a value has changed. The
 * constructor reads the bytes within a size cap, parses them into pairs and adopts these only if
 * the whole text passes; otherwise the file is moved aside. From then on a change just raises
 * needsWriting, and saveIfNeeded, also run by the destructor, passes the pairs through
 * writeUserSettingsText to an atomic write. The set's own lock guards the flag and the pairs while
 * saving.
 */
#include "model/UserSettingsFile.h"

#include "model/CheckedXml.h"
#include "model/FileWriting.h"
#include "model/RegularFiles.h"

namespace grovik
{
namespace
{
// Reader and writer share these names, so what is saved is what the next start looks for.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// Applied to the file's text and again, separately, to each embedded XML value that is checked.
XmlLimits settingsLimits()
{
    XmlLimits limits;
    limits.maxDepth = 8;
    limits.maxElements = 2000;
    limits.maxAttributesPerElement = 16;
    limits.maxAttributes = 4000;
    return limits;
}
} // namespace

bool readUserSettingsText (const juce::String& text, juce::StringPairArray& values, juce::String& problem,
                           const juce::StringArray& xmlValueKeys)
{
    const auto xml = parseCheckedXml (text, problem, settingsLimits());
    if (xml == nullptr)
        return false;
    if (! xml->hasTagName (fileTag))
    {
        problem = "the root element is not <" + juce::String (fileTag) + ">";
        return false;
    }

    // Names are case-sensitive here. If a name occurs twice, the later value replaces the earlier
    // one.
    juce::StringPairArray read (false);
    for (const auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // Earlier versions wrote a value that looked like XML as a child element.
        const auto* child = e->getFirstChildElement();
        read.set (name, child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                         : e->getStringAttribute (valueAttribute));
    }
    // A value another reader parses is checked when that parser would go into it: an empty
    // value, or text that does not begin an element, it turns down at once.
    for (const auto& key : xmlValueKeys)
        if (read[key].trimStart().startsWithChar ('<'))
            if (const auto valueProblem = findXmlTextProblem (read[key], settingsLimits()); valueProblem.isNotEmpty())
            {
                problem = "the value " + key.quoted() + " is not XML that reads: " + valueProblem;
                return false;
            }
    // Assigned only after every check has passed, so a failed read leaves the caller's pairs as
    // they were.
    values = read;
    return true;
}

juce::String writeUserSettingsText (const juce::StringPairArray& values)
{
    juce::XmlElement doc (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);
        e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }
    return doc.toString();
}

UserSettingsFile::UserSettingsFile (juce::File f) : UserSettingsFile (std::move (f), Options { filecaps::settings, {} })
{
}

UserSettingsFile::UserSettingsFile (juce::File f, const Options& options) : juce::PropertySet (false), file (std::move (f))
{
    // A missing file is a normal first start: no log line and nothing set aside.
    if (file == juce::File() || ! file.exists())
        return;

    juce::String problem;
    juce::StringPairArray values;
    juce::MemoryBlock bytes;
    if (readFileWithin (file, options.maxBytes, bytes, &problem)
        && readUserSettingsText (bytes.toString(), values, problem, options.xmlValueKeys))
    {
        // Filling the pairs directly bypasses propertyChanged, so settings just loaded do not
        // count as unsaved.
        getAllProperties() = values;
        return;
    }

    // Picks a name not yet in use, so a file set aside earlier is not overwritten.
    setAside = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
    const bool moved = file.moveFileTo (setAside);
    juce::Logger::writeToLog ("The user settings file " + file.getFullPathName() + " could not be read (" + problem
                              + "): " + (moved ? "moved to " + setAside.getFullPathName() : juce::String ("left where it is"))
                              + ", starting from the default settings");
    if (! moved)
        setAside = juce::File();
}

UserSettingsFile::~UserSettingsFile()
{
    // Has to happen in this destructor, while file and needsWriting still exist; the base class's
    // destructor would come too late.
    saveIfNeeded();
}

void UserSettingsFile::propertyChanged()
{
    needsWriting = true;
}

bool UserSettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    // With nothing pending this is true without touching the disk, even for an empty File. save()
    // takes the same lock again, which works because JUCE's CriticalSection is re-entrant.
    return ! needsWriting || save();
}

bool UserSettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

bool UserSettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    // On a first save the folder may not exist yet; createDirectory also succeeds when it already
    // does.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;
    // A failed write (a full disk) leaves the previous settings whole, and they count as unsaved.
    juce::String problem;
    if (! writeFileAtomically (file, writeUserSettingsText (getAllProperties()), &problem))
    {
        juce::Logger::writeToLog ("The user settings were not saved: " + problem);
        return false;
    }
    // Cleared only after a successful write, so after a failure the next saveIfNeeded tries again.
    needsWriting = false;
    return true;
}
} // namespace grovik

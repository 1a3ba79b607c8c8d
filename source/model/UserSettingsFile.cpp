#include "model/UserSettingsFile.h"

#include "model/CheckedXml.h"
#include "model/RegularFiles.h"

namespace grovik
{
namespace
{
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The settings are a handful of short values; anything much larger is not a settings file.
constexpr juce::int64 largestSettingsFile = 1 << 20;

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

bool readUserSettingsText (const juce::String& text, juce::StringPairArray& values, juce::String& problem)
{
    const auto xml = parseCheckedXml (text, problem, settingsLimits());
    if (xml == nullptr)
        return false;
    if (! xml->hasTagName (fileTag))
    {
        problem = "the root element is not <" + juce::String (fileTag) + ">";
        return false;
    }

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

UserSettingsFile::UserSettingsFile (juce::File f) : juce::PropertySet (false), file (std::move (f))
{
    if (file == juce::File() || ! file.exists())
        return;

    juce::String problem;
    juce::StringPairArray values;
    if (! isRegularFile (file))
        problem = "it is not a regular file";
    else if (file.getSize() > largestSettingsFile)
        problem = "it is larger than a settings file can be";
    else if (readUserSettingsText (file.loadFileAsString(), values, problem))
    {
        getAllProperties() = values;
        return;
    }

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
    saveIfNeeded();
}

void UserSettingsFile::propertyChanged()
{
    needsWriting = true;
}

bool UserSettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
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
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;
    // Through a temporary file, so a failed write leaves the previous settings whole.
    juce::TemporaryFile temp (file);
    const auto text = writeUserSettingsText (getAllProperties());
    if (! temp.getFile().replaceWithText (text) || ! temp.overwriteTargetFileWithTemporary())
        return false;
    needsWriting = false;
    return true;
}
} // namespace grovik

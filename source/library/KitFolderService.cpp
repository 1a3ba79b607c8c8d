#include "library/KitFolderService.h"

namespace grovik
{
namespace
{
const char* flagText (bool on) { return on ? "1" : "0"; }
} // namespace

KitFolderService::KitFolderService()
{
    for (auto& lock : locks)
        lock.store (false);
}

void KitFolderService::setFolder (const juce::String& path)
{
    folderPath = path;
}

void KitFolderService::writeState (juce::XmlElement& parent) const
{
    auto* element = parent.createNewChildElement ("KitFolder");
    element->setAttribute ("path", folderPath);
    juce::String lockText;
    for (const auto& lock : locks)
        lockText << flagText (lock.load());
    element->setAttribute ("locks", lockText);
    element->setAttribute ("factory", flagText (useFactory.load()));
    element->setAttribute ("external", flagText (useExternal.load()));
    element->setAttribute ("onePack", flagText (onePack.load()));
}

void KitFolderService::readState (const juce::XmlElement* element)
{
    // A stored path counts only when it is absolute on this platform; anything else would make
    // the folder depend on the host's working folder.
    const auto path = element != nullptr ? element->getStringAttribute ("path") : juce::String();
    setFolder (path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : juce::String());

    const auto lockText = element != nullptr ? element->getStringAttribute ("locks") : juce::String();
    for (int t = 0; t < numTracks; ++t)
        locks[(size_t) t].store (t < lockText.length() && lockText[t] == '1');

    const bool factory = element != nullptr ? element->getBoolAttribute ("factory", true) : true;
    const bool external = element != nullptr ? element->getBoolAttribute ("external", true) : true;
    useFactory.store (factory || ! external);
    useExternal.store (external);
    onePack.store (element != nullptr && element->getBoolAttribute ("onePack", false));
}
} // namespace grovik

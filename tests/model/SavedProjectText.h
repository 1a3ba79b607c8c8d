#pragma once

#include "model/ProjectStateService.h"

namespace brindlex::test
{
// The text a host gets: the copy of the project made for saving, as XML.
inline juce::String saveText (grovik::ProjectStateService& service)
{
    const auto xml = service.createProjectStateToSave().createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}
} // namespace brindlex::test

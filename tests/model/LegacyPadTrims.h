#pragma once

// Pad gain trims reach a project only from the legacy "PadTrims" child of an old host state.

#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"

#include <initializer_list>
#include <utility>

namespace brindlex::test
{
// Loads the service's own project again, carrying the given trims (pad, dB) as an old host state
// would.
inline bool loadLegacyPadTrims (grovik::ProjectStateService& service,
                                std::initializer_list<std::pair<int, float>> trims)
{
    auto project = service.createProjectStateToSave();
    juce::ValueTree child (grovik::nodes::padTrims);
    for (const auto& [pad, db] : trims)
        child.setProperty (juce::String (grovik::keys::padTrimPrefix) + juce::String (pad), db, nullptr);
    project.appendChild (child, nullptr);
    return service.loadProjectState (project);
}
} // namespace brindlex::test

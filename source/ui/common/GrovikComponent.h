#pragma once

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;
class UserSettingsStore;

// Mix-in base of container views: the three references the editor itself receives. Listed
// first among a view's bases.
class GrovikComponent
{
public:
    GrovikComponent (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u)
        : processor (p), projectService (s), settingsStore (u)
    {
    }
    virtual ~GrovikComponent() = default;

protected:
    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    UserSettingsStore& settingsStore;
};
} // namespace grovik

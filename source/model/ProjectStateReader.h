#pragma once

#include "model/CheckedXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

namespace grovik
{
// Why a project document was refused. Each kind has the message the user sees.
enum class ProjectRefusal
{
    none,
    unknownFormat,        // not a "ProjectState", no "ProjectVersion", or values the project cannot hold
    incompatibleVersion,  // "ProjectVersion" is not the whole number 2
};

struct ProjectReadResult
{
    juce::ValueTree project;                        // the checked "ProjectState"; invalid when refused
    ProjectRefusal refusal = ProjectRefusal::none;
    juce::String problem;                           // for the log
    // What was read: the document's root with only the elements the format defines (set once
    // the root and its version passed), so a later read of a changed document can tell whether
    // its project changed.
    std::shared_ptr<const juce::XmlElement> readPart;

    bool accepted() const noexcept { return refusal == ProjectRefusal::none; }
};

// "Error - unknown format" or "Error - incompatible version"; empty for none.
juce::String projectRefusalMessage (ProjectRefusal refusal);

// The one reader of the project format, shared by host states and presets. From a parsed
// "ProjectState" element (the processor's own elements may still be in it: they are not part of
// the project and are left out) it builds the project tree:
// - "ProjectVersion" must be the whole number 2;
// - only the elements the project format defines are kept (the first of each name; the first
//   sixteen pad mappings), so what a save writes back stays in proportion to the project;
// - binary values must decode, and the notes must lie inside the beat with velocities 1..127 and
//   nudges 0..20; loop bars, pad and track notes, MIDI channels and the selected pad must be
//   whole numbers inside their ranges (ProjectStateService::findProjectStateProblem);
// - each track's notes are stored in ascending step order, ratchet counts as the record reads them.
ProjectReadResult readProjectState (const juce::XmlElement& root);

// The same for a document that was read and accepted before (`earlier`) and may have been changed
// since: when the elements the format defines are what they were, `earlier` itself (the same
// tree) is given again, without decoding and checking the beats once more; otherwise the
// document is read afresh.
ProjectReadResult rereadProjectState (const juce::XmlElement& root, const ProjectReadResult& earlier);

// Text (a preset file, a host state) through the checked XML parser and the reader.
ProjectReadResult readProjectStateText (const juce::String& text);

// Values of the project that would index fixed-size storage or play wrongly; empty when none.
juce::String findProjectContentProblem (const juce::ValueTree& projectState);

// A value read as a whole number: digits with an optional minus sign (surrounding white space
// allowed), or a number value without a fraction. "2.9", "2abc", "1e308" and numbers past 64
// bits are not whole numbers.
std::optional<juce::int64> readWholeNumber (const juce::var& value);
} // namespace grovik

/*
 * Turns an XML document into a checked project tree, or into a refusal with a reason. The root's
 * tag and version are tested first, then a copy of the document is stripped to the elements of the
 * format. That copy is tested for malformed binary text before JUCE converts it to a ValueTree,
 * the tree's values are checked, and the notes are put in order last. Each check returns an empty
 * string when it finds nothing and otherwise the first problem. The stripped copy travels with an
 * accepted result, so a later read can compare against it.
 */
#include "model/ProjectStateReader.h"

#include "model/BeatRecords.h"
#include "model/FxModel.h"
#include "model/FxStorage.h"
#include "model/ProjectTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace grovik
{
namespace
{
constexpr int maxMidiNote = 127;
constexpr int maxMidiChannel = 16;
// A stored velocity of 0 is refused: in MIDI a note-on with velocity 0 acts as a note-off.
constexpr int minVelocity = 1;
constexpr int maxVelocity = 127;
constexpr const char* binaryPrefix = "base64:"; // how JUCE names a binary property in XML

// ---- The elements of the project format ----------------------------------------------------

enum class Node
{
    project,
    prompts,
    beats,
    beat,
    beatTracks,
    padMappings,
    temporary,
    temporaryTracks,
    // An element whose attributes are kept but whose child elements are all dropped, because
    // childKind defines no children for it.
    leaf
};

// Compares with the exact names it builds, so with the prefix "Beat" the type "Beat7" matches,
// while "Beat07" and a number equal to count or above do not.
bool isIndexed (const juce::String& type, const char* prefix, int count)
{
    for (int i = 0; i < count; ++i)
        if (type == juce::String (prefix) + juce::String (i))
            return true;
    return false;
}

// The kind of a child the format defines under a node of the given kind; nullopt for anything else.
std::optional<Node> childKind (Node parent, const juce::String& type)
{
    switch (parent)
    {
        case Node::project:
            if (type == nodes::prompts) return Node::prompts;
            if (type == nodes::beats) return Node::beats;
            if (type == nodes::beatMappings) return Node::padMappings;
            if (type == nodes::temporaryProjectState) return Node::temporary;
            for (const char* leaf : { nodes::trackPitches, nodes::trackMidiRoutings, nodes::trackSwings, nodes::padNames,
                                      nodes::fxLanes, nodes::fxRack, nodes::sampleRegions, nodes::stepLocks,
                                      nodes::lockSlots, nodes::renderedBeats, nodes::padTrims })
                if (type == leaf)
                    return Node::leaf;
            return std::nullopt;
        case Node::prompts:
            return type == "Prompt0" ? std::optional<Node> (Node::leaf) : std::nullopt;
        case Node::beats:
            return isIndexed (type, "Beat", numPads) ? std::optional<Node> (Node::beat) : std::nullopt;
        case Node::beat:
            return type == nodes::tracks ? std::optional<Node> (Node::beatTracks) : std::nullopt;
        case Node::temporary:
            return type == nodes::tracks ? std::optional<Node> (Node::temporaryTracks) : std::nullopt;
        // Both kinds of track list accept the same names; the kinds differ only in where they may
        // occur.
        case Node::beatTracks:
        case Node::temporaryTracks:
            return isIndexed (type, "Track", numTracks) ? std::optional<Node> (Node::leaf) : std::nullopt;
        case Node::padMappings:
            return type == nodes::beatMapping ? std::optional<Node> (Node::leaf) : std::nullopt;
        case Node::leaf:
            return std::nullopt;
    }
    return std::nullopt;
}

// Drops every child the format does not define (text included) and repeats of a defined one:
// readers take the first child of a name, pad mappings the first sixteen. Children are taken
// off the front one by one, which keeps this linear in the number of children.
void keepDefinedElements (juce::XmlElement& element, Node kind)
{
    // Holds bare pointers to elements already detached from their parent. Each must be put back by
    // the loop at the end, since nothing else owns them.
    std::vector<std::pair<juce::XmlElement*, Node>> kept;
    int mappings = 0;

    while (auto* child = element.getFirstChildElement())
    {
        // Passing false detaches the child without deleting it. The unique_ptr below then owns it,
        // so every continue in this loop deletes the dropped element with all it contains.
        element.removeChildElement (child, false);
        std::unique_ptr<juce::XmlElement> owned (child);

        if (child->isTextElement())
            continue;
        const auto type = child->getTagName();
        const auto childNode = childKind (kind, type);
        if (! childNode)
            continue;
        if (*childNode == Node::leaf && kind == Node::padMappings)
        {
            // Pad mappings share one name, so they are counted here instead of going through the
            // test for repeats below, which would keep only the first.
            if (++mappings > numPads)
                continue;
        }
        else if (std::any_of (kept.begin(), kept.end(), [&] (const auto& k) { return k.first->hasTagName (type); }))
        {
            continue;
        }
        kept.emplace_back (owned.release(), *childNode);
    }

    // Prepending in reverse restores the document's order: with A, B, C kept, C goes in first,
    // then B, then A. Order matters because pad mappings are read by position.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    {
        // The recursion goes only into kept elements, so its depth is set by the levels of Node
        // and not by how deeply the document is nested.
        keepDefinedElements (*it->first, it->second);
        element.prependChildElement (it->first);
    }
}

// ---- Checks --------------------------------------------------------------------------------

juce::String checkWholeNumber (const juce::ValueTree& tree, const juce::Identifier& key, int low, int high,
                               const juce::String& what)
{
    // A missing property passes, and so does an invalid tree, which has no properties. Callers can
    // therefore hand over the result of getChildWithName without testing it first.
    if (! tree.hasProperty (key))
        return {};
    const auto value = readWholeNumber (tree[key]);
    if (! value)
        return what + " is not a whole number";
    if (*value < low || *value > high)
        return what + " is outside " + juce::String (low) + ".." + juce::String (high);
    return {};
}

// The other integer values of the format. Their readers convert them plainly and then clamp or
// pick a default, so no range is asked here; but a plain conversion reads "1e308" as 1 and "2.9"
// as 2, which is not what the file says: they must be whole numbers that fit an int.
juce::String findIntegerProblem (const juce::ValueTree& project)
{
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    const auto check = [] (const juce::ValueTree& tree, const juce::Identifier& key)
    { return checkWholeNumber (tree, key, lowest, highest, "<" + tree.getType().toString() + "> " + key.toString()); };

    // These sit on the project element itself. The beat count is looked for here and again on each
    // beat further down.
    for (const char* key : { keys::promptCount, keys::beatCount, keys::padLayers, keys::heldTracks, keys::heldFxRows,
                             keys::heldLockParams })
        if (auto problem = check (project, key); problem.isNotEmpty())
            return problem;

    // When the list of prompts is absent, getChildWithName gives an invalid tree, which has no
    // children to loop over, so nothing is reported.
    for (const auto& prompt : project.getChildWithName (nodes::prompts))
        for (const char* key : { keys::durationInBeats, keys::promptComplexityLevel, keys::promptDensityLevel,
                                 keys::promptIntensityLevel, keys::locksDensityLevel, keys::locksTensionLevel,
                                 keys::fxDensityLevel, keys::fxTensionLevel })
            if (auto problem = check (prompt, key); problem.isNotEmpty())
                return problem;

    for (const auto& beat : project.getChildWithName (nodes::beats))
        if (auto problem = check (beat, keys::beatCount); problem.isNotEmpty())
            return problem;

    // Only the routing values are checked here. The MIDI channels kept in the same element have a
    // real range and are checked in findProjectContentProblem.
    const auto routings = project.getChildWithName (nodes::trackMidiRoutings);
    for (int t = 0; t < numTracks; ++t)
        if (auto problem = check (routings, trackMidiRoutingKey (t)); problem.isNotEmpty())
            return problem;

    const auto rack = project.getChildWithName (nodes::fxRack);
    for (int row = 0; row < numFxRows; ++row)
        if (auto problem = check (rack, fxRowEffectKey (row)); problem.isNotEmpty())
            return problem;

    const auto saved = project.getChildWithName (nodes::temporaryProjectState);
    for (const char* key : { keys::selectedPrompt, keys::randomiserCycle, keys::mutateLocksLevel, keys::mutateFxLevel })
        if (auto problem = check (saved, key); problem.isNotEmpty())
            return problem;
    return {};
}

// Binary text as JUCE writes it: the size in bytes, a dot, then exactly the characters of its
// alphabet those bytes take. JUCE's reader allocates whatever size the text states before it
// looks at the characters, so "4294967295." alone would ask for gigabytes.
bool isWrittenBinaryText (const juce::String& text)
{
    // The dot is itself a character of the alphabet, so only the first dot in the text separates
    // the size from the data; later ones are data.
    static constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const int dot = text.indexOfChar ('.');
    const auto size = text.substring (0, juce::jmax (0, dot));
    // A dot at 0 or -1 means that the size is empty or that there is no dot. At most ten digits
    // are let through, which keeps the multiplication by 8 below well inside 64 bits.
    if (dot <= 0 || dot > 10 || ! size.containsOnly ("0123456789"))
        return false;
    const auto bytes = (juce::uint64) size.getLargeIntValue();
    const auto chars = text.substring (dot + 1);
    // Each character carries six bits, rounded up: 3 bytes are 24 bits and take (24 + 5) / 6 = 4
    // characters, 4 bytes take 37 / 6 = 6. For "0." both sides are 0, so an empty block passes.
    if ((juce::uint64) chars.length() != (bytes * 8 + 5) / 6)
        return false;
    for (auto p = chars.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p >= 128 || alphabet.find ((char) *p) == std::string_view::npos)
            return false;
    return true;
}

// Works on the XML and not on the ValueTree, because ValueTree::fromXml is what decodes these
// attributes; by then the stated size would already have been allocated.
juce::String findMalformedBinaryText (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i).startsWith (binaryPrefix) && ! isWrittenBinaryText (element.getAttributeValue (i)))
            return "<" + element.getTagName() + "> holds binary data that is not written as binary data is";
    for (const auto* child : element.getChildIterator())
        if (auto problem = findMalformedBinaryText (*child); problem.isNotEmpty())
            return problem;
    return {};
}

// A "base64:" property left after reading means its text did not decode.
juce::String findUndecodedBinary (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (tree.getPropertyName (i).toString().startsWith (binaryPrefix))
            return "<" + tree.getType().toString() + "> holds binary data that does not decode";
    for (const auto& child : tree)
        if (auto problem = findUndecodedBinary (child); problem.isNotEmpty())
            return problem;
    return {};
}

juce::String findNoteProblem (const juce::ValueTree& track, const juce::String& where)
{
    // A track without the property simply has no notes to check. One that has it as plain text is
    // refused below, as only binary data can be decoded into records.
    if (! track.hasProperty (keys::trackEventsV3))
        return {};
    const auto& value = track[keys::trackEventsV3];
    if (! value.isBinaryData())
        return where + " holds notes that are not binary data";
    for (const auto& note : decodeTrackEventsV3 (value))
    {
        // The first bad note refuses the whole project; notes are not clamped or dropped one by
        // one.
        if (! isValidStep (note.step))
            return where + " has a note outside the beat's " + juce::String (numSteps) + " steps";
        if (note.velocity < minVelocity || note.velocity > maxVelocity)
            return where + " has a note velocity outside 1..127";
        if (note.nudge < 0 || note.nudge > maxNudge)
            return where + " has a note nudge outside 0.." + juce::String (maxNudge);
    }
    return {};
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    // Compared here: JUCE's own comparison hands memcmp a null pointer for empty blocks.
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

// Notes in step order, each record as it reads back (ratchet counts 2..4, no trailing bytes).
void normaliseStoredNotes (juce::ValueTree& project)
{
    // ValueTree objects are handles to shared data, so the copies made by these loops still change
    // the caller's project.
    auto beats = project.getChildWithName (nodes::beats);
    for (auto beat : beats)
        for (auto track : beat.getChildWithName (nodes::tracks))
            if (const auto* stored = track[keys::trackEventsV3].getBinaryData())
            {
                auto notes = decodeTrackEventsV3 (track[keys::trackEventsV3]);
                // The sort is stable, so notes on the same step keep their stored order: steps 5,
                // 1, 5 become 1, 5, 5 with the two fives as they were.
                std::stable_sort (notes.begin(), notes.end(),
                                  [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
                const auto normal = encodeTrackEventsV3 (notes);
                // Tracks already in normal form are left untouched.
                if (! sameBytes (*stored, *normal.getBinaryData()))
                {
                    track.removeProperty (keys::trackEventsV3, nullptr);
                    track.setProperty (keys::trackEventsV3, normal, nullptr);
                }
            }
}

// Leaves project invalid and readPart null, also when the refusal comes after the root and version
// passed. Callers rely on that: a null readPart is how takeDefinedPart signals a refusal.
ProjectReadResult refuse (ProjectRefusal refusal, const juce::String& problem)
{
    ProjectReadResult result;
    result.refusal = refusal;
    result.problem = problem;
    return result;
}
} // namespace

std::optional<juce::int64> readWholeNumber (const juce::var& value)
{
    // A bool counts as a whole number, 1 or 0.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;
    if (value.isDouble())
    {
        const double d = value;
        // The bound keeps the cast defined, as an int64 ends near 9.22e18. The finite test is
        // needed because infinity equals its own floor.
        if (std::isfinite (d) && d == std::floor (d) && std::abs (d) < 9.0e18)
            return (juce::int64) d;
        return std::nullopt;
    }
    if (! value.isString())
        return std::nullopt;

    const auto text = value.toString().trim();
    // Only one minus sign is taken off, so "--5" fails the digit test, "-" alone leaves nothing
    // and is refused, and so is "+5".
    auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    // Leading zeros go before the length is measured, so "0002" is 2 however many there are. "000"
    // becomes an empty text, which converts to 0.
    digits = digits.trimCharactersAtStart ("0");
    // Any number of 18 digits fits an int64, so the conversion cannot overflow. Longer ones are
    // refused, even the 19-digit values that would still fit.
    if (digits.length() > 18)
        return std::nullopt;
    const auto magnitude = digits.getLargeIntValue();
    return text.startsWithChar ('-') ? -magnitude : magnitude;
}

juce::String projectRefusalMessage (ProjectRefusal refusal)
{
    switch (refusal)
    {
        case ProjectRefusal::none: return {};
        case ProjectRefusal::unknownFormat: return "Error - unknown format";
        case ProjectRefusal::incompatibleVersion: return "Error - incompatible version";
    }
    return {};
}

// Also called by ProjectStateService before it loads a tree, so it cannot assume that the tree
// came through the reader. Absent elements and properties pass; only values that are present can
// be refused.
juce::String findProjectContentProblem (const juce::ValueTree& projectState)
{
    if (! projectState.hasType (nodes::projectState))
        return "it is not a project";

    // Has to look at the whole tree first: a property that kept its prefix is not found under its
    // real key, so the note check below would take it for missing and let it pass.
    if (auto problem = findUndecodedBinary (projectState); problem.isNotEmpty())
        return problem;

    const auto beats = projectState.getChildWithName (nodes::beats);
    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto beat = beats.getChildWithName (beatKey (pad));
        if (! beat.isValid())
            continue;
        const auto name = beatKey (pad);
        for (const auto& [key, low, high, what] : { std::tuple (keys::startBeat, 0, numBars - 1, " loop start bar"),
                                                    std::tuple (keys::endBeat, 0, numBars - 1, " loop end bar"),
                                                    std::tuple (keys::beatPitch, 0, maxMidiNote, " pad note") })
            if (auto problem = checkWholeNumber (beat, key, low, high, name + what); problem.isNotEmpty())
                return problem;

        const auto tracks = beat.getChildWithName (nodes::tracks);
        for (int t = 0; t < numTracks; ++t)
            if (auto problem = findNoteProblem (tracks.getChildWithName (trackKey (t)), name + " " + trackKey (t));
                problem.isNotEmpty())
                return problem;
    }

    const auto pitches = projectState.getChildWithName (nodes::trackPitches);
    const auto routings = projectState.getChildWithName (nodes::trackMidiRoutings);
    for (int t = 0; t < numTracks; ++t)
    {
        if (auto problem = checkWholeNumber (pitches, trackPitchKey (t), 0, maxMidiNote, "a track note"); problem.isNotEmpty())
            return problem;
        // Channels are counted from 1 here, unlike the notes and pads, which start at 0.
        if (auto problem = checkWholeNumber (routings, trackMidiChannelKey (t), 1, maxMidiChannel, "a track's MIDI channel");
            problem.isNotEmpty())
            return problem;
    }

    const auto saved = projectState.getChildWithName (nodes::temporaryProjectState);
    if (auto problem = checkWholeNumber (saved, keys::selectedPad, 0, numPads - 1, "the selected pad"); problem.isNotEmpty())
        return problem;

    if (auto problem = findIntegerProblem (projectState); problem.isNotEmpty())
        return problem;

    const auto mappings = projectState.getChildWithName (nodes::beatMappings);
    // Mappings are taken by position, as loadProjectState does, and those after the first numPads
    // are not looked at.
    for (int i = 0; i < juce::jmin (numPads, mappings.getNumChildren()); ++i)
        if (auto problem = checkWholeNumber (mappings.getChild (i), keys::mappingMidiPitch, 0, maxMidiNote, "a pad's MIDI note");
            problem.isNotEmpty())
            return problem;

    const auto trims = projectState.getChildWithName (nodes::padTrims);
    for (int pad = 0; pad < numPads; ++pad)
    {
        const juce::Identifier key (juce::String (keys::padTrimPrefix) + juce::String (pad));
        if (! trims.hasProperty (key))
            continue;
        const double trim = readDouble (trims, key, 0.0);
        // Loading casts the trim to float, so a finite double beyond the float range, such as
        // 1e39, is refused along with infinities and NaN.
        if (! std::isfinite (trim) || std::abs (trim) > (double) std::numeric_limits<float>::max())
            return "a pad trim is not a number";
    }
    return {};
}

namespace
{
// The root's own checks, then the elements the format defines, or the refusal.
ProjectReadResult takeDefinedPart (const juce::XmlElement& root)
{
    if (! root.hasTagName (nodes::projectState))
        return refuse (ProjectRefusal::unknownFormat, "its root element is <" + root.getTagName() + ">");
    if (! root.hasAttribute (keys::projectVersion))
        return refuse (ProjectRefusal::unknownFormat, "it has no \"" + juce::String (keys::projectVersion) + "\"");
    const auto versionText = root.getStringAttribute (keys::projectVersion);
    // The text is compared as a number, so " 02 " is accepted as 2 while "2.0" is not. An
    // unreadable version gives nullopt, which never equals the expected one, and is reported as
    // incompatible.
    if (readWholeNumber (versionText) != std::optional<juce::int64> (defaults::projectVersion))
        return refuse (ProjectRefusal::incompatibleVersion, "its \"" + juce::String (keys::projectVersion) + "\" is "
                                                                + versionText.quoted() + ", not "
                                                                + juce::String (defaults::projectVersion));

    // A deep copy, because the stripping deletes elements and the caller's document must stay
    // whole.
    auto part = std::make_shared<juce::XmlElement> (root);
    keepDefinedElements (*part, Node::project);
    ProjectReadResult result;
    result.readPart = std::move (part);
    return result;
}

// Expects a result of takeDefinedPart whose readPart is set; it is dereferenced without a test.
ProjectReadResult readDefinedPart (ProjectReadResult taken)
{
    const auto& part = *taken.readPart;
    if (auto problem = findMalformedBinaryText (part); problem.isNotEmpty())
        return refuse (ProjectRefusal::unknownFormat, problem);
    auto project = juce::ValueTree::fromXml (part);

    if (auto problem = findProjectContentProblem (project); problem.isNotEmpty())
        return refuse (ProjectRefusal::unknownFormat, problem);

    // Runs after the checks, so only notes with valid steps are sorted. It changes the tree alone:
    // readPart stays as the document had it, so a reread compares like with like.
    normaliseStoredNotes (project);
    taken.project = project;
    return taken;
}
} // namespace

ProjectReadResult readProjectState (const juce::XmlElement& root)
{
    auto taken = takeDefinedPart (root);
    return taken.readPart == nullptr ? taken : readDefinedPart (std::move (taken));
}

// The root and version are tested again before anything is reused, so a document whose version has
// changed is refused even if the earlier one was accepted.
ProjectReadResult rereadProjectState (const juce::XmlElement& root, const ProjectReadResult& earlier)
{
    auto taken = takeDefinedPart (root);
    if (taken.readPart == nullptr)
        return taken;
    // With false, the order of attributes counts too. A document that differs only in that order
    // is read afresh, which costs time but gives no wrong result.
    if (earlier.accepted() && earlier.readPart != nullptr && taken.readPart->isEquivalentTo (earlier.readPart.get(), false))
        return earlier;
    return readDefinedPart (std::move (taken));
}

ProjectReadResult readProjectStateText (const juce::String& text)
{
    juce::String problem;
    // On failure the parser gives null and its reason lands in problem, so text that is not
    // acceptable XML is refused as an unknown format. The parsed document may go at the end of the
    // call, since the result holds its own copy.
    const auto xml = parseCheckedXml (text, problem);
    if (xml == nullptr)
        return refuse (ProjectRefusal::unknownFormat, problem);
    return readProjectState (*xml);
}
} // namespace grovik

/*
 * Feeds the same bytes to the project, settings and motion readers and tests what must hold
 * whatever the bytes are. Each check returns an empty string when its rules hold, otherwise a
 * sentence naming the broken one. Refusing an input is a normal outcome; an accepted one must
 * survive being written out and read again. The combined check runs the three in turn and is what
 * both the libFuzzer target and the mutation driver call.
 */
#include "ReaderProperties.h"

#include "library/MotionText.h"
#include "library/SafeFileName.h"
#include "model/ProjectStateReader.h"
#include "model/UserSettingsFile.h"

namespace brindlex::fuzz
{
std::string checkProjectReaderInput (const std::uint8_t* data, size_t size, bool* accepted)
{
    // The stream reads the caller's buffer without copying it, so data must stay valid until the
    // text is read.
    juce::MemoryInputStream in (data, size, false);
    const auto read = grovik::readProjectStateText (in.readEntireStreamAsString());
    if (accepted != nullptr)
        *accepted = read.accepted();
    if (! read.accepted())
    {
        if (read.problem.isEmpty())
            return "a refusal without a reason";
        if (read.project.isValid())
            return "a refusal that still hands out a project";
        return {};
    }

    // The first written text is the reference, not the input, whose layout may differ from what
    // the writer produces.
    const auto written = read.project.createXml()->toString();
    const auto again = grovik::readProjectStateText (written);
    if (! again.accepted())
        return "an accepted project, written out, is refused: " + again.problem.toStdString();
    const auto rewritten = again.project.createXml()->toString();
    if (rewritten != written)
        return "an accepted project does not write the same text after a second read";
    return {};
}

std::string checkSettingsReaderInput (const std::uint8_t* data, size_t size, bool* accepted)
{
    juce::MemoryInputStream in (data, size, false);
    juce::StringPairArray values;
    juce::String problem;
    const bool ok = grovik::readUserSettingsText (in.readEntireStreamAsString(), values, problem);
    if (accepted != nullptr)
        *accepted = ok;
    if (! ok)
        return problem.isEmpty() ? "settings refused without a reason" : std::string();

    juce::StringPairArray again;
    if (! grovik::readUserSettingsText (grovik::writeUserSettingsText (values), again, problem))
        return "accepted settings, written out, are refused: " + problem.toStdString();
    // Compares the values themselves, where the project and motion checks compare written text.
    if (again != values)
        return "accepted settings do not read back as the same values";
    return {};
}

std::string checkMotionReaderInput (const std::uint8_t* data, size_t size, bool* accepted)
{
    grovik::motion::Template motion;
    // Building the string from pointer and size keeps zero bytes inside the input.
    const bool ok = grovik::motion::fromText (std::string (reinterpret_cast<const char*> (data), size), motion);
    if (accepted != nullptr)
        *accepted = ok;
    // This reader gives only a yes or no, so a refusal has no reason to check.
    if (! ok)
        return {};

    // Must come before the conversion below, which expects valid UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (motion.name.c_str(), (int) motion.name.size())
        || ! juce::CharPointer_UTF8::isValidString (motion.group.c_str(), (int) motion.group.size()))
        return "an accepted motion's name or group is not valid UTF-8";
    const auto name = juce::String::fromUTF8 (motion.name.c_str(), (int) motion.name.size());
    // Counts characters, not bytes: 100 two-byte characters pass although they fill 200 bytes.
    if (name.length() > 100)
        return "an accepted motion's name is longer than 100 characters";
    // The result is dropped; the call is made so that a crash or sanitizer report on an accepted
    // name surfaces here.
    grovik::makeSafeFileName (name, "rvmotion");

    grovik::motion::Template again;
    if (! grovik::motion::fromText (grovik::motion::toText (motion), again))
        return "an accepted motion, written out, is refused";
    if (grovik::motion::toText (again) != grovik::motion::toText (motion))
        return "an accepted motion does not write the same text after a second read";
    return {};
}

std::string checkEveryReaderInput (const std::uint8_t* data, size_t size, int* acceptedCount)
{
    bool project = false, settings = false, motion = false;
    auto broken = checkProjectReaderInput (data, size, &project);
    // The first broken rule ends the run, and readers not reached keep their false flag.
    if (broken.empty())
        broken = checkSettingsReaderInput (data, size, &settings);
    if (broken.empty())
        broken = checkMotionReaderInput (data, size, &motion);
    // Adds to the caller's running total, up to 3 per input, so the total can exceed the number of
    // inputs.
    if (acceptedCount != nullptr)
        *acceptedCount += (project ? 1 : 0) + (settings ? 1 : 0) + (motion ? 1 : 0);
    return broken;
}
} // namespace brindlex::fuzz

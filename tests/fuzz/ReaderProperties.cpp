#include "ReaderProperties.h"

#include "model/ProjectStateReader.h"

namespace brindlex::fuzz
{
std::string checkProjectReaderInput (const std::uint8_t* data, size_t size, bool* accepted)
{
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

    const auto written = read.project.createXml()->toString();
    const auto again = grovik::readProjectStateText (written);
    if (! again.accepted())
        return "an accepted project, written out, is refused: " + again.problem.toStdString();
    const auto rewritten = again.project.createXml()->toString();
    if (rewritten != written)
        return "an accepted project does not write the same text after a second read";
    return {};
}
} // namespace brindlex::fuzz

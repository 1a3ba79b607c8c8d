#pragma once

// Listens to the change gestures of every parameter of a processor, as a host does: which
// gestures are open now, which began while their parameter's gesture was already open, and which
// ended without one open; and how often each parameter was written.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace brindlex::test
{
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        ++writesTo[index];
        ++writes;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        auto& open = openGestures[index];
        if (starting)
        {
            ++begins;
            ++beginsOf[index];
            writesWhenBegun.push_back (writes);
            if (open > 0)
                nestedBegins.push_back (index);
            ++open;
        }
        else if (open == 0)
            unmatchedEnds.push_back (index);
        else
            --open;
    }

    // The parameters whose gestures are open now.
    std::vector<int> stillOpen() const
    {
        std::vector<int> open;
        for (const auto& [index, count] : openGestures)
            if (count > 0)
                open.push_back (index);
        return open;
    }

    // The ids of parameters given by index, for a failure's message.
    juce::String ids (const std::vector<int>& indices) const
    {
        juce::StringArray names;
        for (int index : indices)
        {
            auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
            names.add (parameter != nullptr ? parameter->paramID : juce::String (index));
        }
        return "[" + names.joinIntoString (", ") + "]";
    }

    // Every gesture begun has ended, once, and none began over an open one of its parameter.
    bool balanced() const { return stillOpen().empty() && nestedBegins.empty() && unmatchedEnds.empty(); }

    juce::String describe() const
    {
        return "open " + ids (stillOpen()) + ", begun again while open " + ids (nestedBegins) + ", ended without a begin "
               + ids (unmatchedEnds) + ", " + juce::String (begins) + " begun";
    }

    juce::AudioProcessor& processor;
    std::map<int, int> openGestures;
    std::vector<int> nestedBegins, unmatchedEnds;
    int begins = 0;
    std::map<int, int> beginsOf, writesTo;
    int writes = 0;
    // The count of writes when each gesture began, in order: what came before a later press.
    std::vector<int> writesWhenBegun;
};
} // namespace brindlex::test

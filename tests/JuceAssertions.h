#pragma once

// Whether code run in a scope trips a JUCE assertion. A Debug build's jassert writes "JUCE
// Assertion failure in <file>:<line>" to the standard error and goes on (it stops only under a
// debugger); the scope sends the standard error to a file of its own and reads it back.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace brindlex::test
{
class ScopedAssertionWatch
{
public:
    ScopedAssertionWatch()
    {
        std::fflush (stderr);
        saved = ::dup (STDERR_FILENO);
        const int out = ::open (capture.getFile().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (saved >= 0 && out >= 0)
            active = ::dup2 (out, STDERR_FILENO) >= 0;
        if (out >= 0)
            ::close (out);
    }
    ~ScopedAssertionWatch() { restore(); }

    bool isActive() const noexcept { return active; }

    // The assertions written since the scope began ("JUCE Assertion failure in ...", one a line);
    // the standard error is given back first.
    juce::StringArray assertions()
    {
        restore();
        juce::StringArray lines;
        lines.addLines (capture.getFile().loadFileAsString());
        juce::StringArray found;
        for (const auto& line : lines)
            if (line.contains ("JUCE Assertion failure"))
                found.add (line);
        return found;
    }

    ScopedAssertionWatch (const ScopedAssertionWatch&) = delete;
    ScopedAssertionWatch& operator= (const ScopedAssertionWatch&) = delete;

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        saved = -1;
    }

    juce::TemporaryFile capture;
    int saved = -1;
    bool active = false;
};
} // namespace brindlex::test

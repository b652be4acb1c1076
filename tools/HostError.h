#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace tovan::host
{
/** A failure the offline host reports to its user as one line on stderr. The message names what
    went wrong and with which input, without a trailing full stop. */
class HostError : public std::runtime_error
{
public:
    explicit HostError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};

/** A failure in the way the program was called (an unknown or malformed option). */
class UsageError : public HostError
{
public:
    using HostError::HostError;
};
} // namespace tovan::host

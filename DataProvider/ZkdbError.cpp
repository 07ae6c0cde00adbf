/*
 * Keeps an error's cause and engine code beside its short message, and joins message and cause for
 * display.
 */
#include "ZkdbError.h"

#include <utility>

EZKDBError::EZKDBError(const std::string& message, std::string cause, int code)
    : std::runtime_error(message), strCause(std::move(cause)), nCode(code)
{
}

std::string EZKDBError::Describe() const
{
    if (strCause.empty())
        return what();
    return std::string(what()) + ": " + strCause;
}

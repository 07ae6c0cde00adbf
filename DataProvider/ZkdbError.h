#pragma once

#include <stdexcept>
#include <string>

// The one error type of the data provider. what() is the provider's own short
// text ("Error executing SQL", ...); Cause() is the engine's message or other
// detail, so a window can show why.
class EZKDBError : public std::runtime_error
{
public:
    explicit EZKDBError(const std::string& message, std::string cause = {}, int code = 0);

    const std::string& Cause() const noexcept { return strCause; }
    // The engine's result code, 0 when the error did not come from the engine.
    int Code() const noexcept { return nCode; }
    // "what: cause", or just what() when there is no cause.
    std::string Describe() const;

private:
    std::string strCause;
    int nCode;
};

#pragma once

#include <QString>

#include <exception>

// One Chinese line saying what a failure means and what to do about it; empty
// for a failure the viewer has no better words for than its own message.
QString ErrorHint(const std::exception& error);

// A sheet document that the control could not read: the node stores some
// other file, not a table.
class ENotASheet : public std::runtime_error
{
public:
    explicit ENotASheet(const std::string& cause);
    const std::string& Cause() const noexcept { return strCause; }

private:
    std::string strCause;
};

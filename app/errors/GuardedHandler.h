#pragma once

#include "app/errors/ErrorBox.h"

#include <exception>
#include <utility>

// Qt does not carry an exception out of a slot or an event handler, so every
// handler of the windows runs its body through here: a failure shows the
// standard error box where it happened, and the window goes on.
template <class Body> void RunHandler(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

// What connect() is given for a member handler: the member, run through RunHandler.
template <class Object, class... Args>
auto Guarded(Object* object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) {
        RunHandler([&] { (object->*handler)(std::forward<Args>(args)...); });
    };
}

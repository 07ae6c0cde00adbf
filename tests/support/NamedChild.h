// A form's widgets and actions, found by the object names the form gives
// them: forms keep their components to themselves.
#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace zktest {

// The child of form named name, of type T; a missing one throws, so that the
// test fails naming it.
template <class T>
T* Named(const QObject& form, const char* name)
{
    T* found = form.findChild<T*>(QString::fromUtf8(name));
    if (!found)
        throw std::runtime_error(std::string("the form has no ") + name);
    return found;
}

} // namespace zktest

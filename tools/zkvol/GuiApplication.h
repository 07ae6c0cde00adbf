// Fonts (printing, measuring text) need a GUI application; a shell may have
// no display, so the offscreen platform is used unless one is named.
#pragma once

#include <memory>

class QGuiApplication;

// The application made for this command, or null when one exists already.
std::unique_ptr<QGuiApplication> EnsureGuiApplication();

#pragma once

#include <QIcon>

// The window icon, drawn here: a folder with a ruled sheet in front of it.
QIcon MakeAppIcon();

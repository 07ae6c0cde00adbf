#pragma once

#include <QIcon>

// The window icon: a folder with a ruled sheet in front of it, from
// app/icon/zkviewer.svg.
QIcon MakeAppIcon();

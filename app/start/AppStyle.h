#pragma once

#include <QString>

// The application's one style sheet: a calm, light look for every window.
QString AppStyleSheet();

#pragma once

#include <ostream>

// The files the build makes from the programs' own help texts.
void WriteZkvolManual(std::ostream& os);
void WriteViewerManual(std::ostream& os);
void WriteZkvolCompletion(std::ostream& os);

// zkvol export VOLUME --all | --node NODE_ID: every table of the volume, or
// of one branch, into one PDF with the tree as bookmarks.
#pragma once

#include "Command.h"

// True when the export arguments ask for an archive rather than one table.
bool IsArchiveExport(std::span<const std::string> args);

int RunExportArchive(std::span<const std::string> args, CommandIo& io);

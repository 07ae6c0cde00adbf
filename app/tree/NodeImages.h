#pragma once

#include "DataProvider/connection/Zkdb.h"

#include <QIcon>

#include <vector>

class TDataBase;

// Side of a node picture in the tree.
inline constexpr int NodeImageSize = 16;

// The node pictures of a volume in dictionary order: the k-th row is position
// k. A row whose picture is missing, empty or not a valid PNG keeps its
// position with a blank picture, so the pictures after it stay where the
// nodes expect them.
std::vector<QIcon> ReadNodeImages(const TDataBase& db);

// Refills images from the volume's dictionary once it has been read: a failed
// read leaves them as they were. Without a volume there are none.
void LoadNodeImagesInto(std::vector<QIcon>& images, const TDataBase* db);

// One stored picture fitted to 16 x 16; blank when bytes is null or not a PNG.
QIcon NodeImageFromBytes(const TBytes* bytes);

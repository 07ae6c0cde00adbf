// What a volume holds: the tables the viewer reads, the tree it shows and the
// node types it tells apart. zkvol, the tests and the benchmarks make their
// volumes from the same texts.
#pragma once

#include <cstdint>

// The windows read tree 1 of a volume only.
inline constexpr std::int32_t ProjectTreeId = 1;

// A node of this type shows the next picture while it is expanded.
inline constexpr std::int32_t FolderNodeType = 1;
// The type zkvol build gives to a node that holds a table.
inline constexpr std::int32_t TableNodeType = 2;

inline constexpr char TreeNodeTable[] = "treenode";
inline constexpr char NodeImageTable[] = "treenodeimagedict";
inline constexpr char ObjectTable[] = "Object";

// The three tables with their ids as keys, as zkvol build writes them.
extern const char* const VolumeTablesSql;
// The index zkvol build adds, so that reading one parent's children is a lookup.
extern const char* const TreeIndexSql;
// The same tables without keys on the node and picture ids, so that a test can
// repeat an id or order pictures apart from their ids, as a volume from
// elsewhere may.
extern const char* const LooseVolumeTablesSql;

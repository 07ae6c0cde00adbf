// Large volumes for the viewer's benchmarks. They take a while to write, so
// each is made once under /tmp and reused while its file is there.
#pragma once

#include <filesystem>
#include <string>

namespace appbench {

inline const std::string BenchKey = "zkviewer-bench-1";

// At least 1 GB: a few hundred top-level folders and 1,100 documents of 1 MB.
std::filesystem::path BigVolume();
// 100,100 nodes in three levels, no index on treenode.
std::filesystem::path WideTreeVolume();
// One table of 10,000 rows x 10 columns.
std::filesystem::path LargeTableVolume();

} // namespace appbench

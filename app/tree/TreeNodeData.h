#pragma once

#include <cstdint>
#include <string>

// The record every real node of a project tree carries; it lives exactly as
// long as its node. A placeholder child has none.
struct TTreeNodeData
{
    std::int32_t ID = 0;
    std::int32_t ParentID = 0;
    std::int32_t TreeNodeTypeID = 0; // 1: another picture while expanded
    std::int32_t ImageID = 0;        // 1-based position in the node pictures
    std::string NodeName;            // UTF-8; also the label
    std::int32_t ObjectID = 0;       // > 0: the node has a table
    bool bExpandedOnce = false;      // the first expansion has read the next levels
    bool bHasPlaceholder = false;    // created with a placeholder child
};

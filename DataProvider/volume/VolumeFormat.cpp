/*
 * Holds the SQL that creates a volume's three tables, strict or loose, and a separate index on
 * treenode, which needs its table to exist first.
 */
#include "DataProvider/volume/VolumeFormat.h"

const char* const VolumeTablesSql =
    "CREATE TABLE treenode(ID INTEGER PRIMARY KEY, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER);"
    "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
    "CREATE TABLE treenodeimagedict(ID INTEGER PRIMARY KEY, Image BLOB);";

// Serves both equality terms of the per-parent query; entries with equal keys follow in rowid
// order.
const char* const TreeIndexSql =
    "CREATE INDEX treenode_treeid_parentid ON treenode(treeid, ParentID);";

// Without a primary key, ID in treenode and treenodeimagedict may repeat or be NULL; Object keeps
// its key.
const char* const LooseVolumeTablesSql =
    "CREATE TABLE treenode(ID INTEGER, ParentID INTEGER, TreeNodeTypeID INTEGER, "
    "ImageID INTEGER, NodeName TEXT, ObjectID INTEGER, treeid INTEGER);"
    "CREATE TABLE Object(id INTEGER PRIMARY KEY, Data BLOB);"
    "CREATE TABLE treenodeimagedict(ID INTEGER, Image BLOB);";

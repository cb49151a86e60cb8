#pragma once
// Creation of a new database file from the schema built into the program
// (database/schema.sql), for the per-user default database of a first start.

#include <string>
#include <string_view>

namespace quorist::db {

// The text of database/schema.sql, compiled in at build time.
std::string_view schemaScript();

// <dataDirectory()>/quorist101.gdb: the database the programs open when the settings name none.
std::string defaultDatabasePath();

// Makes the database `path` (an absolute local file path) unless something already holds the
// name; its folder is created. The database (SQL dialect 1, page size 8192, default character
// set UTF8, owned by `username`) is built and filled with the schema under a private staging
// folder beside `path`, and hard-linked into place only while the name is free, so nothing is
// ever overwritten, only a complete database appears under the name, and of several processes
// creating it at once one makes it and the others find it. The staging folder is removed on
// every path. Returns true when this call made the file, false when it was there already.
// Throws Error.
bool createDatabaseIfMissing(const std::string& path, const std::string& username,
                             const std::string& password);

} // namespace quorist::db

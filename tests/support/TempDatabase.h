#pragma once
// A fresh Quorist database (database/schema.sql, with its shipped rows) in a temporary folder,
// for one test, used through the real embedded engine.
//
//   quorist::test::TempDatabase db;                  // file made, connected as SYSDBA
//   db.exec("insert into keywords (clientid,keyword) values (0,'shoes')");
//   EXPECT_EQ(db.scalar("select count(*) from keywords").asInteger(), 1);
//   db::Query q(db.connection());                    // or any query of your own
//   SomeDataModule dm(...); dm.dbMain.setPath(db.path());  // code under test opens the same file
//
// The first TempDatabase of a test process builds one template database with isql-fb (through
// database/create-database) and every TempDatabase then copies it, so each takes milliseconds.
// It also fixes the process's environment for its lifetime:
//  - XDG_DATA_HOME is set to a temporary folder when the process has none, so nothing lands in
//    the user's ~/.local/share;
//  - FIREBIRD and FIREBIRD_LOCK (when unset) name a private engine configuration
//    (ServerMode = SuperClassic) in a process-wide temporary folder that lives until exit, so
//    several connections and processes may open one file at once.
// The file and its folder are removed when the object goes; the process-wide folder at exit.

#include "shared/Database.h"

#include <string>
#include <vector>

namespace quorist::test {

class TempDatabase final {
public:
    // Makes the file and connects to it (user SYSDBA). Throws on failure.
    TempDatabase();
    // Disconnects and removes the file.
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    // Absolute path of the database file (give it to a Connection's setPath).
    const std::string& path() const { return m_path; }
    // The folder holding only this database; tests may put files of their own in it.
    const std::string& dir() const { return m_dir; }
    // A connection of the fixture's own, connected at construction.
    db::Connection& connection() { return m_connection; }

    // Runs a statement (":name" parameters stay unbound). Throws db::Error.
    void exec(const std::string& sql);
    // First column of the first row of a select; a null Value when no row came back.
    db::Value scalar(const std::string& sql);

    // Makes a new database file at `path` from the schema (the file must not exist).
    static void createFile(const std::string& path);
    // Points the embedded engine's configuration and lock files at this process's private
    // folder, which lasts until the process ends. TempHome calls it before it moves the XDG homes.
    static void prepareEngine();

private:
    std::string m_dir;
    std::string m_path;
    db::Connection m_connection;
};

// The rows of a select, each as its columns' texts joined by "," (NULL as "null").
std::vector<std::string> RowsOf(db::Connection& connection, const std::string& sql);

} // namespace quorist::test

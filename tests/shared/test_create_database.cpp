// Creating a database: database/create-database run as a process, two at once on one path;
// and the programs' own creation from the built-in schema, which must make the same database,
// never touch what holds the name, and make one database of creations racing on one path.

#include "shared/Database.h"
#include "shared/DatabaseCreation.h"
#include "support/ChildProcess.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quorist;
namespace fs = std::filesystem;

namespace {

// create-database on `path`, its output (stdout and stderr) into `log`.
std::unique_ptr<test::ChildProcess> startCreateDatabase(const std::string& path, const std::string& log)
{
    // The script is handed to /bin/bash as an argument, so it runs whether or not its file is
    // executable; the test starts both runs before waiting on either, so they overlap.
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"/bin/bash", std::string(QUORIST_SOURCE_DIR) + "/database/create-database", path}, log);
}

// Waits up to two minutes; a run still going by then gives -2 in place of an exit code, so a hang
// shows up as a wrong code instead of blocking the test.
int exitCodeOf(test::ChildProcess& process)
{
    if (!process.waitFor(std::chrono::minutes(2)))
        return -2;
    return process.exitCode();
}

} // namespace

TEST(CreateDatabase, TwoRunsOnOnePathLeaveOneValidDatabaseAndOneRefusal)
{
    test::TempDatabase::prepareEngine(); // the engine's private configuration, for both runs
    // Set in this process's environment, so both script runs inherit it.
    setenv("ISQL", QUORIST_ISQL, 1);
    // mkdtemp replaces the six X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/quorist-create-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;

    // A few rounds, since the runs' timing varies.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = dir + "/round" + std::to_string(round);
        const std::string path = folder + "/quorist101.gdb";
        const auto first = startCreateDatabase(path, dir + "/first" + std::to_string(round) + ".log");
        const auto second = startCreateDatabase(path, dir + "/second" + std::to_string(round) + ".log");
        // Each wait comes after both runs have started; the second run may end first, which only
        // shortens its wait.
        const int firstCode = exitCodeOf(*first);
        const int secondCode = exitCodeOf(*second);
        const std::string firstOutput = first->output();
        const std::string secondOutput = second->output();

        // A run that made the database exits 0 and a refusal exits 1, so one of each sums to 1
        // (0+1 or 1+0); two successes give 0 and two refusals give 2.
        ASSERT_EQ(firstCode + secondCode, 1) << firstOutput << "\n---\n" << secondOutput;
        // Whichever exited 0 printed only the path; the other must print the refusal line naming
        // the same path.
        const std::string& made = firstCode == 0 ? firstOutput : secondOutput;
        const std::string& refused = firstCode == 0 ? secondOutput : firstOutput;
        EXPECT_EQ(made, path + "\n");
        EXPECT_EQ(refused, "create-database: " + path + " already exists; it is left as it is\n");

        // Nothing else is left beside it.
        std::vector<std::string> names;
        // The listing catches anything the two runs left beside the database.
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"quorist101.gdb"});

        // It is whole: the schema and the shipped rows are there.
        db::Connection connection;
        connection.setPath(path);
        connection.setUsername("SYSDBA");
        ASSERT_NO_THROW(connection.connect());
        db::Query query(connection);
        query.setSql("select (select count(*) from clients), (select count(*) from keywordengines),"
                     " (select count(*) from keywords) from rdb$database");
        // One query reads all three counts: one client row, four engine rows and no keywords in a
        // fresh database.
        query.open();
        EXPECT_EQ(query.field(0).asInteger(), 1);
        EXPECT_EQ(query.field(1).asInteger(), 4);
        EXPECT_EQ(query.field(2).asInteger(), 0);
    }
    std::error_code ec;
    // The error_code overload keeps a cleanup failure from throwing.
    fs::remove_all(dir, ec);
}

// --- The schema built into the programs (createDatabaseIfMissing)

namespace {

// A temporary folder, removed with its contents.
class TempFolder final {
public:
    // prepareEngine runs before any database is made in the folder; if mkdtemp fails the
    // constructor throws, so no test runs without its folder.
    TempFolder()
    {
        test::TempDatabase::prepareEngine();
        char tmpl[] = "/tmp/quorist-create-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = tmpl;
    }
    // Removal uses the error_code overload, so the destructor never throws.
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    // The names in `folder`, hidden ones included, sorted.
    static std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no set order, so the names are sorted before vectors of them
        // are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

// Everything of a database that its schema decides: page size, dialect, character set, the
// columns with their types and defaults, keys, indexes, triggers, generators and the rows.
std::map<std::string, std::vector<std::string>> describe(db::Connection& connection)
{
    // Each part maps to its rows as text, so two databases are compared part by part and a
    // mismatch names the part that differs.
    std::map<std::string, std::vector<std::string>> d;
    d["database"] = test::RowsOf(connection, "select mon$page_size, mon$sql_dialect from mon$database");
    d["charset"] = test::RowsOf(connection, "select trim(rdb$character_set_name) from rdb$database");
    // System fields are left out by their system flag; ordering by relation and field position
    // fixes the row order, and default sources are cast to text so they compare as strings.
    d["columns"] = test::RowsOf(connection,
        "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), rf.rdb$field_position,"
        " f.rdb$field_type, f.rdb$field_length, coalesce(f.rdb$character_length, 0),"
        " coalesce(f.rdb$character_set_id, -1), coalesce(rf.rdb$null_flag, 0),"
        " cast(coalesce(rf.rdb$default_source, f.rdb$default_source) as varchar(200))"
        " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
        " where coalesce(rf.rdb$system_flag, 0) = 0 order by 1, 3");
    // NOT NULL constraints are left out; nullability is already in the columns part through each
    // field's null flag.
    d["constraints"] = test::RowsOf(connection,
        "select trim(rdb$constraint_name), trim(rdb$constraint_type), trim(rdb$relation_name),"
        " trim(rdb$index_name) from rdb$relation_constraints"
        " where rdb$constraint_type <> 'NOT NULL' and rdb$relation_name not starting with 'RDB$'"
        " order by 1");
    d["references"] = test::RowsOf(connection,
        "select trim(rdb$constraint_name), trim(rdb$const_name_uq), trim(rdb$update_rule),"
        " trim(rdb$delete_rule) from rdb$ref_constraints order by 1");
    // One row per index segment, ordered by index name and then segment position, so a compound
    // index shows its columns in order.
    d["indexes"] = test::RowsOf(connection,
        "select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0),"
        " s.rdb$field_position, trim(s.rdb$field_name)"
        " from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name"
        " where coalesce(i.rdb$system_flag, 0) = 0 order by 1, 4");
    // Trigger sources are cast to varchar(2000) so their text takes part in the comparison.
    d["triggers"] = test::RowsOf(connection,
        "select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type,"
        " rdb$trigger_sequence, coalesce(rdb$trigger_inactive, 0),"
        " cast(rdb$trigger_source as varchar(2000))"
        " from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 order by 1");
    d["generators"] = test::RowsOf(connection,
        "select trim(rdb$generator_name) from rdb$generators"
        " where coalesce(rdb$system_flag, 0) = 0 order by 1");
    // gen_id with a step of 0 reads a generator's current value without changing it.
    for (const std::string& generator : d["generators"])
        d["generator values"].push_back(
            generator + "=" + test::RowsOf(connection, "select gen_id(" + generator + ", 0) from rdb$database")[0]);
    // The rows part is the client rows, then the engine rows, then one counts line; a fresh
    // database gives 1 + 4 + 1 = 6 rows.
    d["rows"] = test::RowsOf(connection, "select clientid, daysbetweenranking from clients order by 1");
    for (const std::string& row : test::RowsOf(connection, "select engineid, shortname from keywordengines order by 1"))
        d["rows"].push_back(row);
    d["rows"].push_back("counts " + test::RowsOf(connection,
        "select (select count(*) from sites), (select count(*) from keywords),"
        " (select count(*) from keywordrankings), (select count(*) from marketshare) from rdb$database")[0]);
    return d;
}

// No password is set; the connection goes by user name alone.
void connectTo(db::Connection& connection, const std::string& path)
{
    connection.setPath(path);
    connection.setUsername("SYSDBA");
    connection.connect();
}

} // namespace

TEST(CreateDatabase, TheBuiltInSchemaMakesWhatTheScriptMakes)
{
    TempFolder folder;
    const std::string path = folder.path() + "/data/quorist101.gdb"; // its folder is made too
    // Returns true when this call made the database.
    ASSERT_TRUE(db::createDatabaseIfMissing(path, "sysdba", "quietpond"));
    // The missing data folder was made, and nothing but the database was left in it.
    EXPECT_EQ(TempFolder::namesIn(folder.path() + "/data"), std::vector<std::string>{"quorist101.gdb"});

    db::Connection created;
    connectTo(created, path);
    test::TempDatabase scripted; // made by database/create-database
    const auto made = describe(created);
    // Walks the scripted database's parts; both descriptions come from describe, so each part is
    // present in both.
    for (const auto& [part, rows] : describe(scripted.connection()))
        EXPECT_EQ(made.at(part), rows) << part;
    // Not two empty descriptions: the schema's parts are there.
    EXPECT_EQ(made.at("database"), std::vector<std::string>{"8192,1"});
    EXPECT_EQ(made.at("charset"), std::vector<std::string>{"UTF8"});
    EXPECT_EQ(made.at("triggers").size(), 3u);
    EXPECT_EQ(made.at("references").size(), 1u);
    // Six rows: one client, four engines and the counts line.
    EXPECT_EQ(made.at("rows").size(), 6u);
}

TEST(CreateDatabase, WhateverHoldsTheNameIsLeftAsItIs)
{
    TempFolder folder;
    // A database with a row of its own, a file that is no database, a dangling link.
    const std::string database = folder.path() + "/database.gdb";
    // A real database, given a row of its own below so a rewrite would show.
    test::TempDatabase::createFile(database);
    {
        db::Connection connection;
        connectTo(connection, database);
        db::Query query(connection);
        query.setSql("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')");
        query.execSql();
    }
    const std::string text = folder.path() + "/text.gdb";
    std::ofstream(text) << "not a database";
    const std::string link = folder.path() + "/link.gdb";
    fs::create_symlink(folder.path() + "/nowhere.gdb", link);
    const auto before = TempFolder::namesIn(folder.path());
    // Kept to show the database file is not written to by the refused calls.
    const auto databaseTime = fs::last_write_time(database);

    // fs::exists follows links, so the dangling link looks like no file at all; the call must
    // still refuse it and leave it in place.
    for (const std::string& path : {database, text, link}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(db::createDatabaseIfMissing(path, "sysdba", "quietpond"));
    }
    EXPECT_EQ(TempFolder::namesIn(folder.path()), before);
    EXPECT_EQ(fs::last_write_time(database), databaseTime);
    std::ifstream in(text);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
    EXPECT_TRUE(fs::is_symlink(link));
    // Nothing was made at the place the link points to.
    EXPECT_FALSE(fs::exists(folder.path() + "/nowhere.gdb"));
    db::Connection connection;
    connectTo(connection, database);
    EXPECT_EQ(test::RowsOf(connection, "select site from sites"), std::vector<std::string>{"example.com"});
}

TEST(CreateDatabase, CreationsRacingOnOnePathMakeOneDatabaseAndNoneFails)
{
    TempFolder folder;
    constexpr int Threads = 4;
    // A few rounds, since the threads' timing varies.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string dir = folder.path() + "/round" + std::to_string(round);
        const std::string path = dir + "/quorist101.gdb";
        // A hand-made barrier: each thread decrements it and spins until all four have, so the
        // creations start as close together as possible.
        std::atomic<int> waiting{Threads};
        std::atomic<int> made{0};
        std::vector<std::string> errors(Threads);
        std::vector<std::thread> threads;
        for (int i = 0; i < Threads; ++i) {
            // i is captured by value since the loop variable moves on.
            threads.emplace_back([&, i] {
                // All start together.
                --waiting;
                while (waiting > 0)
                    std::this_thread::yield();
                try {
                    // Only the thread whose call made the database gets true; the others must
                    // return false without throwing.
                    if (db::createDatabaseIfMissing(path, "sysdba", "quietpond"))
                        ++made;
                    // Each then opens the one database, as wardview goes on to do.
                    db::Connection connection;
                    connectTo(connection, path);
                    // Each thread uses its own connection to check the engine rows.
                    if (test::RowsOf(connection, "select count(*) from keywordengines") != std::vector<std::string>{"4"})
                        errors[i] = "the database is not whole";
                } catch (const std::exception& e) {
                    // The message is kept instead of letting it escape, since an exception leaving
                    // a std::thread ends the program.
                    errors[i] = e.what();
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        // Exactly one of the four calls reported making the database.
        EXPECT_EQ(made, 1);
        // No thread recorded anything: four empty strings.
        EXPECT_EQ(errors, std::vector<std::string>(Threads));
        EXPECT_EQ(TempFolder::namesIn(dir), std::vector<std::string>{"quorist101.gdb"});
    }
}

TEST(CreateDatabase, AFailedCreationLeavesNothingBehind)
{
    TempFolder folder;
    const std::string path = folder.path() + "/quorist101.gdb";
    // A 300-character user name makes the creation throw db::Error, and the folder must be left
    // empty.
    EXPECT_THROW(db::createDatabaseIfMissing(path, std::string(300, 'u'), "quietpond"), db::Error);
    EXPECT_TRUE(TempFolder::namesIn(folder.path()).empty());
    // A bare relative file name throws db::Error as well.
    EXPECT_THROW(db::createDatabaseIfMissing("quorist101.gdb", "sysdba", "quietpond"), db::Error);
}

#pragma once
// A test on a settings home and a database of its own, with wardbatch's data module connected
// to that database on first use.

#include "processor/TdmMain.h"
#include "shared/IniFile.h"

#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorist::test {

class DataModuleTest : public ::testing::Test {
protected:
    // The data module of wardbatch, connected to the test database.
    processor::TdmMain& dm()
    {
        if (!m_dm) {
            m_dm = std::make_unique<processor::TdmMain>(std::vector<std::string>{"wardbatch"},
                                                        IniFile(home.settingsFile()));
            m_dm->dbMain.setPath(db.path());
            m_dm->dbMain.setUsername("SYSDBA");
            m_dm->dbMain.connect();
        }
        return *m_dm;
    }

    TempHome home;
    TempDatabase db;

private:
    std::unique_ptr<processor::TdmMain> m_dm; // before the database goes
};

} // namespace quorist::test

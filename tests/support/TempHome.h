#pragma once
// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh temporary folder for the lifetime of the
// object (restoring the previous values after), so tests never touch the user's settings file
// or database folder.

#include <string>

namespace quorist::test {

class TempHome final {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string configHome() const { return m_dir + "/config"; }
    std::string dataHome() const { return m_dir + "/data"; }
    // Path of the settings file inside configHome().
    std::string settingsFile() const;
    // Writes the whole settings file.
    void writeSettings(const std::string& text) const;

private:
    std::string m_dir;
    std::string m_oldConfig, m_oldData;
    bool m_hadConfig = false, m_hadData = false;
};

} // namespace quorist::test

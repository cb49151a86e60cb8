/*
 * Redirects the XDG config and data homes into a fresh temporary folder while the object lives,
 * and puts back the old values afterwards.
 */
#include "support/TempHome.h"

#include "support/TempDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quorist::test {

namespace {

void remember(const char* name, std::string& value, bool& had)
{
    const char* v = std::getenv(name);
    // had tells an unset variable from one set to "", so restore can either unset it or set it
    // back exactly.
    had = v != nullptr;
    value = v ? v : "";
}

void restore(const char* name, const std::string& value, bool had)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

TempHome::TempHome()
{
    // The engine folder is prepared first, so any XDG_DATA_HOME it sets is the value remembered
    // below and restored later.
    TempDatabase::prepareEngine();
    char tmpl[] = "/tmp/quorist-home-XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("cannot create a temporary folder");
    m_dir = tmpl;
    std::filesystem::create_directories(configHome());
    std::filesystem::create_directories(dataHome());
    remember("XDG_CONFIG_HOME", m_oldConfig, m_hadConfig);
    remember("XDG_DATA_HOME", m_oldData, m_hadData);
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
}

TempHome::~TempHome()
{
    restore("XDG_CONFIG_HOME", m_oldConfig, m_hadConfig);
    restore("XDG_DATA_HOME", m_oldData, m_hadData);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string TempHome::settingsFile() const
{
    return configHome() + "/quorist$.ini";
}

void TempHome::writeSettings(const std::string& text) const
{
    // Binary mode with trunc writes the text byte for byte over any earlier content; the temporary
    // stream closes at the end of the statement.
    std::ofstream(settingsFile(), std::ios::binary | std::ios::trunc) << text;
}

} // namespace quorist::test

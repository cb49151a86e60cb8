#include "shared/IniFile.h"

#include "shared/Settings.h"
#include "shared/TextHelpers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorist {

namespace {

constexpr std::size_t MaxValueLength = 2047;

std::string trimBlanks(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "[name]" -> name; empty optional when the line is no section header.
bool sectionName(const std::string& line, std::string& name)
{
    const std::string t = trimBlanks(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const auto close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = trimBlanks(t.substr(1, close - 1));
    return true;
}

bool keyOf(const std::string& line, std::string& key, std::string& value)
{
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = trimBlanks(line.substr(0, eq));
    value = trimBlanks(line.substr(eq + 1));
    return !key.empty();
}

bool parseInteger(const std::string& text, int& out)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string digits = text.substr(2);
        if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        errno = 0;
        const unsigned long long v = std::strtoull(digits.c_str(), nullptr, 16);
        if (errno == ERANGE || v > 0xFFFFFFFFull)
            return false;
        out = static_cast<int>(static_cast<unsigned int>(v));
        return true;
    }
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size() || text.find_first_not_of("0123456789", i) != std::string::npos)
        return false;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

IniFile::IniFile() : m_path(defaultPath()) {}

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}

std::string IniFile::defaultPath()
{
    // A relative XDG_CONFIG_HOME is ignored (XDG rules): each program would otherwise look in
    // its own working folder, and the two could read different files.
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    else
        dir = ".";
    return dir + "/" + settings::FileName;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    bool inSection = false;
    std::string name, k, v;
    for (const std::string& line : readLines(m_path)) {
        if (sectionName(line, name)) {
            inSection = SameTextAZ(name, section);
            continue;
        }
        if (inSection && keyOf(line, k, v) && SameTextAZ(k, key))
            return v.size() > MaxValueLength ? v.substr(0, MaxValueLength) : v;
    }
    return defaultValue.size() > MaxValueLength ? defaultValue.substr(0, MaxValueLength) : defaultValue;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    int value = 0;
    return parseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // A line break would end the entry early and let the rest stand as lines of their own (a
    // section, a key of another section). Cutting would store a value or key other than the
    // one asked for without a word, so the write is refused as a whole, like one the system
    // refuses, and the file is left as it was.
    for (const std::string* text : {&section, &key, &value})
        if (text->find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error("Unable to write to " + m_path);

    std::vector<std::string> lines = readLines(m_path);
    const std::string entry = key + "=" + value;

    // Replace the key within its section, or append it to the section, or add the section.
    bool inSection = false, written = false;
    std::size_t sectionEnd = std::string::npos;
    std::string name, k, v;
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        if (sectionName(lines[i], name)) {
            if (inSection)
                break;
            inSection = SameTextAZ(name, section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (keyOf(lines[i], k, v) && SameTextAZ(k, key)) {
            lines[i] = entry;
            written = true;
        } else if (!trimBlanks(lines[i]).empty()) {
            sectionEnd = i + 1;
        }
    }
    if (!written) {
        if (sectionEnd != std::string::npos) {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
        } else {
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }

    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";

    // Write beside the file and rename, so a reader never sees half a file.
    if (const auto slash = m_path.rfind('/'); slash != std::string::npos && slash > 0)
        ::mkdir(m_path.substr(0, slash).c_str(), 0700); // ~/.config may not exist yet
    const std::string tmp = m_path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        std::size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += static_cast<std::size_t>(n);
        }
        ok = (::fsync(fd) == 0) && ok;
        ok = (::close(fd) == 0) && ok;
    }
    if (ok)
        ok = std::rename(tmp.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("Unable to write to " + m_path);
    }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace quorist

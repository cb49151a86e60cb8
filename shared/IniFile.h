#pragma once
// The settings file in the profile format: "[section]" lines and "key=value" lines under them,
// sections and keys matched without regard to case. Each read or write opens the file anew and
// lets go of it at once, so a change written by one program is seen by the other's next read.

#include <string>

namespace quorist {

class IniFile final {
public:
    // The file quorist$.ini in $XDG_CONFIG_HOME (default ~/.config).
    IniFile();
    explicit IniFile(std::string path);

    const std::string& fileName() const { return m_path; }

    // Texts are cut at 2047 characters; a missing file, section or key gives the default.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // "0x"/"0X" followed by hexadecimal (when longer than two characters), or a decimal
    // integer with an optional sign and nothing after it; anything else gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // Read as an integer with default 1 or 0; any value other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // The first write creates the file (mode 0600, since it holds a password). A write that
    // fails throws std::runtime_error("Unable to write to " + file name), and so does, without
    // touching the file, a section, key or value holding a carriage return or line feed.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value); // "1" / "0"

    static std::string defaultPath();

private:
    std::string m_path;
};

} // namespace quorist

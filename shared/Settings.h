/*
 * Names the settings file, its sections and their keys, with a default value beside most keys; the
 * two help addresses have no default.
 */
#pragma once
// Names and defaults of the settings file that both programs read.

namespace quorist::settings {

// One file name serves both programs, so both read the same values.
inline constexpr const char* FileName = "quorist$.ini";

inline constexpr const char* SectionSettings = "settings";
// The key names "Database", "username" and "password" recur in the Server section, so a key only
// means something together with its section.
inline constexpr const char* KeyDatabase = "Database";
// The local database default is a file name only, while the server default below is a full path on
// the server machine.
inline constexpr const char* DefaultDatabase = "quorist101.gdb";
inline constexpr const char* KeyUsername = "username";
inline constexpr const char* DefaultUsername = "sysdba";
inline constexpr const char* KeyPassword = "password";
inline constexpr const char* DefaultPassword = "quietpond";
inline constexpr const char* KeyContentsHelpUrl = "contents help url";
inline constexpr const char* KeyContactUsUrl = "contact us url";

inline constexpr const char* SectionPreferences = "Preferences";
inline constexpr const char* KeyAllowBackgroundProcess = "Allow Background Process";
inline constexpr bool DefaultAllowBackgroundProcess = true;
inline constexpr const char* KeyNeverProcess = "Never Process";
inline constexpr bool DefaultNeverProcess = false;
inline constexpr const char* KeyMarketShareReportDepth = "Market Share Report Depth";
inline constexpr int DefaultMarketShareReportDepth = 100;

// Server mode: a fixed database server over TCP/IP, its parameters kept as settings.
inline constexpr const char* SectionServer = "Server";
inline constexpr const char* KeyServerHost = "host";
inline constexpr const char* DefaultServerHost = "localhost";
inline constexpr const char* KeyServerDatabase = "Database";
inline constexpr const char* DefaultServerDatabase = "/var/lib/firebird/3.0/data/quorist101.gdb";
inline constexpr const char* KeyServerUsername = "username";
inline constexpr const char* DefaultServerUsername = "sysdba";
inline constexpr const char* KeyServerPassword = "password";
inline constexpr const char* DefaultServerPassword = "quietpond";

// Hosts of the engines and of the search-inventory service (host, optionally ":port").
inline constexpr const char* SectionEngines = "Engines";
// The engine keys are listed in the same order as engine ids 1 to 4 in the result parser, each
// defaulting to one host.
inline constexpr const char* KeyGoogle = "Google";
inline constexpr const char* DefaultGoogle = "www.google.com";
inline constexpr const char* KeyFast = "FAST";
inline constexpr const char* DefaultFast = "www.alltheweb.com";
inline constexpr const char* KeyAltaVista = "AltaVista";
inline constexpr const char* DefaultAltaVista = "www.altavista.com";
inline constexpr const char* KeyInktomi = "Inktomi";
inline constexpr const char* DefaultInktomi = "www.hotbot.co.uk";
inline constexpr const char* KeySearchInventory = "Search Inventory";
inline constexpr const char* DefaultSearchInventory = "inventory.overture.com";

} // namespace quorist::settings

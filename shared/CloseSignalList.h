#pragma once
// The signals both programs take as the request to close: SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C,
// the end of the session; see CloseSignals), and the step that takes them out of play once the
// program ends. Without Qt, so that the database access layer can take that step as well.

#include <csignal>

namespace quorist {

inline constexpr int CloseSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// From now on the close signals are ignored, process-wide, whatever handles them now (the
// program's handler, the database client library's): the program is ending, and no close
// signal may cut short a wait of the database engine while it closes. errno is cleared as well,
// since one that came before may have left it at EINTR (see CloseSignalList.cpp). Idempotent;
// async-signal-safe.
void ignoreCloseSignals() noexcept;

} // namespace quorist

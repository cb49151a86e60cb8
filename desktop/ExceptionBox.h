#pragma once
// The application's exception box: an exception that escapes an event handler is shown
// with its message and the program goes on.

#include <exception>
#include <utility>

namespace quorist::desktop {

// Shows the message of an escaped exception in the error box of widgets::Dialogs.
void ShowException(const std::exception& e);
// Shows an exception of unknown type (an empty message).
void ShowUnknownException();

// Runs an event handler; whatever it throws is shown and swallowed.
template <class Handler>
void RunHandler(Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowUnknownException();
    }
}

} // namespace quorist::desktop

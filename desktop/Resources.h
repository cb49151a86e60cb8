#pragma once
// The program's pictures and help page are compiled into the desktop library; a static
// library's resources must be registered before first use.

namespace quorist::desktop {

// Registers the resources once; cheap to call again.
void initResources();

} // namespace quorist::desktop

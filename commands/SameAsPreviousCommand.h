#pragma once
// Same as Previous (7340) on the Header & Footer bar; the view band's
// executor hands it over.
#include <cstdint>

// Links the edited header or footer to the previous section's, after asking
// (optional message 15), or gives it its own copy again.
void ExecuteSameAsPreviousCommand(int32_t id);

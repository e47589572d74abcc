#pragma once
// A small debugger drawn by the engine itself in the host context: the element tree of every document and the
// properties of the chosen element. Click an entry of the tree, or any element while the debugger shows, to choose it.

#include "Types.h"

namespace Rml {

class Context;

namespace Debugger {

// Sets the debugger up in a context; false if it is already set up or the context is null.
bool Initialise(Context* host_context);
void Shutdown();
void SetVisible(bool visibility);
bool IsVisible();

} // namespace Debugger
} // namespace Rml

#pragma once
// The engine's entry points; includes the whole public interface.

#include "Context.h"
#include "Debugger.h"
#include "ElementDocument.h"
#include "ElementFormControlInput.h"
#include "ElementFormControlSelect.h"
#include "ElementSvg.h"
#include "ElementImage.h"
#include "ElementInstancer.h"
#include "ElementText.h"
#include "Event.h"
#include "Factory.h"
#include "Input.h"
#include "Plugin.h"
#include "RenderInterface.h"
#include "RenderInterfaceCompatibility.h"
#include "StringUtilities.h"
#include "StyleSheetSpecification.h"
#include "SystemInterface.h"

namespace Rml {

// Interfaces are not owned; install them before Initialise and keep them past Shutdown.
void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();

bool Initialise();
// Destroys the remaining contexts and releases fonts and textures.
void Shutdown();

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
bool RemoveContext(const String& name);
Context* GetContext(const String& name);
Context* GetContext(int index);
int GetNumContexts();

bool LoadFontFace(const String& file_path, bool fallback_face = false,
    Style::FontWeight weight = Style::FontWeight::Auto, int face_index = 0);
// Frees the texture loaded for source; true when one was loaded.
bool ReleaseTexture(const String& source, RenderInterface* render_interface = nullptr);
void ReleaseTextures(RenderInterface* render_interface = nullptr);

void RegisterPlugin(Plugin* plugin);
void UnregisterPlugin(Plugin* plugin);

} // namespace Rml

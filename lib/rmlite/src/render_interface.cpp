#include "rmlite/RenderInterface.h"

namespace Rml {

void RenderInterface::SetTransform(const Matrix4f*) {}

} // namespace Rml

// The raster programs as the SPIR-V specialiser reads them: optimised builds of the vertex
// and pixel programs, parsed once per set-up. For a key's pipeline description, whose
// programs are the uber ones with the key's words as specialisation constants, a compiler
// thread writes both modules with the constants built in, folded and pruned, and makes the
// pipeline from them. Parsing runs only while no thread specialises; specialising reads the
// parse alone, so the threads share it without a lock.
#pragma once

#include <memory>

#include "lumira/shaders/raster_pipeline.h"
#include "lumira/shaders/spirv_specialiser.h"

namespace Lumira {

class RasterSpecialisers {
public:
    // False (the specialiser's message printed) leaves the descriptions' own programs in use.
    bool parse();
    bool ready() const { return !vertex.empty() && !pixel.empty(); }

    // Writes the vertex and pixel modules for the description's specialisation constants.
    bool specialise(const RasterPipelineDesc &desc, std::vector<uint32_t> &vertexWords,
                    std::vector<uint32_t> &pixelWords) const;

    // The description's pipeline, from specialised modules without specialisation constants;
    // from the description as given when a module cannot be specialised.
    std::unique_ptr<velt::RenderPipeline> createPipeline(RasterPipelineDesc desc) const;

private:
    SpirvSpecialiser vertex;
    SpirvSpecialiser pixel;
};

} // namespace Lumira

/*
 * Draws the UI library's geometry with the velt graphics API, acting as the library's render
 * interface. Each frame the owner calls start with a command list and size; the library then calls
 * RenderGeometry and the scissor, transform and texture methods, and end closes the pass. Vertices
 * and indices go into two growing upload rings mapped for the frame. Textures are uploaded
 * synchronously on a separate queue and kept by handle, with handles 0 and 1 reserved for built-in
 * white and transparent pixels. With multisampling, draws go to an offscreen target that end
 * resolves and blends onto the caller's framebuffer.
 */
#include "tivraui/render_interface.h"

#include <concurrentqueue/concurrentqueue.h>

#include <cfloat>
#include <algorithm>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include "rmlite/Log.h"
#include "rmlite/Matrix4.h"
#include "rmlite/RenderInterfaceCompatibility.h"
#include "tivraui/image_decoder.h"
#include "tivraui/program_config.h"
#include "velt/render_interface.h"
#include "velt/render_layout_builders.h"

namespace tivraui {

namespace {

constexpr uint32_t kVertexShader[] =
#include "ui.vert.inc"
    ;
constexpr uint32_t kPixelShader[] =
#include "ui.frag.inc"
    ;

constexpr Rml::TextureHandle kWhiteTexture = 0;
constexpr Rml::TextureHandle kEmptyTexture = 1;
constexpr uint32_t kSamplerBinding = 1;
constexpr uint32_t kTextureBinding = 2;

// Pushed to the vertex stage for each draw: a 4x4 matrix of 64 bytes plus a 2D translation of 8
// bytes, 72 in all.
struct PushConstants {
    float transform[16];
    float translation[2];
};
static_assert(sizeof(PushConstants) == 72);

// Covers the target in clip space; its texture coordinates run 0 to 1 across the target.
const Rml::Vertex kFullScreenTriangle[3] = {
    {{-1, 1}, {255, 255, 255, 255}, {0, 0}},
    {{-1, -3}, {255, 255, 255, 255}, {0, 2}},
    {{3, 1}, {255, 255, 255, 255}, {2, 0}},
};
// Three vertices of 20 bytes, the Rml::Vertex size the pipeline's input layout expects.
static_assert(sizeof(kFullScreenTriangle) == 60);

// An image handed over by name before the library asks for it: either encoded file bytes, or raw
// RGBA pixels with their size.
struct ImageFromBytes {
    enum Kind : uint32_t { File, Rgba32 } kind;
    uint32_t width = 0, height = 0;
    std::string name;
    std::vector<uint8_t> bytes;
};

// A host-visible buffer filled front to back during one pass; offset restarts at each start, and
// mapped is non-null only between start and end.
struct UploadRing {
    std::unique_ptr<velt::RenderBuffer> buffer;
    uint32_t capacity = 0;
    uint32_t offset = 0;
    uint8_t* mapped = nullptr;
    velt::RenderBufferFlags usage = velt::RenderBufferFlag::NONE;
};

// A texture and the descriptor set that binds it for the pixel shader; they are stored, retired
// and freed together.
struct TextureEntry {
    std::unique_ptr<velt::RenderTexture> texture;
    std::unique_ptr<velt::RenderDescriptorSet> set;
};

} // namespace

// Rounds a row's byte size up to a multiple of 256 and reports the bytes added. Example: a
// 100-pixel RGBA row is 400 bytes, 400 % 256 = 144, so padding is 112 and the pitch 512.
uint32_t align_row_pitch(uint32_t row_size, uint32_t& padding)
{
    padding = row_size % 256 ? 256 - row_size % 256 : 0;
    return row_size + padding;
}

class RmlRenderInterface_Lumira_impl : public Rml::RenderInterfaceCompatibility {
public:
    RmlRenderInterface_Lumira_impl(velt::RenderInterface* render_interface, velt::RenderDevice* render_device, uint32_t max_samples)
        : device(render_device)
    {
        (void)render_interface;
        // The sample count is checked against the same format the pipelines render to.
        sample_count = choose_sample_count(device->getSampleCountsSupported(velt::RenderFormat::B8G8R8A8_UNORM), max_samples);
        vertices.usage = velt::RenderBufferFlag::VERTEX;
        indices.usage = velt::RenderBufferFlag::INDEX;
        // A failed build leaves valid false, after which start never enables drawing and
        // create_texture refuses every texture.
        valid = build();
        if (!valid)
            Rml::Log::Message(Rml::Log::LT_ERROR, "The UI render interface could not create its device objects; the UI is not drawn.");
    }

    ~RmlRenderInterface_Lumira_impl() override
    {
        unmap(vertices);
        unmap(indices);
    }

    bool is_valid() const { return valid; }
    uint32_t get_sample_count() const { return sample_count; }

    // Begins the library's drawing into list for a width by height target; each start needs a
    // matching end, and RenderGeometry records only between the two.
    void start(velt::RenderCommandList* list, uint32_t width, uint32_t height)
    {
        pass = list;
        pass_width = int32_t(width);
        pass_height = int32_t(height);
        // A buffer outgrown or a texture released in a frame may still be read by the frames in flight after it.
        ++frame_number;
        // Example: a buffer retired during frame 10 is dropped at the start of frame 14, when 10 +
        // 4 <= 14.
        while (!retired.empty() && retired.front().first + kFramesInFlight <= frame_number)
            retired.pop_front();
        while (!retired_textures.empty() && retired_textures.front().first + kFramesInFlight <= frame_number)
            retired_textures.pop_front();
        // An empty target gets no draws: a zero viewport is not allowed.
        drawing = valid && width > 0 && height > 0;
        if (!drawing)
            return;
        // Multisampled draws go to an offscreen target cleared to transparent; without
        // multisampling no framebuffer is set here, so draws land in whatever the caller's list
        // has bound.
        if (sample_count > 1) {
            if (!prepare_multisample_target(width, height)) {
                drawing = false;
                return;
            }
            velt::RenderTextureBarrier barrier{ms_target.get(), velt::RenderTextureLayout::COLOR_WRITE};
            list->barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            list->setFramebuffer(ms_framebuffer.get());
            list->clearColor(0, velt::RenderColor{0, 0, 0, 0});
        }
        list->setPipeline(sample_count > 1 ? ms_pipeline.get() : pipeline.get());
        list->setGraphicsPipelineLayout(pipeline_layout.get());
        list->setGraphicsDescriptorSet(sampler_set.get(), 0);
        // Pixel coordinates with the origin at the top left: y grows downward, from 0 at the top
        // to height at the bottom.
        projection = Rml::Matrix4f::ProjectOrtho(0, float(width), float(height), 0, -10000, 10000);
        combined = projection * transform;
        // Both rings are remapped and filled again from the start each frame.
        for (UploadRing* ring : {&vertices, &indices}) {
            ring->offset = 0;
            ring->mapped = static_cast<uint8_t*>(ring->buffer->map());
        }
    }

    // Ends the pass: composites the multisampled result onto target when there is one, then unmaps
    // the rings; a null target skips the composite.
    void end(velt::RenderFramebuffer* target)
    {
        if (drawing && sample_count > 1 && target)
            composite(target);
        unmap(vertices);
        unmap(indices);
        pass = nullptr;
        drawing = false;
    }

    void RenderGeometry(Rml::Vertex* vertex_data, int vertex_count, int* index_data, int index_count, Rml::TextureHandle texture,
        const Rml::Vector2f& translation) override
    {
        // Draws before start, on an empty target or with no geometry are dropped silently, and so
        // are draws whose texture cannot be found or made.
        if (!drawing || vertex_count <= 0 || index_count <= 0)
            return;
        TextureEntry* entry = find_texture(texture);
        if (!entry)
            return;
        // Indices are copied as 32-bit values, matching the R32_UINT index view below.
        const uint32_t vertex_bytes = uint32_t(vertex_count) * sizeof(Rml::Vertex);
        const uint32_t index_bytes = uint32_t(index_count) * sizeof(int);
        const uint32_t vertex_offset = reserve(vertices, vertex_bytes);
        const uint32_t index_offset = reserve(indices, index_bytes);
        std::memcpy(vertices.mapped + vertex_offset, vertex_data, vertex_bytes);
        std::memcpy(indices.mapped + index_offset, index_data, index_bytes);

        const velt::RenderViewport viewport{0, 0, float(pass_width), float(pass_height), 0, 1};
        pass->setViewports(&viewport, 1);
        // A clip region partly off the target (a scrolled box) is cut to it: scissors must not start
        // before the target's origin.
        velt::RenderRect rect{0, 0, pass_width, pass_height};
        // Example: scissor {-20, 10, 100, 50} on an 800x600 target becomes left 0, top 10, right
        // 80, bottom 60; a region wholly outside the target collapses to empty and the draw is
        // skipped.
        if (scissor_enabled) {
            rect = {std::clamp(scissor[0], 0, int32_t(pass_width)), std::clamp(scissor[1], 0, int32_t(pass_height)),
                std::clamp(scissor[0] + scissor[2], 0, int32_t(pass_width)), std::clamp(scissor[1] + scissor[3], 0, int32_t(pass_height))};
            if (rect.right <= rect.left || rect.bottom <= rect.top)
                return;
        }
        pass->setScissors(&rect, 1);
        const velt::RenderIndexBufferView index_view{{indices.buffer.get(), index_offset}, index_bytes, velt::RenderFormat::R32_UINT};
        pass->setIndexBuffer(&index_view);
        const velt::RenderVertexBufferView vertex_view{{vertices.buffer.get(), vertex_offset}, vertex_bytes};
        pass->setVertexBuffers(0, &vertex_view, 1, &input_slot);
        pass->setGraphicsDescriptorSet(entry->set.get(), 1);
        // The projection-times-transform matrix goes with every draw; SetTransform keeps combined
        // in step whenever the transform changes.
        PushConstants constants;
        std::memcpy(constants.transform, combined.data(), sizeof(constants.transform));
        constants.translation[0] = translation.x;
        constants.translation[1] = translation.y;
        pass->setGraphicsPushConstants(0, &constants);
        pass->drawIndexedInstanced(uint32_t(index_count), 1, 0, 0, 0);
    }

    void EnableScissorRegion(bool enable) override { scissor_enabled = enable; }

    void SetScissorRegion(int x, int y, int width, int height) override
    {
        scissor[0] = x;
        scissor[1] = y;
        scissor[2] = width;
        scissor[3] = height;
    }

    // A source is tried first as a queued image, then as a file path; an unknown source gets the
    // transparent texture at 1 by 1 and still reports success.
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String& source) override
    {
        drain_image_queue();
        std::optional<DecodedImage> decoded;
        if (const ImageFromBytes* image = find_image(source)) {
            // Raw pixels are used only when the buffer holds at least width x height x 4 bytes; a
            // shorter buffer fails the load.
            if (image->kind == ImageFromBytes::Rgba32 && image->bytes.size() >= size_t(image->width) * image->height * 4)
                decoded = DecodedImage{image->width, image->height, image->bytes};
            else if (image->kind == ImageFromBytes::File)
                decoded = decode_image(image->bytes);
        } else if (std::filesystem::is_regular_file(source)) {
            std::ifstream file(source, std::ios::binary);
            decoded = decode_image({std::istreambuf_iterator<char>(file), {}});
        } else {
            handle = kEmptyTexture;
            dimensions = {1, 1};
            return true;
        }
        if (!decoded || decoded->width == 0 || decoded->height == 0)
            return false;
        // The library blends premultiplied colours.
        premultiply(decoded->pixels);
        // The handle counter advances only after the texture exists, so a failed load uses up no
        // handle.
        const Rml::TextureHandle new_handle = next_handle;
        if (!create_texture(new_handle, decoded->pixels.data(), decoded->width, decoded->height))
            return false;
        ++next_handle;
        handle = new_handle;
        dimensions = {int(decoded->width), int(decoded->height)};
        return true;
    }

    // An empty size maps to the white texture instead of failing; otherwise a new handle is taken
    // even if creation then fails.
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte* source, const Rml::Vector2i& size) override
    {
        if (size.x <= 0 || size.y <= 0) {
            handle = kWhiteTexture;
            return true;
        }
        handle = next_handle++;
        return create_texture(handle, source, uint32_t(size.x), uint32_t(size.y));
    }

    // The library releases textures while it renders (a font page regenerated for new glyphs), after
    // draws recorded earlier in the pass have bound them: the texture and its set live on until the
    // frames that may use them are done.
    void ReleaseTexture(Rml::TextureHandle handle) override
    {
        // The two built-in handles are never released, so they keep working after the library lets
        // them go.
        if (handle == kWhiteTexture || handle == kEmptyTexture)
            return;
        auto it = textures.find(handle);
        if (it == textures.end())
            return;
        retired_textures.emplace_back(frame_number, std::move(it->second));
        textures.erase(it);
    }

    void SetTransform(const Rml::Matrix4f* matrix) override
    {
        // A null matrix resets the transform to identity.
        transform = matrix ? *matrix : Rml::Matrix4f::Identity();
        combined = projection * transform;
    }

    // May be called from any thread: the image waits in the concurrent queue until the next
    // LoadTexture drains it into the name map.
    void queue_image(ImageFromBytes image) { image_queue.enqueue(std::move(image)); }

private:
    // Creates every device object and returns false at the first one missing, leaving later ones
    // unset. The ring sizes here are only starting capacities that reserve grows.
    bool build()
    {
        const velt::RenderBufferDesc vertex_desc = velt::RenderBufferDesc::UploadBuffer(10240, velt::RenderBufferFlag::VERTEX);
        const velt::RenderBufferDesc index_desc = velt::RenderBufferDesc::UploadBuffer(4096, velt::RenderBufferFlag::INDEX);
        vertices.buffer = device->createBuffer(vertex_desc);
        vertices.capacity = 10240;
        indices.buffer = device->createBuffer(index_desc);
        indices.capacity = 4096;

        velt::RenderSamplerDesc sampler_desc;
        sampler_desc.addressU = sampler_desc.addressV = sampler_desc.addressW = velt::RenderTextureAddressMode::CLAMP;
        sampler_desc.mipLODBias = -0.5f;
        sampler_desc.maxAnisotropy = 16;
        sampler_desc.comparisonFunc = velt::RenderComparisonFunction::NEVER;
        sampler_desc.maxLOD = FLT_MAX;
        sampler = device->createSampler(sampler_desc);
        vertex_shader = device->createShader(kVertexShader, sizeof(kVertexShader), "main", velt::RenderShaderFormat::SPIRV);
        pixel_shader = device->createShader(kPixelShader, sizeof(kPixelShader), "main", velt::RenderShaderFormat::SPIRV);
        if (!vertices.buffer || !indices.buffer || !sampler || !vertex_shader || !pixel_shader)
            return false;

        const velt::RenderSampler* samplers[] = {sampler.get()};
        sampler_layout.begin();
        // The sampler is fixed in set 0, so only the texture set, set 1, changes from draw to
        // draw.
        sampler_layout.addImmutableSampler(kSamplerBinding, samplers);
        sampler_layout.end();
        sampler_set = device->createDescriptorSet(sampler_layout.getDesc());
        texture_layout.begin();
        texture_slot = texture_layout.addTexture(kTextureBinding);
        texture_layout.end();

        velt::PipelineLayoutBuilder layout;
        layout.begin(false, true);
        // The 72-byte push constant block is visible to the vertex stage only.
        layout.addPushConstant(0, 0, sizeof(PushConstants), velt::RenderShaderStageFlag::VERTEX);
        layout.addDescriptorSet(sampler_layout);
        layout.addDescriptorSet(texture_layout);
        pipeline_layout = device->createPipelineLayout(layout.end());
        if (!sampler_set || !pipeline_layout)
            return false;

        // Offsets 0, 8 and 12 follow Rml::Vertex: two floats of position, four colour bytes, two
        // floats of texture coordinates, 20 bytes per vertex.
        const velt::RenderInputElement elements[] = {
            {"POSITION", 0, 0, velt::RenderFormat::R32G32_FLOAT, 0, 0},
            {"COLOR", 0, 1, velt::RenderFormat::R8G8B8A8_UNORM, 0, 8},
            {"TEXCOORD", 0, 2, velt::RenderFormat::R32G32_FLOAT, 0, 12},
        };
        velt::RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = pipeline_layout.get();
        desc.vertexShader = vertex_shader.get();
        desc.pixelShader = pixel_shader.get();
        desc.depthClipEnabled = false;
        desc.renderTargetFormat[0] = velt::RenderFormat::B8G8R8A8_UNORM;
        desc.renderTargetCount = 1;
        // The library's colours and textures are premultiplied by alpha.
        velt::RenderBlendDesc& blend = desc.renderTargetBlend[0];
        blend.blendEnabled = true;
        // Source ONE with destination one-minus-source-alpha is the premultiplied "over" blend,
        // for colour and alpha alike.
        blend.srcBlend = velt::RenderBlend::ONE;
        blend.dstBlend = velt::RenderBlend::INV_SRC_ALPHA;
        blend.srcBlendAlpha = velt::RenderBlend::ONE;
        blend.dstBlendAlpha = velt::RenderBlend::INV_SRC_ALPHA;
        desc.inputSlots = &input_slot;
        desc.inputSlotsCount = 1;
        desc.inputElements = elements;
        desc.inputElementsCount = 3;
        pipeline = device->createGraphicsPipeline(desc);
        // The multisampled pipeline reuses the same description with only the sample count
        // changed; resolve_set and the triangle exist only for the composite step.
        if (sample_count > 1) {
            desc.multisampling.sampleCount = sample_count;
            ms_pipeline = device->createGraphicsPipeline(desc);
            resolve_set = device->createDescriptorSet(texture_layout.getDesc());
            triangle = device->createBuffer(velt::RenderBufferDesc::UploadBuffer(sizeof(kFullScreenTriangle), velt::RenderBufferFlag::VERTEX));
            if (!ms_pipeline || !resolve_set || !triangle)
                return false;
            std::memcpy(triangle->map(), kFullScreenTriangle, sizeof(kFullScreenTriangle));
            triangle->unmap();
        }

        // A separate direct queue, list and fence are used only for texture uploads.
        upload_queue = device->createCommandQueue(velt::RenderCommandListType::DIRECT);
        upload_list = upload_queue ? upload_queue->createCommandList() : nullptr;
        upload_fence = device->createCommandFence();
        return pipeline && upload_queue && upload_list && upload_fence;
    }

    // Returns the largest of 8, 4 or 2 that is supported and not above max_samples, else 1; each
    // count is tested as its own bit in the supported mask. Example: max_samples 4 with 2, 4 and 8
    // supported gives 4.
    static uint32_t choose_sample_count(velt::RenderSampleCounts supported, uint32_t max_samples)
    {
        for (uint32_t count = 8; count > 1; count /= 2)
            if (count <= max_samples && (supported & count))
                return count;
        return 1;
    }

    // The multisampled target and its resolve texture follow the pass size.
    bool prepare_multisample_target(uint32_t width, uint32_t height)
    {
        // The target is kept while the size stays the same; any size change rebuilds both textures
        // and the framebuffer.
        if (ms_framebuffer && width == ms_width && height == ms_height)
            return true;
        ms_framebuffer.reset();
        velt::RenderTextureDesc desc = velt::RenderTextureDesc::Texture2D(width, height, 1, velt::RenderFormat::B8G8R8A8_UNORM,
            velt::RenderTextureFlag::RENDER_TARGET);
        // The first texture made from this description is the single-sampled resolve texture;
        // adding the sample count then makes the multisampled target.
        desc.committed = true;
        resolved = device->createTexture(desc);
        desc.multisampling.sampleCount = sample_count;
        ms_target = device->createTexture(desc);
        if (!resolved || !ms_target)
            return false;
        const velt::RenderTexture* attachments[] = {ms_target.get()};
        velt::RenderFramebufferDesc framebuffer_desc;
        framebuffer_desc.colorAttachments = attachments;
        framebuffer_desc.colorAttachmentsCount = 1;
        ms_framebuffer = device->createFramebuffer(framebuffer_desc);
        if (!ms_framebuffer)
            return false;
        // The composite samples the resolved texture through resolve_set, so the set is repointed
        // whenever that texture is recreated.
        resolve_set->setTexture(texture_slot, resolved.get(), velt::RenderTextureLayout::SHADER_READ);
        ms_width = width;
        ms_height = height;
        return true;
    }

    // Resolves the UI's samples and draws the result over the target with the same premultiplied blend.
    void composite(velt::RenderFramebuffer* target)
    {
        velt::RenderTextureBarrier to_resolve[] = {{ms_target.get(), velt::RenderTextureLayout::RESOLVE_SOURCE},
            {resolved.get(), velt::RenderTextureLayout::RESOLVE_DEST}};
        // The two textures are moved into resolve layouts before the resolve, and the result is
        // made readable before the full-screen draw.
        pass->barriers(velt::RenderBarrierStage::COPY, nullptr, 0, to_resolve, 2);
        pass->resolveTexture(resolved.get(), ms_target.get());
        velt::RenderTextureBarrier to_read{resolved.get(), velt::RenderTextureLayout::SHADER_READ};
        pass->barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &to_read, 1);
        pass->setFramebuffer(target);
        pass->setPipeline(pipeline.get());
        pass->setGraphicsPipelineLayout(pipeline_layout.get());
        pass->setGraphicsDescriptorSet(sampler_set.get(), 0);
        pass->setGraphicsDescriptorSet(resolve_set.get(), 1);
        const velt::RenderViewport viewport{0, 0, float(pass_width), float(pass_height), 0, 1};
        pass->setViewports(&viewport, 1);
        const velt::RenderRect rect{0, 0, pass_width, pass_height};
        pass->setScissors(&rect, 1);
        const velt::RenderVertexBufferView view{{triangle.get(), 0}, sizeof(kFullScreenTriangle)};
        pass->setVertexBuffers(0, &view, 1, &input_slot);
        // Identity transform and zero translation, so the triangle's clip-space positions pass
        // through unchanged.
        PushConstants constants{};
        const Rml::Matrix4f identity = Rml::Matrix4f::Identity();
        std::memcpy(constants.transform, identity.data(), sizeof(constants.transform));
        pass->setGraphicsPushConstants(0, &constants);
        pass->drawInstanced(3, 1, 0, 0);
    }

    static void unmap(UploadRing& ring)
    {
        if (ring.mapped) {
            ring.buffer->unmap();
            ring.mapped = nullptr;
        }
    }

    // Room for bytes in the ring; a full ring is replaced by a larger one, the old buffer kept until the next pass.
    uint32_t reserve(UploadRing& ring, uint32_t bytes)
    {
        // Example: capacity 10240, offset 9000 and 2000 bytes wanted give needed 11000; the new
        // ring holds 16500 and the bytes land at offset 0. Draws recorded earlier in the pass
        // still read the retired buffer.
        if (ring.offset + bytes > ring.capacity) {
            const uint32_t needed = ring.offset + bytes;
            unmap(ring);
            retired.emplace_back(frame_number, std::move(ring.buffer));
            ring.capacity = needed + needed / 2;
            ring.buffer = device->createBuffer(velt::RenderBufferDesc::UploadBuffer(ring.capacity, ring.usage));
            ring.offset = 0;
            ring.mapped = static_cast<uint8_t*>(ring.buffer->map());
        }
        const uint32_t offset = ring.offset;
        ring.offset += bytes;
        return offset;
    }

    // Looks up a texture by handle; the two built-in handles are created on first use as single
    // pixels, white for 0 and transparent for 1.
    TextureEntry* find_texture(Rml::TextureHandle handle)
    {
        auto it = textures.find(handle);
        if (it != textures.end())
            return &it->second;
        static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
        static constexpr uint8_t kEmpty[4] = {0, 0, 0, 0};
        if (handle == kWhiteTexture || handle == kEmptyTexture)
            if (create_texture(handle, handle == kWhiteTexture ? kWhite : kEmpty, 1, 1))
                return &textures.at(handle);
        return nullptr;
    }

    bool create_texture(Rml::TextureHandle handle, const uint8_t* pixels, uint32_t width, uint32_t height)
    {
        // Sizes past the device's limit are refused here: drivers need not fail such requests gracefully.
        const uint64_t limit = device->getCapabilities().maxTextureSize;
        // A reported limit of 0 is taken as no limit.
        if (!valid || (limit != 0 && (width > limit || height > limit)))
            return false;
        auto texture = device->createTexture(velt::RenderTextureDesc::Texture2D(width, height, 1, velt::RenderFormat::R8G8B8A8_UNORM));
        if (!texture)
            return false;
        uint32_t padding = 0;
        const uint32_t row = width * 4;
        const uint32_t pitch = align_row_pitch(row, padding);
        const uint64_t needed = uint64_t(pitch) * height;
        // The staging buffer grows to one and a half times the need and is reused; because the
        // upload below is waited on, the copy has finished before the next call overwrites it.
        if (upload_capacity < needed) {
            upload_capacity = needed * 3 / 2;
            upload_buffer = device->createBuffer(velt::RenderBufferDesc::UploadBuffer(upload_capacity));
            if (!upload_buffer) {
                upload_capacity = 0;
                return false;
            }
        }
        auto* dst = static_cast<uint8_t*>(upload_buffer->map());
        // With padded rows each row goes to its pitch-aligned slot; unpadded data goes over in one
        // copy.
        if (padding)
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(dst + size_t(y) * pitch, pixels + size_t(y) * row, row);
        else
            std::memcpy(dst, pixels, size_t(row) * height);
        upload_buffer->unmap();

        upload_list->begin();
        velt::RenderTextureBarrier barrier{texture.get(), velt::RenderTextureLayout::COPY_DEST};
        upload_list->barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        // The footprint's row length is given in pixels, hence pitch / 4.
        upload_list->copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(texture.get()),
            velt::RenderTextureCopyLocation::PlacedFootprint(upload_buffer.get(), velt::RenderFormat::R8G8B8A8_UNORM, width, height, 1, pitch / 4));
        barrier.layout = velt::RenderTextureLayout::SHADER_READ;
        upload_list->barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        upload_list->end();
        const velt::RenderCommandList* lists[] = {upload_list.get()};
        // The upload is submitted and waited on at once, so the texture is ready when this
        // returns, at the cost of one stall per texture.
        upload_queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, upload_fence.get());
        upload_queue->waitForCommandFence(upload_fence.get());

        auto set = device->createDescriptorSet(texture_layout.getDesc());
        if (!set)
            return false;
        set->setTexture(texture_slot, texture.get(), velt::RenderTextureLayout::SHADER_READ);
        textures.try_emplace(handle, TextureEntry{std::move(texture), std::move(set)});
        return true;
    }

    // Queued names are looked up as given and, since the library joins sources to the document's folder,
    // also without the assets folder that documents of UI contexts live in.
    const ImageFromBytes* find_image(const std::string& source) const
    {
        auto it = images.find(source);
        // A source made of the assets prefix followed by a name also matches an image queued under
        // that bare name.
        const std::string assets = get_asset_path("").string();
        if (it == images.end() && source.starts_with(assets))
            it = images.find(source.substr(assets.size()));
        return it == images.end() ? nullptr : &it->second;
    }

    // A later image under a name replaces the earlier one.
    void drain_image_queue()
    {
        ImageFromBytes image;
        while (image_queue.try_dequeue(image)) {
            // The name is copied out before the image itself is moved into the map under it.
            std::string name = image.name;
            images.insert_or_assign(std::move(name), std::move(image));
        }
    }

    // Scales each colour channel by its pixel's alpha with rounding: a channel of 200 at alpha 128
    // becomes (200 * 128 + 127) / 255 = 100.
    static void premultiply(std::vector<uint8_t>& pixels)
    {
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            const uint32_t a = pixels[i + 3];
            for (size_t c = 0; c < 3; ++c)
                pixels[i + c] = uint8_t((pixels[i + c] * a + 127) / 255);
        }
    }

    velt::RenderDevice* device;
    uint32_t sample_count = 1;
    bool valid = false;
    bool drawing = false;
    int32_t scissor[4] = {};
    bool scissor_enabled = false;
    int32_t pass_width = 0, pass_height = 0;
    Rml::Matrix4f projection = Rml::Matrix4f::Identity();
    Rml::Matrix4f transform = Rml::Matrix4f::Identity();
    Rml::Matrix4f combined = Rml::Matrix4f::Identity();
    std::map<Rml::TextureHandle, TextureEntry> textures;
    // Starts at 2 so that new textures never reuse the built-in handles 0 and 1.
    Rml::TextureHandle next_handle = 2;
    UploadRing vertices, indices;
    std::unique_ptr<velt::RenderSampler> sampler;
    std::unique_ptr<velt::RenderShader> vertex_shader, pixel_shader;
    velt::DescriptorSetLayoutBuilder sampler_layout, texture_layout;
    uint32_t texture_slot = 0;
    std::unique_ptr<velt::RenderDescriptorSet> sampler_set;
    std::unique_ptr<velt::RenderPipelineLayout> pipeline_layout;
    std::unique_ptr<velt::RenderPipeline> pipeline;
    std::unique_ptr<velt::RenderPipeline> ms_pipeline;
    std::unique_ptr<velt::RenderDescriptorSet> resolve_set;
    std::unique_ptr<velt::RenderBuffer> triangle;
    std::unique_ptr<velt::RenderTexture> ms_target, resolved;
    std::unique_ptr<velt::RenderFramebuffer> ms_framebuffer;
    uint32_t ms_width = 0, ms_height = 0;
    std::unique_ptr<velt::RenderCommandQueue> upload_queue;
    std::unique_ptr<velt::RenderCommandList> upload_list;
    std::unique_ptr<velt::RenderCommandFence> upload_fence;
    std::unique_ptr<velt::RenderBuffer> upload_buffer;
    uint64_t upload_capacity = 0;
    // One vertex stream with a stride of one Rml::Vertex.
    velt::RenderInputSlot input_slot{0, sizeof(Rml::Vertex), velt::RenderInputSlotClassification::PER_VERTEX_DATA};
    velt::RenderCommandList* pass = nullptr;
    // How many frames a retired buffer or texture is kept before it is freed.
    static constexpr uint64_t kFramesInFlight = 4;
    std::deque<std::pair<uint64_t, std::unique_ptr<velt::RenderBuffer>>> retired;
    std::deque<std::pair<uint64_t, TextureEntry>> retired_textures;
    uint64_t frame_number = 0;
    // Sized for 1024 images up front; producers on any thread enqueue and LoadTexture dequeues.
    moodycamel::ConcurrentQueue<ImageFromBytes> image_queue{1024};
    std::unordered_map<std::string, ImageFromBytes> images;
};

RmlRenderInterface_Lumira::RmlRenderInterface_Lumira() = default;
RmlRenderInterface_Lumira::~RmlRenderInterface_Lumira() = default;

// The implementation is kept even when it failed to build, so get_rml_interface still returns an
// interface whose draws do nothing; the result tells the caller whether drawing works.
bool RmlRenderInterface_Lumira::init(velt::RenderInterface* render_interface, velt::RenderDevice* device, uint32_t max_samples)
{
    auto created = std::make_unique<RmlRenderInterface_Lumira_impl>(render_interface, device, max_samples);
    const bool ok = created->is_valid();
    impl = std::move(created);
    return ok;
}

uint32_t RmlRenderInterface_Lumira::get_sample_count() const { return impl ? impl->get_sample_count() : 1; }

Rml::RenderInterface* RmlRenderInterface_Lumira::get_rml_interface() { return impl ? impl->GetAdaptedInterface() : nullptr; }

// start, end and the queue methods need init to have run and no reset since.
void RmlRenderInterface_Lumira::start(velt::RenderCommandList* list, uint32_t width, uint32_t height) { impl->start(list, width, height); }

void RmlRenderInterface_Lumira::end(velt::RenderCommandList*, velt::RenderFramebuffer* framebuffer) { impl->end(framebuffer); }

// Destroys the implementation and every device object it owns, retired ones included.
void RmlRenderInterface_Lumira::reset() { impl.reset(); }

void RmlRenderInterface_Lumira::queue_image_from_bytes_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The bytes are copied into the queued image; decoding waits until the library loads that
    // name.
    impl->queue_image({ImageFromBytes::File, 0, 0, name, bytes});
}

void RmlRenderInterface_Lumira::queue_image_from_bytes_rgba32(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t width,
    uint32_t height)
{
    impl->queue_image({ImageFromBytes::Rgba32, width, height, name, bytes});
}

} // namespace tivraui

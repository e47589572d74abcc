// The image natives for mods: textures made from pixels or encoded files in guest memory,
// known to the UI library under a name derived from their id, and image elements showing them.
#include "tivraui/ui_api.h"

#include "guest_args.h"
#include "native_export.h"

#include "tivraui/element.h"
#include "tivraui/image.h"
#include "tivraui/ui_state.h"

#include "sorvane/guest_memory.hpp"

#include <array>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace tivraui {

namespace {

constexpr const char* source_file = "tivraui/src/api/ui_api_images";

struct TextureIds {
    std::mutex mutex;
    uint32_t next = 0;
    std::unordered_set<uint32_t> live;
};

TextureIds& texture_ids() {
    static TextureIds ids;
    return ids;
}

uint32_t allocate_mod_texture_id() {
    TextureIds& ids = texture_ids();
    std::lock_guard lock(ids.mutex);
    const uint32_t id = ids.next++;
    ids.live.insert(id);
    return id;
}

// Copied out of guest memory in guest byte order; reused by later calls on the thread.
thread_local std::vector<uint8_t> image_upload_buffer;

// The byte count is checked against the emulated memory before anything is allocated, so a
// count that does not fit (a wrapped width x height x 4 included) is refused, never truncated.
const std::vector<uint8_t>& copy_from_guest(const uint8_t* rdram, uint32_t address, uint64_t size,
                                            const char* function) {
    if (size != 0) {
        api::check_guest_range(address, size, function);
    }
    image_upload_buffer.resize(size);
    for (uint64_t i = 0; i < size; i++) {
        image_upload_buffer[i] = sorvane::load_byte(rdram, address + uint32_t(i));
    }
    return image_upload_buffer;
}

void create_texture_rgba32(uint8_t* rdram, tivra_context* ctx) {
    const uint32_t width = api::a1(ctx);
    const uint32_t height = api::a2(ctx);
    const uint64_t size = uint64_t{width} * height * 4;
    const std::vector<uint8_t>& bytes = copy_from_guest(rdram, api::a0(ctx), size, "tivraui_create_texture_rgba32");
    const uint32_t id = allocate_mod_texture_id();
    queue_image_from_bytes_rgba32(get_mod_texture_name(id), bytes, width, height);
    api::return_u32(ctx, id);
}

void create_texture_image_bytes(uint8_t* rdram, tivra_context* ctx) {
    const std::vector<uint8_t>& bytes =
        copy_from_guest(rdram, api::a0(ctx), api::a1(ctx), "tivraui_create_texture_image_bytes");
    const uint32_t id = allocate_mod_texture_id();
    queue_image_from_bytes_file(get_mod_texture_name(id), bytes);
    api::return_u32(ctx, id);
}

void release_texture(uint32_t id) {
    const std::string name = get_mod_texture_name(id);
    {
        TextureIds& ids = texture_ids();
        std::lock_guard lock(ids.mutex);
        if (ids.live.erase(id) == 0) {
            api::mod_fatal("attempted to destroy texture that doesn't exist!", source_file, "release_texture");
        }
    }
    release_image(name);
}

void destroy_texture(uint8_t*, tivra_context* ctx) { release_texture(api::a0(ctx)); }

void create_imageview(uint8_t*, tivra_context* ctx) {
    Element* parent = api::resolve_parent(api::a0(ctx), api::a1(ctx), "tivraui_create_imageview");
    const std::string name = get_mod_texture_name(api::a2(ctx));
    Image* image = ContextId{api::a0(ctx)}.create_element<Image>(parent, std::string_view(name));
    api::return_u32(ctx, image->get_resource_id().slot_id);
}

void set_imageview_texture(uint8_t*, tivra_context* ctx) {
    Style* resource = api::resolve_resource(api::a0(ctx));
    if (resource == nullptr || !resource->is_element()) {
        api::mod_fatal("attempted to set texture of non-element", source_file, "tivraui_set_imageview_texture");
    }
    static_cast<Element*>(resource)->set_src(get_mod_texture_name(api::a1(ctx)));
}

constexpr std::array exports{
    api::NativeExport{"tivraui_create_texture_rgba32", create_texture_rgba32},
    api::NativeExport{"tivraui_create_texture_image_bytes", create_texture_image_bytes},
    api::NativeExport{"tivraui_destroy_texture", destroy_texture},
    api::NativeExport{"tivraui_create_imageview", create_imageview},
    api::NativeExport{"tivraui_set_imageview_texture", set_imageview_texture},
};

} // namespace

std::string get_mod_texture_name(uint32_t texture_id) { return "?/mod_api/" + std::to_string(texture_id); }

void register_image_exports() { api::register_exports(exports); }

} // namespace tivraui

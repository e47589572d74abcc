/*
 * Records the draw calls of each workload so that a right-click on the game can become a list of
 * the calls under the cursor, and shows the chosen call's key and tiles. capture rebuilds the call
 * records and keeps a bounded, oldest-first cache of uploaded textures by hash. pickDrawCalls
 * hit-tests those records and opens the popup. inspectCallIndicesPopup lists the hits, hands the
 * hovered one to the draw presets and sets the selection, which inspect then shows. A tile dump
 * goes through a save dialog whose callback writes the chosen path and the tile's hash into shared
 * results; inspectTile consumes them for the tile whose hash matches.
 */
#include "lumira/inspector/debugger_inspector.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "lumira/inspector/file_dialog.h"
#include "lumira/tmem/upload.h"

namespace Lumira {

namespace {

// The same string is used to open the popup in pickDrawCalls and to draw it in
// inspectCallIndicesPopup, so both refer to one popup.
constexpr const char *PopupId = "##popupCallindices";

// Gives the type's name for the call label; any value outside the four listed types reads as
// Unknown.
const char *projectionName(ProjectionType type) {
    switch (type) {
    case ProjectionType::Perspective: return "Perspective";
    case ProjectionType::Orthographic: return "Orthographic";
    case ProjectionType::Rectangle: return "Rectangle";
    case ProjectionType::Triangle: return "Triangle";
    default: return "Unknown";
    }
}

// Depth at (x, y) inside the triangle, or nothing outside it or when it has no area.
std::optional<float> depthInTriangle(const std::array<float3, 3> &t, float x, float y) {
    const double ax = t[0][0], ay = t[0][1];
    const double bx = t[1][0] - ax, by = t[1][1] - ay;
    const double cx = t[2][0] - ax, cy = t[2][1] - ay;
    // This is twice the signed area of the triangle in screen x and y. It is zero for collinear or
    // repeated corners, where the solve below would divide by zero.
    const double determinant = bx * cy - by * cx;
    if (determinant == 0.0) {
        return std::nullopt;
    }
    const double px = x - ax, py = y - ay;
    // u and v are the barycentric weights of the second and third corners, found by Cramer's rule.
    // For example, corners (0,0), (4,0) and (0,4) with the point (1,1) give a determinant of 16, u
    // = (1*4 - 1*0)/16 = 0.25 and v = (4*1 - 0*1)/16 = 0.25.
    const double u = (px * cy - py * cx) / determinant;
    const double v = (bx * py - by * px) / determinant;
    // Points on an edge count as inside, because only a negative weight or a sum above one is
    // rejected.
    if (u < 0.0 || v < 0.0 || u + v > 1.0) {
        return std::nullopt;
    }
    // Depth is interpolated linearly from the corners' z with the same weights. In the example
    // above, with z of 0, 0.4 and 0.8, this gives 0.25*0.4 + 0.25*0.8 = 0.3.
    return float(t[0][2] + u * (t[1][2] - t[0][2]) + v * (t[2][2] - t[0][2]));
}

} // namespace

// The results are held through a shared pointer so that the save dialog's callback can keep them
// alive through its own copy.
DebuggerInspector::DebuggerInspector() : fileDialogResults(std::make_shared<FileDialogResults>()) {}

void DebuggerInspector::capture(const Workload &workload) {
    // Records only ever describe the latest workload. Pointers from findCall become invalid here.
    calls.clear();
    for (const TextureUpload &upload : workload.textureUploads) {
        // insert_or_assign replaces the data of a hash that is already kept but returns false for
        // it. The hash is therefore queued only once and keeps its first place in the eviction
        // order.
        if (keptTextures.insert_or_assign(upload.hash, KeptTexture{upload.tmem, upload.width, upload.height}).second) {
            keptOrder.push_back(upload.hash);
        }
        // Once more than MaxKeptTextures hashes are kept, the one queued first is dropped, even if
        // it was just uploaded again. The queue grows by at most one per upload, so one removal is
        // enough.
        if (keptOrder.size() > MaxKeptTextures) {
            keptTextures.erase(keptOrder.front());
            keptOrder.pop_front();
        }
    }
    const DrawData &data = workload.drawData;
    // Both the counts and the vector sizes bound these loops. A count larger than the stored pairs
    // or projections stops early instead of reading past them.
    for (uint32_t p = 0; p < workload.fbPairCount && p < workload.fbPairs.size(); p++) {
        const FramebufferPair &pair = workload.fbPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); j++) {
            const Projection &projection = pair.projections[j];
            for (uint32_t c = 0; c < projection.drawCalls.size(); c++) {
                const DrawCall &call = projection.drawCalls[c];
                CallRecord record;
                record.location = {p, j, c};
                record.projectionType = projection.type;
                record.rect = call.rect;
                // The key is stored so that inspect can show it and pass it to
                // requestPresetFromDrawCall.
                record.key = drawCallKeyOf(call, data);
                for (uint32_t t = 0; t < call.tileCount; t++) {
                    const size_t index = size_t(call.tileIndex) + t;
                    // A call's tiles run from tileIndex for tileCount entries. The first index
                    // beyond either tile array ends the list, so a record may hold fewer tiles
                    // than tileCount.
                    if (index >= data.rdpTiles.size() || index >= data.textureTiles.size()) {
                        break;
                    }
                    const RDPTile &tile = data.rdpTiles[index];
                    // The hash is kept alongside the tile descriptor, which dumpPng later passes
                    // to writeTilePng together with the kept texture of that hash.
                    record.tiles.push_back({data.textureTiles[index].hash,
                                            {tile.siz, tile.fmt, tile.address / 8, tile.stride / 8, tile.palette,
                                             call.otherModeHigh & 0xC000}});
                }
                // Triangles are kept only for these two types, and Rectangle records are
                // hit-tested by their rect. Records of any other type therefore never match a
                // pick.
                if (projection.type == ProjectionType::Perspective || projection.type == ProjectionType::Orthographic) {
                    for (uint32_t k = 0; k < call.faceCount; k++) {
                        std::array<float3, 3> triangle{};
                        bool inside = true;
                        for (uint32_t v = 0; v < 3; v++) {
                            // Face k of the call reads three consecutive faceIndices entries
                            // starting at (firstFace + k) * 3. For example, firstFace 10 and k 2
                            // read entries 36, 37 and 38.
                            const size_t face = (size_t(call.firstFace) + k) * 3 + v;
                            // A face entry past the end becomes UINT32_MAX so that the position
                            // check rejects it. Once inside is false it stays false, and the face
                            // is dropped whole.
                            const uint32_t index = face < data.faceIndices.size() ? data.faceIndices[face] : UINT32_MAX;
                            inside &= index < data.posScreen.size();
                            if (inside) {
                                // Only screen x, y and depth are kept; the fourth component is not
                                // used.
                                const float4 &screen = data.posScreen[index];
                                triangle[v] = {screen[0], screen[1], screen[2]};
                            }
                        }
                        if (inside) {
                            record.triangles.push_back(triangle);
                        }
                    }
                }
                calls.push_back(std::move(record));
            }
        }
    }
}

void DebuggerInspector::pickDrawCalls(float x, float y) {
    // The pick point is scaled by 4 and rounded before it is compared with the rect bounds, while
    // triangles are tested with the unscaled x and y. For example, x = 10.3 gives px = 41.
    const int32_t px = int32_t(std::lround(x * 4.0f));
    const int32_t py = int32_t(std::lround(y * 4.0f));
    struct Candidate {
        DrawCallLocation location;
        float depth;
    };
    std::vector<Candidate> candidates;
    // The count is clamped to at least 1 so the rank division below never divides by zero.
    const float count = float(std::max<size_t>(calls.size(), 1));
    for (size_t n = 0; n < calls.size(); n++) {
        const CallRecord &record = calls[n];
        if (record.projectionType == ProjectionType::Rectangle) {
            const FixedRect &r = record.rect;
            if (!r.isNull() && r.ulx <= px && px <= r.lrx && r.uly <= py && py <= r.lry) {
                // Rectangles have no depth, so they rank by their order in capture: later calls
                // get smaller values and sort first. With 4 calls, call 0 gets 1.0 and call 3 gets
                // 0.25.
                candidates.push_back({record.location, 1.0f - float(n) / count});
            }
            continue;
        }
        // The first triangle that covers the point with a depth from 0 to 1 gives the call its
        // depth. Later triangles of the same call are not compared.
        for (const std::array<float3, 3> &triangle : record.triangles) {
            const std::optional<float> depth = depthInTriangle(triangle, x, y);
            if (depth && *depth >= 0.0f && *depth <= 1.0f) {
                candidates.push_back({record.location, *depth});
                break;
            }
        }
    }
    // A click over nothing keeps the previous list and opens no popup.
    if (candidates.empty()) {
        return;
    }
    // The stable sort puts the smallest depth first and keeps capture order among equal depths.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.depth < b.depth; });
    popupCallIndices.clear();
    for (const Candidate &candidate : candidates) {
        // A location is listed once, at the position of its smallest depth.
        if (std::find(popupCallIndices.begin(), popupCallIndices.end(), candidate.location) == popupCallIndices.end()) {
            popupCallIndices.push_back(candidate.location);
        }
    }
    ImGui::OpenPopup(PopupId);
}

// This is a linear search over the latest capture and returns null when no record has that
// location. The pointer stays valid only until the next capture clears calls.
const DebuggerInspector::CallRecord *DebuggerInspector::findCall(const DrawCallLocation &location) const {
    const auto it = std::find_if(calls.begin(), calls.end(),
                                 [&](const CallRecord &record) { return record.location == location; });
    return it == calls.end() ? nullptr : &*it;
}

// This builds, for example, "Framebuffers #0 - Perspective #2 - Call #5". The popup also uses the
// label as the Selectable's ID.
std::string DebuggerInspector::callLabel(const CallRecord &record) {
    const DrawCallLocation &l = record.location;
    return "Framebuffers #" + std::to_string(l.pair) + " - " + projectionName(record.projectionType) + " #" +
           std::to_string(l.projection) + " - Call #" + std::to_string(l.call);
}

bool DebuggerInspector::inspectCallIndicesPopup(DrawPresets &presets) {
    // It is reset on every call, so hoveredCall only ever names an entry hovered during this call.
    hoveredCall.reset();
    // When the popup is not open, whether it was dismissed or never opened, the picked list is
    // dropped.
    if (!ImGui::BeginPopup(PopupId)) {
        popupCallIndices.clear();
    } else {
        for (const DrawCallLocation &location : popupCallIndices) {
            // Entries of a pair or projection this workload lacks stay listed but hidden.
            const CallRecord *record = findCall(location);
            if (record == nullptr) {
                continue;
            }
            const bool clicked = ImGui::Selectable(callLabel(*record).c_str(), false);
            if (ImGui::IsItemHovered()) {
                hoveredCall = location;
            }
            if (clicked) {
                selectedCall = location;
                focusSelectedCall = true;
                // After a click the listing stops and the popup closes. The next call then finds
                // the popup closed and clears the list.
                ImGui::CloseCurrentPopup();
                break;
            }
        }
        ImGui::EndPopup();
    }
    // The tint goes to the workload thread under the presets' lock, and lasts while the
    // entry is hovered.
    std::lock_guard lock(presets.mutex);
    // This is written on every call, even with nothing hovered, which clears any earlier
    // highlight.
    presets.highlightedCall = hoveredCall;
    presets.highlightColor = HighlightColor;
    return focusSelectedCall;
}

void DebuggerInspector::inspect(PresetDrawCallInspector &drawCallInspector) {
    // Resetting the flag here means inspectCallIndicesPopup reports a popup click as a focus
    // request only until this runs.
    focusSelectedCall = false;
    // A selection that matches no record of the latest capture shows the prompt instead.
    const CallRecord *record = selectedCall ? findCall(*selectedCall) : nullptr;
    if (record == nullptr) {
        ImGui::Text("Right-click the game to pick a draw call.");
        return;
    }
    ImGui::Text("%s", callLabel(*record).c_str());
    const DrawCallKey &key = record->key;
    ImGui::Text("Combine: 0x%08X 0x%08X", key.combineH, key.combineL);
    ImGui::Text("Other mode: 0x%08X 0x%08X", key.otherModeH, key.otherModeL);
    ImGui::Text("Geometry mode: 0x%08X", key.geometryMode);
    for (uint64_t hash : key.tmemHashes) {
        if (hash != 0) {
            ImGui::Text("Texture: %016llx", static_cast<unsigned long long>(hash));
        }
    }
    // The request carries the same key shown above.
    if (ImGui::Button("Create preset")) {
        drawCallInspector.requestPresetFromDrawCall(key);
    }
    for (size_t t = 0; t < record->tiles.size(); t++) {
        inspectTile(t, record->tiles[t]);
    }
}

void DebuggerInspector::inspectTile(size_t index, const TileRecord &tile) {
    // A tile with a zero hash gets no row and no dump buttons.
    if (tile.hash == 0) {
        return;
    }
    // The index scopes the button IDs, so each tile's identically labelled Dump buttons stay
    // distinct.
    ImGui::PushID(int(index));
    ImGui::Text("Tile #%zu: %016llx", index, static_cast<unsigned long long>(tile.hash));
    // This local copy is captured by value in the dialog callback, which keeps the results alive
    // for as long as that callback lives.
    std::shared_ptr<FileDialogResults> results = fileDialogResults;
    // slot is a pointer to member that picks which path field the callback fills, so one helper
    // serves both buttons.
    const auto choose = [&](const char *name, const char *extension, std::filesystem::path FileDialogResults::*slot) {
        FileDialog::saveDialog({{name, extension}}, [results, slot, hash = tile.hash](const std::filesystem::path &path) {
            std::lock_guard lock(results->mutex);
            results.get()->*slot = path;
            // The hash records which tile asked, because every tile row reads the same shared
            // results.
            results->dumpHash = hash;
        });
    };
    if (ImGui::Button("Dump PNG")) {
        choose("PNG Files", "png", &FileDialogResults::dumpPngPath);
    }
    ImGui::SameLine();
    if (ImGui::Button("Dump TMEM")) {
        choose("BIN Files", "bin", &FileDialogResults::dumpTmemPath);
    }
    // A request is carried out by the tile it was made for and consumed whether or not
    // a file could be written.
    std::lock_guard lock(results->mutex);
    // Only a row whose hash matches acts. A request for a hash that is not drawn stays pending
    // until a row with that hash appears.
    if (results->dumpHash == tile.hash) {
        if (!results->dumpPngPath.empty()) {
            dumpPng(tile, results->dumpPngPath);
            results->dumpPngPath.clear();
        }
        if (!results->dumpTmemPath.empty()) {
            dumpTmem(tile.hash, results->dumpTmemPath);
            results->dumpTmemPath.clear();
        }
    }
    ImGui::PopID();
}

// This fails without writing when no texture of this hash is kept, because it was evicted or never
// uploaded in a captured workload.
bool DebuggerInspector::dumpPng(const TileRecord &tile, const std::filesystem::path &path) const {
    const auto it = keptTextures.find(tile.hash);
    return it != keptTextures.end() &&
           writeTilePng(path, tile.tile, it->second.width, it->second.height, it->second.tmem);
}

// It writes the kept TMEM bytes as they are. It returns false when the hash is not kept or
// writeRawFile returns false.
bool DebuggerInspector::dumpTmem(uint64_t hash, const std::filesystem::path &path) const {
    const auto it = keptTextures.find(hash);
    return it != keptTextures.end() && writeRawFile(path, it->second.tmem);
}

} // namespace Lumira

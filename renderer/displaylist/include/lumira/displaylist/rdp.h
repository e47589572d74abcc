// The console rasteriser's state as the display lists change it: images, tiles, other
// modes, colour and scissor stacks, and the rectangles that become draw calls. One per
// State, which owns it; runs on the graphics thread only, so it has no lock of its own.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "lumira/tmem/loads.h"
#include "lumira/tmem/ranges.h"
#include "lumira/textures/texture_dump.h"
#include "lumira/tmem/tile.h"
#include "lumira/workload/fixed_rect.h"

namespace Lumira {

class State;
struct DrawCall;
struct GBI;

// Placement of rectangles and scissors set by extended commands; an origin of 2048 or more
// means none.
struct RectAlignment {
    uint16_t leftOrigin = 0x800;
    uint16_t rightOrigin = 0x800;
    int32_t ulxOffset = 0;
    int32_t ulyOffset = 0;
    int32_t lrxOffset = 0;
    int32_t lryOffset = 0;
    int32_t minX = INT_MIN;
    int32_t minY = INT_MIN;
    int32_t maxX = INT_MAX;
    int32_t maxY = INT_MAX;
};

class RDP {
public:
    static constexpr int32_t StackSize = 16;
    static constexpr uint16_t NoOrigin = 0x800;

    using TextureImage = Lumira::TextureImage;

    struct ColorImage {
        uint32_t address = 0;
        uint8_t fmt = 0;
        uint8_t siz = 0;
        uint16_t width = 0;
    };

    using TileDescriptor = Lumira::TileDescriptor;

    struct OtherMode {
        uint32_t low = 0;
        uint32_t high = 0;
    };

    // A raw command cut at the end of a buffer, completed by the next buffer.
    struct PartialCommand {
        uint32_t filled = 0;
        uint32_t missing = 0;
        std::array<uint8_t, 256> buffer{};
    };

    explicit RDP(State *state);

    void setGBI(const GBI *rdpGBI);
    void reset();
    void resetExtended();

    static uint8_t commandLength(uint32_t id);
    uint32_t maskAddress(uint32_t address) const;
    int32_t applyOrigin(int32_t coordinate, uint16_t origin) const;

    uint32_t setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    uint32_t setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t cms, uint8_t maskt, uint8_t masks, uint8_t shiftt, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // Texture-memory loads are recorded into the workload here and copied into tmem, in
    // the order they were recorded, when a draw needs TMEM or the frame's lists end.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void applyPendingLoads();
    // Forgets what was applied and uploaded for the workload just published.
    void startWorkload();
    // Records the draw's selected tiles into the draw data with the hash of what TMEM holds
    // for them now, and the texture of each hash the workload has not seen yet.
    void recordDrawTiles(DrawCall &call);
    // The tile copy of a framebuffer that holds what the tile samples; 0 for none.
    uint64_t framebufferCopyOf(const TileDescriptor &tile, uint16_t height) const;
    // The tiles the next draw samples.
    void selectTiles(uint8_t first, uint8_t count);
    void setOtherMode(uint32_t high, uint32_t low);
    void setCombine(uint64_t combine);
    void setEnvColor(uint32_t color);
    void setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t color);
    void setBlendColor(uint32_t color);
    void setFogColor(uint32_t color);
    void setFillColor(uint32_t color);
    void setPrimDepth(uint16_t z, uint16_t deltaZ);
    void setConvert(int32_t k0, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5);
    void setKeyR(uint32_t center, uint32_t scale, uint32_t width);
    void setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t widthG, uint32_t centerB, uint32_t scaleB);
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorAligned(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry,
                           const RectAlignment &alignment);
    void setRectAlignment(const RectAlignment &alignment) { rectAlignment = alignment; }
    void setScissorAlignment(const RectAlignment &alignment) { scissorAlignment = alignment; }

    void pushCombine();
    void popCombine();
    void pushEnvColor();
    void popEnvColor();
    void pushPrimColor();
    void popPrimColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFogColor();
    void popFogColor();
    void pushFillColor();
    void popFillColor();
    void pushScissor();
    void popScissor();

    // Opens the next framebuffer pair when the colour or depth image changed.
    void checkImageChanges();

    // Rectangles (quarter-pixel coordinates as the commands carry them).
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const RectAlignment &alignment);
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                 int16_t dtdy, bool flip);
    void texRectAligned(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                        int16_t dsdx, int16_t dtdy, bool flip, const RectAlignment &alignment);
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip, const RectAlignment &alignment);
    void growTexcoordBounds(float s, float t);
    // Triangles with screen positions (x, y, z, w per vertex), texture coordinates (s, t)
    // and colours (r, g, b, a), three vertices each, sampling tiles first..first + levels.
    void drawTriangles(uint32_t count, const float *positions, const float *texcoords, const float *colors,
                       uint8_t firstTile, uint8_t levels);

    const FixedRect &scissor() const { return scissorStack[scissorDepth - 1]; }
    uint8_t scissorMode() const { return scissorModeStack[scissorDepth - 1]; }
    uint64_t combine() const { return combineStack[combineDepth - 1]; }
    const std::array<float, 4> &envColor() const { return envColorStack[envDepth - 1]; }
    const std::array<float, 4> &primColor() const { return primColorStack[primDepth - 1]; }
    const std::array<float, 4> &blendColor() const { return blendColorStack[blendDepth - 1]; }
    const std::array<float, 4> &fogColor() const { return fogColorStack[fogDepth - 1]; }
    uint32_t fillColor() const { return fillColorStack[fillDepth - 1]; }

    TMEM tmem{};
    // The record of the last load per TMEM word.
    std::array<LoadOperation, 512> tmemLoads{};
    // TMEM words loaded from framebuffers the renderer drew.
    TMEMRanges tmemRanges;
    TextureImage textureImage;
    std::array<TileDescriptor, 8> tiles{};
    std::array<uint64_t, 8> tileHashes{};
    // Loads of the workload already copied into tmem, and hashes already in its uploads.
    size_t appliedLoads = 0;
    std::unordered_set<uint64_t> uploadedHashes;
    // Writes every texture drawn into its folder while one is set.
    TextureDumper textureDumper;
    ColorImage colorImage;
    bool colorImageChanged = false;
    uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    RectAlignment rectAlignment;
    RectAlignment scissorAlignment;
    uint8_t rectExtendMode = 0;
    uint8_t scissorExtendMode = 0;
    std::array<uint16_t, StackSize> scissorLeftOrigins{};
    std::array<uint16_t, StackSize> scissorRightOrigins{};
    uint32_t extendedFlags = 0;
    const GBI *rdpCommandTable = nullptr;
    std::array<uint8_t, 256> commandLengths{};
    State *state;
    OtherMode otherMode;
    std::array<uint64_t, StackSize> combineStack{};
    std::array<std::array<float, 4>, StackSize> envColorStack{};
    std::array<std::array<float, 4>, StackSize> primColorStack{};
    std::array<std::array<float, 4>, StackSize> primLodStack{};
    std::array<float, 4> primDepthValue{};
    std::array<std::array<float, 4>, StackSize> blendColorStack{};
    std::array<std::array<float, 4>, StackSize> fogColorStack{};
    std::array<uint32_t, StackSize> fillColorStack{};
    std::array<FixedRect, StackSize> scissorStack{};
    std::array<uint8_t, StackSize> scissorModeStack{};
    int32_t combineDepth = 1;
    int32_t envDepth = 1;
    int32_t primDepth = 1;
    int32_t primDepthDepth = 1;
    int32_t blendDepth = 1;
    int32_t fogDepth = 1;
    int32_t fillDepth = 1;
    int32_t scissorDepth = 1;
    std::array<int32_t, 6> convert{};
    std::array<float, 4> keyCenter{};
    std::array<float, 4> keyScale{};
    PartialCommand partialCommand;

private:
    void recordLoad(LoadKind kind, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
};

} // namespace Lumira

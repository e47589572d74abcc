/*
 * Checks that pipelines built for one fixed set of per-draw words draw the same pixels as the
 * general uber pipelines, which read those words at draw time. The fixture builds the uber shader,
 * a 32x32 colour and depth target, a 4x4 texture bound to every texture slot, and one triangle's
 * vertex buffers. draw() uploads a RenderParams, records a draw over a cleared target and reads
 * the pixels back. Each State packs combiner, other-mode and flag words. The tests specialise or
 * compile programs per State and compare their image with the uber image, feeding the specialised
 * draw the next State's words so that it must rely on its own. Further tests cover the generated
 * text's literals, the cache's background build, and tile addressing of a larger stored image.
 */
#include <future>
#include <thread>
#include <tuple>
#include <vector>

#include "lumira/shaders/raster_shader_cache.h"
#include "lumira/shaders/raster_shader_text.h"
#include "spirv_module.h"
#include "vulkan_test_fixture.h"

namespace Lumira {
namespace {

// Target size in pixels; the triangle's vertices and the push-constant scale in draw() are given
// in this range.
constexpr uint32_t Width = 32;
constexpr uint32_t Height = 32;
// Edge of the square texture in texels, so the upload and the expected-pixel formula both cover 16
// texels.
constexpr uint32_t TextureSize = 4;

// One cycle of the colour combiner: (a - b) * c + d on colour and on alpha, by input number.
struct Cycle {
    uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;
};

// The combine words of two cycles, in the console's field layout.
RenderParams combine(const Cycle &c0, const Cycle &c1) {
    RenderParams p;
    // The high word holds c0's a and c inputs at bits 20 and 15 with its alpha A and C at 12 and
    // 9, then c1's a and c at 5 and 0; the fields are or'ed together, so a value wider than its
    // field spills into the next one.
    p.ccH = c0.a << 20 | c0.c << 15 | c0.alphaA << 12 | c0.alphaC << 9 | c1.a << 5 | c1.c;
    // The low word holds both b inputs at 28 and 24, c1's alpha A and C at 21 and 18, then d,
    // alpha B and alpha D of c0 at 15, 12 and 9 and of c1 at 6, 3 and 0.
    p.ccL = c0.b << 28 | c1.b << 24 | c1.alphaA << 21 | c1.alphaC << 18 | c0.d << 15 | c0.alphaB << 12 |
            c0.alphaD << 9 | c1.d << 6 | c1.alphaB << 3 | c1.alphaD;
    return p;
}

// Blender inputs of the first cycle (P, A, M, B) into the other modes' low word.
uint32_t blender(uint32_t p, uint32_t a, uint32_t m, uint32_t b) { return p << 30 | a << 26 | m << 22 | b << 18; }

// Input numbers as combine() places them into the fields; the colour and alpha sides number their
// inputs separately, so zero is 16 on one side and 7 on the other.
constexpr uint32_t Combined = 0, Texel0 = 1, Prim = 3, Shade = 4, Env = 5, ShadeAlpha = 11, Zero = 16;
constexpr uint32_t AlphaZero = 7;
// Goes into omL together with a blender() word, as in the two blending States.
constexpr uint32_t ForceBlend = 1u << 14;
constexpr uint32_t TwoCycle = 1u << 20;
// Sets bits 4 and 5 of omL, the two bits the tests read back as the depth-test and depth-write
// arguments of getPipeline().
constexpr uint32_t DepthTestAndWrite = 3u << 4;
// The two filter choices write 2 or 3 into the same two-bit field at bit 12 of omH.
constexpr uint32_t ThreePointFilter = 2u << 12;
constexpr uint32_t AverageFilter = 3u << 12;

// The draw's one tile, as the State records tile descriptors: the 4x4 texture clamped to
// three texels and wrapped at four along S, mirrored along T, at half its coordinates.
struct TileDescriptorWords {
    uint32_t fmt, siz, stride, address, palette, masks, maskt;
    float shifts, shiftt, uls, ult, lrs, lrt;
    uint32_t cms, cmt, nativeSampler;
};
// Sixteen four-byte fields make 64 bytes with no padding, so the uploaded struct lines up with the
// record bound at RDPTiles.
static_assert(sizeof(TileDescriptorWords) == 64);
const TileDescriptorWords Tile = {0, 2, 64, 0, 0, 4, 4, 0.5f, 0.5f, 0.0f, 0.0f, 12.0f, 12.0f, 2, 1, 0};
// Its GPU record: texture array entry 0, the rest unused by the programs.
const uint32_t GPUTileWords[13] = {};

// ShadeOnly computes (0 - 0) * 0 + shade on both sides, leaving shade; TexelTimesShade computes
// (texel0 - 0) * shade + 0.
const Cycle ShadeOnly = {Zero, Zero, Zero, Shade, AlphaZero, AlphaZero, AlphaZero, Shade};
const Cycle TexelTimesShade = {Texel0, Zero, Shade, AlphaZero, Texel0, AlphaZero, Shade, AlphaZero};
const Cycle PrimEnvByShadeAlpha = {Prim, Env, ShadeAlpha, Env, AlphaZero, AlphaZero, AlphaZero, Prim};
const Cycle CombinedTowardsEnv = {Combined, Env, Prim, Env, Combined, AlphaZero, Prim, AlphaZero};

// A labelled set of per-draw words; the name goes into SCOPED_TRACE so a failure shows which State
// drew differently.
struct State {
    const char *name;
    RenderParams params;
};

// omL and omH are stored as given, so the caller ors blender() words and mode constants into them
// before the call.
State state(const char *name, const Cycle &c0, const Cycle &c1, uint32_t omL, uint32_t omH, uint32_t flags) {
    RenderParams p = combine(c0, c1);
    p.omL = omL;
    p.omH = omH;
    p.flags = flags;
    return {name, p};
}

// Each entry differs from the next one, and the last differs from the first; this matters because
// the specialised draws are fed the next entry's words. Together the entries cover flat and smooth
// shade, texturing, two cycles, blending, alpha compare, depth and filtering.
const State States[] = {
    state("shade, smooth", ShadeOnly, ShadeOnly, 0, 0, RenderFlag::SmoothShade),
    state("shade, flat", ShadeOnly, ShadeOnly, 0, 0, 0),
    state("texel times shade", TexelTimesShade, TexelTimesShade, 0, 0, RenderFlag::SmoothShade),
    state("primitive to environment by shade alpha", PrimEnvByShadeAlpha, PrimEnvByShadeAlpha, 0, 0,
          RenderFlag::SmoothShade),
    state("two cycles", TexelTimesShade, CombinedTowardsEnv, 0, TwoCycle, RenderFlag::SmoothShade),
    state("pixel over memory by its alpha", TexelTimesShade, TexelTimesShade, blender(0, 0, 1, 0) | ForceBlend, 0,
          RenderFlag::SmoothShade),
    state("fog over pixel by shade alpha", PrimEnvByShadeAlpha, PrimEnvByShadeAlpha,
          blender(3, 2, 0, 0) | ForceBlend, 0, RenderFlag::SmoothShade),
    state("alpha compared with the blend colour", TexelTimesShade, TexelTimesShade, 1, 0, RenderFlag::SmoothShade),
    state("depth tested and written", ShadeOnly, ShadeOnly, DepthTestAndWrite, 0, RenderFlag::SmoothShade),
    state("texel, three-point filtered", TexelTimesShade, TexelTimesShade, 0, ThreePointFilter,
          RenderFlag::SmoothShade),
    state("texel, averaged at texel middles", TexelTimesShade, TexelTimesShade, 0, AverageFilter,
          RenderFlag::SmoothShade),
};

// Fixture that owns every GPU object a draw needs; SetUp builds them for each test, and a test may
// rebind a buffer or replace vertex buffers before calling draw().
class SpecialisedRasterTest : public velt::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        cache = std::make_unique<RasterShaderCache>(1, 1);
        // A single-sample setup, waited on, because every comparison needs the uber pipelines
        // finished; the ASSERT ends SetUp if creation did not complete.
        cache->setupUberShader(device.get(), buildMultisampling(1, false), false);
        uber = cache->getUberShader();
        uber->waitForPipelineCreation();
        ASSERT_TRUE(uber->isComplete());

        target = device->createTexture(velt::RenderTextureDesc::Texture2D(
            Width, Height, 1, velt::RenderFormat::R8G8B8A8_UNORM, velt::RenderTextureFlag::RENDER_TARGET));
        // The depth attachment lets the depth-tested State run on the same framebuffer as the
        // others.
        depth = device->createTexture(
            velt::RenderTextureDesc::Texture2D(Width, Height, 1, RasterDepthFormat, velt::RenderTextureFlag::DEPTH_TARGET));
        const velt::RenderTexture *attachments[] = {target.get()};
        velt::RenderFramebufferDesc framebufferDesc;
        framebufferDesc.colorAttachments = attachments;
        framebufferDesc.colorAttachmentsCount = 1;
        framebufferDesc.depthAttachment = depth.get();
        framebuffer = device->createFramebuffer(framebufferDesc);
        ASSERT_NE(framebuffer, nullptr);

        // A texture of distinct texels with varied alpha in every slot.
        std::vector<uint32_t> texels;
        // For i from 0 to 15 each byte stays within 0..255 (i*16 up to 240, 255-i*8 down to 135,
        // i*5+40 up to 115, i*15+20 up to 245), so channels never overlap; i=3 gives bytes 48,
        // 231, 55 and 65. The last test recomputes this formula for its expected pixels.
        for (uint32_t i = 0; i < TextureSize * TextureSize; i++) {
            texels.push_back((i * 16) | (255 - i * 8) << 8 | (i * 5 + 40) << 16 | (i * 15 + 20) << 24);
        }
        texture = device->createTexture(
            velt::RenderTextureDesc::Texture2D(TextureSize, TextureSize, 1, velt::RenderFormat::R8G8B8A8_UNORM));
        textureUpload = uploadBuffer(texels.data(), texels.size() * 4, velt::RenderBufferFlag::NONE);
        // Moves the texture to the copy-destination layout, copies the tightly packed rows (row
        // pitch of TextureSize texels), then moves it to shader-read, the layout the texture set
        // declares below.
        run([&](velt::RenderCommandList &list) {
            const velt::RenderTextureBarrier toCopy = {texture.get(), velt::RenderTextureLayout::COPY_DEST};
            list.barriers(velt::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
            list.copyTextureRegion(velt::RenderTextureCopyLocation::Subresource(texture.get()),
                                   velt::RenderTextureCopyLocation::PlacedFootprint(
                                       textureUpload.get(), velt::RenderFormat::R8G8B8A8_UNORM, TextureSize,
                                       TextureSize, 1, TextureSize));
            const velt::RenderTextureBarrier toRead = {texture.get(), velt::RenderTextureLayout::SHADER_READ};
            list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
        });
        frameSet = uber->createFrameSet();
        textureSet = uber->createTextureSet();
        // Every slot of the texture array holds the same texture, so whichever slot a tile record
        // names samples these texels.
        for (uint32_t slot = 0; slot < uber->textureArraySize; slot++) {
            textureSet->setTexture(slot, texture.get(), velt::RenderTextureLayout::SHADER_READ);
        }
        // Fixed colours and words that every draw in the test reads, bound once next to the tile
        // records.
        const RDPParams rdp = {{0.9f, 0.2f, 0.4f, 0.7f},
                               {0.1f, 0.6f, 0.8f, 0.3f},
                               {0.5f, 0.5f, 0.1f, 0.6f},
                               {0.0f, 0.0f, 0.0f, 0.15f},
                               {0, 0, RDPParams::NoTile, RDPParams::NoTile},
                               {0.0f, 0.0f, 0.0f, 0.0f}};
        rdpParams = uploadBuffer(&rdp, sizeof(rdp), velt::RenderBufferFlag::STORAGE);
        frameSet->setBuffer(uint32_t(RasterFrameBinding::RDPParams), rdpParams.get());
        // The default tile record; the larger-image test binds its own tile at this slot.
        rdpTiles = uploadBuffer(&Tile, sizeof(Tile), velt::RenderBufferFlag::STORAGE);
        frameSet->setBuffer(uint32_t(RasterFrameBinding::RDPTiles), rdpTiles.get());
        gpuTiles = uploadBuffer(GPUTileWords, sizeof(GPUTileWords), velt::RenderBufferFlag::STORAGE);
        frameSet->setBuffer(uint32_t(RasterFrameBinding::GPUTiles), gpuTiles.get());

        // One triangle over most of the target: screen position, texel coordinate, colour.
        const float positions[] = {2, 1, 0.2f, 1, 30, 6, 0.6f, 1, 8, 31, 0.9f, 1};
        const float texcoords[] = {0, 0, 15, 1.5f, 2, 13};
        const float colors[] = {1, 0, 0, 1, 0, 1, 0.5f, 0.2f, 0.2f, 0.3f, 1, 0.6f};
        // Strides of 16, 8 and 16 bytes; draw() takes 48-, 24- and 48-byte views of these buffers,
        // three vertices each.
        vertexBuffers[0] = uploadBuffer(positions, sizeof(positions), velt::RenderBufferFlag::VERTEX);
        vertexBuffers[1] = uploadBuffer(texcoords, sizeof(texcoords), velt::RenderBufferFlag::VERTEX);
        vertexBuffers[2] = uploadBuffer(colors, sizeof(colors), velt::RenderBufferFlag::VERTEX);
    }

    // Releases every object before VulkanTest::TearDown, so none outlives the device it came from;
    // the sets and buffers go before the textures and the cache.
    void TearDown() override {
        for (auto &buffer : vertexBuffers) {
            buffer.reset();
        }
        renderParams.reset();
        rdpParams.reset();
        rdpTiles.reset();
        gpuTiles.reset();
        textureSet.reset();
        frameSet.reset();
        textureUpload.reset();
        texture.reset();
        framebuffer.reset();
        depth.reset();
        target.reset();
        cache.reset();
        VulkanTest::TearDown();
    }

    // Pixels of the triangle drawn with the pipeline over a cleared target; params fill the
    // per-draw words that the uber pipelines read.
    std::vector<uint32_t> draw(const velt::RenderPipeline *pipeline, const RenderParams &params) {
        // Each call uploads a fresh buffer in place of the last one and rebinds it, so the
        // pipeline reads the words passed to this call.
        renderParams = uploadBuffer(&params, sizeof(params), velt::RenderBufferFlag::STORAGE);
        frameSet->setBuffer(uint32_t(RasterFrameBinding::RenderParams), renderParams.get());
        run([&](velt::RenderCommandList &list) {
            const velt::RenderTextureBarrier barriers[] = {
                {target.get(), velt::RenderTextureLayout::COLOR_WRITE},
                {depth.get(), velt::RenderTextureLayout::DEPTH_WRITE}};
            // Both attachments are made writable and then cleared before every draw, so no colour
            // or depth carries over from an earlier draw.
            list.barriers(velt::RenderBarrierStage::GRAPHICS, nullptr, 0, barriers, 2);
            list.setFramebuffer(framebuffer.get());
            list.clearColor(0, {0.25f, 0.5f, 0.75f, 1.0f});
            list.clearDepthStencil(true, false, 0.5f, 0);
            list.setPipeline(pipeline);
            list.setGraphicsPipelineLayout(uber->pipelineLayout.get());
            list.setGraphicsDescriptorSet(frameSet.get(), 0);
            list.setGraphicsDescriptorSet(textureSet.get(), 1);
            const velt::RenderVertexBufferView views[] = {{vertexBuffers[0]->at(0), 48},
                                                          {vertexBuffers[1]->at(0), 24},
                                                          {vertexBuffers[2]->at(0), 48}};
            list.setVertexBuffers(0, views, 3, RasterInputLayout::slots);
            // A scale of 2/Width and an offset of -1 take pixel x=0 to -1 and x=32 to 1 under
            // x*scale+offset; x=30 gives 0.875.
            const RasterParams push = {0, {0, 0, 0}, {2.0f / Width, 2.0f / Height}, {-1.0f, -1.0f}};
            list.setGraphicsPushConstants(0, &push);
            const velt::RenderViewport viewport = {0.0f, 0.0f, float(Width), float(Height), 0.0f, 1.0f};
            const velt::RenderRect scissor = {0, 0, int32_t(Width), int32_t(Height)};
            list.setViewports(&viewport, 1);
            list.setScissors(&scissor, 1);
            list.drawInstanced(3, 1, 0, 0);
        });
        // One RGBA8 word per pixel, in row order, Width*Height words in all.
        return readTexture(*target, Width, Height);
    }

    std::unique_ptr<RasterShaderCache> cache;
    RasterShaderUber *uber = nullptr;
    std::unique_ptr<velt::RenderTexture> target;
    std::unique_ptr<velt::RenderTexture> depth;
    std::unique_ptr<velt::RenderFramebuffer> framebuffer;
    std::unique_ptr<velt::RenderTexture> texture;
    std::unique_ptr<velt::RenderBuffer> textureUpload;
    std::unique_ptr<velt::RenderDescriptorSet> frameSet;
    std::unique_ptr<velt::RenderDescriptorSet> textureSet;
    std::unique_ptr<velt::RenderBuffer> rdpParams;
    std::unique_ptr<velt::RenderBuffer> rdpTiles;
    std::unique_ptr<velt::RenderBuffer> gpuTiles;
    std::unique_ptr<velt::RenderBuffer> renderParams;
    std::unique_ptr<velt::RenderBuffer> vertexBuffers[3];
};

// For each State the specialiser's two modules must validate, and its pipeline must match the uber
// pipeline on every pixel.
TEST_F(SpecialisedRasterTest, SpecialisedPipelinesDrawTheUberShadersPixels) {
    RasterSpecialisers specialisers;
    ASSERT_TRUE(specialisers.parse());
    for (size_t i = 0; i < std::size(States); i++) {
        const State &s = States[i];
        SCOPED_TRACE(s.name);
        const RenderParams &p = s.params;
        const RasterPipelineDesc desc = specializedPipelineDesc(p, *uber);
        std::vector<uint32_t> vertexWords;
        std::vector<uint32_t> pixelWords;
        ASSERT_TRUE(specialisers.specialise(desc, vertexWords, pixelWords));
        EXPECT_EQ(test::validationError(vertexWords), "");
        EXPECT_EQ(test::validationError(pixelWords), "");

        // Bits 4 and 5 of omL pick the uber variant; of the States, only "depth tested and
        // written" sets them.
        const bool depthTest = ((p.omL >> 4) & 1) != 0;
        const bool depthWrite = ((p.omL >> 5) & 1) != 0;
        const std::vector<uint32_t> byUber = draw(uber->getPipeline(depthTest, depthWrite, false), p);
        const std::unique_ptr<velt::RenderPipeline> specialised = specialisers.createPipeline(desc);
        ASSERT_NE(specialised, nullptr);
        // Other words in the per-draw buffer: the specialised pipeline must use its own.
        const std::vector<uint32_t> bySpecialised = draw(specialised.get(), States[(i + 1) % std::size(States)].params);

        const uint32_t clear = byUber[0]; // a corner the triangle leaves
        uint32_t drawn = 0;
        uint32_t differing = 0;
        for (uint32_t pixel = 0; pixel < Width * Height; pixel++) {
            drawn += byUber[pixel] != clear;
            differing += bySpecialised[pixel] != byUber[pixel];
        }
        // Requiring more than 100 covered pixels keeps the zero-difference check from passing on
        // two blank images.
        EXPECT_GT(drawn, 100u);
        EXPECT_EQ(differing, 0u);
    }
}

TEST_F(SpecialisedRasterTest, GeneratedTextCompilesForEveryStateAndDrawsTheUberShadersPixels) {
    // Compiled on the threads the cache would use, all at once.
    const ShaderCompiler compiler(rasterShaderSources());
    std::vector<std::future<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>> modules;
    for (const State &s : States) {
        // Each task captures its State and the shared compiler by reference; both outlive the
        // futures, and every future is consumed in the loop below.
        modules.push_back(std::async(std::launch::async, [&compiler, &s] {
            const RasterShaderText text = generateRasterShaderText(s.params);
            return std::make_pair(compiler.compile(text.vertex, ShaderStage::Vertex),
                                  compiler.compile(text.pixel, ShaderStage::Pixel));
        }));
    }
    for (size_t i = 0; i < std::size(States); i++) {
        const State &s = States[i];
        SCOPED_TRACE(s.name);
        std::vector<uint32_t> vertexWords;
        std::vector<uint32_t> pixelWords;
        // get() rethrows a compile failure from the worker thread, which ASSERT_NO_THROW turns
        // into a failed test.
        ASSERT_NO_THROW(std::tie(vertexWords, pixelWords) = modules[i].get());
        EXPECT_EQ(test::validationError(vertexWords), "");
        EXPECT_EQ(test::validationError(pixelWords), "");

        auto vertexShader = shader(vertexWords);
        auto pixelShader = shader(pixelWords);
        RasterPipelineDesc desc = specializedPipelineDesc(s.params, *uber);
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        // The generated programs get only the texture-array-size constant, set to the uber
        // shader's value so that both index the same set layout.
        desc.specConstants = {{uint32_t(RasterConstant::TextureArraySize), uber->textureArraySize}};
        const std::unique_ptr<velt::RenderPipeline> generated = createRasterPipeline(desc);
        ASSERT_NE(generated, nullptr);
        const bool depthTest = ((s.params.omL >> 4) & 1) != 0;
        const bool depthWrite = ((s.params.omL >> 5) & 1) != 0;
        // As above, the generated pipeline reads the next State's per-draw words.
        EXPECT_EQ(draw(generated.get(), States[(i + 1) % std::size(States)].params),
                  draw(uber->getPipeline(depthTest, depthWrite, false), s.params));
    }
}

TEST(RasterShaderText, WritesEveryWordAsAnUnsignedDecimal) {
    // An empty description prints all five words as 0U, in the order omL, omH, ccL, ccH, flags.
    EXPECT_EQ(shaderDescriptionText({}), "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0U;");
    // Description positions map to ccL, ccH, omL, omH, flags: words[2] = 0xFFFFFFFF prints as omL
    // 4294967295, and words[0] = 1 prints as ccL.
    const ShaderDescription words = {1, 2, 0xFFFFFFFFu, 0x80000000u, 0x20000008u};
    EXPECT_EQ(shaderDescriptionText(words), "RenderParams rp;rp.omL = 4294967295U;rp.omH = 2147483648U;rp.ccL = 1U;"
                                            "rp.ccH = 2U;rp.flags = 536870920U;");
    const RasterShaderText text = generateRasterShaderText(words);
    for (const std::string *program : {&text.vertex, &text.pixel}) {
        // rfind at position 0 checks that the program starts with the version line, and the search
        // from position 1 checks that no second one follows.
        EXPECT_EQ(program->rfind("#version 450\n", 0), 0u);
        EXPECT_NE(program->find("RenderParams getRenderParams() {" + shaderDescriptionText(words) + "; return rp; }"),
                  std::string::npos);
        EXPECT_EQ(program->find("#version", 1), std::string::npos);
    }
    // Words with every bit set compile: no literal is read as a signed number.
    const ShaderCompiler compiler(rasterShaderSources());
    const ShaderDescription allOnes = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_NO_THROW(compiler.compile(generateRasterShaderText(allOnes).pixel, ShaderStage::Pixel));
}

TEST_F(SpecialisedRasterTest, TheCacheSwapsInTheSpecialisedPipelineOnceBuilt) {
    const RenderParams &p = States[2].params;
    // Nothing is built before the first submit; two submits of the same words must still leave
    // exactly one specialised shader.
    EXPECT_EQ(cache->getSpecialized(p), nullptr);
    cache->submit(p);
    cache->submit(p);
    const RasterShader *built = nullptr;
    // Spins until the background build appears; a build that never finishes hangs here rather than
    // failing.
    while ((built = cache->getSpecialized(p)) == nullptr) {
        std::this_thread::yield();
    }
    ASSERT_NE(built->pipeline, nullptr);
    EXPECT_EQ(cache->specializedShaderCount(), 1u);
    // State 2 has omL of 0, so the uber variant without depth test or write is the one that
    // matches.
    EXPECT_EQ(draw(built->pipeline.get(), States[0].params), draw(uber->getPipeline(false, false, false), p));
}

// A replacement image is larger than the tile it stands for: addressing stays in the tile's
// texels and each addressed texel samples its own block of the stored image, mirrored blocks
// reversed. The 4x4 texture stands for a 2x2 tile wrapping at 2, mirrored along S, drawn at
// eight pixels per tile texel, point sampled.
TEST_F(SpecialisedRasterTest, ALargerStoredImageKeepsItsDetailUnderTheTilesAddressing) {
    const TileDescriptorWords tile = {0, 2, 64, 0, 0, 2, 2, 1.0f, 1.0f, 0.0f, 0.0f, 4.0f, 4.0f, 1, 0, 0};
    const auto tileBuffer = uploadBuffer(&tile, sizeof(tile), velt::RenderBufferFlag::STORAGE);
    // Binds this test's tile only at RDPTiles; tileBuffer lives until the end of the test, past
    // the draw.
    frameSet->setBuffer(uint32_t(RasterFrameBinding::RDPTiles), tileBuffer.get());
    // One triangle over the whole target, texture coordinates one texel per eight pixels.
    const float positions[] = {0, 0, 0.5f, 1, 64, 0, 0.5f, 1, 0, 64, 0.5f, 1};
    const float texcoords[] = {0, 0, 8, 0, 0, 8};
    vertexBuffers[0] = uploadBuffer(positions, sizeof(positions), velt::RenderBufferFlag::VERTEX);
    vertexBuffers[1] = uploadBuffer(texcoords, sizeof(texcoords), velt::RenderBufferFlag::VERTEX);
    const Cycle texelOnly = {Zero, Zero, Zero, Texel0, AlphaZero, AlphaZero, AlphaZero, Texel0};
    const RenderParams params = state("texel", texelOnly, texelOnly, 0, 0, 0).params;
    const std::vector<uint32_t> picture = draw(uber->getPipeline(false, false, false), params);
    ASSERT_EQ(picture.size(), size_t(Width) * Height);

    // Stored texel j lies in tile texel j / 2 at j % 2; the tile texel is wrapped (and along S
    // mirrored) at 2, and the position inside it kept, or reversed when mirrored.
    const auto stored = [](uint32_t pixel, bool mirror) {
        // pixel/4 picks stored texel j, two per tile texel. Pixel 13 gives j=3, tile texel 1,
        // inside 1, unmirrored, stored 3. Along S, pixel 20 gives j=5 and tile texel 2, whose bit
        // 2 mirrors it, so the result is (~2&1)*2 + (1-1) = 2.
        const uint32_t j = pixel / 4;
        const uint32_t texel = j / 2, inside = j % 2;
        const bool mirrored = mirror && (texel & 2) != 0;
        return (mirrored ? ~texel & 1 : texel & 1) * 2 + (mirrored ? 1 - inside : inside);
    };
    uint32_t mismatches = 0;
    for (uint32_t y = 0; y < Height; y++) {
        for (uint32_t x = 0; x < Width; x++) {
            // T uses the unmirrored rule and S the mirrored one; the index then rebuilds the texel
            // word exactly as SetUp wrote it.
            const uint32_t i = stored(y, false) * TextureSize + stored(x, true);
            const uint32_t want = (i * 16) | (255 - i * 8) << 8 | (i * 5 + 40) << 16 | (i * 15 + 20) << 24;
            // Every mismatch is counted, but only the first four are reported.
            if (picture[y * Width + x] != want && mismatches++ < 4) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") got " << std::hex << picture[y * Width + x]
                              << " want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
} // namespace Lumira

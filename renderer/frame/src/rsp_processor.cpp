/*
 * Records compute passes that turn a workload's vertex data into output buffers before drawing.
 * bind hands out the output range for the new vertices and points descriptor sets at the source
 * and output buffers. record then dispatches over that range, with barriers around each pass.
 * RSPProcessor fills screen position, texcoord and color streams and may then patch screen
 * positions in a second pass; RSPWorldProcessor fills world position, normal and velocity streams.
 * bind must come before record, which uses the constants bind stored.
 */
#include "lumira/frame/rsp_processor.h"

namespace Lumira {

namespace {

template <typename Binding>
void setBuffer(velt::RenderDescriptorSet &set, Binding binding, GrowableBuffer &source) {
    // Binding values start one above their descriptor slot: value 1 maps to slot 0.
    set.setBuffer(uint32_t(binding) - 1, source.buffer.get());
}

// Hands out the workload's vertices not yet handed out in each of three streams; the
// push constants of a pass over them.
RSPProcessCB takeVertices(OutputBuffers &outputs, std::initializer_list<OutputBuffer> streams, uint32_t vertexCount,
                          float prevFrameWeight, float curFrameWeight) {
    RSPProcessCB constants{};
    for (const OutputBuffer stream : streams) {
        GrowableBuffer &output = outputs[stream];
        const uint32_t stride = OutputBuffers::strideOf(stream);
        // The first vertex not yet written in this stream comes from its used bytes; for example,
        // 100 vertices used and vertexCount 150 give start 100 and count 50, and used then covers
        // 150.
        constants.vertexStart = uint32_t(output.used / stride);
        // vertexCount is the workload's running total, so with nothing new, or a stream already
        // past it, the count is 0 and record skips the pass.
        constants.vertexCount = vertexCount > constants.vertexStart ? vertexCount - constants.vertexStart : 0;
        output.used += uint64_t(constants.vertexCount) * stride;
    }
    // The returned start and count come from the last stream, which assumes the three streams have
    // stayed in step.
    constants.prevFrameWeight = prevFrameWeight;
    constants.curFrameWeight = curFrameWeight;
    return constants;
}

void barrier(velt::RenderCommandList &list, velt::RenderBarrierStages stage, velt::RenderBufferAccessBits access,
             OutputBuffers &outputs, std::initializer_list<OutputBuffer> which) {
    // There is room for three barriers, so which must name at most three outputs.
    velt::RenderBufferBarrier barriers[3];
    uint32_t count = 0;
    for (const OutputBuffer output : which) {
        barriers[count++] = {outputs[output].buffer.get(), access};
    }
    list.barriers(stage, barriers, count, nullptr, 0);
}

} // namespace

RSPProcessor::RSPProcessor(velt::RenderDevice *device, const ShaderLibrary &library)
    : processSet(library.rspProcess.createSet(device)), modifySet(library.rspModify.createSet(device)) {}

void RSPProcessor::bind(const DrawData &data, DrawDataBuffers &buffers, OutputBuffers &outputs,
                        float prevFrameWeight, float curFrameWeight) {
    // The output ranges are claimed before binding, so repeated bind calls add after earlier
    // vertices rather than overwrite them.
    process = takeVertices(outputs, {OutputBuffer::ScreenPos, OutputBuffer::Texcoords, OutputBuffer::Colors},
                           data.vertexCount(), prevFrameWeight, curFrameWeight);

    using P = RSPProcessBinding;
    using B = DrawDataBuffer;
    velt::RenderDescriptorSet &set = *processSet;
    setBuffer(set, P::SrcPos, buffers[B::PosVector]);
    setBuffer(set, P::SrcVel, buffers[B::VelVector]);
    setBuffer(set, P::SrcTc, buffers[B::TcVector]);
    setBuffer(set, P::SrcTcVel, buffers[B::TcVelVector]);
    // Colors and normals come from the same NormColVector buffer under two bindings.
    setBuffer(set, P::SrcCol, buffers[B::NormColVector]);
    setBuffer(set, P::SrcNorm, buffers[B::NormColVector]);
    setBuffer(set, P::SrcViewProjIndices, buffers[B::ViewProjIndices]);
    setBuffer(set, P::SrcWorldIndices, buffers[B::WorldIndices]);
    setBuffer(set, P::SrcFogIndices, buffers[B::FogIndices]);
    setBuffer(set, P::SrcLightIndices, buffers[B::LightIndices]);
    setBuffer(set, P::SrcLightCounts, buffers[B::LightCounts]);
    setBuffer(set, P::SrcLookAtIndices, buffers[B::LookAtIndices]);
    setBuffer(set, P::RSPViewportVector, buffers[B::ViewportVector]);
    setBuffer(set, P::RSPFogVector, buffers[B::FogVector]);
    setBuffer(set, P::RSPLightVector, buffers[B::LightVector]);
    setBuffer(set, P::RSPLookAtVector, buffers[B::LookAtVector]);
    setBuffer(set, P::ViewProjTransforms, buffers[B::ViewProjTransforms]);
    setBuffer(set, P::WorldTransforms, buffers[B::WorldTransforms]);
    setBuffer(set, P::DstPos, outputs[OutputBuffer::ScreenPos]);
    setBuffer(set, P::DstTc, outputs[OutputBuffer::Texcoords]);
    setBuffer(set, P::DstCol, outputs[OutputBuffer::Colors]);

    // Zero modify entries skip the screen-position patch pass.
    modify.modifyCount = uint32_t(data.modifyPosUints.size());
    setBuffer(*modifySet, RSPModifyBinding::SrcModifyPos, buffers[B::ModifyPosUints]);
    setBuffer(*modifySet, RSPModifyBinding::ScreenPos, outputs[OutputBuffer::ScreenPos]);
}

void RSPProcessor::record(velt::RenderCommandList &list, const ShaderLibrary &library, OutputBuffers &outputs) {
    using O = OutputBuffer;
    if (process.vertexCount != 0) {
        // The output streams are made writable to compute before the dispatch and readable to
        // graphics after it.
        barrier(list, velt::RenderBarrierStage::COMPUTE, velt::RenderBufferAccess::WRITE, outputs,
                {O::ScreenPos, O::Texcoords, O::Colors});
        list.setPipeline(library.rspProcess.pipeline.get());
        list.setComputePipelineLayout(library.rspProcess.layout.get());
        list.setComputePushConstants(0, &process);
        list.setComputeDescriptorSet(processSet.get(), 0);
        list.dispatch(vertexGroupCount(process.vertexCount), 1, 1);
        barrier(list, velt::RenderBarrierStage::GRAPHICS, velt::RenderBufferAccess::READ, outputs,
                {O::ScreenPos, O::Texcoords, O::Colors});
    }
    // This runs after the main pass, so its write barrier orders it after that pass's read barrier
    // on ScreenPos, and it patches the positions just written.
    if (modify.modifyCount != 0) {
        barrier(list, velt::RenderBarrierStage::COMPUTE, velt::RenderBufferAccess::WRITE, outputs, {O::ScreenPos});
        list.setPipeline(library.rspModify.pipeline.get());
        list.setComputePipelineLayout(library.rspModify.layout.get());
        list.setComputePushConstants(0, &modify);
        list.setComputeDescriptorSet(modifySet.get(), 0);
        // A single group is dispatched whatever modifyCount is.
        list.dispatch(1, 1, 1);
        barrier(list, velt::RenderBarrierStage::GRAPHICS, velt::RenderBufferAccess::READ, outputs, {O::ScreenPos});
    }
}

RSPWorldProcessor::RSPWorldProcessor(velt::RenderDevice *device, const ShaderLibrary &library)
    : set(library.rspWorld.createSet(device)) {}

void RSPWorldProcessor::bind(const DrawData &data, DrawDataBuffers &buffers, OutputBuffers &outputs,
                             float prevFrameWeight, float curFrameWeight) {
    world = takeVertices(outputs, {OutputBuffer::WorldPos, OutputBuffer::WorldNorm, OutputBuffer::WorldVel},
                         data.vertexCount(), prevFrameWeight, curFrameWeight);

    using W = RSPWorldBinding;
    using B = DrawDataBuffer;
    setBuffer(*set, W::SrcPos, buffers[B::PosVector]);
    setBuffer(*set, W::SrcVel, buffers[B::VelVector]);
    setBuffer(*set, W::SrcNorm, buffers[B::NormColVector]);
    setBuffer(*set, W::SrcIndices, buffers[B::WorldIndices]);
    setBuffer(*set, W::WorldMats, buffers[B::WorldTransforms]);
    setBuffer(*set, W::InvTWorldMats, buffers[B::InvTWorldTransforms]);
    setBuffer(*set, W::PrevWorldMats, buffers[B::PrevWorldTransforms]);
    setBuffer(*set, W::DstPos, outputs[OutputBuffer::WorldPos]);
    setBuffer(*set, W::DstNorm, outputs[OutputBuffer::WorldNorm]);
    setBuffer(*set, W::DstVel, outputs[OutputBuffer::WorldVel]);
}

void RSPWorldProcessor::record(velt::RenderCommandList &list, const ShaderLibrary &library, OutputBuffers &outputs) {
    // No new vertices means no pass and no barriers.
    if (world.vertexCount == 0) {
        return;
    }
    using O = OutputBuffer;
    barrier(list, velt::RenderBarrierStage::COMPUTE, velt::RenderBufferAccess::WRITE, outputs,
            {O::WorldPos, O::WorldNorm, O::WorldVel});
    list.setPipeline(library.rspWorld.pipeline.get());
    list.setComputePipelineLayout(library.rspWorld.layout.get());
    list.setComputePushConstants(0, &world);
    list.setComputeDescriptorSet(set.get(), 0);
    list.dispatch(vertexGroupCount(world.vertexCount), 1, 1);
    // Unlike the screen-space pass, the outputs are released for compute reads, not graphics.
    barrier(list, velt::RenderBarrierStage::COMPUTE, velt::RenderBufferAccess::READ, outputs,
            {O::WorldPos, O::WorldNorm, O::WorldVel});
}

} // namespace Lumira

/*
 * Keeps the host's callback tables. preinit copies the RSP, audio, input, event and thread tables
 * into file-local variables, and hands the renderer table and the error callback to their own
 * setters. Each accessor returns a reference to its copy, so readers see whatever preinit stored
 * last.
 */
#include "sorvane/callbacks.hpp"

namespace sorvane {

namespace {
// Stored once by the pre-initialisation, before any reader exists.
RspCallbacks rsp;
AudioCallbacks audio;
InputCallbacks input;
EventCallbacks events;
ThreadCallbacks threads;
} // namespace

void preinit(const RspCallbacks& rsp_set, const renderer::RendererCallbacks& renderer_set,
             const AudioCallbacks& audio_set, const InputCallbacks& input_set, const WindowCallbacks&,
             const EventCallbacks& events_set, const ErrorCallbacks& error_set, const ThreadCallbacks& threads_set) {
    rsp = rsp_set;
    renderer::set_callbacks(renderer_set);
    audio = audio_set;
    input = input_set;
    events = events_set;
    set_show_error_callback(error_set.show_error);
    threads = threads_set;
}

const RspCallbacks& rsp_callbacks() {
    return rsp;
}

const AudioCallbacks& audio_callbacks() {
    return audio;
}

const InputCallbacks& input_callbacks() {
    return input;
}

const EventCallbacks& events_callbacks() {
    return events;
}

const ThreadCallbacks& threads_callbacks() {
    return threads;
}

} // namespace sorvane

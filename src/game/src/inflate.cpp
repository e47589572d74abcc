#include "tivra/game_entry.hpp"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace {

// Window bits 15 plus 32: a zlib or a gzip header is recognised on its own.
constexpr int window_bits_any_header = 15 + 32;
constexpr const char* truncated_stream = "compressed stream is truncated";

class InflateStream {
public:
    InflateStream() {
        if (inflateInit2(&stream_, window_bits_any_header) != Z_OK) {
            throw std::runtime_error("inflate init failed");
        }
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
};

} // namespace

namespace tivra {

// The output grows by twice the input size per pass until zlib leaves room unused.
void inflate_to_string(std::size_t limit, std::string& out, const uint8_t* data, std::size_t size) {
    InflateStream stream;
    // zlib counts in 32 bits: a pass's room must fit that count too.
    if (size > limit || 2 * size > limit || 2 * size > std::numeric_limits<uInt>::max()) {
        throw std::runtime_error("size may use more memory than intended when decompressing");
    }
    // No input is no stream; with no room to grow the passes would never end.
    if (size == 0) {
        throw std::runtime_error(truncated_stream);
    }
    stream->next_in = const_cast<Bytef*>(data);
    stream->avail_in = static_cast<uInt>(size);
    const std::size_t step = 2 * size;
    std::size_t total = 0;
    bool ended = false;
    for (;;) {
        if (total + step > limit) {
            throw std::runtime_error("size of output string will use more memory then intended when decompressing");
        }
        out.resize(total + step);
        stream->next_out = reinterpret_cast<Bytef*>(out.data() + total);
        stream->avail_out = static_cast<uInt>(step);
        const int result = inflate(stream.get(), Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            throw std::runtime_error(stream->msg != nullptr ? stream->msg : "");
        }
        ended = ended || result == Z_STREAM_END;
        total += step - stream->avail_out;
        if (stream->avail_out != 0) {
            break;
        }
    }
    // Input used up before the stream's end: partial output is no result.
    if (!ended) {
        throw std::runtime_error(truncated_stream);
    }
    out.resize(total);
}

} // namespace tivra

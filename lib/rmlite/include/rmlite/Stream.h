#pragma once
#include "Types.h"

namespace Rml {

// A block of text with the address it came from (used for messages and relative paths).
class StreamMemory {
public:
    StreamMemory() = default;
    StreamMemory(const byte* buffer, size_t size) : data_(reinterpret_cast<const char*>(buffer), size) {}
    explicit StreamMemory(String text) : data_(std::move(text)) {}

    void SetSourceURL(const String& url) { source_url_ = url; }
    const String& GetSourceURL() const { return source_url_; }
    const String& GetText() const { return data_; }
    size_t Length() const { return data_.size(); }

private:
    String data_;
    String source_url_;
};

} // namespace Rml

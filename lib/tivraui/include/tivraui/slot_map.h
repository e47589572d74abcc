// Paged slot map: items addressed by 32-bit keys of slot index and version, with stable addresses.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace tivraui {

// Key layout: bits 0-11 slot, 12-19 page, 20-29 version. Pages of 4096 items never move, so a pointer
// to a live item stays valid until the item is erased. A freed slot is reused only once more than 64
// freed keys wait, oldest first, so a stale key keeps failing for a while even at the same slot.
template <typename T>
class SlotMap {
public:
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kMaxPages = 256;
    static constexpr uint32_t kIndexMask = 0xFFFFF;
    static constexpr uint32_t kVersionShift = 20;
    static constexpr uint32_t kVersionMask = 0x3FF;
    static constexpr size_t kReuseThreshold = 64;

    // Stores the item and returns its key; nullopt when every page is full.
    std::optional<uint32_t> insert(T item)
    {
        if (free_keys_.size() > kReuseThreshold) {
            const uint32_t key = free_keys_.front();
            free_keys_.pop_front();
            Page& page = *pages_[page_of(key)];
            const uint32_t slot = key & (kPageSize - 1);
            page.meta[slot].free = 0;
            page.items[slot].emplace(std::move(item));
            ++live_;
            return key;
        }
        if (pages_.empty() || pages_.back()->count == kPageSize) {
            if (pages_.size() == kMaxPages)
                return std::nullopt;
            pages_.push_back(std::make_unique<Page>());
        }
        Page& page = *pages_.back();
        const uint32_t index = uint32_t(pages_.size() - 1) * kPageSize + page.count;
        page.meta[page.count] = {1, 0};
        page.items[page.count].emplace(std::move(item));
        ++page.count;
        highest_ = std::max(highest_, index);
        ++live_;
        return index | (1u << kVersionShift);
    }

    // The item of a live key, or null. Freed slots never resolve, even for a key carrying their new version.
    T* find(uint32_t key)
    {
        Slot slot = locate(key);
        return slot.page && !slot.page->meta[slot.index].free ? &*slot.page->items[slot.index] : nullptr;
    }

    // The item stored at the key's slot whatever its version; null for a slot never handed out or freed.
    T* at_slot(uint32_t key)
    {
        const uint32_t index = key & kIndexMask;
        if (index > highest_ || page_of(key) >= pages_.size())
            return nullptr;
        Page& page = *pages_[page_of(key)];
        const uint32_t slot = index & (kPageSize - 1);
        return slot < page.count && !page.meta[slot].free ? &*page.items[slot] : nullptr;
    }

    // Removes the item of a live key and hands it back.
    std::optional<T> erase(uint32_t key)
    {
        Slot slot = locate(key);
        if (!slot.page)
            return std::nullopt;
        auto& meta = slot.page->meta[slot.index];
        if (meta.free || meta.version == 0)
            return std::nullopt;
        std::optional<T> item = std::move(slot.page->items[slot.index]);
        ++meta.version;
        meta.free = 1;
        slot.page->items[slot.index].reset();
        --live_;
        // A slot whose version no longer fits the key is retired rather than reused.
        if (meta.version <= kVersionMask)
            free_keys_.push_back((key & kIndexMask) | (uint32_t(meta.version) << kVersionShift));
        return item;
    }

    // Calls fn(key, item) for every live item in slot order.
    template <typename Fn>
    void for_each(Fn&& fn)
    {
        for (uint32_t p = 0; p < pages_.size(); ++p) {
            Page& page = *pages_[p];
            for (uint32_t s = 0; s < page.count; ++s)
                if (!page.meta[s].free)
                    fn((p * kPageSize + s) | (uint32_t(page.meta[s].version) << kVersionShift), *page.items[s]);
        }
    }

    size_t size() const { return live_; }

    void clear()
    {
        pages_.clear();
        free_keys_.clear();
        highest_ = 0;
        live_ = 0;
    }

private:
    struct Meta {
        uint16_t version = 0;
        uint8_t free = 1;
    };
    struct Page {
        std::optional<T> items[kPageSize];
        Meta meta[kPageSize];
        uint32_t count = 0;
    };
    struct Slot {
        Page* page = nullptr;
        uint32_t index = 0;
    };

    static uint32_t page_of(uint32_t key) { return (key >> 12) & 0xFF; }

    Slot locate(uint32_t key)
    {
        const uint32_t index = key & kIndexMask;
        if (index > highest_ || page_of(key) >= pages_.size())
            return {};
        Page& page = *pages_[page_of(key)];
        const uint32_t slot = index & (kPageSize - 1);
        if (slot >= page.count || page.meta[slot].version != ((key >> kVersionShift) & kVersionMask))
            return {};
        return {&page, slot};
    }

    std::vector<std::unique_ptr<Page>> pages_;
    std::deque<uint32_t> free_keys_;
    uint32_t highest_ = 0;
    size_t live_ = 0;
};

} // namespace tivraui

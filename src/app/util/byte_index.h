#pragma once
// A map from byte strings (paths, ids as SQLite or the file system hand them over) to small
// integers, for tables of 100k keys built once and looked up from borrowed bytes. Keys are
// copied into one arena and found by open addressing, so neither building nor looking up
// allocates per key, and a lookup needs no string of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/large_table_allocator.h"

namespace quillon {

class ByteIndex {
public:
    static constexpr uint32_t npos = UINT32_MAX;

    // Room for n keys of keyBytes bytes in all without growing.
    void reserve(size_t n, size_t keyBytes = 0)
    {
        arena_.reserve(keyBytes);
        size_t want = 16;
        while (want < n + n / 2 + 1) // at most two thirds full
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }

    // key → value; a key already present takes the new value. Answers where the key's bytes
    // lie in the arena, for keyAt().
    uint32_t insert(std::string_view key, uint32_t value)
    {
        if ((count_ + 1) * 3 > slots_.size() * 2)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const size_t h = hashOf(key);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot &s = slots_[i];
            if (s.value == npos) {
                s = Slot{uint32_t(arena_.size()), uint32_t(key.size()), value, uint32_t(h)};
                arena_.append(key);
                ++count_;
                return s.offset;
            }
            if (s.hash == uint32_t(h) && keyOf(s) == key) {
                s.value = value;
                return s.offset;
            }
        }
    }

    // The value of key, or npos.
    uint32_t find(std::string_view key) const
    {
        if (slots_.empty())
            return npos;
        const size_t h = hashOf(key);
        const size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot &s = slots_[i];
            if (s.value == npos)
                return npos;
            if (s.hash == uint32_t(h) && keyOf(s) == key)
                return s.value;
        }
    }

    bool contains(std::string_view key) const { return find(key) != npos; }
    // A stored key by the offset insert() answered and its length.
    std::string_view keyAt(uint32_t offset, uint32_t length) const { return {arena_.data() + offset, length}; }
    size_t size() const { return count_; }

private:
    struct Slot {
        uint32_t offset = 0; // of the key in arena_
        uint32_t length = 0;
        uint32_t value = npos; // npos: empty slot
        uint32_t hash = 0;     // low bits of the key's hash, compared before the bytes
    };

    static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
    std::string_view keyOf(const Slot &s) const { return std::string_view(arena_.data() + s.offset, s.length); }

    void rehash(size_t capacity)
    {
        std::vector<Slot, LargeTableAllocator<Slot>> old(capacity);
        old.swap(slots_);
        const size_t mask = capacity - 1;
        for (const Slot &s : old) {
            if (s.value == npos)
                continue;
            size_t i = s.hash & mask; // capacity stays below 2^32: the low bits suffice
            while (slots_[i].value != npos)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    std::basic_string<char, std::char_traits<char>, LargeTableAllocator<char>> arena_;
    std::vector<Slot, LargeTableAllocator<Slot>> slots_;
    size_t count_ = 0;
};

} // namespace quillon

#pragma once
// A map from byte strings (paths, ids as SQLite or the file system hand them over) to small
// integers, for tables of 100k keys built once and looked up from borrowed bytes. Keys are
// copied into one arena and found by open addressing, so neither building nor looking up
// allocates per key, and a lookup needs no string of its own.
//
// A table of 100k keys is far larger than the caches: one lookup waits for a slot and then
// for the key's bytes. findMany() and insertMany() take keys in groups and fetch the memory
// of a whole group ahead, so those waits overlap instead of following one another.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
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
    uint32_t insert(std::string_view key, uint32_t value) { return insertHashed(key, hashOf(key), value); }

    // offsets[i] = insert(keys[i], values[i]) for every i, in order: a key given twice ends with
    // its later value.
    void insertMany(std::span<const std::string_view> keys, std::span<const uint32_t> values,
                    std::span<uint32_t> offsets)
    {
        size_t hashes[kGroup];
        for (size_t start = 0; start < keys.size(); start += kGroup) {
            const size_t n = std::min(kGroup, keys.size() - start);
            while ((count_ + n) * 3 > slots_.size() * 2)
                rehash(slots_.empty() ? 16 : slots_.size() * 2);
            const size_t mask = slots_.size() - 1;
            for (size_t i = 0; i < n; ++i) {
                hashes[i] = hashOf(keys[start + i]);
                __builtin_prefetch(&slots_[hashes[i] & mask], 1);
            }
            for (size_t i = 0; i < n; ++i)
                offsets[start + i] = insertHashed(keys[start + i], hashes[i], values[start + i]);
        }
    }

    // The value of key, or npos.
    uint32_t find(std::string_view key) const
    {
        if (slots_.empty())
            return npos;
        const size_t h = hashOf(key);
        return probe(key, h, h & (slots_.size() - 1));
    }

    // out[i] = find(keys[i]) for every i.
    void findMany(std::span<const std::string_view> keys, std::span<uint32_t> out) const
    {
        if (slots_.empty()) {
            std::fill(out.begin(), out.begin() + ptrdiff_t(keys.size()), npos);
            return;
        }
        const size_t mask = slots_.size() - 1;
        size_t hashes[kGroup];
        size_t at[kGroup]; // the first slot whose hash matches, or one that is empty
        for (size_t start = 0; start < keys.size(); start += kGroup) {
            const size_t n = std::min(kGroup, keys.size() - start);
            for (size_t i = 0; i < n; ++i) {
                hashes[i] = hashOf(keys[start + i]);
                __builtin_prefetch(&slots_[hashes[i] & mask]);
            }
            for (size_t i = 0; i < n; ++i) {
                size_t j = hashes[i] & mask;
                while (slots_[j].value != npos && slots_[j].hash != uint32_t(hashes[i]))
                    j = (j + 1) & mask;
                at[i] = j;
                if (slots_[j].value != npos)
                    __builtin_prefetch(arena_.data() + slots_[j].offset);
            }
            for (size_t i = 0; i < n; ++i)
                out[start + i] = probe(keys[start + i], hashes[i], at[i]);
        }
    }

    bool contains(std::string_view key) const { return find(key) != npos; }
    // A stored key by the offset insert() answered and its length.
    std::string_view keyAt(uint32_t offset, uint32_t length) const { return {arena_.data() + offset, length}; }
    size_t size() const { return count_; }

private:
    static constexpr size_t kGroup = 16; // lookups whose memory is fetched together

    uint32_t insertHashed(std::string_view key, size_t h, uint32_t value)
    {
        if ((count_ + 1) * 3 > slots_.size() * 2)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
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

    // The value of key (of hash h), probing from slot i on; slots before i hold other keys.
    uint32_t probe(std::string_view key, size_t h, size_t i) const
    {
        const size_t mask = slots_.size() - 1;
        for (;; i = (i + 1) & mask) {
            const Slot &s = slots_[i];
            if (s.value == npos)
                return npos;
            if (s.hash == uint32_t(h) && keyOf(s) == key)
                return s.value;
        }
    }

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

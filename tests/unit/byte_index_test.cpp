// ByteIndex: keys copied into its arena stay findable through growth, by bytes alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "util/byte_index.h"

using quillon::ByteIndex;

namespace {

// Every key is stored with its loop index as its value, and the offset returned by insert is kept
// so keyAt can later be checked against the same key. The i % 37 part makes many keys share a long
// "Folder n/" prefix, while i keeps all 5000 keys distinct.
TEST(ByteIndex, FindsEveryKeyThroughGrowthAndNothingElse)
{
    ByteIndex index; // no reserve: every doubling is taken on the way
    std::string key;
    std::vector<uint32_t> offsets;
    for (uint32_t i = 0; i < 5000; ++i) {
        key = "Folder " + std::to_string(i % 37) + "/note " + std::to_string(i) + ".md";
        offsets.push_back(index.insert(key, i));
    }
    ASSERT_EQ(index.size(), 5000u);
    for (uint32_t i = 0; i < 5000; ++i) {
        // The key is built again from i for the lookup, because the first loop kept no copy of it.
        key = "Folder " + std::to_string(i % 37) + "/note " + std::to_string(i) + ".md";
        ASSERT_EQ(index.find(key), i) << key;
        ASSERT_EQ(index.keyAt(offsets[i], uint32_t(key.size())), key) << "a stored key is found again where it was put";
        // Dropping the last character turns ".md" into ".m". Every inserted key ends in ".md", so
        // find must give npos and must not stop at a matching prefix.
        key.pop_back(); // a prefix of a key is another key
        ASSERT_EQ(index.find(key), ByteIndex::npos) << key;
    }
}

TEST(ByteIndex, KeysAreBytes)
{
    ByteIndex index;
    EXPECT_EQ(index.find("a"), ByteIndex::npos) << "an empty index answers";
    // The length argument keeps all three bytes, the NUL included. If the key were read only up to
    // the NUL, it would collide with "a", which is inserted next with another value.
    const std::string withNul("a\0b", 3);
    index.insert(withNul, 1);
    index.insert("a", 2);
    // The empty key is a key of its own and keeps value 3 apart from every other key.
    index.insert("", 3);
    index.insert("A", 4);
    EXPECT_EQ(index.find(withNul), 1u);
    EXPECT_EQ(index.find("a"), 2u);
    EXPECT_EQ(index.find(""), 3u);
    EXPECT_EQ(index.find("A"), 4u) << "no case folding";
    // Inserting "a" again replaces its value and adds no entry, so after five inserts the size is
    // still 4.
    index.insert("a", 7);
    EXPECT_EQ(index.find("a"), 7u) << "a key inserted again takes the new value";
    EXPECT_EQ(index.size(), 4u);
}

// The grouped forms answer exactly what one key at a time answers, across group boundaries,
// for keys met twice (in one group and across groups), missing keys and an empty index.
TEST(ByteIndex, GroupedInsertsAndLookupsAnswerAsOneAtATime)
{
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < 3000; ++i)
        keys.push_back("dir " + std::to_string(i % 29) + "/n" + std::to_string(i % 2500) + ".md"); // 500 repeats
    // The copy of keys[1] lands at index 3. For every group size but 1, a single insertMany call
    // therefore sees the same key twice. The later value must win, as it does in the one-at-a-time
    // index.
    keys.insert(keys.begin() + 3, keys[1]); // a repeat inside the first group
    std::vector<std::string_view> views(keys.begin(), keys.end());
    // Each value i*7+1 is distinct and never equals the 12345 fill used below, so a value taken
    // from the wrong slot shows up as a mismatch.
    std::vector<uint32_t> values(keys.size());
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = i * 7 + 1;

    ByteIndex one;
    std::vector<uint32_t> oneOffsets;
    for (size_t i = 0; i < views.size(); ++i)
        oneOffsets.push_back(one.insert(views[i], values[i]));

    std::vector<std::string_view> queries(views.begin(), views.end());
    // The missing queries cover the empty key, prefixes of stored keys, a change of case, a folder
    // number outside the 0 to 28 range the keys use, and a key holding a NUL.
    const std::vector<std::string> missing{"", "dir 0", "dir 0/n0.m", "DIR 0/n0.md", "dir 30/n0.md", std::string("a\0b", 3)};
    // Each missing query goes into the middle of the list, so the misses sit among hits and not
    // only at the ends.
    for (const std::string &m : missing)
        queries.insert(queries.begin() + ptrdiff_t(queries.size() / 2), m);

    // The group sizes cover one key per call, sizes on either side of 16, a group of 100 and a
    // single call for every key.
    for (size_t callSize : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), views.size()}) {
        ByteIndex many;
        std::vector<uint32_t> offsets(views.size());
        for (size_t start = 0; start < views.size(); start += callSize) {
            const size_t n = std::min(callSize, views.size() - start);
            // Each call gets matching slices of keys, values and offsets, so offsets[i] belongs to
            // views[i] whichever call wrote it.
            many.insertMany(std::span(views).subspan(start, n), std::span(values).subspan(start, n),
                            std::span(offsets).subspan(start, n));
        }
        ASSERT_EQ(many.size(), one.size()) << callSize;
        for (size_t i = 0; i < views.size(); ++i)
            ASSERT_EQ(many.keyAt(offsets[i], uint32_t(views[i].size())), views[i]) << callSize << " " << i;

        // found starts filled with 12345, so any slot findMany leaves unwritten shows up as a
        // mismatch.
        std::vector<uint32_t> found(queries.size(), 12345);
        many.findMany(queries, found);
        for (size_t i = 0; i < queries.size(); ++i) {
            // Each grouped answer must match both the one-at-a-time index and the grouped index's
            // own single lookup.
            ASSERT_EQ(found[i], one.find(queries[i])) << callSize << " " << queries[i];
            ASSERT_EQ(found[i], many.find(queries[i])) << callSize << " " << queries[i];
        }
    }

    // An index that was never inserted into must still write npos into every slot.
    ByteIndex empty;
    std::vector<uint32_t> found(queries.size(), 12345);
    empty.findMany(queries, found);
    for (uint32_t f : found)
        ASSERT_EQ(f, ByteIndex::npos) << "an empty index answers every key";
}

} // namespace

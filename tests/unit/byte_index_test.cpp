// ByteIndex: keys copied into its arena stay findable through growth, by bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/byte_index.h"

using quillon::ByteIndex;

namespace {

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
        key = "Folder " + std::to_string(i % 37) + "/note " + std::to_string(i) + ".md";
        ASSERT_EQ(index.find(key), i) << key;
        ASSERT_EQ(index.keyAt(offsets[i], uint32_t(key.size())), key) << "a stored key is found again where it was put";
        key.pop_back(); // a prefix of a key is another key
        ASSERT_EQ(index.find(key), ByteIndex::npos) << key;
    }
}

TEST(ByteIndex, KeysAreBytes)
{
    ByteIndex index;
    EXPECT_EQ(index.find("a"), ByteIndex::npos) << "an empty index answers";
    const std::string withNul("a\0b", 3);
    index.insert(withNul, 1);
    index.insert("a", 2);
    index.insert("", 3);
    index.insert("A", 4);
    EXPECT_EQ(index.find(withNul), 1u);
    EXPECT_EQ(index.find("a"), 2u);
    EXPECT_EQ(index.find(""), 3u);
    EXPECT_EQ(index.find("A"), 4u) << "no case folding";
    index.insert("a", 7);
    EXPECT_EQ(index.find("a"), 7u) << "a key inserted again takes the new value";
    EXPECT_EQ(index.size(), 4u);
}

} // namespace

/*
 * Tests for the growable byte buffer behind the stream interface. Writes past the end enlarge it,
 * seeks are bounded by its current length, and resizing keeps existing bytes and zero-fills new
 * ones. The swap helpers reorder bytes in place in units of two or four.
 */
#include "ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using sqstd::ByteBuffer;
using Origin = sqstd::Stream::Origin;

TEST(SqstdByteBuffer, WritesGrowTheBufferAndReadsStopAtTheEnd)
{
    // A buffer made with a size already has that length, with the pointer at 0, so it is not at
    // its end. Writing five bytes from 0 lengthens it from 2 to 5 and leaves the pointer at 5.
    ByteBuffer buffer(2);
    EXPECT_EQ(buffer.Length(), 2);
    EXPECT_FALSE(buffer.AtEnd());
    const char data[] = "hello";
    EXPECT_EQ(buffer.Write(data, 5), 5u);
    EXPECT_EQ(buffer.Length(), 5);
    EXPECT_EQ(buffer.Tell(), 5);
    EXPECT_TRUE(buffer.AtEnd());

    ASSERT_TRUE(buffer.Seek(1, Origin::Begin));
    char out[8] = {};
    // From position 1 of five bytes only four remain, so an eight-byte read returns 4, and the
    // next read at the end returns 0.
    EXPECT_EQ(buffer.Read(out, 8), 4u);
    EXPECT_STREQ(out, "ello");
    EXPECT_EQ(buffer.Read(out, 8), 0u);
}

TEST(SqstdByteBuffer, SeekStaysInsideTheBuffer)
{
    ByteBuffer buffer(10);
    EXPECT_TRUE(buffer.Seek(-3, Origin::End));
    EXPECT_EQ(buffer.Tell(), 7);
    EXPECT_TRUE(buffer.Seek(2, Origin::Current));
    EXPECT_EQ(buffer.Tell(), 9);
    EXPECT_TRUE(buffer.Seek(0, Origin::End));
    EXPECT_EQ(buffer.Tell(), 10);
    // The end itself (10) is a valid position, but one past it or before 0 is refused, and a
    // refused seek leaves the pointer where it was.
    EXPECT_FALSE(buffer.Seek(1, Origin::Current));
    EXPECT_FALSE(buffer.Seek(-1, Origin::Begin));
    EXPECT_FALSE(buffer.Seek(-11, Origin::End));
    EXPECT_EQ(buffer.Tell(), 10);
}

TEST(SqstdByteBuffer, ResizeZeroFillsAndPullsThePointerBack)
{
    ByteBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4};
    buffer.Write(bytes, 4);
    // Shrinking to 2 pulls a pointer at 4 back to 2; growing to 6 leaves it at 2 and fills bytes 2
    // to 5 with zeros.
    ASSERT_TRUE(buffer.Resize(2));
    EXPECT_EQ(buffer.Tell(), 2);
    ASSERT_TRUE(buffer.Resize(6));
    EXPECT_EQ(buffer.Tell(), 2);
    const uint8_t expected[] = {1, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buffer.Data(), expected, 6), 0);
    EXPECT_FALSE(buffer.Resize(ByteBuffer::MaxSize + 1));
    EXPECT_EQ(buffer.Size(), 6u);
}

TEST(SqstdByteBuffer, SwapsReverseWholeUnitsOnly)
{
    ByteBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    buffer.Write(bytes, 7);
    // With seven bytes, pairs swap only within the first six, so the seventh stays. Quads reverse
    // only the first four bytes and leave the last three.
    buffer.SwapPairs();
    const uint8_t pairs[] = {2, 1, 4, 3, 6, 5, 7};
    EXPECT_EQ(std::memcmp(buffer.Data(), pairs, 7), 0);
    buffer.SwapPairs();
    buffer.SwapQuads();
    const uint8_t quads[] = {4, 3, 2, 1, 5, 6, 7};
    EXPECT_EQ(std::memcmp(buffer.Data(), quads, 7), 0);
}

// A buffer written into itself writes the bytes it held when the write began,
// whether the write grows it (and so may move its storage) or overlaps them.
TEST(SqstdByteBuffer, WritingItsOwnBytesCopiesThemAsTheyWere)
{
    const struct {
        size_t position;
        size_t from, count;
        std::vector<uint8_t> expected;
    } cases[] = {
        {2, 0, 4, {1, 2, 1, 2, 3, 4}},    // grows, overlapping
        {4, 0, 4, {1, 2, 3, 4, 1, 2, 3, 4}}, // grows, at the end
        {0, 1, 3, {2, 3, 4, 4}},          // in place, source after the target
        {1, 0, 3, {1, 1, 2, 3}},          // in place, source before the target
    };
    // At position 2 the bytes 1,2,3,4 must land whole, giving 1,2,1,2,3,4; a byte-at-a-time copy
    // from the moving source would give 1,2,1,2,1,2. At position 1 from 0 the result is 1,1,2,3,
    // not 1,1,1,1.
    for (const auto& c : cases) {
        ByteBuffer buffer(4); // no spare room: growing moves the bytes
        const uint8_t bytes[] = {1, 2, 3, 4};
        buffer.Write(bytes, 4);
        ASSERT_TRUE(buffer.Seek(static_cast<int64_t>(c.position), Origin::Begin));
        EXPECT_EQ(buffer.Write(buffer.Data() + c.from, c.count), c.count);
        EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size()), c.expected) << c.position;
        EXPECT_EQ(buffer.Tell(), static_cast<int64_t>(c.position + c.count));
    }
}

} // namespace

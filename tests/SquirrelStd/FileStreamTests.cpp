/*
 * Tests the file-backed stream against real files in the temporary folder; each test gets its own
 * path, built in set-up and removed in tear-down. They cover writing, seeking from the end,
 * reading to the end, alternating reads and writes, a closed stream, and which open modes and
 * paths give a handle.
 */
#include "FileStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using sqstd::FileStream;
using Origin = sqstd::Stream::Origin;

class SqstdFileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The run's random seed and the test name keep the paths of different tests and runs
        // apart.
        m_path = (std::filesystem::temp_directory_path() /
                  ("sqstd_filestream_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    std::string m_path;
};

TEST_F(SqstdFileStreamTest, WriteSeekReadRoundTrip)
{
    FileStream stream(FileStream::OpenFile(m_path, "wb+"), true);
    ASSERT_TRUE(stream.IsValid());
    EXPECT_EQ(stream.Write("abcdef", 6), 6u);
    EXPECT_EQ(stream.Length(), 6);
    EXPECT_TRUE(stream.AtEnd());
    // Seeking -4 from the end of six bytes lands on 2, so the read returns the four bytes cdef and
    // the stream is at its end again.
    ASSERT_TRUE(stream.Seek(-4, Origin::End));
    EXPECT_EQ(stream.Tell(), 2);
    EXPECT_FALSE(stream.AtEnd());
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 4u);
    EXPECT_STREQ(out, "cdef");
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_TRUE(stream.Flush());
}

TEST_F(SqstdFileStreamTest, ReadsAndWritesMayAlternateWithoutSeeking)
{
    FileStream stream(FileStream::OpenFile(m_path, "wb+"), true);
    ASSERT_TRUE(stream.IsValid());
    stream.Write("abc", 3);
    ASSERT_TRUE(stream.Seek(0, Origin::Begin));
    char first = 0;
    ASSERT_EQ(stream.Read(&first, 1), 1u);
    EXPECT_EQ(first, 'a');
    // C stdio needs a positioning call between a read and a following write on an update stream;
    // here the write must still land at position 1, so the file ends up as aXc.
    EXPECT_EQ(stream.Write("X", 1), 1u);
    char rest = 0;
    ASSERT_EQ(stream.Read(&rest, 1), 1u);
    EXPECT_EQ(rest, 'c');
    ASSERT_TRUE(stream.Seek(0, Origin::Begin));
    char all[4] = {};
    EXPECT_EQ(stream.Read(all, 3), 3u);
    EXPECT_STREQ(all, "aXc");
}

TEST_F(SqstdFileStreamTest, ClosedStreamRefusesEverything)
{
    FileStream stream(FileStream::OpenFile(m_path, "w"), true);
    stream.Close();
    EXPECT_FALSE(stream.IsValid());
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_EQ(stream.Write(&byte, 1), 0u);
    EXPECT_FALSE(stream.Seek(0, Origin::Begin));
    // On a closed stream Length reports -1 and AtEnd reports true.
    EXPECT_EQ(stream.Length(), -1);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.Flush());
}

TEST_F(SqstdFileStreamTest, MissingFilesAndMalformedModesGiveNoHandle)
{
    EXPECT_EQ(FileStream::OpenFile(m_path + "_missing", "r"), nullptr);
    // Empty modes, unknown letters, repeated letters or plus signs, a text flag and a leading
    // space all give no handle.
    for (const char* mode : {"", "x", "rr", "r++", "rbb", "wb+x", "rt", " r"})
        EXPECT_EQ(FileStream::OpenFile(m_path, mode), nullptr) << mode;
    for (const char* mode : {"r", "rb", "r+", "rb+", "r+b", "w", "wb", "a", "ab+"})
        EXPECT_TRUE(FileStream::IsValidMode(mode)) << mode;
    // A path with an embedded zero byte also gives no handle.
    EXPECT_EQ(FileStream::OpenFile(std::string("a\0b", 3), "w"), nullptr);
}

} // namespace

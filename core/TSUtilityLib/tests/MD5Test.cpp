/*
 * Checks MD5 by feeding messages through the calls a user makes: update any number of times,
 * finalize once, then read the digest as hex or raw bytes. One helper cuts each message into
 * pieces, so a table of known digests also tests how input is buffered across update calls. The
 * other tests compare the two digest forms and make calls out of order, which must print a message
 * to stderr and leave the digest as it was. Calling init opens a finished object for a new
 * message.
 */
#include "core/TSUtilityLib/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// Hashes the message in pieces of at most the given size, which must be above zero or the loop
// would not advance. An empty message makes no update call, so it checks finalize on a fresh
// object.
std::string digestOf(const std::string& message, std::size_t piece)
{
    MD5 md5;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    for (std::size_t at = 0; at < message.size(); at += piece) {
        // The last piece may be shorter: 120 bytes in pieces of 63 go in as 63 and then 57.
        const std::size_t n = std::min(piece, message.size() - at);
        md5.update(bytes + at, static_cast<std::uint32_t>(n));
    }
    md5.finalize();
    return md5.hex_digest();
}

// MD5 adds one padding byte and an 8-byte length, so 55 bytes just fill a 64-byte block (55 + 1 +
// 8), while 56 need a second one.
struct Known
{
    std::string message;
    const char* digest;
};

// RFC 1321, appendix A.5, then messages at the padding boundaries (55, 56,
// 63, 64 bytes) and the million-'a' message.
const Known known[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
};

TEST(MD5Test, GivesTheKnownDigestsWhateverThePieceSize)
{
    for (const Known& k : known) {
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(63), std::size_t(64),
                                        std::size_t(65), std::size_t(1000000)}) {
            if (k.message.size() > 2000 && piece < 63)
                continue; // byte-wise feeding of the long message adds nothing but time
            EXPECT_EQ(digestOf(k.message, piece), k.digest) << k.message.size() << " bytes in pieces of " << piece;
        }
    }
}

TEST(MD5Test, RawDigestHoldsTheBytesOfTheHexDigest)
{
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.finalize();
    const std::vector<unsigned char> raw = md5.raw_digest();
    // The same digest as the table's "abc" entry, with two hex digits to a byte: "9001" gives
    // 0x90, 0x01.
    const std::vector<unsigned char> expected = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                                 0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(md5.hex_digest().size(), 32u);
}

TEST(MD5Test, MisuseIsReportedAndChangesNothing)
{
    MD5 md5;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(md5.raw_digest().empty());
    EXPECT_TRUE(md5.hex_digest().empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n"
              "MD5::hex_digest:  Can't get digest if you haven't finalized the digest!\n");

    md5.update(reinterpret_cast<const unsigned char*>("abc"), 3);
    md5.finalize();
    ::testing::internal::CaptureStderr();
    md5.update(reinterpret_cast<const unsigned char*>("more"), 4);
    md5.finalize();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MD5::update:  Can't update a finalized digest!\n"
              "MD5::finalize:  Already finalized this digest!\n");
    // Still the digest of "abc" alone, so neither the refused update nor the second finalize
    // reached the state.
    EXPECT_EQ(md5.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");

    md5.init(); // open again, for a new message
    md5.update(reinterpret_cast<const unsigned char*>("a"), 1);
    md5.finalize();
    EXPECT_EQ(md5.hex_digest(), "0cc175b9c0f1b6a831c399e269772661");
}

} // namespace
} // namespace tessaro

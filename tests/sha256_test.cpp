// SHA-256 against the published test vectors, fed whole and in odd pieces.
#include <gtest/gtest.h>

#include <string>

#include <kiv/lib/sha256.h>
#include "tests/support/support.h"

namespace {

struct Vector {
    std::string text;
    const char* digest;
};

// The million-letter text is built at run time; the others are the empty text, one short block and
// 56 bytes, where the padding no longer fits in the same 64-byte block.
std::vector<Vector> vectors() {
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

TEST(Sha256, PublishedVectorsWholeAndInPieces) {
    for (const Vector& v : vectors()) {
        EXPECT_EQ(KIV_Sha256_text(v.text), v.digest) << v.text.size();
        // Pieces of 1, 63 and 65 bytes cross every block boundary case.
        for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{65}}) {
            // A million one-byte updates are skipped to save time; the long text still runs in
            // pieces of 63 (15873 of them, then 1 byte) and 65.
            if (v.text.size() > 100000 && piece == 1) continue;
            KIV_Sha256 s;
            KIV_Sha256_init(&s);
            // The last piece is cut to what is left, so the 56-byte text goes in as one piece when
            // the size is 63. For the empty text the loop never runs and final follows init
            // directly.
            for (std::size_t at = 0; at < v.text.size(); at += piece)
                KIV_Sha256_update(&s, v.text.data() + at, std::min(piece, v.text.size() - at));
            EXPECT_EQ(KIV_Sha256_final(&s), v.digest) << v.text.size() << " in pieces of " << piece;
        }
    }
}

TEST(Sha256, FileMatchesTextAndMissingFileFails) {
    kiv_test::TempDir dir;
    dir.write("f.txt", "abc");
    std::string digest = "untouched";
    ASSERT_TRUE(KIV_Sha256_file(dir.file("f.txt").c_str(), &digest));
    EXPECT_EQ(digest, KIV_Sha256_text("abc"));
    // The marker is set again so that the check below shows a failed read leaves the caller's
    // string alone.
    digest = "untouched";
    EXPECT_FALSE(KIV_Sha256_file(dir.file("none.txt").c_str(), &digest));
    EXPECT_EQ(digest, "untouched");
}

}  // namespace

#include "platform/text/Gbk.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(Gbk, ByteLengthsAndCuts) {
    const struct {
        const char* text;
        int bytes;
        int limit;
        const char* cut;
    } kCases[] = {
        {"", 0, 20, ""},
        {"abc", 3, 0, ""},
        {"张三", 4, 0, ""},
        {"Zhang San", 9, 20, "Zhang San"},
        {"abcdefghijklmnopqrstuvwxyz", 26, 20, "abcdefghijklmnopqrst"},
        {"张三", 4, 20, "张三"},
        {"一二三四五六七八九十壹", 22, 20, "一二三四五六七八九十"},
        {"a一二三四五六七八九十", 21, 20, "a一二三四五六七八九"},
        {"一二三四五六七八九十a", 21, 20, "一二三四五六七八九十"},
        {"ＱＱ号", 6, 6, "ＱＱ号"},
        {"ＱＱ号", 6, 5, "ＱＱ"},
        {"张a三", 5, 3, "张a"},
        {"张三", 4, 1, ""},
        // GBK has no emoji: it becomes one "?", and a cut keeps or drops the whole pair.
        {"a😀b", 3, 2, "a😀"},
        {"张😀", 3, 2, "张"},
        {"€5", 2, 1, "€"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(gbk::byteLength(u(c.text)), c.bytes);
        EXPECT_EQ(gbk::encode(u(c.text)).size(), c.bytes);
        EXPECT_EQ(gbk::cut(u(c.text), c.limit), u(c.cut));
    }
}

TEST(Gbk, EncodesToTheCodePageBytes) {
    EXPECT_EQ(gbk::encode(u("祝")), QByteArray("\xD7\xA3"));
    EXPECT_EQ(gbk::encode(u("a张 三\r\n")), QByteArray("a\xD5\xC5 \xC8\xFD\r\n"));
    EXPECT_EQ(gbk::encode(u("ＱＱ号")), QByteArray("\xA3\xD1\xA3\xD1\xBA\xC5"));
    // Characters GBK lacks: a Korean syllable, an emoji, a lone surrogate.
    EXPECT_EQ(gbk::encode(u("x한y😀z")), QByteArray("x?y?z"));
    EXPECT_EQ(gbk::encode(QString(QChar(0xD800)) + "a"), QByteArray("?a"));
}

TEST(Gbk, DecodesBackAndMarksBadBytes) {
    for (const char* text : {"", "plain ascii", "祝您生日快乐！", "名片 ＱＱ号 a1", "€"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gbk::decode(gbk::encode(u(text))), u(text));
    }
    // A lone lead byte at the end, and a lead byte followed by a byte no GBK character has.
    EXPECT_EQ(gbk::decode(QByteArray("ab\xD7")), u("ab") + QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(gbk::decode(QByteArray("\xD7\x7F")), QString(QChar(QChar::ReplacementCharacter)) + "\x7F");
}

TEST(Gbk, WorksOnSeveralThreads) {
    // Each thread keeps converters of its own.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                if (gbk::byteLength(u("a一二三")) != 7 || gbk::cut(u("一二三"), 5) != u("一二")) ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace

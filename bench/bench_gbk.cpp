// Cost of the GBK helpers on card-sized values, against Qt's own UTF-8 encoding of the same texts
// (the cheapest conversion a QString has), as a ratio.
#include "platform/text/Gbk.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

namespace {

// Returns the average time of one call in nanoseconds. The clock is read only around the whole
// loop, so its own cost hardly counts.
template <typename F> double nsPerCall(const QStringList& values, int rounds, F f) {
    long long sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        for (const QString& v : values)
            sink += f(v);
    // With 200,000 rounds over six values the time is divided by 1,200,000: 600 ms in all would be
    // 500 ns a call.
    const double ns = double(timer.nsecsElapsed()) / (double(rounds) * values.size());
    // Testing the sum makes the results count, so the compiler cannot drop the calls; at worst an
    // empty line is printed.
    if (sink == 42) std::puts("");
    return ns;
}

} // namespace

int main() {
    // Chinese only, digits only, full-width letters and mixtures, with some short enough for the
    // cut at 10 bytes and some longer.
    const QStringList values = {
        QStringLiteral("张三"),
        QStringLiteral("13800138000"),
        QStringLiteral("北京市海淀区中关村大街27号"),
        QStringLiteral("zhang.san@example.com"),
        QStringLiteral("ＱＱ号 123456"),
        QStringLiteral("某某科技有限公司 Sales Dept."),
    };
    const int rounds = 200000;
    // The base for the ratios printed below.
    const double utf8 = nsPerCall(values, rounds, [](const QString& v) { return v.toUtf8().size(); });
    const double length = nsPerCall(values, rounds, [](const QString& v) { return gbk::byteLength(v); });
    const double cut = nsPerCall(values, rounds, [](const QString& v) { return gbk::cut(v, 10).size(); });
    const double encode = nsPerCall(values, rounds, [](const QString& v) { return gbk::encode(v).size(); });
    std::printf("per value: toUtf8 %.0f ns, byteLength %.0f ns (%.1fx), cut to 10 bytes %.0f ns (%.1fx), "
                "encode %.0f ns (%.1fx)\n",
                utf8, length, length / utf8, cut, cut / utf8, encode, encode / utf8);
    return 0;
}

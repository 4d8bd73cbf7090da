// The card list through the engine against the plain SQLCipher calls on the same file:
// 100,000 cards, the list statement opened and walked, every field read as text.
//   bench_engine [runs]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>
#include <sqlcipher/sqlite3.h>

#include "platform/db/EDatabaseError.h"
#include "platform/db/TADOConnection.h"
#include "platform/db/TADOQuery.h"

namespace {

// The same key goes into the engine's connection string and to sqlite3_key on the plain side. It
// has to match the key of the prepared database, or the first read of the file fails.
const char* const kKey = "qzk408";
// Also the upper bound of the card ids that fill() draws for visits and anniversaries, so the
// history rows spread over ids 1 to kCards.
constexpr int kCards = 100000;
constexpr int kVisits = 200000;
constexpr int kAnniversaries = 100000;

// Draws the field texts from one seeded generator. Each call moves the generator on, so adding,
// dropping or reordering calls changes all the values drawn after that point.
class Values {
public:
    QString pick(std::initializer_list<const char*> list)
    {
        // The list must hold at least one entry, since the draw is taken modulo its size.
        const auto* it = list.begin() + m_random() % list.size();
        return QString::fromUtf8(*it);
    }
    // The result is text, not a number: leading zeros are kept, and n = 0 gives an empty string.
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(char16_t(u'0' + m_random() % 10));
        return s;
    }
    // Both bounds are included, and minChars = 0 can give an empty string, as for the last text
    // field of card().
    QString chinese(int minChars, int maxChars)
    {
        // Each character of the pool is a single UTF-16 unit, so picking one QChar by index gives
        // a whole character. A character outside the basic plane would be split in two here.
        static const QString pool = QStringLiteral(
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方"
            "后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开"
            "它"
            "合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变"
            "条");
        // For chinese(4, 12) the draw is taken modulo 9, giving 0 to 8, and the length falls
        // between 4 and 12.
        const int n = minChars + int(m_random() % unsigned(maxChars - minChars + 1));
        QString s;
        for (int i = 0; i < n; ++i)
            s += pool[int(m_random() % unsigned(pool.size()))];
        return s;
    }
    QString date()
    {
        // Days stop at 28, so any month drawn gives a valid date. Month and day are padded to two
        // digits, which makes text order the same as date order: draws of 7, 2 and 8 give
        // 2007-03-09.
        return QStringLiteral("%1-%2-%3")
            .arg(2000 + m_random() % 25)
            .arg(1 + m_random() % 12, 2, 10, QChar('0'))
            .arg(1 + m_random() % 28, 2, 10, QChar('0'));
    }
    // Gives 0 to n - 1; n must not be 0.
    unsigned next(unsigned n) { return m_random() % n; }

private:
    // A fixed seed, so each new Values starts the same sequence. That is why the calls of
    // importCards() insert the same cards as one another, and the same ones fill() begins with.
    std::mt19937 m_random{20240507};
};

// Sets up a new TADOQuery for each statement, so the import times below include that cost for each
// card. The params are matched to the question marks by position.
void exec(TADOConnection& db, const QString& sql, const QVariantList& params = {})
{
    TADOQuery q("Fill");
    q.Connection = &db;
    q.setSQL(sql);
    q.Parameters = params;
    q.ExecSQL();
}

// The column order is the contract with card(), which returns its 26 values in exactly this order.
// A column added here needs a question mark and a value at the same place there.
const char* const kCardInsert =
    "INSERT INTO D_B (theDate, theType, BName, BSex, BPho, BMob, BMail, BQQ, BMSN, BWW, BDes, DArea, "
    "DCity, DName, DPart, DJob, DAdd, DPho, DFax, DPos, DWWW, FAdd, FPho, FPro, FDes, theDel) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Only the mail address, the web site and the deleted mark follow from i; the rest is random.
// Cards 0, 20, 40 and so on are marked deleted, so of 100,000 cards the list statement leaves out
// 5,000.
QVariantList card(Values& v, int i)
{
    // One or two characters of surname and one or two of given name, so names run from two to four
    // characters.
    const QString name = v.pick({"张", "王", "李", "赵", "陈", "刘", "欧阳", "司马"}) + v.chinese(1, 2);
    const QString mail = QStringLiteral("user%1@example%2.com").arg(i).arg(v.next(50));
    return {v.date(),
            v.pick({"客户", "朋友", "同事", "供应商"}),
            name,
            v.pick({"男", "女"}),
            "010-" + v.digits(8),
            "13" + v.digits(9),
            mail,
            v.digits(9),
            "wx_" + v.digits(8),
            QStringLiteral("ww%1").arg(v.next(100000)),
            v.chinese(5, 30),
            v.pick({"北京", "上海", "广东", "浙江", "江苏", "四川", "内蒙古", "黑龙江"}),
            v.pick({"广州", "深圳", "杭州", "成都", "南京", "苏州", "呼和浩特"}),
            v.chinese(4, 12) + "有限公司",
            v.chinese(2, 4) + "部",
            v.pick({"经理", "总监", "工程师", "销售代表", "董事长"}),
            v.chinese(6, 14) + QStringLiteral("路%1号").arg(v.next(999)),
            "020-" + v.digits(8),
            "020-" + v.digits(8),
            v.digits(6),
            QStringLiteral("www.company%1.com.cn").arg(i),
            v.chinese(6, 14) + QStringLiteral("小区%1栋").arg(v.next(40)),
            "0755-" + v.digits(8),
            v.pick({"张", "王", "李"}) + v.chinese(1, 2),
            v.chinese(0, 30),
            i % 20 == 0 ? QStringLiteral("是") : QStringLiteral("否")};
}

// Puts 400,000 inserts into a single transaction. Without the BEGIN each insert would be a commit
// of its own, and the filling would take far longer.
void fill(TADOConnection& db)
{
    Values v;
    exec(db, "BEGIN");
    for (int i = 0; i < kCards; ++i)
        exec(db, kCardInsert, card(v, i));
    // next() starts at 0 and the card ids at 1, hence the 1 +. Ids are drawn at random, so a card
    // may have several visits or none.
    for (int i = 0; i < kVisits; ++i)
        exec(db, "INSERT INTO DList (DID, LDate, LType, LMemo, theDel) VALUES (?, ?, ?, ?, ?)",
             {1 + int(v.next(kCards)), v.date(), v.pick({"拜访", "电话", "宴请", "会议"}), v.chinese(10, 80),
              QStringLiteral("否")});
    for (int i = 0; i < kAnniversaries; ++i)
        exec(db, "INSERT INTO DJNR (DID, JDate, JMemo, theDel) VALUES (?, ?, ?, ?)",
             {1 + int(v.next(kCards)), v.date(), v.pick({"生日", "结婚纪念日", "入职纪念日"}) + v.chinese(0, 10),
              QStringLiteral("否")});
    // The plain connection that main() opens later sees the rows only once they are committed.
    exec(db, "COMMIT");
}

// The card list statement as the main window builds it from D_XS.
QString cardListStatement(TADOConnection& db)
{
    TADOQuery q("Layout");
    q.Connection = &db;
    q.setSQL("SELECT theName, theV FROM D_XS ORDER BY theInt");
    q.Open();
    // ID comes first, then one column for each row of D_XS in theInt order: a row with theName
    // BName and theV X adds ", BName AS X". The names go in unquoted, so both must be valid SQL
    // identifiers.
    QString sql = "SELECT ID";
    for (q.First(); !q.Eof(); q.Next())
        sql += ", " + q.FieldByName("theName").AsString() + " AS " + q.FieldByName("theV").AsString();
    return sql + " FROM D_B WHERE theDel='否' ORDER BY ID DESC";
}

// Collects the results over all runs of one side. The times start at 1e300 so that the first run
// replaces them, and firstMs = 0 means that no run has been recorded yet. Only the plain side
// fills textBytes; only the engine side fills openMs and memoryBytes.
struct Figures {
    double ms = 1e300;
    double firstMs = 0;
    double openMs = 1e300;
    qint64 rows = 0;
    qint64 textBytes = 0;
    qint64 memoryBytes = 0;
    qint64 checksum = 0;
};

// Reopens the same query in each run, then walks it from the first row to the last. The total time
// includes the Open, whose share is also kept by itself.
void engineRun(TADOQuery& q, Figures& f)
{
    QElapsedTimer timer;
    timer.start();
    q.Open();
    f.openMs = std::min(f.openMs, timer.nsecsElapsed() / 1e6);
    const int columns = q.FieldCount();
    qint64 checksum = 0;
    for (q.First(); !q.Eof(); q.Next())
        for (int c = 0; c < columns; ++c)
            checksum += q.Fields(c).AsString().size();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (f.firstMs == 0) f.firstMs = ms;
    f.ms = std::min(f.ms, ms);
    // Row count and memory are read after the time is taken, so asking for them costs the
    // measurement nothing.
    f.rows = q.RecordCount();
    f.memoryBytes = q.result()->memoryBytes();
    f.checksum = checksum;
}

// The clock covers prepare, all steps and finalize, the counterpart of the engine's Open and walk
// together. Cell texts are read in place and not copied.
void rawRun(sqlite3* db, const QByteArray& sql, Figures& f)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves the statement null, so there is nothing to finalize before the
    // throw.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    const int columns = sqlite3_column_count(stmt);
    qint64 rows = 0, bytes = 0, checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // The text is asked for before its length: sqlite3_column_bytes then gives the size of
            // the UTF-8 form just produced.
            const unsigned char* text = sqlite3_column_text(stmt, c);
            const int n = sqlite3_column_bytes(stmt, c);
            bytes += n;
            // A NULL cell comes back as a null pointer with length 0, so the pointer may be read
            // only when n is not 0.
            checksum += n ? text[0] : 0;
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (f.firstMs == 0) f.firstMs = ms;
    f.ms = std::min(f.ms, ms);
    f.rows = rows;
    f.textBytes = bytes;
    f.checksum = checksum;
}

// An import commits each card on its own (the system runs no transactions): that many inserts,
// each its own commit, in ms, on a fresh copy of the prepared database; in the journal mode the
// connection chose, or in the rollback journal with the engine's default synchronous setting.
double importCards(const QString& folder, int cards, bool oneTransaction, bool rollbackJournal)
{
    // Clearing the whole folder also removes journal or WAL files left beside the database by an
    // earlier call, which must not meet the new copy.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + "/db.vdb";
    QFile::copy(VORLIX_TEST_DB, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TADOConnection db("ADOConnection1");
    db.ConnectionString = "Data Source=" + path + ";Jet OLEDB:Database Password=\"" + kKey + "\"";
    // Both settings have to be made before the BEGIN below, because SQLite cannot change them
    // inside a transaction.
    if (rollbackJournal) {
        exec(db, "PRAGMA journal_mode=DELETE");
        exec(db, "PRAGMA synchronous=FULL");
    }
    Values v;
    // All cards are made before the clock starts, so the cost of drawing the texts stays out of
    // the import time.
    std::vector<QVariantList> rows;
    for (int i = 0; i < cards; ++i)
        rows.push_back(card(v, i));
    QElapsedTimer timer;
    timer.start();
    if (oneTransaction) exec(db, "BEGIN");
    for (const QVariantList& row : rows)
        exec(db, kCardInsert, row);
    // The commit lies inside the measured time, since that is where the single transaction is
    // written out.
    if (oneTransaction) exec(db, "COMMIT");
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument there are 5 runs. atoi gives 0 for text that is no number, and max turns
    // that into 1, so at least one run takes place and the figures are filled.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    try {
        // Declared before the connection and therefore destroyed after it: the database is closed
        // before its folder is deleted.
        QTemporaryDir dir;
        const QString path = dir.path() + "/db.vdb";
        if (!QFile::copy(VORLIX_TEST_DB, path)) throw EDatabaseError("cannot copy " VORLIX_TEST_DB);
        // QFile::copy takes over the permissions of the source, so a copy of a read-only file
        // could not be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        TADOConnection db("ADOConnection1");
        db.ConnectionString = "Data Source=" + path + ";Jet OLEDB:Database Password=\"" + kKey + "\"";
        QElapsedTimer timer;
        timer.start();
        fill(db);
        std::printf("fill: %d cards, %d visits, %d anniversaries in %.1f s\n", kCards, kVisits, kAnniversaries,
                    timer.elapsed() / 1000.0);

        const QString sql = cardListStatement(db);
        sqlite3* raw = nullptr;
        // NOMUTEX leaves out the locking inside SQLite, which is allowed because this handle is
        // used from this one thread only.
        if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            throw EDatabaseError("cannot open " + path);
        // The key has to be set before the first statement touches the file.
        sqlite3_key(raw, kKey, int(strlen(kKey)));
        // The page cache the engine's connection has, so that both step through decrypted pages.
        sqlite3_exec(raw, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);

        TADOQuery list("ADOQuery1");
        list.Connection = &db;
        list.setSQL(sql);
        Figures engine, plain;
        // The two sides take turns, so a slow spell of the machine falls on both. The statement is
        // translated before rawRun() starts its clock, so that work is not counted.
        for (int i = 0; i < runs; ++i) {
            rawRun(raw, translateJet(sql).toUtf8(), plain);
            engineRun(list, engine);
        }
        sqlite3_close(raw);

        const int columns = list.FieldCount();
        std::printf("card list: %lld rows x %d columns, %lld text bytes\n", plain.rows, columns, plain.textBytes);
        std::printf("plain sqlite3 step, every column as text: %8.1f ms (best of %d; first run %.1f ms)\n", plain.ms,
                    runs, plain.firstMs);
        std::printf("TADOQuery Open + First..Eof, AsString:    %8.1f ms (best of %d)\n", engine.ms, runs);
        std::printf("  of which Open: %.1f ms; first run, into fresh memory: %.1f ms\n", engine.openMs, engine.firstMs);
        // The walk turns every cell into a QString, which the plain side never does: Open alone is
        // the same work on both sides.
        std::printf("time ratio: %.2f (goal <= 1.5); Open alone: %.2f\n", engine.ms / plain.ms,
                    engine.openMs / plain.ms);
        std::printf("result memory: %lld bytes = %.2f x text bytes (goal <= 2.5)\n", engine.memoryBytes,
                    double(engine.memoryBytes) / double(plain.textBytes));

        constexpr int kImported = 10000;
        std::vector<double> bulk, each;
        // Both kinds are repeated in turn, each on a new copy. After sorting, index 1 of the three
        // is the median.
        for (int i = 0; i < 3; ++i) {
            bulk.push_back(importCards(dir.path() + "/import", kImported, true, false));
            each.push_back(importCards(dir.path() + "/import", kImported, false, false));
        }
        std::sort(bulk.begin(), bulk.end());
        std::sort(each.begin(), each.end());
        std::printf("import of %d cards, each its own commit: %.0f ms; in one transaction: %.0f ms (medians of 3); "
                    "ratio %.2f (goal <= 3)\n",
                    kImported, each[1], bulk[1], each[1] / bulk[1]);
        // Far fewer cards than above, because each commit waits for the disk. The result is scaled
        // up: 1,500 ms for 500 cards would be 3 ms a card and 30,000 ms for 10,000.
        constexpr int kRollback = 500;
        const double rollback = importCards(dir.path() + "/import", kRollback, false, true);
        std::printf("  the same with a rollback journal (synchronous=FULL): %.2f ms per card, %.0f ms per %d\n",
                    rollback / kRollback, rollback / kRollback * kImported, kImported);

        // With different row counts the two sides did not do the same work and the ratios mean
        // nothing, so the benchmark reports failure.
        if (engine.rows != plain.rows) {
            std::printf("row counts differ: %lld vs %lld\n", engine.rows, plain.rows);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_engine: %s\n", e.what());
        return 1;
    }
    return 0;
}

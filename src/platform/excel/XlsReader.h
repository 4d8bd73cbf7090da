#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

class TResultSet;

// The workbook reader behind a connection whose text names the Jet provider with
// "Extended Properties=Excel 8.0": an Excel 97-2003 file (.xls), read with FreeXL. It answers
// "Select * from [Sheet1$]": the sheet's first row gives the titles, every later row one record,
// every value as text. Every failure is an EDatabaseError with a Chinese message.
//
// FreeXL parses a whole workbook in one call that cannot be interrupted, and on crafted input it
// can loop for minutes or allocate hundreds of megabytes. So the parse runs in a reader program of
// our own, vorlix-xlsread, with limits on time and memory; it gets the checked bytes of the file on
// its standard input and sends the sheet back as a stream of cells, which this side checks before
// anything of it is used. A program started afresh, not a fork: after a fork of this multithreaded
// process, a lock another thread held (iconv's, for one) would stay locked in the child for good.
namespace xls {

constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxRows = 65536; // a BIFF8 sheet, its title row included
constexpr int kMaxColumns = 256;
constexpr int kMaxCellChars = 32767;                    // Excel's own limit on the text of one cell
constexpr qint64 kMaxSheetTextBytes = 64 * 1024 * 1024; // all texts of a sheet together
constexpr int kTimeLimitSeconds = 30;

bool isWorkbookConnection(const QString& connectionText);

// Runs "Select * from [name$]" on the workbook named by the connection text's "Data Source".
std::unique_ptr<TResultSet> query(const QString& connectionText, const QString& sql);

// The named sheet of the workbook at path.
std::unique_ptr<TResultSet> readSheet(const QString& path, const QString& sheet);

// The reader program: vorlix-xlsread in the folder of the running program file, unless a test
// names another; an empty path restores the default.
QString readerProgram();
void setReaderProgram(const QString& path);

// How a read starts its reader, for the fuzz target: given the workbook's file (input) and the
// pipe's writing end (output), it starts a child that runs readerMain on them and returns 0 with
// the child's id, or an error number. By default the reader program above; nullptr restores it.
using ReaderStart = int (*)(int input, int output, const char* sheet, pid_t& child);
void setReaderStart(ReaderStart start);

// The reader program's own work: "vorlix-xlsread SHEET", the workbook on standard input, the
// stream on standard output. The arguments are taken as they are, never as options.
int readerMain(int argc, char** argv);

// The two halves of a read, apart so that the fuzz target can run them in one process.
// encodeSheet is what the reader program runs: FreeXL reads the file and every cell goes to the sink as
// text. decodeSheet is the parent's half: it trusts no count or length in the stream.
using Sink = std::function<bool(const char* data, size_t size)>;
void encodeSheet(const char* path, const std::string& sheet, const Sink& sink);
std::unique_ptr<TResultSet> decodeSheet(const QByteArray& stream, const QString& path, const QString& sheet);

// A number as the reader shows it: a whole number in its digits, without a decimal point;
// anything else as the shortest text that reads back as the same number.
std::string numberText(double value);

} // namespace xls

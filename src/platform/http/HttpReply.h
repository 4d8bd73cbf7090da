#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The failure of one HTTP exchange: a Chinese sentence for the user, the technical text after it.
class EHttpError : public std::runtime_error {
public:
    enum Kind {
        BadReply,   // the gateway answered, but not with a usable reply
        Unanswered, // no connection, or no answer in time: asking again at once would fare the same
    };
    explicit EHttpError(const QString& message, Kind kind = BadReply)
        : std::runtime_error(message.toStdString()), m_kind(kind)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Where a reply's bytes come from: read() returns up to max bytes, 0 once the peer has closed,
// and throws EHttpError when the connection breaks or stays silent too long.
class HttpSource {
public:
    virtual ~HttpSource() = default;
    virtual size_t read(char* into, size_t max) = 0;
};

// A reply is outside input: every part of it has a ceiling, past which the request fails.
struct HttpLimits {
    qsizetype maxLine = 8 * 1024;  // one status, header or chunk-size line
    qsizetype maxHead = 64 * 1024; // all header lines of a reply, skipped 100 replies included
    qsizetype maxBody = 1 << 20;
};

struct HttpHead {
    int status = 0;
    QByteArray reason;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order received, values trimmed
    // Every value of a header, names compared without case.
    std::vector<QByteArray> values(const QByteArray& name) const;
    bool has(const QByteArray& name) const { return !values(name).empty(); }
};

// Reads one reply from a source, head first, then its body.
class HttpReplyReader {
public:
    explicit HttpReplyReader(HttpSource& source, const HttpLimits& limits = {});

    // The status line and header lines; replies of status 100 are skipped.
    HttpHead readHead();
    // The body as the head frames it: none for 204, chunked, sized, or until the peer closes.
    QByteArray readBody(const HttpHead& head);

private:
    bool fill(); // false once the peer has closed
    QByteArray readLine(bool inHead);
    QByteArray readExactly(qsizetype count);
    QByteArray readChunked();
    QByteArray readUntilClose();
    HttpSource& m_source;
    HttpLimits m_limits;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // first unread byte of m_buffer
    qsizetype m_headBytes = 0;
};

// Whether a head answers the request: status in the 200s and no Location header. Throws otherwise;
// a redirect is never followed.
void requireAnswered(const HttpHead& head);

// The name and value of a Set-Cookie or Set-Cookie2 header, its attributes left out; none when
// the header holds no usable pair.
std::optional<std::pair<QByteArray, QByteArray>> cookieOf(const QByteArray& header);

// A short printable form of outside bytes for a technical text.
QString printable(const QByteArray& bytes, qsizetype max = 80);

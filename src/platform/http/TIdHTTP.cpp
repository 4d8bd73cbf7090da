/*
 * Sends one POST without a body over a new socket and returns the body of the reply. One deadline,
 * taken as the post begins, is handed down through connecting, sending and receiving, and each
 * wait in poll lasts no longer than its own time-out or what is left of that deadline.
 * HttpReplyReader pulls the reply through SocketSource: first the head, then, once cookies are
 * kept and the status is accepted, the body. The cookie list carries over from one post to the
 * next, while the socket closes when the post returns or throws.
 */
#include "platform/http/TIdHTTP.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// With this many held, a cookie of a new name is dropped, but one already held can still change
// its value.
constexpr int kMaxCookies = 50;

QString seconds(int ms)
{
    return QString::number(ms / 1000.0);
}
QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A deadline already past gives 0, since poll takes a negative time-out as waiting without end.
// The upper bound of one day, 86400000 ms, keeps the cast to int in range.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

// Owns one descriptor, -1 meaning none, and closes it on every way out, exceptions included. A
// copy would close the same number twice, so copying is deleted.
struct Socket {
    int fd = -1;
    Socket() = default;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Waits until the socket is ready for the events or the time is up; false on time-out.
bool waitFor(int fd, short events, int timeoutMs)
{
    // The end is fixed once, so a wait interrupted by signals resumes with the time left instead
    // of starting over.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(until));
        // A hang-up or socket error counts as ready too, so true promises no success; the caller's
        // next call on the socket tells.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true; // the following call reports the socket's own error
    }
}

struct Target {
    QByteArray host;
    QByteArray path; // path and query, as the request line carries them
};

Target parseUrl(const QString& url)
{
    auto invalid = [&] {
        return EHttpError(QStringLiteral("短信网关的地址无效，请检查网关地址的设置。") + printable(url.toUtf8()),
                          EHttpError::Unanswered);
    };
    // Every value in the address is percent-encoded, so anything but visible ASCII is a fault
    // that must not reach the request line.
    for (const QChar c : url)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) throw invalid();
    const QByteArray bytes = url.toLatin1();
    if (!bytes.startsWith("http://")) throw invalid();
    const QByteArray rest = bytes.mid(7);
    const qsizetype slash = rest.indexOf('/');
    Target target{slash < 0 ? rest : rest.left(slash), slash < 0 ? QByteArray("/") : rest.mid(slash)};
    if (target.host.isEmpty() || target.host.contains('?') || target.host.contains('@')) throw invalid();
    return target;
}

void connectTo(Socket& socket, const QByteArray& host, int timeoutMs, Clock::time_point requestDeadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = ::getaddrinfo(host.constData(), "80", &hints, &found);
    if (lookup != 0)
        throw EHttpError(QStringLiteral("找不到短信网关，请检查网关地址的设置。") + QString::fromLatin1(host) + ": " +
                             QString::fromLocal8Bit(::gai_strerror(lookup)),
                         EHttpError::Unanswered);
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    // All addresses share this one limit: if the first uses 12 s of 30 before failing, the second
    // has at most 18 s.
    const Clock::time_point deadline = std::min(Clock::now() + std::chrono::milliseconds(timeoutMs), requestDeadline);
    int lastError = ECONNREFUSED;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        Socket attempt;
        // Non-blocking, so that connect, send and recv return at once and the waiting is done in
        // waitFor, where it has a limit.
        attempt.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (attempt.fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (::connect(attempt.fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                // A time-out ends the whole attempt, as the shared deadline is then used up; other
                // errors move on to the next address.
                if (!waitFor(attempt.fd, POLLOUT, millisecondsLeft(deadline)))
                    throw EHttpError(QStringLiteral("连接短信网关超时，") + seconds(timeoutMs) +
                                         QStringLiteral(" 秒内未能连通，请求已放弃。") + QString::fromLatin1(host),
                                     EHttpError::Unanswered);
                // Becoming writable only means that the attempt has ended; SO_ERROR holds its
                // outcome, 0 when connected.
                socklen_t length = sizeof error;
                if (::getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            }
        }
        if (error == 0) {
            // The caller's socket takes the connected descriptor and the local one is left with
            // the caller's -1, so its destructor closes nothing.
            std::swap(socket.fd, attempt.fd);
            return;
        }
        lastError = error;
    }
    throw EHttpError(QStringLiteral("无法连接短信网关，请求已放弃。") + QString::fromLatin1(host) + ": " +
                         systemText(lastError),
                     EHttpError::Unanswered);
}

void sendAll(int fd, const QByteArray& bytes, int timeoutMs, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw EHttpError(QStringLiteral("向短信网关发送请求失败，连接已中断。") + systemText(errno));
        // The time-out starts afresh after each partial write, so it limits a stall and the
        // deadline limits the total.
        if (!waitFor(fd, POLLOUT, std::min(timeoutMs, millisecondsLeft(deadline))))
            throw EHttpError(QStringLiteral("短信网关 ") + seconds(timeoutMs) +
                                 QStringLiteral(" 秒内未接收请求，请求已放弃。"),
                             EHttpError::Unanswered);
    }
}

// The reply's bytes from the socket: each read waits at most the read time-out, and none waits
// past the end of the whole request.
class SocketSource : public HttpSource {
public:
    SocketSource(int fd, int readTimeoutMs, int requestTimeoutMs, Clock::time_point deadline)
        : m_fd(fd), m_readTimeout(readTimeoutMs), m_requestTimeout(requestTimeoutMs), m_deadline(deadline)
    {
    }

    size_t read(char* into, size_t max) override
    {
        for (;;) {
            const ssize_t n = ::recv(m_fd, into, max, 0);
            if (n >= 0) return size_t(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                throw EHttpError(QStringLiteral("与短信网关的连接中断，请求已放弃。") + systemText(errno));
            // Taken before the wait, to tell afterwards which limit ran out. With a read time-out
            // of 30000 and 12000 left, the wait ends after 12 s and the message names the request
            // limit; with 50000 left, it names the read limit.
            const int requestLeft = millisecondsLeft(m_deadline);
            if (waitFor(m_fd, POLLIN, std::min(m_readTimeout, requestLeft))) continue;
            if (requestLeft <= m_readTimeout)
                throw EHttpError(QStringLiteral("短信网关的回复 ") + seconds(m_requestTimeout) +
                                     QStringLiteral(" 秒内仍未结束，请求已放弃。"),
                                 EHttpError::Unanswered);
            throw EHttpError(QStringLiteral("短信网关 ") + seconds(m_readTimeout) +
                                 QStringLiteral(" 秒没有响应，请求已放弃。"),
                             EHttpError::Unanswered);
        }
    }

private:
    // Borrowed: the Socket in Post owns it and must outlive this source.
    int m_fd;
    int m_readTimeout;
    int m_requestTimeout;
    Clock::time_point m_deadline;
};

} // namespace

QByteArray TIdHTTP::Post(const QString& url)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(RequestTimeout);
    const Target target = parseUrl(url);
    Socket socket;
    connectTo(socket, target.host, ConnectTimeout, deadline);

    QByteArray head = "POST " + target.path + " HTTP/1.0\r\n";
    head += "Connection: keep-alive\r\n";
    head += "Content-Type: application/x-www-form-urlencoded\r\n";
    head += "Content-Length: 0\r\n";
    head += "Host: " + target.host + "\r\n";
    head += "Accept: " + Accept.toLatin1() + "\r\n";
    head += "User-Agent: " + UserAgent.toLatin1() + "\r\n";
    if (!m_cookies.empty()) {
        QByteArrayList pairs;
        for (const auto& [name, value] : m_cookies)
            pairs << name + "=" + value;
        // Cookies a=1 and b=2 are sent as "Cookie: a=1; b=2"; with none held the header is left
        // out.
        head += "Cookie: " + pairs.join("; ") + "\r\n";
    }
    head += "\r\n";
    sendAll(socket.fd, head, ReadTimeout, deadline);

    SocketSource source(socket.fd, ReadTimeout, RequestTimeout, deadline);
    // The same reader must serve head and body, as its buffer may already hold body bytes when the
    // head ends.
    HttpReplyReader reader(source, Limits);
    const HttpHead reply = reader.readHead();
    // Comes before the status check, so a reply refused there, such as a redirect, still leaves
    // its cookies for the next post.
    keepCookies(reply);
    requireAnswered(reply);
    return reader.readBody(reply);
}

// Keeps the name and value of each cookie set; its attributes are not needed, since the client
// only ever talks to the one gateway.
void TIdHTTP::keepCookies(const HttpHead& head)
{
    for (const auto& [name, header] : head.headers) {
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) != 0 &&
            name.compare("Set-Cookie2", Qt::CaseInsensitive) != 0)
            continue;
        const auto cookie = cookieOf(header);
        if (!cookie) continue;
        // Names are compared with case. A repeated name keeps its place in the list, and the last
        // value received wins.
        const auto same =
            std::find_if(m_cookies.begin(), m_cookies.end(), [&](const auto& c) { return c.first == cookie->first; });
        if (same != m_cookies.end())
            same->second = cookie->second;
        else if (int(m_cookies.size()) < kMaxCookies)
            m_cookies.push_back(*cookie);
    }
}

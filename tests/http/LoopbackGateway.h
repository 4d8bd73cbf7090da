#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A stand-in for the SMS gateway: a server on port 80 of a loopback address of its own, so tests
// in parallel processes never meet. It records the raw bytes each connection sends and answers
// each request with the next scripted reply.
class LoopbackGateway {
public:
    // What the gateway does once its reply is out.
    enum class After {
        Close,  // ends its side and reads on until the client closes
        Reset,  // aborts the connection
        Hold,   // keeps the connection open and silent until the client goes
        Repeat, // sends the repeated bytes over and over until the client goes
    };

    enum class Kind {
        Serving,  // answers as scripted
        Refusing, // holds the address without listening: every connection is refused
        Full,     // listens but never accepts, with its queue full: connecting never completes
    };

    // Binds the first free address of 127.0.80.2 to 127.0.80.254 at port 80.
    explicit LoopbackGateway(Kind kind = Kind::Serving)
    {
        const bool listening = kind != Kind::Refusing;
        for (int last = 2; last < 255 && m_listener < 0; ++last) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            if (listening) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(80);
            m_host = "127.0.80." + std::to_string(last);
            ::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                (!listening || ::listen(fd, kind == Kind::Full ? 0 : 16) == 0)) {
                m_listener = fd;
                break;
            }
            ::close(fd);
        }
        if (m_listener < 0) throw std::runtime_error("no free loopback address at port 80");
        if (::pipe(m_stop) != 0) throw std::runtime_error("pipe");
        if (kind == Kind::Serving) m_thread = std::thread([this] { serve(); });
        if (kind == Kind::Full) { // one connection fills the queue; later ones wait for ever
            sockaddr_in address{};
            socklen_t length = sizeof address;
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length);
        }
    }

    ~LoopbackGateway()
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(m_stop[1], &byte, 1);
        if (m_thread.joinable()) m_thread.join();
        if (m_filler >= 0) ::close(m_filler);
        ::close(m_listener);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }

    QString host() const { return QString::fromStdString(m_host); }

    // Queues the reply to the next request that has none yet; without one, the gateway accepts.
    void answer(const QByteArray& bytes, After after = After::Close, const QByteArray& repeated = {})
    {
        std::lock_guard lock(m_mutex);
        m_replies.push_back({bytes, after, repeated});
    }
    // A complete reply of status 200 with this body and its length.
    static QByteArray ok(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    }

    // The raw bytes of every connection so far, once at least `count` of them have ended (waits up
    // to five seconds for that).
    std::vector<QByteArray> requests(size_t count = 0)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_finished >= count; });
        return m_received;
    }

private:
    struct Reply {
        QByteArray bytes;
        After after;
        QByteArray repeated;
    };

    // Waits for the socket or the stop signal; false once stopped.
    bool wait(int fd)
    {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        while (::poll(p, 2, -1) < 0) {
        }
        return !(p[1].revents & POLLIN);
    }

    // Appends what the client sends to its record; false once it has closed.
    bool receive(int fd, size_t index)
    {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        std::lock_guard lock(m_mutex);
        m_received[index].append(buffer, n);
        return true;
    }

    void serve()
    {
        while (wait(m_listener)) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            size_t index;
            {
                std::lock_guard lock(m_mutex);
                index = m_received.size();
                m_received.emplace_back();
            }
            bool open = true;
            auto headComplete = [&] {
                std::lock_guard lock(m_mutex);
                return m_received[index].contains("\r\n\r\n");
            };
            while (open && !headComplete())
                open = wait(fd) && receive(fd, index);

            Reply reply{ok("success:100"), After::Close, {}};
            {
                std::lock_guard lock(m_mutex);
                if (!m_replies.empty()) {
                    reply = m_replies.front();
                    m_replies.pop_front();
                }
            }
            if (open) {
                ::send(fd, reply.bytes.constData(), size_t(reply.bytes.size()), MSG_NOSIGNAL);
                if (reply.after == After::Repeat) {
                    while (::send(fd, reply.repeated.constData(), size_t(reply.repeated.size()), MSG_NOSIGNAL) > 0) {
                    }
                } else if (reply.after == After::Reset) {
                    const linger abort{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                } else {
                    if (reply.after == After::Close) ::shutdown(fd, SHUT_WR);
                    while (wait(fd) && receive(fd, index)) {
                    }
                }
            }
            ::close(fd);
            std::lock_guard lock(m_mutex);
            ++m_finished;
            m_changed.notify_all();
        }
    }

    std::string m_host;
    int m_listener = -1;
    int m_filler = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Reply> m_replies;
    std::vector<QByteArray> m_received;
    size_t m_finished = 0;
};

// The request head the gateway expects for a request target, in its fixed order, with no body.
inline QByteArray gatewayRequestHead(const QByteArray& target, const QString& host)
{
    const QByteArrayList lines = {
        "POST " + target + " HTTP/1.0",
        "Connection: keep-alive",
        "Content-Type: application/x-www-form-urlencoded",
        "Content-Length: 0",
        "Host: " + host.toLatin1(),
        "Accept: text/html, */*",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
    };
    return lines.join("\r\n") + "\r\n\r\n";
}

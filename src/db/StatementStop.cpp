#include "db/StatementStop.h"

#include <future>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace lokmar {

// libpq's cancel object of one connection: usable from any thread, independent of the
// connection's own state.
struct StatementStop::Cancel {
    explicit Cancel(PGconn* connection) : request(PQgetCancel(connection)) {}
    ~Cancel() {
        if (request) {
            PQfreeCancel(request);
        }
    }
    Cancel(const Cancel&) = delete;
    Cancel& operator=(const Cancel&) = delete;

    void send() const {
        char error[256];
        if (request) {
            PQcancel(request, error, sizeof error);
        }
    }

    PGcancel* request;
};

StatementStop::StatementStop() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StatementStop::~StatementStop() {
    if (wake_ >= 0) {
        ::close(wake_);
    }
}

void StatementStop::stop(const std::string& reason, std::chrono::milliseconds cancelWait) {
    std::shared_ptr<Cancel> cancel;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        stopped_ = true;
        reason_ = reason;
        cancel = cancel_;
    }
    if (cancel) {
        // The request connects to the server and waits for it to hang up, without a limit of its
        // own: a server that does not answer must not hold the caller, so it runs apart.
        std::packaged_task<void()> task([cancel] { cancel->send(); });
        std::future<void> sent = task.get_future();
        std::thread(std::move(task)).detach();
        sent.wait_for(cancelWait);
    }
    const std::uint64_t one = 1;
    if (wake_ >= 0) {
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    }
}

bool StatementStop::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

std::string StatementStop::reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

StatementStop::Watch::Watch(StatementStop& stop, PgConnection& connection) : stop_(stop) {
    auto cancel = std::make_shared<Cancel>(connection.native());
    std::lock_guard lock(stop_.mutex_);
    if (stop_.stopped_) {
        throw DbError(kDbErrorNumber, stop_.reason_);
    }
    stop_.cancel_ = std::move(cancel);
    connection.wakeOn(stop_.wake_);
}

StatementStop::Watch::~Watch() {
    std::lock_guard lock(stop_.mutex_);
    stop_.cancel_.reset();
}

} // namespace lokmar

#include "platform/NameLookup.h"

#include "platform/SteadyClock.h"
#include "platform/WorkerThread.h"

#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <iterator>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {
namespace {

// Lookups running at once, over all names: a flood of distinct names on a
// silent name server is answered "not found" rather than with ever more
// threads.
constexpr int kMaxLookupsInFlight = 64;
// How long a found answer may stand in for a lookup cut by a stop.
constexpr std::int64_t kRememberedMs = 10 * 60 * 1000;

struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool ended = false;
  HostLookup answer;
};

struct Remembered {
  std::int64_t atMs = 0;
  HostLookup answer;
};

// Never destroyed: a lookup left behind may end while the process's static
// objects are being destroyed.
struct LookupRegistry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Pending>> running;
  std::map<std::string, Remembered> found;
};

LookupRegistry& lookupRegistry() {
  static auto* r = new LookupRegistry;
  return *r;
}

std::string keyOf(const HostQuery& q) {
  std::string key = q.host.toStdString();
  key += '\0';
  key += q.service.toStdString();
  for (int v : {q.family, q.socktype, q.protocol, q.flags}) {
    key += '\0';
    key += std::to_string(v);
  }
  return key;
}

HostLookup fromList(const addrinfo* list) {
  HostLookup answer;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (!ai->ai_addr || ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    if (answer.canonicalName.isEmpty() && ai->ai_canonname)
      answer.canonicalName = QString::fromUtf8(ai->ai_canonname);
    HostAddress a;
    a.family = ai->ai_family;
    a.socktype = ai->ai_socktype;
    a.protocol = ai->ai_protocol;
    std::memcpy(&a.address, ai->ai_addr, ai->ai_addrlen);
    a.length = ai->ai_addrlen;
    answer.addresses.push_back(a);
  }
  answer.outcome = answer.addresses.empty() ? HostLookup::NotFound : HostLookup::Found;
  return answer;
}

addrinfo hintsOf(const HostQuery& q, int extraFlags) {
  addrinfo hints{};
  hints.ai_family = q.family;
  hints.ai_socktype = q.socktype;
  hints.ai_protocol = q.protocol;
  hints.ai_flags = q.flags | extraFlags;
  return hints;
}

HostLookup systemLookup(const HostQuery& q, int extraFlags) {
  const addrinfo hints = hintsOf(q, extraFlags);
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(q.host.constData(), q.service.isEmpty() ? nullptr : q.service.constData(), &hints,
                               &list);
  HostLookup answer;
  // The system's own tries got no answer from the name server: no word on
  // the host either way.
  if (rc == EAI_AGAIN) answer.outcome = HostLookup::TimedOut;
  if (rc != 0) return answer;
  answer = fromList(list);
  ::freeaddrinfo(list);
  return answer;
}

// An address written as such needs no name server: it is answered here,
// or not at all when it is of another family than the one asked for.
bool numericAnswer(const HostQuery& q, HostLookup& answer) {
  answer = systemLookup(q, AI_NUMERICHOST);
  if (answer.found()) return true;
  in6_addr any{};
  return ::inet_pton(AF_INET, q.host.constData(), &any) == 1 || ::inet_pton(AF_INET6, q.host.constData(), &any) == 1;
}

HostLookup rememberedOrStopped(const std::string& key) {
  LookupRegistry& r = lookupRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const auto it = r.found.find(key);
  if (it != r.found.end() && steadyNowMs() - it->second.atMs <= kRememberedMs) return it->second.answer;
  HostLookup answer;
  answer.outcome = HostLookup::Stopped;
  return answer;
}

std::mutex gResolverMutex;
HostResolver gResolverInPlace;

}  // namespace

HostResolver SystemHostResolver() {
  {
    std::lock_guard<std::mutex> lock(gResolverMutex);
    if (gResolverInPlace) return gResolverInPlace;
  }
  return [](const HostQuery& q) { return systemLookup(q, 0); };
}

ScopedHostResolver::ScopedHostResolver(HostResolver resolver) {
  std::lock_guard<std::mutex> lock(gResolverMutex);
  saved_ = std::exchange(gResolverInPlace, std::move(resolver));
}

ScopedHostResolver::~ScopedHostResolver() {
  std::lock_guard<std::mutex> lock(gResolverMutex);
  gResolverInPlace = std::move(saved_);
}

bool CallingWorkerStopped() {
  const auto* t = qobject_cast<const WorkerThread*>(QThread::currentThread());
  return t && t->Terminated();
}

int LookupsInFlight() {
  LookupRegistry& r = lookupRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return int(r.running.size());
}

HostLookup LookUpHost(const HostQuery& query, int boundMs, const std::function<bool()>& stopped,
                      const HostResolver& resolver) {
  HostLookup answer;
  if (query.host.isEmpty() || !resolver) return answer;
  try {
    if (numericAnswer(query, answer)) return answer;
    answer = HostLookup{};
    const std::string key = keyOf(query);
    if (stopped && stopped()) return rememberedOrStopped(key);
    const std::int64_t deadline = steadyNowMs() + std::max(boundMs, 0);
    LookupRegistry& r = lookupRegistry();
    std::shared_ptr<Pending> pending;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      const auto it = r.running.find(key);
      if (it != r.running.end()) {
        pending = it->second;
      } else {
        if (int(r.running.size()) >= kMaxLookupsInFlight) return answer;
        pending = std::make_shared<Pending>();
        // The thread owns copies of all it uses and the shared state; the
        // registry outlives it.
        std::thread([pending, query, resolver, key] {
          HostLookup found;
          try {
            found = resolver(query);
          } catch (...) {
            found = HostLookup{};
          }
          LookupRegistry& reg = lookupRegistry();
          {
            std::lock_guard<std::mutex> lock(reg.mutex);
            const auto own = reg.running.find(key);
            if (own != reg.running.end() && own->second == pending) reg.running.erase(own);
            if (found.found()) {
              const std::int64_t now = steadyNowMs();
              for (auto it = reg.found.begin(); it != reg.found.end();)
                it = now - it->second.atMs > kRememberedMs ? reg.found.erase(it) : std::next(it);
              reg.found[key] = Remembered{now, found};
            }
          }
          {
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = std::move(found);
            pending->ended = true;
          }
          pending->done.notify_all();
        }).detach();
        r.running.emplace(key, pending);
      }
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    for (;;) {
      const std::int64_t left = deadline - steadyNowMs();
      const std::int64_t slice = stopped ? std::min<std::int64_t>(left, kCancelSliceMs) : left;
      if (pending->done.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(slice, 0)),
                                 [&] { return pending->ended; }))
        return pending->answer;
      if (stopped) {
        lock.unlock();
        const bool stop = stopped();
        if (stop) return rememberedOrStopped(key);
        lock.lock();
        if (pending->ended) return pending->answer;
      }
      if (steadyNowMs() >= deadline) {
        // A name server that stopped answering: what it said a moment ago
        // still stands (a job's way back connects again to a printer it has
        // just talked to).
        lock.unlock();
        HostLookup remembered = rememberedOrStopped(key);
        if (remembered.found()) return remembered;
        answer.outcome = HostLookup::TimedOut;
        return answer;
      }
    }
  } catch (const std::exception&) {
    // No thread or no memory to be had: no host either.
    return HostLookup{};
  }
}

}  // namespace platform

#include "links/c_peernameresolver.h"

#include <algorithm>
#include <system_error>
#include <utility>

bool c_peerNameResolver::m_start() {
  c_mutexGuard lock(mutex_);
  if (started_) return true;
  stop_.m_reset();
  started_ = true;
  m_addThreadLocked();
  if (threads_.empty()) started_ = false;
  return started_;
}

void c_peerNameResolver::m_stop() {
  std::vector<std::thread> threads;
  {
    c_mutexGuard lock(mutex_);
    started_ = false;
    threads = std::move(threads_);
    threads_.clear();
  }
  stop_.m_set();
  for (std::thread& thread : threads) thread.join();
  c_mutexGuard lock(mutex_);
  busy_ = 0;
  requests_.clear();
  lookingUp_.clear();
  answers_.clear();
}

void c_peerNameResolver::m_addThreadLocked() {
  try {
    threads_.emplace_back([this] { m_run(); });
  } catch (const std::system_error&) {
    // The threads there are serve the requests, later.
  }
}

void c_peerNameResolver::m_request(const c_query& query) {
  {
    c_mutexGuard lock(mutex_);
    if (!started_ || std::find(lookingUp_.begin(), lookingUp_.end(), query) != lookingUp_.end() ||
        std::find(requests_.begin(), requests_.end(), query) != requests_.end())
      return;
    if (query.host.empty())
      requests_.push_back(query);
    else
      requests_.push_front(query);
    if (requests_.size() > threads_.size() - busy_ && threads_.size() < maximumLookUps) m_addThreadLocked();
  }
  // Beyond its maximum every thread has a wake-up already and takes requests until none is left.
  requested_.m_unlock();
}

void c_peerNameResolver::m_withdraw(const c_query& query) {
  c_mutexGuard lock(mutex_);
  std::erase(requests_, query);
}

std::vector<c_peerNameResolver::c_answer> c_peerNameResolver::m_takeAnswers() {
  c_mutexGuard lock(mutex_);
  return std::exchange(answers_, {});
}

void c_peerNameResolver::m_run() {
  c_waitable* const wakeUps[] = {stop_.m_getHandle(), requested_.m_getHandle()};
  while (!stop_.m_isSet()) {
    c_answer answer;
    bool requested = false;
    {
      c_mutexGuard lock(mutex_);
      if (!requests_.empty()) {
        answer.query = requests_.front();
        requests_.pop_front();
        lookingUp_.push_back(answer.query);
        ++busy_;
        requested = true;
      }
    }
    if (!requested) {
      if (c_waitForAny(wakeUps, 2, -1) != 1) break;
      continue;
    }
    const c_query& query = answer.query;
    if (query.host.empty())
      answer.result = names_.m_find(query.address, answer.name, stop_.m_getHandle());
    else
      answer.result = names_.m_findHost(query.host, answer.address, answer.failure, stop_.m_getHandle());
    {
      c_mutexGuard lock(mutex_);
      std::erase(lookingUp_, answer.query);
      --busy_;
      if (answer.result == c_nameLookup::stopped) break;
      answers_.push_back(std::move(answer));
    }
    answered_.m_unlock();
  }
}

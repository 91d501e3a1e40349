/*
 * Runs name look-ups on a small pool of worker threads and hands their results back under one
 * mutex. m_request queues a query, with forward ones at the front, posts requested_, and adds a
 * thread while queued requests outnumber the threads not busy. Each m_run loop pops the front
 * request, marks it in lookingUp_ and busy_, and looks it up through names_ outside the lock. It
 * then appends the answer and posts answered_. m_start must come before any request is taken;
 * m_stop sets stop_, joins the threads and clears every queue and counter.
 */
#include "links/c_peernameresolver.h"

#include <algorithm>
#include <system_error>
#include <utility>

bool c_peerNameResolver::m_start() {
  c_mutexGuard lock(mutex_);
  if (started_) return true;
  stop_.m_reset();
  m_addThreadLocked();
  // m_addThreadLocked pops a thread it could not make and leaves running_ unchanged, so this is
  // true only when the thread exists.
  started_ = running_ > 0;
  return started_;
}

void c_peerNameResolver::m_stop() {
  std::list<c_thread> threads;
  {
    c_mutexGuard lock(mutex_);
    started_ = false;
    // The threads are taken out under the lock but joined after it is released, because each m_run
    // takes mutex_ to finish its look-up; joining while holding it could hang.
    threads.swap(threads_);
  }
  stop_.m_set();
  for (c_thread& thread : threads) thread.thread.join();
  c_mutexGuard lock(mutex_);
  running_ = 0;
  busy_ = 0;
  requests_.clear();
  lookingUp_.clear();
  answers_.clear();
}

void c_peerNameResolver::m_addThreadLocked() {
  // An ended thread gives the mutex back as the last thing it does.
  std::erase_if(threads_, [](c_thread& thread) {
    if (thread.ended) thread.thread.join();
    return thread.ended;
  });
  c_thread& added = threads_.emplace_back();
  try {
    // A std::list element keeps its address while others are added or erased, so the reference
    // m_run gets stays valid until that thread is joined and erased.
    added.thread = std::thread([this, &added] { m_run(added); });
    ++running_;
  } catch (const std::system_error&) {
    // The threads there are serve the requests, later.
    threads_.pop_back();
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
    // Example: with running_ 2, busy_ 1 and two queued requests, 2 > 1 and 2 < 8, so one more
    // thread is made. busy_ never exceeds running_, so the subtraction does not wrap.
    if (requests_.size() > running_ - busy_ && running_ < maximumLookUps) m_addThreadLocked();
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

void c_peerNameResolver::m_run(c_thread& self) {
  c_waitable* const wakeUps[] = {stop_.m_getHandle(), requested_.m_getHandle()};
  bool idle = false;  // the last wait found no request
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
      } else if (idle && !threads_.empty() && &self != &threads_.front()) {
        self.ended = true;
        --running_;
        return;
      }
    }
    if (!requested) {
      // Index 0 is stop_ and 1 is requested_; any other result is the time-out, which marks the
      // thread idle.
      const int woken = c_waitForAny(wakeUps, 2, idleMs);
      if (woken == 0) break;
      idle = woken != 1;
      continue;
    }
    idle = false;
    const c_query& query = answer.query;
    if (query.host.empty())
      answer.result = names_.m_find(query.address, answer.name, stop_.m_getHandle());
    else
      answer.result = names_.m_findHost(query.host, answer.address, answer.failure, stop_.m_getHandle());
    {
      c_mutexGuard lock(mutex_);
      std::erase(lookingUp_, answer.query);
      --busy_;
      // A stopped look-up's answer is dropped and the thread leaves. Its query is already out of
      // lookingUp_, so a later request can ask again.
      if (answer.result == c_nameLookup::stopped) break;
      answers_.push_back(std::move(answer));
    }
    // answered_ counts to at most 1, so several answers give one wake-up; m_takeAnswers takes them
    // all at once.
    answered_.m_unlock();
  }
}

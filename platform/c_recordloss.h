#pragma once
// c_recordLoss: what a place that keeps records (an event store, a trace folder)
// says on standard error when it loses them, as a system log daemon does when it
// drops messages. When the place starts losing records a line names it and the
// reason, at once; when it is written again a line says so with the number of
// records lost meanwhile. A place that keeps failing says so once, and one that
// fails again and again says a loss no more than once a minute: a loss that
// comes sooner is counted and told with the next line, which comes when writing
// goes on a minute after the last loss line at the latest. The lines go out
// through c_standardStreams::m_writeKept, which never drops them for other text.
// Not shared between threads: its owner serialises every call.

#include <cstdint>
#include <optional>
#include <string>

class c_recordLoss {
 public:
  static constexpr std::int64_t repeatAfterMs = 60'000;

  // place: what the lines name, "the event store /x/TM32_TMBase.Evt".
  explicit c_recordLoss(std::string place) : place_(std::move(place)) {}

  // What a call said, for the owner to tell elsewhere too.
  enum class c_said { nothing, losing, writtenAgain };

  // `records` could not be written, for the reason. fresh: false for records
  // lost to an earlier failure (of a file that could not be made then), which
  // are counted but start no loss.
  c_said m_lost(std::uint64_t records, const std::string& reason, bool fresh = true);
  // A record was written; lost: the records lost since the last line that said
  // writing went on.
  c_said m_written(std::uint64_t& lost);
  // Nothing to say: no loss said and none counted.
  bool m_isClear() const { return !lossSaid_ && lost_ == 0; }
  const std::string& m_place() const { return place_; }

  // "23 records were lost meanwhile"
  static std::string m_lostText(std::uint64_t lost);

 private:
  bool m_mayRepeat() const;

  const std::string place_;
  bool lossSaid_ = false;  // a loss line is out, and no line that writing went on since
  std::uint64_t lost_ = 0;
  std::optional<std::int64_t> lastLossLineMs_;  // on the monotonic clock
};

// What the program heard from each chosen phone, page by page: the figures
// that show a user why the desktop locked and which lock delay suits them.
// Bounded: a phone keeps its pages of the last ten minutes (at most
// kPagesPerPhone), the silences only those that can still be the longest of
// the last hour; memory does not grow with uptime.
//
// Pure logic with time passed in; thread-safe, as the pages arrive on the
// Bluetooth layer's threads and the questions come from the UI thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_ports.h"

namespace fernshade {

using PresenceInstant = std::chrono::steady_clock::time_point;

struct PageRecord {
    PresenceInstant endedAt;
    bool answered = false;
    std::chrono::milliseconds took{0};
    bool operator==(const PageRecord&) const = default;
};

enum class PhoneHeard { NotYet, Near, Away };

// One chosen phone as the status window shows it.
struct PhoneFigures {
    std::string address;  // as the program gave it
    PhoneHeard heard = PhoneHeard::NotYet;
    std::optional<PresenceInstant> lastAnswerAt;
    std::optional<std::chrono::milliseconds> lastAnswerTook;
    int answeredRecently = 0;  // in the last kRecentWindow
    int missedRecently = 0;
    std::vector<PageRecord> recentPages;  // oldest first, the last kRecentWindow
};

class PresenceHistory final : public PageHistoryPort {
public:
    static constexpr std::size_t kPagesPerPhone = 2048;
    static constexpr std::chrono::minutes kRecentWindow{10};
    static constexpr std::chrono::hours kSilenceWindow{1};
    // Pages come at least every page timeout (about 5 s) while the sender
    // runs; a longer pause means it was stopped (protection off, settings
    // open), which is not a silence of the phones.
    static constexpr std::chrono::seconds kPagingPause{30};

    // The chosen phones, in order. A phone no longer chosen loses its pages at
    // once; one still chosen keeps them. Addresses compare as device
    // addresses (either letter case, any separator).
    void setPhones(const std::vector<std::string>& addresses) override;
    std::vector<std::string> phones() const;

    // Pages of a phone that is not chosen are ignored.
    void recordPage(const std::string& address, bool answered, std::chrono::milliseconds took,
                    PresenceInstant endedAt) override;

    // Empty when the phone is not chosen.
    std::optional<PhoneFigures> figures(const std::string& address, PresenceInstant now) const;
    // The longest time, within the hour before `now`, in which no chosen phone
    // answered while the phones were paged; empty before the first page.
    std::optional<std::chrono::milliseconds> longestSilence(PresenceInstant now) const;
    // When the newest page (any phone) ended; empty before the first.
    std::optional<PresenceInstant> lastPageAt() const;

private:
    struct Phone {
        std::string text;
        std::string key;
        std::deque<PageRecord> pages;
    };
    struct Silence {
        PresenceInstant begin;
        PresenceInstant end;
    };
    Phone* find(const std::string& key);
    const Phone* find(const std::string& key) const;
    void keepSilence(Silence silence);

    mutable std::mutex mutex_;
    std::vector<Phone> phones_;
    // Ended silences, oldest first and each longer than every later one: a
    // later, longer silence outlasts an earlier one in every window.
    std::deque<Silence> silences_;
    std::optional<PresenceInstant> silenceSince_;  // last answer, or the first page of a run that missed
    std::optional<PresenceInstant> lastPage_;
};

// Where the lock slider would have kept a margin over the longest silence.
struct SliderAdvice {
    // The silence came within kMargin of the delay (or beyond it).
    bool tooClose = false;
    // The first slider position whose delay keeps the margin; empty when
    // even the longest delay would not.
    std::optional<std::int32_t> position;
    std::int16_t positionSeconds = 0;
};
inline constexpr std::chrono::seconds kSliderMargin{2};
SliderAdvice sliderAdvice(std::chrono::milliseconds longestSilence, std::int32_t lockTimePhone);

}  // namespace fernshade

// What the phone status window says, in plain words with units: one sentence
// about the lock delay, and per chosen phone its state and figures. Built
// from the presence history; the window only lays it out and draws the chart.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bluetooth/presence_history.h"
#include "phones/favorite.h"

namespace fernshade {

struct PhoneStatusRow {
    std::string title;       // "Test phone (00:1A:7D:DA:71:13)"
    std::string state;       // "Near", "Away", "Not yet heard"
    std::string lastAnswer;  // "Last answer: 3 s ago, after 0.8 s", "No answer yet"
    std::string pages;       // "Last 10 minutes: 58 pages answered, 2 missed"
    std::vector<PageRecord> chart;  // the last 10 minutes, oldest first
};

struct PhoneStatus {
    std::string sentence;
    std::vector<PhoneStatusRow> rows;
    std::chrono::seconds lockDelay{0};
};

// "7.4 s", "12 s" (whole from 10 s on), "3 min".
std::string secondsText(std::chrono::milliseconds duration);

// "Longest silence in the last hour: 7.4 s. Your lock delay: 10 s." and, when
// that came within 2 s of the delay, the slider setting that keeps the margin.
std::string silenceSentence(std::optional<std::chrono::milliseconds> longestSilence, std::int32_t lockTimePhone,
                            bool phonesChosen);

PhoneStatus phoneStatus(const PresenceHistory& history, const FavoriteCollection& phones,
                        std::int32_t lockTimePhone, PresenceInstant now);

}  // namespace fernshade

/*
 * Turns the presence history into the status window's text. secondsText formats durations.
 * silenceSentence compares the longest silence with the lock delay and, through sliderAdvice,
 * names a slider mark that keeps the margin. phoneStatus builds one row for each chosen phone not
 * marked deleted, then adds the sentence.
 */
#include "bluetooth/phone_status.h"

#include <algorithm>
#include <cstdio>

#include "bluetooth/presence_tip.h"
#include "engine/protection_engine.h"

namespace fernshade {

namespace {

std::string ordinal(int n) {
    static const char* const kWords[] = {"1st", "2nd", "3rd"};
    // Only 1 to 3 get their own suffix; silenceSentence passes positions 1 to 10 here.
    return n >= 1 && n <= 3 ? kWords[n - 1] : std::to_string(n) + "th";
}

}  // namespace

std::string secondsText(std::chrono::milliseconds duration) {
    // Below 10 s the tenths are cut, not rounded: 7450 ms gives 7 and 450 / 100 = 4, so "7.4 s". A
    // negative duration prints "0.0 s". From 10 s on, the text comes from elapsedText.
    const auto ms = std::max<std::int64_t>(0, duration.count());
    if (ms < 10000) {
        char text[16];
        std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(ms / 1000),
                      static_cast<long long>(ms % 1000 / 100));
        return text;
    }
    return elapsedText(duration);
}

std::string silenceSentence(std::optional<std::chrono::milliseconds> longestSilence, std::int32_t lockTimePhone,
                            bool phonesChosen) {
    const std::string delay = "Your lock delay: " + std::to_string(lockDelayTicksFor(lockTimePhone)) + " s.";
    // The cases go in order: no phone chosen, then no silence known because no page was recorded
    // yet, then the plain sentence. That sentence grows only when the silence came too close to
    // the delay.
    if (!phonesChosen) return "No phone is chosen. " + delay;
    if (!longestSilence) return "No chosen phone has been paged yet. " + delay;
    std::string sentence = "Longest silence in the last hour: " + secondsText(*longestSilence) + ". " + delay;
    const SliderAdvice advice = sliderAdvice(*longestSilence, lockTimePhone);
    if (!advice.tooClose) return sentence;
    // The position is 0-based, so position 3 is reported as the 4th mark.
    if (advice.position) {
        sentence += " To keep " + std::to_string(kSliderMargin.count()) + " s to spare, set the lock slider to " +
                    std::to_string(advice.positionSeconds) + " s (its " + ordinal(*advice.position + 1) +
                    " mark from the left).";
    } else {
        sentence += " Even the longest lock delay, " + std::to_string(lockDelayTicksFor(9)) +
                    " s, would not keep " + std::to_string(kSliderMargin.count()) + " s to spare.";
    }
    return sentence;
}

PhoneStatus phoneStatus(const PresenceHistory& history, const FavoriteCollection& phones,
                        std::int32_t lockTimePhone, PresenceInstant now) {
    PhoneStatus status;
    status.lockDelay = std::chrono::seconds(lockDelayTicksFor(lockTimePhone));
    bool chosen = false;
    for (const clsFavorite& phone : phones) {
        // Deleted records get no row and do not count as chosen for the sentence.
        if (phone.bDeleted) continue;
        chosen = true;
        PhoneStatusRow row;
        row.title = phone.sFavoriteName.empty() ? phone.sFavoriteAddress
                                                : phone.sFavoriteName + " (" + phone.sFavoriteAddress + ")";
        const auto figures = history.figures(phone.sFavoriteAddress, now);
        // A phone the history does not list gets default figures: "Not yet heard", no answer and
        // zero pages.
        const PhoneFigures known = figures.value_or(PhoneFigures{});
        switch (known.heard) {
        case PhoneHeard::NotYet: row.state = "Not yet heard"; break;
        case PhoneHeard::Near: row.state = "Near"; break;
        case PhoneHeard::Away: row.state = "Away"; break;
        }
        if (known.lastAnswerAt) {
            row.lastAnswer = "Last answer: " +
                             elapsedText(std::chrono::duration_cast<std::chrono::milliseconds>(now - *known.lastAnswerAt)) +
                             " ago, after " + secondsText(*known.lastAnswerTook);
        } else {
            row.lastAnswer = "No answer yet";
        }
        row.pages = "Last 10 minutes: " + std::to_string(known.answeredRecently) + " pages answered, " +
                    std::to_string(known.missedRecently) + " missed";
        row.chart = std::move(known.recentPages);
        status.rows.push_back(std::move(row));
    }
    status.sentence = silenceSentence(history.longestSilence(now), lockTimePhone, chosen);
    return status;
}

}  // namespace fernshade

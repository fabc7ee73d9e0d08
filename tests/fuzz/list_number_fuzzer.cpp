// The number a settings list's text stands for, against a second reading made
// the long way: blanks dropped first, then the digits compared as text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "settings/list_number.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

namespace {

std::int64_t expectedNumber(const std::string& raw) {
    std::string text;
    for (char c : raw) {
        if (c != ' ' && c != '\t' && c != '\n') text += c;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string whole;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole += text[i++];
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Anything of more than ten digits is beyond the range whichever way it rounds.
    std::int64_t value = whole.size() > 10 ? std::int64_t{1} << 40 : (whole.empty() ? 0 : std::stoll(whole));
    const int half = fraction.empty() ? -1 : fraction.compare("5");  // below, at or above one half
    if (half > 0 || (half == 0 && value % 2 != 0)) ++value;
    if (negative) value = -value;
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz::check(readListNumber(text) == expectedNumber(text), "the list reads the number the text begins with");
    return 0;
}

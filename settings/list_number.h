// The number a drop-down list's text stands for, and the texts the settings
// window shows numbers and the phone count in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fernshade {

// Read from the start of the text with blanks, tabs and line feeds ignored
// wherever they stand: an optional sign, decimal digits and an optional
// fraction, up to the first other character; rounded to the nearest integer,
// a half to the even neighbour. A text that does not begin with a number
// gives 0; a number beyond the 32-bit range gives the nearest end of it.
std::int32_t readListNumber(std::string_view text);

// A number as the lists hold it: one leading space for 0 and above, the minus
// sign in its place otherwise (" 5", "-5").
std::string numberWithLeadingSpace(std::int64_t value);

// "No phone", "1 phone selected", or " <n> phones selected".
std::string phoneCountText(std::size_t phones);

}  // namespace fernshade

// Feeds arbitrary registry bytes to the stored-password parser: it must never
// crash, and whatever it accepts must format back to a value it reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "security/password_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fernshade::StoredPassword stored = fernshade::classifyStoredValue(text);
    switch (stored.form) {
        case fernshade::StoredForm::Safe: {
            const std::string again = fernshade::formatPasswordValue(stored.hash);
            const std::optional<fernshade::PasswordHash> reparsed = fernshade::parsePasswordValue(again);
            if (!reparsed || *reparsed != stored.hash) std::abort();
            if (stored.hash.iterations < fernshade::kMinPasswordIterations ||
                stored.hash.iterations > fernshade::kMaxPasswordIterations) {
                std::abort();
            }
            break;
        }
        case fernshade::StoredForm::Legacy:
            // The old form's plain text never holds the line break that ends it.
            if (stored.legacyPlain.find('\r') != std::string::npos || stored.legacyPlain.size() >= size) std::abort();
            break;
        case fernshade::StoredForm::Empty:
            if (size != 0) std::abort();
            break;
        case fernshade::StoredForm::Corrupt:
            if (fernshade::parsePasswordValue(text)) std::abort();
            break;
    }
    return 0;
}

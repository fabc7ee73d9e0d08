// The stored lock-restore record, as the next start or the uninstaller reads it
// back from the registry: whatever the bytes, it is a record or it is not, and
// a record survives being written and read again unchanged.
#include <cstddef>
#include <cstdint>

#include "lockscreen/lock_restore.h"
#include "tests/fuzz/fuzz_support.h"

using namespace fernshade;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<RestoreRecord> record = parseRestoreRecord(text);
    if (!record) return 0;
    fuzz::check(size <= kMaxRestoreRecordText, "a record is never longer than the limit");
    fuzz::check(record->policies.size() <= kLockPolicyValues.size(), "each policy value at most once");
    fuzz::check(record->shortcuts.size() <= 3, "each shortcut at most once");
    for (const RememberedPolicy& p : record->policies) {
        fuzz::check(p.index < kLockPolicyValues.size(), "only the four policy values are named");
        fuzz::check(!p.before || p.before->data.size() <= kMaxRememberedValueBytes, "values within the limit");
    }
    const std::string again = formatRestoreRecord(*record);
    fuzz::check(parseRestoreRecord(again) == record, "a record reads back as itself");
    return 0;
}

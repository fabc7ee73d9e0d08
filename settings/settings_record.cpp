/*
 * Converts settings.txt between its bytes and the settings in use. forEachField lists the 23
 * fields in file order and drives both encodeSettingsRecord and decodeSettingsRecord. Each field
 * is written or read little-endian at its own width, so the 22 four-byte fields and the two-byte
 * FirstRun fill exactly 90 bytes. Reading accepts only a file of exactly 90 bytes and otherwise
 * yields defaultSettingsRecord(). Writing goes through recordToWrite, overwrites the first 90
 * bytes in place and cuts a longer file back to 90.
 */
#include "settings/settings_record.h"

#include <system_error>
#include <type_traits>

#include "platform/file_system.h"

namespace fernshade {

namespace {

// The fields in file order with their widths; one table for both directions so
// that the reader and the writer cannot disagree about an offset.
template <typename Record, typename Visit>
void forEachField(Record& r, Visit&& visit) {
    // The order and the types of these fields are the file layout: moving a line or changing a
    // field's type shifts every later offset. FirstRun, an int16_t, is the only two-byte field,
    // which is why TurnOffMonitor starts at 82 and not at 84.
    visit(r.OperationMode);
    visit(r.LockTimePhone);
    visit(r.UnlockTimePhone);
    visit(r.LockInactivityPhone);
    visit(r.LockInactivity);
    visit(r.BluetoothAccess);
    visit(r.ScheduleLock);
    visit(r.ScheduleUnLock);
    visit(r.SLockHour);
    visit(r.SLockMin);
    visit(r.SUnLockHour);
    visit(r.SUnLockMin);
    visit(r.Optimize);
    visit(r.LogonSecurity);
    visit(r.LogonAttempts);
    visit(r.DefaultLogoff);
    visit(r.Access);
    visit(r.Active);
    visit(r.Background);
    visit(r.Inquiry);
    visit(r.FirstRun);
    visit(r.TurnOffMonitor);
    visit(r.PlaySound);
}

template <typename Int>
void putLittleEndian(SettingsRecordBytes& bytes, std::size_t& offset, Int value) {
    using U = std::make_unsigned_t<Int>;
    // Going through the unsigned type keeps the shifts defined for negative values: an int16_t of
    // -1 becomes 0xFFFF and is stored as FF FF.
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(Int); ++i)
        bytes[offset + i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFFu);
    offset += sizeof(Int);
}

template <typename Int>
Int getLittleEndian(const SettingsRecordBytes& bytes, std::size_t& offset) {
    using U = std::make_unsigned_t<Int>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(Int); ++i)
        bits = static_cast<U>(bits | (static_cast<U>(bytes[offset + i]) << (8 * i)));
    offset += sizeof(Int);
    return static_cast<Int>(bits);  // two's complement: the stored sign comes back
}

}  // namespace

SettingsRecord defaultSettingsRecord() {
    SettingsRecord r;
    r.OperationMode = 0;
    r.LockTimePhone = 5;
    r.UnlockTimePhone = 0;
    r.LockInactivityPhone = 5;
    r.LockInactivity = 5;
    r.BluetoothAccess = 1;
    r.ScheduleLock = 0;
    r.ScheduleUnLock = 0;
    r.SLockHour = 12;
    r.SLockMin = 30;
    r.SUnLockHour = 17;
    r.SUnLockMin = 0;
    r.Optimize = 0;
    r.LogonSecurity = 0;
    r.LogonAttempts = 3;
    r.DefaultLogoff = 0;
    r.Access = 0;
    r.Active = 1;
    r.Background = 0;
    r.Inquiry = 0;
    // Minus one, not zero: a file that falls back to these defaults makes loadSettings run the
    // first-run sequence.
    r.FirstRun = -1;
    r.TurnOffMonitor = 0;
    r.PlaySound = 0;
    return r;
}

SettingsRecordBytes encodeSettingsRecord(const SettingsRecord& record) {
    SettingsRecordBytes bytes{};
    std::size_t offset = 0;
    forEachField(record, [&](auto value) { putLittleEndian(bytes, offset, value); });
    return bytes;
}

SettingsRecord decodeSettingsRecord(const SettingsRecordBytes& bytes) {
    SettingsRecord record;
    std::size_t offset = 0;
    forEachField(record, [&](auto& field) {
        // The field's own type picks the width, 2 bytes for FirstRun and 4 for every other field,
        // and the offset advances by that width.
        field = getLittleEndian<std::remove_reference_t<decltype(field)>>(bytes, offset);
    });
    return record;
}

SettingsRecord recordToWrite(const Settings& s) {
    SettingsRecord r;
    // Written as a constant whatever the settings in use hold, as BluetoothAccess is below.
    r.OperationMode = 0;
    r.LockTimePhone = s.LockTimePhone;
    r.UnlockTimePhone = s.UnlockTimePhone;
    r.LockInactivityPhone = s.LockInactivityPhone;
    r.LockInactivity = s.LockInactivity;
    r.BluetoothAccess = 1;
    r.ScheduleLock = s.ScheduleLock;
    r.ScheduleUnLock = s.ScheduleUnLock;
    r.SLockHour = s.SLockHour;
    r.SLockMin = s.SLockMin;
    r.SUnLockHour = s.SUnLockHour;
    r.SUnLockMin = s.SUnLockMin;
    r.Optimize = s.Optimize;
    r.LogonSecurity = s.LogonSecurity;
    r.LogonAttempts = s.LogonAttempts;
    r.DefaultLogoff = s.DefaultLogoff;
    r.Access = s.Access;
    r.Active = s.Active;
    r.Background = s.Background;
    r.Inquiry = s.Inquiry;
    // Zero, so that the next start reads a record whose first-run sequence is already done.
    r.FirstRun = 0;
    r.TurnOffMonitor = s.TurnOffMonitor;
    r.PlaySound = s.PlaySound;
    return r;
}

void copyRecordFields(const SettingsRecord& r, Settings& s) {
    s.OperationMode = r.OperationMode;
    s.LockTimePhone = r.LockTimePhone;
    s.UnlockTimePhone = r.UnlockTimePhone;
    s.LockInactivityPhone = r.LockInactivityPhone;
    s.LockInactivity = r.LockInactivity;
    s.BluetoothAccess = r.BluetoothAccess;
    s.ScheduleLock = r.ScheduleLock;
    s.ScheduleUnLock = r.ScheduleUnLock;
    s.SLockHour = r.SLockHour;
    s.SLockMin = r.SLockMin;
    s.SUnLockHour = r.SUnLockHour;
    s.SUnLockMin = r.SUnLockMin;
    s.Optimize = r.Optimize;
    s.LogonSecurity = r.LogonSecurity;
    s.LogonAttempts = r.LogonAttempts;
    s.DefaultLogoff = r.DefaultLogoff;
    s.Access = r.Access;
    s.Active = r.Active;
    s.Background = r.Background;
    s.Inquiry = r.Inquiry;
    s.TurnOffMonitor = r.TurnOffMonitor;
    s.PlaySound = r.PlaySound;
}

SettingsRecord settingsRecordFromBytes(std::string_view content) {
    // Empty, short and long content all give the defaults; a partial record is never decoded.
    if (content.size() != kSettingsRecordSize) return defaultSettingsRecord();
    SettingsRecordBytes bytes;
    for (std::size_t i = 0; i < kSettingsRecordSize; ++i) bytes[i] = static_cast<std::uint8_t>(content[i]);
    return decodeSettingsRecord(bytes);
}

bool readSettingsRecord(const fs::path& path, SettingsRecord& record) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    // With the error code set, exists reports false, so a path that cannot be checked stops here.
    // It is not created.
    if (!fs::exists(path, ec)) {
        if (ec) return false;
        // Append mode writes nothing, so a new file stays empty and is read as the defaults below.
        if (!openFile(path, "ab")) return false;
    }
    const File in = openFile(path, "rb");
    if (!in) return false;
    // One byte more than a record tells "exactly 90" from "longer" without
    // reading a file of any size.
    char content[kSettingsRecordSize + 1];
    // Up to 91 bytes are read, so got is 90 only for a file of exactly one record and 91 for any
    // longer one. Both that case and a short file fall back to the defaults.
    const std::size_t got = std::fread(content, 1, sizeof content, in.get());
    // A read error leaves `record` untouched, as a file that cannot be opened does.
    if (std::ferror(in.get())) return false;
    record = settingsRecordFromBytes(std::string_view(content, got));
    return true;
}

bool writeSettingsRecord(const fs::path& path, const Settings& settings) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return false;
    const SettingsRecordBytes bytes = encodeSettingsRecord(recordToWrite(settings));
    {
        // Written in place over bytes 0-89, as a file of records is; a longer
        // file is then cut to the record, else its length would make every
        // later read fall back to the defaults.
        File file = openFile(path, "r+b");
        // "r+b" fails on a missing file, so "wb" creates it. "r+b" is tried first because "wb"
        // would empty an existing file before writing.
        if (!file) file = openFile(path, "wb");
        if (!file) return false;
        const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
        // The close is checked too, because buffered bytes can still fail to reach the file when
        // it is closed.
        if (!closeFile(std::move(file)) || !wrote) return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) return false;
    // A file of 40 bytes is 90 long after the write; one of 200 bytes keeps bytes 90 to 199 until
    // they are cut here.
    if (size > kSettingsRecordSize) {
        fs::resize_file(path, kSettingsRecordSize, ec);
        if (ec) return false;
    }
    return true;
}

}  // namespace fernshade
